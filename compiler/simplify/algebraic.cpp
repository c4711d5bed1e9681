// Algebraic simplification: UNDEF propagation, the canonical operand order
// (a constant operand last), reassociation of constants and the rules that
// are simple enough to live in the dispatch.
#include "simplify/simplify.h"

#include <cstring>

#include "ir/ir.h"
#include "simplify/algebraic_rules.h"

namespace {

bool is_const(const ir_node *n) { return n->opcode == IR_OP_CONSTANT; }

bool is_commutative(uint32_t op)
{
    switch (op) {
    case IR_OP_ADD: case IR_OP_FADD: case IR_OP_FMUL: case IR_OP_FMULN: case IR_OP_MUL: case IR_OP_AND:
    case IR_OP_NAND: case IR_OP_NOR: case IR_OP_OR: case IR_OP_XNOR: case IR_OP_XOR: case IR_OP_SABSDIFF:
    case IR_OP_SAVG: case IR_OP_SAVGR: case IR_OP_SMAX: case IR_OP_SMIN: case IR_OP_SSATADD: case IR_OP_UABSDIFF:
    case IR_OP_UAVG: case IR_OP_UAVGR: case IR_OP_UMAX: case IR_OP_UMIN: case IR_OP_USATADD: case IR_OP_FMAX:
    case IR_OP_FMAX_NAN: case IR_OP_FMIN: case IR_OP_FMIN_NAN: case IR_OP_DOT3R: case IR_OP_FWMUL: case IR_OP_SWMUL:
    case IR_OP_UWMUL:
        return true;
    default:
        return false;
    }
}

bool is_cmp(uint32_t op)
{
    return (op >= IR_OP_BCMP && op <= IR_OP_BCMP_ANY_2H) || (op >= IR_OP_FCMP && op <= IR_OP_ICMP_ANY_2H);
}

uint32_t swapped_condition(uint32_t cond)
{
    static const uint8_t swapped[IR_COND_COUNT] = {0, 1, 4, 5, 2, 3, 8, 9, 6, 7, 10, 11, 14, 15, 12, 13, 16};
    return cond < IR_COND_COUNT ? swapped[cond] : cond;
}

bool reassociates(const ir_context *c, uint32_t op)
{
    switch (op) {
    case IR_OP_ADD: case IR_OP_MUL: case IR_OP_AND: case IR_OP_OR: case IR_OP_XOR: case IR_OP_SMAX:
    case IR_OP_SMIN: case IR_OP_UMAX: case IR_OP_UMIN: case IR_OP_FMAX: case IR_OP_FMAX_NAN: case IR_OP_FMIN:
    case IR_OP_FMIN_NAN:
        return true;
    case IR_OP_FADD: case IR_OP_FMUL: case IR_OP_FMULN:
        return c->unsafe_math != 0;
    default:
        return false;
    }
}

ir_node *build2(ir_context *c, ir_node *like, uint32_t op, ir_type t, ir_node *a, ir_node *b)
{
    ir_node *n = ir_node_alloc(like->block, op, t);
    if (!n)
        return nullptr;
    n->payload = like->payload;
    if (!ir_node_set_operand(n, 0, a) || !ir_node_set_operand(n, 1, b))
        return nullptr;
    return simplify_node(c, n);
}

ir_node *build1(ir_context *c, ir_node *like, uint32_t op, ir_type t, ir_node *a, const ir_payload *payload)
{
    ir_node *n = ir_node_alloc(like->block, op, t);
    if (!n)
        return nullptr;
    if (payload)
        n->payload = *payload;
    if (!ir_node_set_operand(n, 0, a))
        return nullptr;
    return simplify_node(c, n);
}

ir_node *canonicalise_operand_order(ir_context *c, ir_node *n)
{
    for (;;) {
        uint32_t op = n->opcode;
        if (ir_node_operand_count(n) != 2 || (!is_commutative(op) && !is_cmp(op)))
            return n;
        ir_node *a = ir_node_operand(n, 0), *b = ir_node_operand(n, 1);
        if (!is_const(a) || is_const(b))
            return n;
        if (op == IR_OP_ADD && ir_type_kind(n->type) == IR_KIND_POINTER && ir_type_kind(a->type) == IR_KIND_POINTER &&
            ir_type_kind(b->type) != IR_KIND_POINTER)
            return n;
        ir_node *r = ir_node_alloc(n->block, op, n->type);
        if (!r)
            return nullptr;
        r->payload = n->payload;
        if (is_cmp(op))
            r->payload.u32[0] = swapped_condition(n->payload.u32[0]);
        if (!ir_node_set_operand(r, 0, b) || !ir_node_set_operand(r, 1, a))
            return nullptr;
        // Built directly: simplified at construction only when the stage asks.
        r = ir_node_finish(c, r);
        if (!r || r->opcode != op || ir_node_operand_count(r) != 2)
            return r;
        n = r;
    }
}

ir_node *reassociate(ir_context *c, ir_node *n)
{
    uint32_t op = n->opcode;
    if (!reassociates(c, op) || ir_node_operand_count(n) != 2 || !is_const(ir_node_operand(n, 1)))
        return n;
    bool through_fneg = (op == IR_OP_FADD || op == IR_OP_FMUL || op == IR_OP_FMULN) && !c->signed_zeros;
    ir_node *swizzles[16];
    uint32_t nswz = 0, nneg = 0;
    ir_node *y = ir_node_operand(n, 0);
    while (y->opcode == IR_OP_SWIZZLE || (through_fneg && y->opcode == IR_OP_FNEG)) {
        if (y->opcode == IR_OP_SWIZZLE) {
            if (nswz == 16)
                return n;
            swizzles[nswz++] = y;
        } else {
            ++nneg;
        }
        y = ir_node_operand(y, 0);
    }
    if (y->opcode != op || ir_node_operand_count(y) != 2 || !is_const(ir_node_operand(y, 1)))
        return n;
    ir_node *x = ir_node_operand(y, 0), *c1 = ir_node_operand(y, 1), *c2 = ir_node_operand(n, 1);
    for (uint32_t k = nswz; k-- > 0;) {
        ir_node *s = swizzles[k];
        ir_type sx = ir_type_with_lanes(ir_type_with_size(x->type, ir_type_size_class(s->type)), ir_type_lanes(s->type));
        ir_type sc = ir_type_with_lanes(ir_type_with_size(c1->type, ir_type_size_class(s->type)), ir_type_lanes(s->type));
        x = build1(c, n, IR_OP_SWIZZLE, sx, x, &s->payload);
        if (!x)
            return nullptr;
        c1 = build1(c, n, IR_OP_SWIZZLE, sc, c1, &s->payload);
        if (!c1)
            return nullptr;
    }
    if (nneg & 1) {
        if (op == IR_OP_FADD) {
            x = build1(c, n, IR_OP_FNEG, x->type, x, nullptr);
            if (!x)
                return nullptr;
        }
        c1 = build1(c, n, IR_OP_FNEG, c1->type, c1, nullptr);
        if (!c1)
            return nullptr;
    }
    // The constants combine at the wider of their two sizes: at C2's size a
    // wider C1 would be a source the narrower operation cannot read, and
    // its value would be rounded before it meets X.
    ir_type kt = c2->type;
    if (ir_type_size_class(c1->type) > ir_type_size_class(kt))
        kt = ir_type_with_size(kt, ir_type_size_class(c1->type));
    ir_node *k = build2(c, n, op, kt, c2, c1);
    if (!k)
        return nullptr;
    return build2(c, n, op, n->type, x, k);
}

ir_node *dispatch(ir_context *c, ir_node *n)
{
    switch (n->opcode) {
    case IR_OP_ADD: case IR_OP_SUB: case IR_OP_MUL: case IR_OP_SDIV: case IR_OP_UDIV: case IR_OP_ASHR:
    case IR_OP_LSHR: case IR_OP_SHL: case IR_OP_SSATADD: case IR_OP_UMAX: case IR_OP_USATADD: case IR_OP_SSATSUB:
    case IR_OP_USATSUB: case IR_OP_UMIN:
        return alg::integer_rules(c, n);
    case IR_OP_AND: case IR_OP_ANDN: case IR_OP_NAND: case IR_OP_NOR: case IR_OP_OR: case IR_OP_ORN:
    case IR_OP_XNOR: case IR_OP_XOR:
        return alg::bitwise_rules(c, n);
    case IR_OP_SWIZZLE: case IR_OP_VECTOR_COMBINE: case IR_OP_INDEX: case IR_OP_SUBVECTOR_UPDATE:
        return alg::lane_rules(c, n);
    case IR_OP_BITCAST: case IR_OP_LOAD: case IR_OP_STORE:
        return alg::memory_rules(c, n);
    case IR_OP_MUX: case IR_OP_BCMP: case IR_OP_BCMP_ALL: case IR_OP_BCMP_ANY: case IR_OP_FCMP: case IR_OP_ICMP:
    case IR_OP_FCMP_ALL: case IR_OP_FCMP_ALL_2H: case IR_OP_FCMP_ANY: case IR_OP_FCMP_ANY_2H: case IR_OP_ICMP_ALL:
    case IR_OP_ICMP_ALL_2H: case IR_OP_ICMP_ANY: case IR_OP_ICMP_ANY_2H:
        return alg::compare_rules(c, n);
    case IR_OP_FADD: case IR_OP_FMUL: case IR_OP_FMULN: case IR_OP_FWMUL: case IR_OP_FDIV: case IR_OP_FRCP:
    case IR_OP_FNEG: case IR_OP_FABS: case IR_OP_FMAX: case IR_OP_FMIN: case IR_OP_FCLAMP_0_1: case IR_OP_FCLAMP_0_INF:
    case IR_OP_FCLAMP_M1_1: case IR_OP_FMA: case IR_OP_FMA_DOWN: case IR_OP_FMA_TRUNC: case IR_OP_FMA_UP:
    case IR_OP_CEIL: case IR_OP_FLOOR: case IR_OP_ROUND: case IR_OP_TRUNC: case IR_OP_POW: case IR_OP_POWR:
    case IR_OP_POWN: case IR_OP_SIGN: case IR_OP_DOT:
        return alg::float_rules(c, n);
    default:
        return n;
    }
}

bool propagates_undef(uint32_t op)
{
    return (op >= IR_OP_FPEXT && op <= IR_OP_ZEXT) || op == IR_OP_BITCAST || op == IR_OP_FCLAMP ||
           op == IR_OP_SWIZZLE;
}

} // namespace

