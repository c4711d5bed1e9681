// Modifier reordering: chains of negations, absolute values, clamps,
// conversions and swizzles take one canonical nesting, and move across
// vector combines, in the order the hardware applies its source and
// result modifiers.
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/lane_maps.h"
#include "passes/passes.h"

namespace {

// Deep modifier chains are rare; past this depth a chain is left as it is.
const uint32_t kMaxDepth = 32;

uint32_t rank_of(uint32_t op)
{
    switch (op) {
    case IR_OP_FPEXT: case IR_OP_BEXT: case IR_OP_BTRUNC: case IR_OP_FPTRUNC: case IR_OP_IEXT_LSHIFT:
    case IR_OP_IEXT_REPLICATE: case IR_OP_ITRUNC: case IR_OP_ITRUNC_KEEPHI: case IR_OP_ITRUNC_SSAT:
    case IR_OP_ITRUNC_USAT: case IR_OP_SEXT: case IR_OP_ZEXT:
        return 1;
    case IR_OP_FCLAMP_0_1: case IR_OP_FCLAMP_0_INF: case IR_OP_FCLAMP_M1_1:
        return 2;
    case IR_OP_FNEG: case IR_OP_NEG: case IR_OP_FABS:
        return 3;
    case IR_OP_SWIZZLE:
        return 5;
    case IR_OP_BITCAST:
        return 8;
    case IR_OP_VECTOR_COMBINE:
        return 9;
    default:
        return 99;
    }
}

int32_t is_simple(uint32_t op)
{
    switch (op) {
    case IR_OP_FNEG: case IR_OP_NEG: case IR_OP_FPEXT: case IR_OP_BEXT: case IR_OP_IEXT_LSHIFT:
    case IR_OP_IEXT_REPLICATE: case IR_OP_SEXT: case IR_OP_ZEXT: case IR_OP_SWIZZLE: case IR_OP_FABS:
        return 1;
    default:
        return 0;
    }
}

int32_t is_trunc(uint32_t op)
{
    return op == IR_OP_BTRUNC || op == IR_OP_FPTRUNC || op == IR_OP_ITRUNC || op == IR_OP_ITRUNC_KEEPHI ||
           op == IR_OP_ITRUNC_SSAT || op == IR_OP_ITRUNC_USAT;
}

int32_t is_clamp(uint32_t op)
{
    return op == IR_OP_FCLAMP_0_1 || op == IR_OP_FCLAMP_0_INF || op == IR_OP_FCLAMP_M1_1;
}

int32_t is_int_extension(uint32_t op)
{
    return op == IR_OP_SEXT || op == IR_OP_ZEXT || op == IR_OP_IEXT_LSHIFT || op == IR_OP_IEXT_REPLICATE ||
           op == IR_OP_BEXT;
}

// Pairs whose swap would change the value: a one-sided clamp under a sign
// change, an integer negation across an extension, and a truncation that
// saturates or keeps the high half across a negation or absolute value.
int32_t swap_changes_value(uint32_t outer, uint32_t inner)
{
    if ((outer == IR_OP_FCLAMP_0_1 || outer == IR_OP_FCLAMP_0_INF) && (inner == IR_OP_FNEG || inner == IR_OP_FABS))
        return 1;
    if (outer == IR_OP_NEG && is_int_extension(inner))
        return 1;
    if (is_trunc(outer) && outer != IR_OP_ITRUNC && outer != IR_OP_FPTRUNC && outer != IR_OP_BTRUNC &&
        (inner == IR_OP_NEG || inner == IR_OP_FNEG || inner == IR_OP_FABS))
        return 1;
    return 0;
}

// Whether truncation or clamp N can sink through the modifier tree at T.
int32_t can_sink(const ir_node *n, const ir_node *t, uint32_t depth)
{
    if (depth > kMaxDepth || t->opcode == n->opcode)
        return 0;
    if (rank_of(t->opcode) < 99 && t->opcode != IR_OP_BITCAST) {
        if (swap_changes_value(n->opcode, t->opcode))
            return 0;
        uint32_t count = ir_node_operand_count(t);
        for (uint32_t i = 0; i < count; ++i)
            if (!can_sink(n, ir_node_operand(t, i), depth + 1))
                return 0;
        return 1;
    }
    return !(n->opcode == IR_OP_FPTRUNC && t->opcode == IR_OP_DOT);
}

int32_t may_move(const ir_node *n, const ir_node *p, uint32_t depth)
{
    if (!p || swap_changes_value(n->opcode, p->opcode))
        return 0;
    if (n->opcode == IR_OP_SWIZZLE)
        return p->opcode == IR_OP_FPEXT;
    if (is_simple(n->opcode))
        return is_simple(p->opcode) && p->opcode != IR_OP_SWIZZLE && rank_of(p->opcode) < rank_of(n->opcode);
    if (!is_trunc(n->opcode) && !is_clamp(n->opcode))
        return 0;
    if (p->opcode == IR_OP_SWIZZLE)
        return 0;
    uint32_t op = p->opcode;
    if (!is_simple(op) && !is_trunc(op) && !is_clamp(op) && op != IR_OP_VECTOR_COMBINE)
        return 0;
    if (rank_of(op) <= rank_of(n->opcode))
        return 0;
    if (op == IR_OP_VECTOR_COMBINE) {
        // A combine of the truncated lanes must stay within one register
        // and a 16-bit combine must not become an 8-bit one.
        ir_type t = ir_type_with_lanes(n->type, lanes_of(p));
        if (ir_type_byte_size(t) > 16 ||
            (ir_type_size_class(p->type) == IR_SIZE_16 && ir_type_size_class(n->type) == IR_SIZE_8))
            return 0;
    }
    return can_sink(n, p, depth + 1);
}

// `at`: where the new node goes, when not in like's block (a modifier
// moved outwards must stay where its user reads it).
ir_node *apply(ir_context *c, const ir_node *like, ir_type t, ir_node *x, ir_block *at = nullptr)
{
    ir_block *b = at ? at : like->block;
    if (like->opcode == IR_OP_SWIZZLE)
        return lane_swizzle(c, b, t, like->payload.lanes, x);
    return ir_new_op1_mod(c, b, like->opcode, t, like->payload.u32[0], x);
}

ir_node *rewrite(ir_context *c, ir_node *n, uint32_t depth);

// The operation of an operand of a combine, seen through one SWIZZLE.
ir_node *through_swizzle(ir_node *o)
{
    return o->opcode == IR_OP_SWIZZLE ? ir_node_operand(o, 0) : o;
}

ir_node *rewrite_combine(ir_context *c, ir_node *n, uint32_t depth)
{
    uint32_t count = ir_node_operand_count(n);
    if (count == 0 || count > 16)
        return n;
    ir_node *first = through_swizzle(ir_node_operand(n, 0));
    uint32_t m = first->opcode;
    if (m == IR_OP_SWIZZLE || !(is_simple(m) || is_trunc(m) || is_clamp(m)) || ir_node_operand_count(first) != 1)
        return n;
    ir_type source = ir_node_operand(first, 0)->type;
    int32_t blocked = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *o = through_swizzle(ir_node_operand(n, i));
        if (o->opcode != m || ir_node_operand_count(o) != 1 || o->payload.u32[0] != first->payload.u32[0] ||
            ir_type_size_class(ir_node_operand(o, 0)->type) != ir_type_size_class(source) ||
            ir_type_kind(ir_node_operand(o, 0)->type) != ir_type_kind(source) ||
            ir_type_size_class(o->type) != ir_type_size_class(first->type))
            return n;
        if (!may_move(o, ir_node_operand(o, 0), depth + 1))
            blocked = 1;
    }
    if ((is_trunc(m) || is_clamp(m)) && !blocked)
        return n;
    ir_type inner_type = ir_type_make(ir_type_kind(source), ir_type_size_class(source), lanes_of(n));
    if (ir_type_byte_size(inner_type) > 16)
        return n;
    ir_node *ops[16];
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *o = ir_node_operand(n, i);
        if (o->opcode == IR_OP_SWIZZLE) {
            ir_node *x = ir_node_operand(ir_node_operand(o, 0), 0);
            ops[i] = lane_swizzle(c, n->block, ir_type_make(ir_type_kind(source), ir_type_size_class(source),
                                                            lanes_of(o)),
                                  o->payload.lanes, x);
        } else {
            ops[i] = ir_node_operand(o, 0);
        }
        if (!ops[i])
            return nullptr;
    }
    ir_node *combined = lane_combine(c, n->block, inner_type, n->payload.lanes, count, ops);
    if (!combined || !(combined = rewrite(c, combined, depth + 1)))
        return nullptr;
    // The combine's block, not the first operand's: that operand may come
    // from a block above, where the other operands are not yet defined.
    return apply(c, first, n->type, combined, n->block);
}

