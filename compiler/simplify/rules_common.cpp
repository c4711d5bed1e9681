// Helpers shared by the algebraic rule families: building, value tests on
// bitwise shapes, condition tables, factoring of a shared operand and the
// per-lane split of a combine with a neutral or absorbing constant.
#include <cstring>

#include "simplify/algebraic_rules.h"

namespace alg {

// The node `like` lends only its block; opcode, type, operands and payload all come from the
// arguments. `made` and `direct` both start from here and differ in what they do with the result.
ir_node *bare(ir_node *like, uint32_t op, ir_type t, uint32_t count, ir_node *const *ops, const ir_payload *p)
{
    return simp::bare(like->block, op, t, count, ops, p);
}

// Passes the new node through simplify_node, so the result may be another node than the one built.
// Use it for inner values that may fold further.
ir_node *made(ir_context *c, ir_node *like, uint32_t op, ir_type t, uint32_t count, ir_node *const *ops,
              const ir_payload *p)
{
    return simplify_node(c, bare(like, op, t, count, ops, p));
}

// Ends with ir_node_finish instead of simplify_node, which suits the outermost node of a rewrite.
ir_node *direct(ir_context *c, ir_node *like, uint32_t op, ir_type t, uint32_t count, ir_node *const *ops,
                const ir_payload *p)
{
    return ir_node_finish(c, bare(like, op, t, count, ops, p));
}

// Null passes through as null. The walk stops after 64 casts, so on a longer chain the result may
// still be a bitcast.
ir_node *skip_bitcasts(ir_node *n)
{
    for (uint32_t guard = 0; n && n->opcode == IR_OP_BITCAST && guard < 64; ++guard)
        n = ir_node_operand(n, 0);
    return n;
}

// NOT is spelled NAND(x, x) here. Bitcasts are stripped from both operands before they are
// compared, so the returned x may have another type than n; a caller must check or cast it. Null
// means n is no such NOT.
ir_node *not_operand(ir_node *n)
{
    if (!n || n->opcode != IR_OP_NAND || ir_node_operand_count(n) != 2)
        return nullptr;
    ir_node *a = skip_bitcasts(ir_node_operand(n, 0)), *b = skip_bitcasts(ir_node_operand(n, 1));
    return a == b ? a : nullptr;
}

ir_node *constant_of(ir_context *c, ir_node *like, ir_type t, uint32_t count, const uint64_t *v)
{
    // The local arrays hold 16 elements, so a larger count is cut to 16; v must supply at least
    // that many values.
    uint32_t n = count > 16 ? 16 : count;
    switch (ir_type_size_class(t)) {
    case 0: {
        uint8_t e[16];
        // Each value keeps only its low bits: ~0 becomes 0xFF here and 0xFFFF in the 16-bit case,
        // which lets ones_of pass the same 64-bit pattern for every element size.
        for (uint32_t i = 0; i < n; ++i)
            e[i] = (uint8_t)v[i];
        return ir_new_constant_u8(c, like->block, t, n, e);
    }
    case 1: {
        uint16_t e[16];
        for (uint32_t i = 0; i < n; ++i)
            e[i] = (uint16_t)v[i];
        return ir_new_constant_u16(c, like->block, t, n, e);
    }
    case 2: {
        uint32_t e[16];
        for (uint32_t i = 0; i < n; ++i)
            e[i] = (uint32_t)v[i];
        return ir_new_constant_u32(c, like->block, t, n, e);
    }
    default:
        return ir_new_constant_u64(c, like->block, t, n, v);
    }
}

ir_node *zero_of(ir_context *c, ir_node *like, ir_type t)
{
    uint64_t v[16] = {};
    return constant_of(c, like, t, lanes(t), v);
}

ir_node *ones_of(ir_context *c, ir_node *like, ir_type t)
{
    uint64_t v[16];
    for (uint64_t &x : v)
        x = ~uint64_t(0);
    return constant_of(c, like, t, lanes(t), v);
}

// The code that holds exactly when the given one fails, or IR_COND_COUNT when there is none to
// use.
uint32_t inverted_condition(const ir_context *c, uint32_t code)
{
    static const uint8_t inverted[IR_COND_COUNT] = {1, 0, 5, 4, 3, 2, 9, 8, 7, 6, 11, 10, 15, 14, 13, 12, IR_COND_COUNT};
    if (code >= IR_COND_COUNT)
        return IR_COND_COUNT;
    // With a NaN operand both a >= b and a < b are false, so neither is the other's inverse unless
    // NaNs are excluded by finite_math.
    if (code >= IR_COND_OGE && code <= IR_COND_OLT && !c->finite_math)
        return IR_COND_COUNT;
    return inverted[code];
}

// The code to use once both operands have been negated: a < b turns into -a > -b, so the direction
// swaps while codes 0 and 1 stay. Codes 6 to 9 have no counterpart and give IR_COND_COUNT.
uint32_t negated_condition(uint32_t code)
{
    static const uint8_t negated[IR_COND_COUNT] = {0, 1, 4, 5, 2, 3, IR_COND_COUNT, IR_COND_COUNT, IR_COND_COUNT,
                                                   IR_COND_COUNT, 10, 11, 14, 15, 12, 13, 16};
    return code < IR_COND_COUNT ? negated[code] : IR_COND_COUNT;
}

namespace {

bool matches(const ir_node *x, factor_pattern pattern)
{
    switch (pattern) {
    case FACTOR_AND: return x->opcode == IR_OP_AND;
    case FACTOR_OR: return x->opcode == IR_OP_OR;
    case FACTOR_MUL: return x->opcode == IR_OP_MUL;
    case FACTOR_ICMP_EQ: return x->opcode == IR_OP_ICMP && x->payload.u32[0] == IR_COND_EQ;
    case FACTOR_ICMP_GE:
        return x->opcode == IR_OP_ICMP && (x->payload.u32[0] == IR_COND_SGE || x->payload.u32[0] == IR_COND_UGE);
    case FACTOR_SHIFT: return x->opcode == IR_OP_ASHR || x->opcode == IR_OP_LSHR || x->opcode == IR_OP_SHL;
    default: return x->opcode == IR_OP_ASHR;
    }
}

bool equal_constants(const ir_node *u, const ir_node *v)
{
    if (!is_const(u) || !is_const(v) || u->type != v->type)
        return false;
    for (uint32_t i = 0; i < lanes(u); ++i) {
        if (is_float(u)) {
            double a = ir_constant_element_double(u, i), b = ir_constant_element_double(v, i);
            // NaN never compares equal to itself, so the second test lets two NaN lanes match.
            if (!(a == b || (a != a && b != b)))
                return false;
        } else if (ir_constant_element_signed(u, i) != ir_constant_element_signed(v, i)) {
            return false;
        }
    }
    return true;
}

// Decides whether u and v can stand for one operand. Except for SHARED_SAME they may be different
// nodes, as long as both are zero or both all ones; the caller then keeps u alone.
bool shared(const ir_context *c, const ir_node *u, const ir_node *v, factor_mode mode)
{
    switch (mode) {
    case SHARED_SAME: return u == v || equal_constants(u, v);
    case SHARED_ZERO: return is_zero(c, u) && is_zero(c, v);
    default: return is_all_ones(u) && is_all_ones(v);
    }
}

} // namespace

// Turns (a & u) ^ (b & u) into (a ^ b) & u, and likewise for the other patterns. Returns n itself
// when nothing matches and null when the joined value could not be built. The caller must choose a
// pattern, mode and n for which this identity holds.
ir_node *factor_common_operand(ir_context *c, ir_node *n, factor_pattern pattern, factor_mode mode, bool every)
{
    if (ir_node_operand_count(n) != 2)
        return n;
    ir_node *x = ir_node_operand(n, 0), *y = ir_node_operand(n, 1);
    if (x->opcode != y->opcode || ir_node_operand_count(x) != 2 || ir_node_operand_count(y) != 2 ||
        !matches(x, pattern) || !matches(y, pattern))
        return n;
    // FACTOR_ICMP_GE accepts signed and unsigned codes alike, so a signed compare could otherwise
    // be merged with an unsigned one.
    if (ir_op_is_comparison(x) && x->payload.u32[0] != y->payload.u32[0])
        return n;
    // Each pair gives the operand of x and of y that is not shared. Without `every` only {0, 0} is
    // tried, where the shared operand is second in both. The rebuilt node always puts u second, so
    // `every` is valid only for commutative patterns; a shift must not use it.
    static const uint32_t pairings[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (uint32_t k = 0; k < (every ? 4u : 1u); ++k) {
        uint32_t i = pairings[k][0], j = pairings[k][1];
        ir_node *a = ir_node_operand(x, i), *b = ir_node_operand(y, j);
        ir_node *u = ir_node_operand(x, 1 - i), *v = ir_node_operand(y, 1 - j);
        if (a->type != b->type || !shared(c, u, v, mode))
            continue;
        // Both compared with zero: the combined value is zero only when
        // every bit of both is, so the operands join with OR.
        uint32_t join = mode == SHARED_ZERO ? (uint32_t)IR_OP_OR : n->opcode;
        ir_node *ab = made2(c, n, join, a->type, a, b);
        if (!ab)
            return nullptr;
        return direct2(c, n, x->opcode, x->type, ab, u, &x->payload);
    }
    return n;
}

namespace {

enum lane_role { NONE, NEUTRAL, ABSORBING };

// Tells what constant k does to the lanes it fills: NEUTRAL leaves the other operand's value,
// ABSORBING makes the result k itself. The side matters for operations that do not commute: x - 0
// is x, but 0 - x is not.
lane_role role(const ir_context *c, uint32_t op, const ir_node *k, bool v_is_operand0)
{
    if (!is_const(k))
        return NONE;
    bool fz = is_fsplat(k, 0.0), minus_zero_only = fz && c->signed_zeros;
    // Adding +0 to -0 gives +0, so under signed zeros the sign bit must be set in each lane of k.
    if (minus_zero_only) {
        // With signed zeros only -0 leaves every addend as it was.
        for (uint32_t i = 0; i < lanes(k) && fz; ++i)
            fz = ir_constant_element(k, i) >> (width(k) - 1);
    }
    switch (op) {
    case IR_OP_ADD: case IR_OP_XOR: return is_int(k, 0) ? NEUTRAL : NONE;
    case IR_OP_FADD: return fz ? NEUTRAL : NONE;
    case IR_OP_FDIV:
        if (v_is_operand0)
            return is_fsplat(k, 0.0) && c->finite_math && !c->signed_zeros ? ABSORBING : NONE;
        return is_fsplat(k, 1.0) ? NEUTRAL : NONE;
    case IR_OP_FMUL:
        if (is_fsplat(k, 1.0))
            return NEUTRAL;
        // Zero times infinity or NaN is not zero, and zero times a negative number is -0, hence
        // both conditions.
        return is_fsplat(k, 0.0) && c->finite_math && !c->signed_zeros ? ABSORBING : NONE;
    case IR_OP_MUL: return is_int(k, 1) ? NEUTRAL : is_int(k, 0) ? ABSORBING : NONE;
    case IR_OP_SDIV: case IR_OP_UDIV:
        if (v_is_operand0)
            return is_int(k, 0) ? ABSORBING : NONE;
        return is_int(k, 1) ? NEUTRAL : NONE;
    case IR_OP_SUB: return !v_is_operand0 && is_int(k, 0) ? NEUTRAL : NONE;
    case IR_OP_AND: return is_all_ones(k) ? NEUTRAL : is_zero(c, k) ? ABSORBING : NONE;
    case IR_OP_ANDN: return !v_is_operand0 && is_zero(c, k) ? NEUTRAL : NONE;
    case IR_OP_OR: return is_zero(c, k) ? NEUTRAL : is_all_ones(k) ? ABSORBING : NONE;
    case IR_OP_ORN: return !v_is_operand0 && is_all_ones(k) ? NEUTRAL : NONE;
    default: return NONE;
    }
}

} // namespace

// For n = v op o with v combining w and a constant, computes only w's lanes in a narrower vector.
// The constant's lanes come straight from o or from the constant. Returns n if unchanged, null on
// failure.
ir_node *split_combine_identity_lanes(ir_context *c, ir_node *n)
{
    if (ir_node_operand_count(n) != 2)
        return n;
    for (uint32_t side = 0; side < 2; ++side) {
        ir_node *v = ir_node_operand(n, side), *o = ir_node_operand(n, 1 - side);
        if (v->opcode != IR_OP_VECTOR_COMBINE || ir_node_operand_count(v) != 2)
            continue;
        if (v->type != n->type || o->type != n->type)
            return n;
        for (uint32_t k = 0; k < 2; ++k) {
            lane_role r = role(c, n->opcode, ir_node_operand(v, k), side == 0);
            if (r == NONE)
                continue;
            ir_node *w = ir_node_operand(v, 1 - k);
            uint8_t pick[16], back[16];
            memset(pick, simp::UNUSED_LANE, 16);
            memset(back, simp::UNUSED_LANE, 16);
            uint32_t count = 0, l = lanes(v);
            // `pick` gathers w's lanes and `back` returns them to their places. With lanes {0, 1,
            // 0, 1} and the constant as operand 1, pick starts {0, 2} and back is {0, unused, 1,
            // unused}.
            for (uint32_t i = 0; i < l; ++i)
                if (v->payload.lanes[i] == 1 - k) {
                    back[i] = (uint8_t)count;
                    pick[count++] = (uint8_t)i;
                }
            // A split needs some lanes from w and some not; otherwise nothing would be narrowed.
            if (count == 0 || count == l || w->type != n->type)
                return n;
            simp::builder B{c, n->block};
            ir_type part = ir_type_with_lanes(n->type, count ? count : 1);
            ir_node *oc = B.swizzle(part, pick, o), *wc = B.swizzle(part, pick, w);
            // Operand order follows the side v was on, since subtraction and division do not
            // commute.
            ir_node *r2 = side == 0 ? made2(c, n, n->opcode, part, wc, oc, &n->payload)
                                    : made2(c, n, n->opcode, part, oc, wc, &n->payload);
            ir_node *placed = B.swizzle(n->type, back, r2);
            if (!placed)
                return nullptr;
            ir_node *ops[2];
            // Both operands have their lanes in place, so v's own lane payload still selects
            // correctly when reused below.
            ops[k] = r == NEUTRAL ? o : ir_node_operand(v, k);
            ops[1 - k] = placed;
            return direct(c, n, IR_OP_VECTOR_COMBINE, v->type, 2, ops, &v->payload);
        }
    }
    return n;
}

} // namespace alg