uint32_t log2_floor_u64(uint64_t x)
{
    static const uint64_t masks[] = {0xffffffff00000000ull, 0xffff0000ull, 0xff00ull, 0xf0ull, 0xcull, 0x2ull};
    static const uint32_t shifts[] = {32, 16, 8, 4, 2, 1};
    uint32_t r = 0;
    for (int i = 0; i < 6 && x >= 2; ++i) {
        if (x & masks[i]) {
            x >>= shifts[i];
            r += shifts[i];
        }
    }
    return r;
}

ir_node *algebraic_simplify_node(ir_context *c, ir_node *n)
{
    if (propagates_undef(n->opcode)) {
        uint32_t count = ir_node_operand_count(n);
        for (uint32_t k = 0; k < count; ++k) {
            if (ir_node_operand(n, k)->opcode == IR_OP_UNDEF) {
                ir_node *u = ir_node_alloc(n->block, IR_OP_UNDEF, n->type);
                return u ? simplify_node(c, u) : nullptr;
            }
        }
    }
    if (n->opcode >= IR_OP_FPEXT && n->opcode <= IR_OP_ZEXT) {
        ir_node *r = alg::conversion_rules(c, n);
        return r && r != n && r->type != n->type ? n : r;
    }
    n = canonicalise_operand_order(c, n);
    if (!n)
        return nullptr;
    ir_node *r = reassociate(c, n);
    if (r != n)
        return r;
    // Asked before the rules run: a store's rule deletes the store it
    // replaces, which leaves an undefined node in its place.
    bool store = n->opcode == IR_OP_STORE;
    r = dispatch(c, n);
    // A rule's replacement computes the node's value in the node's type;
    // anything else would retype every user, so the node stays. A store
    // has no users and its replacement has taken its place already.
    if (store)
        return r;
    return r && r != n && r->type != n->type ? n : r;
}