ir_node *rewrite(ir_context *c, ir_node *n, uint32_t depth)
{
    if (depth > kMaxDepth || rank_of(n->opcode) >= 99 || n->opcode == IR_OP_BITCAST)
        return n;
    if (n->opcode == IR_OP_VECTOR_COMBINE)
        return rewrite_combine(c, n, depth);
    if (ir_node_operand_count(n) != 1)
        return n;
    ir_node *p = ir_node_operand(n, 0);
    if (!may_move(n, p, depth))
        return n;
    ir_block *b = n->block;
    if (is_trunc(n->opcode) && ir_type_size_class(p->type) > ir_type_size_class(n->type) + 1) {
        ir_type step = ir_type_with_size(n->type, ir_type_size_class(p->type) - 1);
        step = ir_type_with_lanes(step, lanes_of(p));
        ir_node *inner = apply(c, n, step, p);
        if (!inner || !(inner = rewrite(c, inner, depth + 1)))
            return nullptr;
        ir_node *outer = apply(c, n, n->type, inner);
        return outer ? rewrite(c, outer, depth + 1) : nullptr;
    }
    if (p->opcode == IR_OP_VECTOR_COMBINE) {
        uint32_t count = ir_node_operand_count(p);
        if (count == 0 || count > 16)
            return n;
        ir_node *ops[16];
        for (uint32_t i = 0; i < count; ++i) {
            ir_node *o = ir_node_operand(p, i);
            ir_node *x = o->opcode == IR_OP_SWIZZLE ? ir_node_operand(o, 0) : o;
            ir_node *moved = apply(c, n, ir_type_with_lanes(n->type, lanes_of(x)), x);
            if (!moved || !(moved = rewrite(c, moved, depth + 1)))
                return nullptr;
            if (o->opcode == IR_OP_SWIZZLE &&
                !(moved = lane_swizzle(c, b, ir_type_with_lanes(n->type, lanes_of(o)), o->payload.lanes, moved)))
                return nullptr;
            ops[i] = moved;
        }
        return lane_combine(c, b, ir_type_with_lanes(n->type, lanes_of(p)), p->payload.lanes, count, ops);
    }
    // N(P(x)) becomes P(N(x)).
    ir_node *x = ir_node_operand(p, 0);
    uint32_t size = ir_op_is_conversion(n) ? ir_type_size_class(n->type) : ir_type_size_class(x->type);
    uint32_t kind = ir_op_is_conversion(n) ? ir_type_kind(n->type) : ir_type_kind(x->type);
    uint32_t lanes = n->opcode == IR_OP_SWIZZLE ? lanes_of(n) : lanes_of(x);
    ir_node *inner = apply(c, n, ir_type_make(kind, size, lanes), x);
    if (!inner || !(inner = rewrite(c, inner, depth + 1)))
        return nullptr;
    return apply(c, p, n->type, inner, b);
}

ir_node *rewrite_node(ir_context *c, mem_pool *, ir_node *n, void *)
{
    return n->opcode == IR_OP_UNDEF ? n : rewrite(c, n, 0);
}

} // namespace

int32_t reorder_modifiers(pass_context *pass)
{
    return pass_rewrite_nodes_rpo(pass, rewrite_node, nullptr, 0);
}
