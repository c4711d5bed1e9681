// Vector combine transformation: a combine of lanes that each come out of
// the same one-lane operation becomes that operation on combines of the
// operations' inputs; the combines are then split as usual.
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/lane_maps.h"
#include "passes/passes.h"

namespace {

// Rewrites combines from the result side down: transform picks one operation shared by the
// operands, combines its inputs separately, tries the same on those new combines and applies the
// operation once over them. Rounds of rewriting alternate with a dead-node sweep because matching
// depends on nodes having one user, and replaced nodes would still count as users. When a round
// changes nothing, or the round limit is reached, split_vector_combine runs on the result.
const uint32_t kMaxRounds = 64;
const uint32_t kMaxDepth = 16;

int32_t single_user(const ir_node *n) { return n->users && !n->users->next_out; }

int32_t is_candidate_op(uint32_t op)
{
    return op == IR_OP_FNEG || op == IR_OP_FABS || op == IR_OP_ADD || op == IR_OP_FADD || op == IR_OP_FMUL ||
           op == IR_OP_SUB;
}

uint64_t float_bits(uint32_t size_class, double x)
{
    return size_class == IR_SIZE_16 ? ir_double_to_half_bits(x)
           : size_class == IR_SIZE_32 ? ir_double_to_float_bits(x) : ir_double_bits(x);
}

// The operand at i seen through a SWIZZLE that only the combine uses.
ir_node *core_of(ir_node *o, ir_node **swizzle)
{
    *swizzle = nullptr;
    // With a second user, the swizzle and the operation behind it would have to stay, so it is not
    // looked through.
    if (o->opcode == IR_OP_SWIZZLE && single_user(o)) {
        *swizzle = o;
        return ir_node_operand(o, 0);
    }
    return o;
}

// The transformed value, V itself when it is left, NULL out of memory.
ir_node *transform(ir_context *c, ir_node *v, uint32_t depth)
{
    uint32_t count = ir_node_operand_count(v);
    if (v->opcode != IR_OP_VECTOR_COMBINE || count < 2 || count > 16 || depth > kMaxDepth)
        return v;
    ir_node *cores[16], *swizzles[16];
    uint32_t op = 0;
    for (uint32_t i = 0; i < count; ++i) {
        cores[i] = core_of(ir_node_operand(v, i), &swizzles[i]);
        // The first candidate opcode found decides for the whole combine; zero stands for none
        // yet.
        if (!op && is_candidate_op(cores[i]->opcode))
            op = cores[i]->opcode;
    }
    if (!op)
        return v;
    uint32_t arity = op == IR_OP_FNEG || op == IR_OP_FABS ? 1 : 2, matched = 0, used = 0;
    // Bit i of used is set when operand i gives some lane of the result.
    for (uint32_t l = 0; l < lanes_of(v); ++l)
        if (v->payload.lanes[l] < count)
            used |= 1u << v->payload.lanes[l];
    int32_t matches[16], others = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *k = cores[i];
        // The operation must have no use beyond this combine, or the old one would stay alive
        // beside the new one.
        matches[i] = k->opcode == op && lanes_of(k) == 1 && single_user(k) && ir_node_operand_count(k) == arity;
        if (matches[i]) {
            ++matched;
            continue;
        }
        // Negation can mix with other operands, which pass through and get the factor 1.0 below:
        // combine(-a, -b, c) becomes combine(a, b, c) * (-1.0, -1.0, 1.0).
        if (op == IR_OP_FNEG && single_user(ir_node_operand(v, i))) {
            ++others;
            continue;
        }
        // Lanes taken from a constant would be lost to the UNDEF that
        // stands for it: only an operand that supplies no lane may be one.
        if (k->opcode != IR_OP_UNDEF && ((used >> i) & 1))
            return v;
    }
    // A single match would replace one operation with one operation, so at least two are needed.
    if (matched < 2)
        return v;
    ir_block *b = v->block;
    ir_node *undef = ir_new_nullary(c, b, IR_OP_UNDEF, v->type);
    if (!undef)
        return nullptr;
    ir_node *inputs[2] = {nullptr, nullptr};
    // One turn per input position: combine(a0 * b0, a1 * b1) becomes combine(a0, a1) * combine(b0,
    // b1). Operands keep their order, so the old lane map still fits both new combines.
    for (uint32_t j = 0; j < arity; ++j) {
        ir_node *ops[16];
        for (uint32_t i = 0; i < count; ++i) {
            if (!matches[i]) {
                ops[i] = op == IR_OP_FNEG && j == 0 ? ir_node_operand(v, i) : undef;
                continue;
            }
            ir_node *in = ir_node_operand(cores[i], j);
            // The swizzle sat on the operation's result, so it is repeated on each input, with
            // that input's own element kind.
            if (swizzles[i])
                in = lane_swizzle(c, b, ir_type_with_kind(swizzles[i]->type, ir_type_kind(in->type)),
                                  swizzles[i]->payload.lanes, in);
            if (!(ops[i] = in))
                return nullptr;
        }
        ir_type t = ir_type_with_kind(v->type, ir_type_kind(ops[0]->type));
        ir_node *combined = lane_combine(c, b, t, v->payload.lanes, count, ops);
        // The inputs may themselves come from matching operations, which depth keeps from
        // recursing without end.
        if (!combined || !(combined = transform(c, combined, depth + 1)))
            return nullptr;
        inputs[j] = combined;
    }
    if (op == IR_OP_FNEG && others) {
        uint32_t size = ir_type_size_class(v->type), lanes = lanes_of(v);
        uint64_t bits[16];
        for (uint32_t l = 0; l < lanes; ++l) {
            uint32_t from = v->payload.lanes[l];
            // Lanes that no operand supplies get 1.0 as well.
            bits[l] = float_bits(size, from < count && matches[from] ? -1.0 : 1.0);
        }
        uint16_t h[16];
        uint32_t w[16];
        for (uint32_t l = 0; l < lanes; ++l) {
            h[l] = (uint16_t)bits[l];
            w[l] = (uint32_t)bits[l];
        }
        ir_node *signs = size == IR_SIZE_16 ? ir_new_constant_u16(c, b, v->type, lanes, h)
                         : size == IR_SIZE_32 ? ir_new_constant_u32(c, b, v->type, lanes, w)
                                              : ir_new_constant_u64(c, b, v->type, lanes, bits);
        return signs ? ir_new_op2(c, b, IR_OP_FMUL, v->type, inputs[0], signs) : nullptr;
    }
    return arity == 1 ? ir_new_op1(c, b, op, v->type, inputs[0])
                      : ir_new_op2(c, b, op, v->type, inputs[0], inputs[1]);
}

ir_node *transform_node(ir_context *c, mem_pool *, ir_node *n, void *changed)
{
    if (n->opcode != IR_OP_VECTOR_COMBINE)
        return n;
    ir_node *to = transform(c, n, 0);
    // This flag makes transform_vector_combine run another round; a null result is passed on as it
    // is.
    if (to && to != n)
        *(int32_t *)changed = 1;
    return to;
}

} // namespace

// Rounds until one changes nothing; the old combines go with the sweep.
int32_t transform_vector_combine(pass_context *pass)
{
    // An operation below a rewritten one keeps its old user until the sweep, so single_user can
    // refuse it in that round, and a deeper chain may take a round per level.
    for (uint32_t round = 0; round < kMaxRounds; ++round) {
        int32_t changed = 0;
        if (!pass_rewrite_nodes_rpo(pass, transform_node, &changed, 0) || !ir_function_sweep_dead(pass->function))
            return 0;
        if (!changed)
            break;
    }
    return split_vector_combine(pass);
}
