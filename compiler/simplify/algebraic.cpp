// Algebraic simplification: UNDEF propagation, the canonical operand order
// (a constant operand last), reassociation of constants and the rules that
// are simple enough to live in the dispatch.
#include "simplify/simplify.h"

#include <cstring>

#include "ir/ir.h"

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
    ir_node *k = build2(c, n, op, c2->type, c2, c1);
    if (!k)
        return nullptr;
    return build2(c, n, op, n->type, x, k);
}

bool is_int_zero(const ir_node *n) { return is_const(n) && ir_node_is_int_splat_of(n, 0); }

bool is_negation(const ir_node *n) { return n->opcode == IR_OP_SUB && is_int_zero(ir_node_operand(n, 0)); }

bool is_pointer(const ir_node *n) { return ir_type_kind(n->type) == IR_KIND_POINTER; }

uint32_t element_bits(ir_type t)
{
    uint32_t size = ir_type_size_class(t);
    return size >= 3 ? 64 : 8u << size;
}

ir_node *shift_rules(ir_context *c, ir_node *n, ir_node *x, ir_node *s)
{
    uint32_t w = element_bits(x->type);
    if (is_int_zero(x))
        return x;
    if (is_const(s)) {
        bool multiple = true;
        for (uint32_t i = 0; i < ir_type_lanes(s->type) && multiple; ++i)
            multiple = ir_constant_element(s, i) % w == 0;
        if (multiple)
            return x;
    }
    // Two like shifts by constants that stay inside the width add up.
    if (is_const(s) && x->opcode == n->opcode && ir_node_operand_count(x) == 2 && is_const(ir_node_operand(x, 1))) {
        const ir_node *t = ir_node_operand(x, 1);
        uint32_t ls = ir_type_lanes(s->type), lt = ir_type_lanes(t->type);
        uint32_t count = ls > lt ? ls : lt;
        bool inside = count <= 16;
        for (uint32_t i = 0; i < count && inside; ++i)
            inside = ir_constant_element(s, ls == 1 ? 0 : i) % w + ir_constant_element(t, lt == 1 ? 0 : i) % w < w;
        if (inside) {
            ir_node *wide = ls >= lt ? s : ir_node_operand(x, 1), *other = ls >= lt ? ir_node_operand(x, 1) : s;
            ir_node *sum = build2(c, n, IR_OP_ADD, wide->type, wide, other);
            return sum ? build2(c, n, n->opcode, n->type, ir_node_operand(x, 0), sum) : nullptr;
        }
    }
    // A left shift by constants is a product: the amount is taken modulo the
    // element width, as the folder does, so both agree on every amount.
    uint32_t lanes = ir_type_lanes(n->type), ls = ir_type_lanes(s->type);
    if (n->opcode == IR_OP_SHL && is_const(s) && w >= 16 && lanes <= 16 && (ls == 1 || ls == lanes)) {
        uint64_t v[16];
        for (uint32_t i = 0; i < lanes; ++i)
            v[i] = uint64_t(1) << (ir_constant_element(s, ls == 1 ? 0 : i) % w);
        ir_type kt = ir_type_with_lanes(n->type, lanes);
        ir_node *k = nullptr;
        if (w == 16) {
            uint16_t e[16];
            for (uint32_t i = 0; i < lanes; ++i)
                e[i] = (uint16_t)v[i];
            k = ir_new_constant_u16(c, n->block, kt, lanes, e);
        } else if (w == 32) {
            uint32_t e[16];
            for (uint32_t i = 0; i < lanes; ++i)
                e[i] = (uint32_t)v[i];
            k = ir_new_constant_u32(c, n->block, kt, lanes, e);
        } else {
            k = ir_new_constant_u64(c, n->block, kt, lanes, v);
        }
        if (!k)
            return nullptr;
        ir_node *m = ir_node_alloc(n->block, IR_OP_MUL, n->type);
        if (!m || !ir_node_set_operand(m, 0, x) || !ir_node_set_operand(m, 1, k))
            return nullptr;
        return ir_node_finish(c, m);
    }
    // The amount is read modulo the width: a mask keeping those bits is moot.
    if (s->opcode == IR_OP_AND && is_const(ir_node_operand(s, 1))) {
        const ir_node *m = ir_node_operand(s, 1);
        bool keeps = true;
        for (uint32_t i = 0; i < ir_type_lanes(m->type) && keeps; ++i)
            keeps = (ir_constant_element(m, i) & (w - 1)) == w - 1;
        if (keeps)
            return build2(c, n, n->opcode, n->type, x, ir_node_operand(s, 0));
    }
    return n;
}

ir_node *dispatch(ir_context *c, ir_node *n)
{
    if (ir_node_operand_count(n) != 2)
        return n;
    ir_node *a = ir_node_operand(n, 0), *b = ir_node_operand(n, 1);
    switch (n->opcode) {
    case IR_OP_ADD:
        if (is_pointer(n))
            return n;
        if (is_int_zero(b))
            return a;
        if (is_int_zero(a))
            return b;
        if (is_negation(a))
            return build2(c, n, IR_OP_SUB, n->type, b, ir_node_operand(a, 1));
        if (is_negation(b))
            return build2(c, n, IR_OP_SUB, n->type, a, ir_node_operand(b, 1));
        return n;
    case IR_OP_SUB:
        if (is_negation(b) && !is_pointer(n))
            return build2(c, n, IR_OP_ADD, n->type, a, ir_node_operand(b, 1));
        return n;
    case IR_OP_MUL:
        if (!is_const(b))
            return n;
        if (is_int_zero(b))
            return b;
        if (ir_node_is_int_splat_of(b, 1))
            return a;
        if (ir_node_is_int_splat_of(b, -1)) {
            ir_node *zero = ir_new_zero_like(c, n->block, n);
            return zero ? build2(c, n, IR_OP_SUB, n->type, zero, a) : nullptr;
        }
        return n;
    case IR_OP_SDIV: case IR_OP_UDIV:
        if (is_const(b) && ir_node_is_int_splat_of(b, 1))
            return a;
        return n;
    case IR_OP_ASHR: case IR_OP_LSHR: case IR_OP_SHL:
        return shift_rules(c, n, a, b);
    case IR_OP_SSATADD: case IR_OP_UMAX: case IR_OP_USATADD:
        if (is_int_zero(b))
            return a;
        if (is_int_zero(a))
            return b;
        return n;
    case IR_OP_SSATSUB: case IR_OP_USATSUB:
        return is_int_zero(b) ? a : n;
    case IR_OP_UMIN:
        return is_int_zero(b) ? b : n;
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
    // The conversion rules are not built: a conversion is left as it is.
    if (n->opcode >= IR_OP_FPEXT && n->opcode <= IR_OP_ZEXT)
        return n;
    n = canonicalise_operand_order(c, n);
    if (!n)
        return nullptr;
    ir_node *r = reassociate(c, n);
    if (r != n)
        return r;
    return dispatch(c, n);
}
