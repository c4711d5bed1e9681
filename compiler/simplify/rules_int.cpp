// Algebraic rules for integer and pointer arithmetic, shifts and bitwise
// logic. After canonical ordering a constant operand is operand 1.
#include <cstring>

#include "ir/ir_target.h"
#include "simplify/algebraic_rules.h"

namespace alg {

namespace {

// x followed through SWIZZLE nodes, outermost first in `chain`.
ir_node *through_swizzles(ir_node *x, ir_node **chain, uint32_t *count)
{
    *count = 0;
    // The bound matches the 16-entry chain arrays that add_rules and sub_rules pass in. A deeper
    // run stops early and hands back a node that is itself a swizzle, which then matches none of
    // the SUB or ADD tests.
    while (x->opcode == IR_OP_SWIZZLE && *count < 16) {
        chain[(*count)++] = x;
        x = ir_node_operand(x, 0);
    }
    return x;
}

// v rebuilt under the same swizzles, innermost first.
ir_node *under(ir_context *c, ir_node *like, ir_node *v, ir_node *const *chain, uint32_t count)
{
    // Walks the chain backwards, since the entry nearest the core was recorded last. A null v,
    // passed in or met on the way, ends the loop and comes back as null, so callers test the
    // result once.
    for (uint32_t k = count; k-- > 0 && v;) {
        const ir_node *s = chain[k];
        // The kind comes from the value, the element size and lane count from the old swizzle, so
        // a rebuilt value has the layout of the swizzle it replaces.
        ir_type t = ir_type_make(ir_type_kind(v->type), size(s->type), lanes(s->type));
        v = made1(c, like, IR_OP_SWIZZLE, t, v, &s->payload);
    }
    return v;
}

// Matches 0 - v, the shape mul_rules makes for a product with -1; operand 1 is then the negated
// value. An IR_OP_NEG node is not matched.
bool is_negation(const ir_node *n) { return n->opcode == IR_OP_SUB && is_int(ir_node_operand(n, 0), 0); }

// Returns 64 to say "not a power of two". No real exponent can collide with it, as the top bit of
// a 64-bit value is number 63.
uint32_t exponent_if_power_of_two(uint64_t v, uint32_t bits)
{
    // Bits above the element width are dropped first: at 8 bits 0xFF80 becomes 0x80 and gives 7,
    // where the unmasked value has several bits set and would give 64.
    v &= mask_of(bits);
    if (v == 0 || (v & (v - 1)))
        return 64;
    return log2_floor_u64(v);
}

// Pointer sums are dealt with first and leave before the constant and factoring rules, which treat
// both operands as plain integers.
ir_node *add_rules(ir_context *c, ir_node *n, ir_node *x, ir_node *k)
{
    ir_type t = n->type;
    if (is_pointer(n)) {
        if (!is_pointer(x) && is_pointer(k))
            return made2(c, n, IR_OP_ADD, t, k, x);
        // (p + a) + k becomes p + (a + k), so integer offsets gather beside the pointer: (p + 8) +
        // 4 amounts to p + 12. The offset types must agree, because the new inner sum is built in
        // a's type.
        if (is_pointer(x) && x->opcode == IR_OP_ADD && ir_node_operand_count(x) == 2 &&
            ir_node_operand(x, 1)->type == k->type && !is_pointer(k)) {
            ir_node *p = ir_node_operand(x, 0), *a = ir_node_operand(x, 1);
            return made2(c, n, IR_OP_ADD, p->type, p, made2(c, n, IR_OP_ADD, a->type, a, k));
        }
    }
    for (int side = 0; side < 2; ++side) {
        ir_node *zero = side ? x : k, *other = side ? k : x;
        if (!is_int(zero, 0) || is_pointer(zero))
            continue;
        // The sum has to yield a pointer, so an integer left over after dropping the zero is
        // recast to the result type instead of being returned as it is.
        if (is_pointer(n) && !is_pointer(other))
            return made1(c, n, IR_OP_BITCAST, t, other);
        // An operand of another type cannot stand in for the sum; the later rules then still get
        // their turn.
        if (other->type == t)
            return other;
    }
    if (is_pointer(n))
        return n;
    ir_node *chain[16];
    uint32_t nswz;
    ir_node *core = through_swizzles(x, chain, &nswz);
    // (c1 - y) + k becomes (c1 + k) - y, so (5 - y) + 3 amounts to 8 - y. Swizzles between the two
    // nodes are pushed down onto c1 and y, which is valid because subtraction works lane by lane.
    if (is_const(k) && core->opcode == IR_OP_SUB && is_const(ir_node_operand(core, 0))) {
        ir_node *c1 = under(c, n, ir_node_operand(core, 0), chain, nswz);
        ir_node *y = under(c, n, ir_node_operand(core, 1), chain, nswz);
        if (!c1 || !y)
            return nullptr;
        if (c1->type == k->type && y->type == x->type)
            return made2(c, n, IR_OP_SUB, x->type, made2(c, n, IR_OP_ADD, c1->type, c1, k), y);
    }
    if (is_negation(x))
        return made2(c, n, IR_OP_SUB, t, k, ir_node_operand(x, 1));
    if (is_negation(k))
        return made2(c, n, IR_OP_SUB, t, x, ir_node_operand(k, 1));
    // factor_common_operand gives n back when it finds nothing. Comparing with n, not with null,
    // passes a null result straight to the caller.
    ir_node *r = factor_common_operand(c, n, FACTOR_MUL, SHARED_SAME, true);
    return r != n ? r : split_combine_identity_lanes(c, n);
}

ir_node *sub_rules(ir_context *c, ir_node *n, ir_node *x, ir_node *y)
{
    ir_type t = n->type;
    if (is_pointer(n) || is_pointer(x) || is_pointer(y))
        return n;
    // x - 5 becomes x + (-5), the form whose constants add_rules can gather. The rules below can
    // therefore count on y not being a constant.
    if (is_const(y))
        return made2(c, n, IR_OP_ADD, t, x, made1(c, n, IR_OP_NEG, y->type, y));
    ir_node *chain[16];
    uint32_t nswz;
    ir_node *z = through_swizzles(y, chain, &nswz);
    // x - (c2 - w) becomes w + (x - c2): 10 - (3 - w) gives w + 7. Both forms agree modulo 2 to
    // the element width, so wrapping does not matter.
    if (is_const(x) && z->opcode == IR_OP_SUB && is_const(ir_node_operand(z, 0))) {
        ir_node *c2 = under(c, n, ir_node_operand(z, 0), chain, nswz);
        ir_node *w = under(c, n, ir_node_operand(z, 1), chain, nswz);
        if (!c2 || !w)
            return nullptr;
        if (c2->type == x->type && w->type == t)
            return made2(c, n, IR_OP_ADD, t, w, made2(c, n, IR_OP_SUB, t, x, c2));
    }
    // x - (w + c2) becomes (x - c2) - w: 10 - (w + 3) gives 7 - w. Testing operand 1 of the ADD is
    // enough, as constants are ordered there.
    if (is_const(x) && z->opcode == IR_OP_ADD && is_const(ir_node_operand(z, 1))) {
        ir_node *c2 = under(c, n, ir_node_operand(z, 1), chain, nswz);
        ir_node *w = under(c, n, ir_node_operand(z, 0), chain, nswz);
        if (!c2 || !w)
            return nullptr;
        if (c2->type == x->type && w->type == t)
            return made2(c, n, IR_OP_SUB, t, made2(c, n, IR_OP_SUB, t, x, c2), w);
    }
    if (is_negation(y))
        return made2(c, n, IR_OP_ADD, t, x, ir_node_operand(y, 1));
    ir_node *r = factor_common_operand(c, n, FACTOR_MUL, SHARED_SAME, true);
    return r != n ? r : split_combine_identity_lanes(c, n);
}

// Multiplication by 0/1 values: the walk from an operand to a BTOI.
ir_node *bool_factor(ir_context *c, ir_node *n, ir_node *v, ir_node *other)
{
    // map[i] is the lane of the current v that feeds lane i of the original operand. It starts as
    // the identity and takes in each swizzle on the way down: an outer {1, 0} over an inner {2, 3}
    // gives {3, 2}.
    uint8_t map[16];
    bool swizzled = false;
    for (uint32_t i = 0; i < 16; ++i)
        map[i] = (uint8_t)i;
    for (uint32_t guard = 0; guard < 64; ++guard) {
        // Widening or narrowing leaves the values 0 and 1 as they are, so these conversions can be
        // stepped over; the element size is put right further down.
        if (v->opcode == IR_OP_ITRUNC || v->opcode == IR_OP_SEXT || v->opcode == IR_OP_ZEXT) {
            v = ir_node_operand(v, 0);
        } else if (v->opcode == IR_OP_SWIZZLE) {
            for (uint32_t i = 0; i < 16; ++i)
                map[i] = map[i] == simp::UNUSED_LANE ? map[i] : v->payload.lanes[map[i]];
            swizzled = true;
            v = ir_node_operand(v, 0);
        } else {
            break;
        }
    }
    // Giving back n tells mul_rules that no boolean was found on this side, and it goes on with
    // the other one.
    if (v->opcode != IR_OP_BTOI)
        return n;
    ir_node *b = ir_node_operand(v, 0);
    ir_type t = n->type;
    if (swizzled) {
        uint32_t keep = 0;
        // Counts the leading lanes that have a source inside b. The count must equal the product's
        // lane count, so a gap or an out-of-range lane stops the rewrite.
        while (keep < 16 && map[keep] != simp::UNUSED_LANE && map[keep] < lanes(b))
            ++keep;
        if (keep != lanes(t))
            return n;
        uint8_t m[16];
        memset(m, simp::UNUSED_LANE, 16);
        memcpy(m, map, keep);
        simp::builder B{c, n->block};
        b = B.swizzle(ir_type_with_lanes(b->type, keep), m, b);
        if (!b)
            return nullptr;
    }
    if (lanes(b) != lanes(t))
        return n;
    if (size(b) != size(t))
        b = made1(c, n, size(t) > size(b) ? IR_OP_BEXT : IR_OP_BTRUNC, ir_type_with_size(b->type, size(t)), b);
    // The product becomes other & mask, with all bits set in a true lane and none in a false one:
    // 7 * 1 is 7 & ~0, and 7 * 0 is 7 & 0. The bitcast needs b at t's element size and lane count,
    // which the two tests above establish.
    ir_node *mask = b ? made1(c, n, IR_OP_BITCAST, t, b) : nullptr;
    return mask ? direct2(c, n, IR_OP_AND, t, other, mask) : nullptr;
}

ir_node *mul_rules(ir_context *c, ir_node *n, ir_node *x, ir_node *k)
{
    ir_type t = n->type;
    uint32_t w = width(n);
    if (is_const(k) && !is_float(k)) {
        if (is_int(k, 0))
            return k;
        if (is_int(k, 1))
            return x;
        // Written as a subtraction from zero, since that is what is_negation looks for in the add
        // and subtract rules.
        if (is_int(k, -1))
            return made2(c, n, IR_OP_SUB, t, zero_of(c, n, t), x);
        uint32_t kl = lanes(k);
        uint64_t e[16];
        bool powers = kl <= 16;
        // The test for 16 lanes keeps the writes within e. The loop stops at the first lane that
        // is no power of two, so e is completely filled only if powers is still true.
        for (uint32_t i = 0; i < kl && powers; ++i)
            powers = (e[i] = exponent_if_power_of_two(ir_constant_element(k, i), w)) < 64;
        // Limited to 8-bit elements because shift_rules turns constant left shifts of 16-bit and
        // wider integers into products. With overlapping widths the two rules would undo each
        // other.
        if (powers && w == 8)
            return made2(c, n, IR_OP_SHL, t, x, constant_of(c, n, k->type, kl, e));
        if ((x->opcode == IR_OP_ZEXT || x->opcode == IR_OP_SEXT) && size(t) == size(ir_node_operand(x, 0)) + 1) {
            ir_node *v = ir_node_operand(x, 0);
            int64_t s;
            // Multiplying by 2 to the width of v moves v into the upper half: from 16 to 32 bits,
            // k must be 65536. Signed and unsigned extension both qualify, since the bits they add
            // are shifted out.
            if (ir_node_get_int_splat(k, &s) && w <= 64 && uint64_t(s) == uint64_t(1) << width(v))
                return made1(c, n, IR_OP_IEXT_LSHIFT, t, v);
        }
        if (powers && x->opcode == IR_OP_SHL && is_const(ir_node_operand(x, 1))) {
            ir_node *s = ir_node_operand(x, 1);
            bool inside = lanes(s) == 1 || lanes(s) == kl;
            // (x << s) * 2^e becomes x << (e + s) if the sum stays below the width in every lane.
            // At 32 bits, 3 and 4 give 7, but 20 and 15 give 35, which would be read as a shift by
            // 3 where the product is zero.
            for (uint32_t i = 0; i < kl && inside; ++i)
                inside = e[i] + ir_constant_element(s, lanes(s) == 1 ? 0 : i) % w < w;
            if (inside) {
                ir_node *exps = constant_of(c, n, k->type, kl, e);
                ir_node *sum = exps ? made2(c, n, IR_OP_ADD, k->type, exps, s) : nullptr;
                return made2(c, n, IR_OP_SHL, t, ir_node_operand(x, 0), sum);
            }
        }
        if (x->opcode == IR_OP_ADD && c->target && hw_has_feature(ir_target_hw_id(c->target), 7)) {
            // Distributed so that the constant product folds and the
            // multiply-add instruction takes the rest. Only a plain ADD: the
            // extension of a narrow sum may wrap where the wide sum does not.
            ir_node *p = ir_node_operand(x, 0), *q = ir_node_operand(x, 1);
            // (a + cc) * k becomes a * k + k * cc: (a + 3) * 5 gives a * 5 + 15. If both operands
            // were constant, q would be taken as cc.
            ir_node *cc = is_const(q) ? q : is_const(p) ? p : nullptr;
            if (cc && !is_float(cc)) {
                ir_node *a = cc == q ? p : q;
                ir_node *m1 = made2(c, n, IR_OP_MUL, t, a, k);
                ir_node *m2 = m1 ? made2(c, n, IR_OP_MUL, t, k, cc) : nullptr;
                return m2 ? made2(c, n, IR_OP_ADD, t, m1, m2) : nullptr;
            }
        }
    }
    // A boolean may stand on either side, so each operand is tried in turn with the other as the
    // value to be masked.
    for (int side = 0; side < 2; ++side) {
        ir_node *r = bool_factor(c, n, ir_node_operand(n, side), ir_node_operand(n, 1 - side));
        if (r != n)
            return r;
    }
    return split_combine_identity_lanes(c, n);
}

ir_node *shift_rules(ir_context *c, ir_node *n, ir_node *x, ir_node *s)
{
    ir_type t = n->type;
    uint32_t w = width(x), op = n->opcode;
    // Zero stays zero under all three shifts whatever the amount, so s need not be a constant
    // here.
    if (is_int(x, 0))
        return x;
    if (is_const(s)) {
        bool multiple = true;
        // Amounts count modulo the width, so 32 or 64 on a 32-bit element shifts by nothing, just
        // as 0 does. A single lane with another remainder keeps the shift.
        for (uint32_t i = 0; i < lanes(s) && multiple; ++i)
            multiple = ir_constant_element(s, i) % w == 0;
        if (multiple && x->type == t)
            return x;
    }
    int64_t amount;
    bool splat = is_const(s) && ir_node_get_int_splat(s, &amount);
    // A right shift by half the width keeps the upper half: at 32 bits and an amount of 16, the
    // high 16 bits are extracted and widened again, with zeros for LSHR and copies of the sign for
    // ASHR. One step down in size halves the width.
    if ((op == IR_OP_LSHR || op == IR_OP_ASHR) && w >= 16 && splat && uint64_t(amount) == w / 2) {
        ir_node *hi = made1(c, n, IR_OP_ITRUNC_KEEPHI, ir_type_with_size(t, size(t) - 1), x);
        return made1(c, n, op == IR_OP_LSHR ? IR_OP_ZEXT : IR_OP_SEXT, t, hi);
    }
    // Two like shifts by constants that stay inside the width add up.
    if (is_const(s) && x->opcode == op && ir_node_operand_count(x) == 2 && is_const(ir_node_operand(x, 1))) {
        ir_node *u = ir_node_operand(x, 1);
        uint32_t ls = lanes(s), lu = lanes(u), count = ls > lu ? ls : lu;
        bool inside = (ls == 1 || lu == 1 || ls == lu) && count <= 16;
        // Sums are checked lane by lane, a one-lane amount standing for all lanes. At 16 bits, 10
        // and 9 make 19, which would be read as 3, so such a pair is not merged.
        for (uint32_t i = 0; i < count && inside; ++i)
            inside = ir_constant_element(s, ls == 1 ? 0 : i) % w + ir_constant_element(u, lu == 1 ? 0 : i) % w < w;
        if (inside) {
            // The sum takes its type from the amount with more lanes, so that no per-lane amount
            // is lost when the other has just one.
            ir_node *wide = ls >= lu ? s : u, *other = ls >= lu ? u : s;
            return made2(c, n, op, t, ir_node_operand(x, 0), made2(c, n, IR_OP_ADD, wide->type, wide, other));
        }
    }
    if (op == IR_OP_ASHR && w >= 16 && splat && uint64_t(amount) == w / 2 && x->opcode == IR_OP_SHL) {
        int64_t inner;
        ir_node *u = ir_node_operand(x, 1);
        if (is_const(u) && ir_node_get_int_splat(u, &inner) && inner == amount) {
            ir_node *lo = made1(c, n, IR_OP_ITRUNC, ir_type_with_size(t, size(t) - 1), ir_node_operand(x, 0));
            return made1(c, n, IR_OP_SEXT, t, lo);
        }
    }
    // Shifting right and back left by s clears the low s bits: for s = 4 at 32 bits the mask is
    // 0xFFFFFFF0. Both right shifts qualify, because the upper bits they fill differently are
    // pushed out again.
    if (op == IR_OP_SHL && is_const(s) && (x->opcode == IR_OP_LSHR || x->opcode == IR_OP_ASHR) &&
        is_const(ir_node_operand(x, 1)) && ir_node_operand(x, 1)->type == s->type &&
        ir_constants_equal(ir_node_operand(x, 1), s)) {
        ir_node *ones = ones_of(c, n, ir_type_make(IR_KIND_INT, size(t), lanes(t)));
        ir_node *mask = ones ? made2(c, n, IR_OP_SHL, ones->type, ones, s) : nullptr;
        return mask ? direct2(c, n, IR_OP_AND, t, ir_node_operand(x, 0), mask) : nullptr;
    }
    // A left shift by constants is a product: the amount is taken modulo the
    // element width, as the folder does, so both agree on every amount.
    uint32_t l = lanes(t), ls = lanes(s);
    // x << 3 becomes x * 8. The lane limit keeps the writes within v, and 8-bit elements stay
    // shifts to match the opposite rule in mul_rules.
    if (op == IR_OP_SHL && is_const(s) && w >= 16 && l <= 16 && (ls == 1 || ls == l) &&
        ir_type_kind(t) == IR_KIND_INT) {
        uint64_t v[16];
        for (uint32_t i = 0; i < l; ++i)
            v[i] = uint64_t(1) << (ir_constant_element(s, ls == 1 ? 0 : i) % w);
        ir_node *k = constant_of(c, n, t, l, v);
        return k ? direct2(c, n, IR_OP_MUL, t, x, k) : nullptr;
    }
    // The amount is read modulo the width: a mask keeping those bits is moot.
    if (s->opcode == IR_OP_AND && is_const(ir_node_operand(s, 1))) {
        const ir_node *m = ir_node_operand(s, 1);
        bool keeps = true;
        for (uint32_t i = 0; i < lanes(m) && keeps; ++i)
            keeps = (ir_constant_element(m, i) & (w - 1)) == w - 1;
        if (keeps)
            return direct2(c, n, op, t, x, ir_node_operand(s, 0));
    }
    return n;
}

} // namespace

// The result has three meanings: n itself says that no rule applied, another node replaces n, and
// null says that a replacement could not be built. The helpers above follow the same contract.
ir_node *integer_rules(ir_context *c, ir_node *n)
{
    // The helpers read operands 0 and 1 without a count test of their own.
    if (ir_node_operand_count(n) != 2)
        return n;
    ir_node *a = ir_node_operand(n, 0), *b = ir_node_operand(n, 1);
    switch (n->opcode) {
    case IR_OP_ADD: return add_rules(c, n, a, b);
    case IR_OP_SUB: return sub_rules(c, n, a, b);
    case IR_OP_MUL: return mul_rules(c, n, a, b);
    case IR_OP_SDIV: case IR_OP_UDIV:
        if (is_int(b, 1))
            return a;
        if (n->opcode == IR_OP_SDIV && is_int(b, -1))
            return made1(c, n, IR_OP_NEG, n->type, a);
        return split_combine_identity_lanes(c, n);
    case IR_OP_ASHR: case IR_OP_LSHR: case IR_OP_SHL:
        return shift_rules(c, n, a, b);
    // Zero is neutral on both sides here; for UMAX this holds because no unsigned value is
    // smaller.
    case IR_OP_SSATADD: case IR_OP_UMAX: case IR_OP_USATADD:
        if (is_int(b, 0))
            return a;
        return is_int(a, 0) ? b : n;
    // Only a zero on the right can be dropped, since 0 - b is not b.
    case IR_OP_SSATSUB: case IR_OP_USATSUB:
        return is_int(b, 0) ? a : n;
    case IR_OP_UMIN:
        return is_int(b, 0) ? b : n;
    default:
        return n;
    }
}

// Uses the return contract of integer_rules. Constant operands and negations are looked at before
// the factoring attempts, whose result passes through r.
ir_node *bitwise_rules(ir_context *c, ir_node *n)
{
    if (ir_node_operand_count(n) != 2)
        return n;
    ir_type t = n->type;
    ir_node *a = ir_node_operand(n, 0), *b = ir_node_operand(n, 1), *r;
    switch (n->opcode) {
    case IR_OP_AND: {
        for (int side = 0; side < 2; ++side) {
            ir_node *k = side ? a : b, *o = side ? b : a;
            if (!is_const(k))
                continue;
            if (is_zero(c, k))
                return k;
            if (is_all_ones(k))
                return o;
            int64_t v;
            // x & 0xFFFF at 32 bits becomes a truncation to 16 bits and a zero extension. The size
            // must be at least 1 because the narrow type is one step smaller.
            if (ir_type_kind(t) == IR_KIND_INT && size(t) >= 1 && ir_node_get_int_splat(k, &v) &&
                uint64_t(v) == mask_of(width(k) / 2)) {
                ir_node *lo = made1(c, n, IR_OP_ITRUNC, ir_type_with_size(t, size(t) - 1), o);
                return made1(c, n, IR_OP_ZEXT, t, lo);
            }
        }
        for (int side = 0; side < 2; ++side) {
            // Looks at operand 1 first, then operand 0. x & ~p becomes ANDN(x, p), where the
            // negated value is the second operand, so x is the operand on the other side.
            ir_node *v = ir_node_operand(n, 1 - side), *p = not_operand(skip_bitcasts(v));
            if (!p)
                continue;
            // p in the operand's type again, as its bitcasts had it.
            ir_node *q = p->type == t ? p : made1(c, n, IR_OP_BITCAST, t, p);
            return q ? made2(c, n, IR_OP_ANDN, t, ir_node_operand(n, side), q) : nullptr;
        }
        // The first attempt that yields something other than n ends the case, a null included, so
        // the order of these calls decides which form wins.
        if ((r = factor_common_operand(c, n, FACTOR_ICMP_EQ, SHARED_ZERO, true)) != n)
            return r;
        if ((r = factor_common_operand(c, n, FACTOR_ICMP_EQ, SHARED_ONES, true)) != n)
            return r;
        if ((r = factor_common_operand(c, n, FACTOR_ICMP_GE, SHARED_ZERO, false)) != n)
            return r;
        if ((r = factor_common_operand(c, n, FACTOR_SHIFT, SHARED_SAME, false)) != n)
            return r;
        if ((r = factor_common_operand(c, n, FACTOR_OR, SHARED_SAME, true)) != n)
            return r;
        return split_combine_identity_lanes(c, n);
    }
    case IR_OP_ANDN:
        // ANDN is a & ~b: a zero b leaves a, and an all-ones b leaves nothing. Any other constant
        // b ends here, without the factoring attempt.
        if (is_const(b)) {
            if (is_zero(c, b))
                return a;
            if (is_all_ones(b))
                return zero_of(c, n, t);
            return n;
        }
        if (is_zero(c, a))
            return zero_of(c, n, t);
        if ((r = factor_common_operand(c, n, FACTOR_SHIFT, SHARED_SAME, false)) != n)
            return r;
        return split_combine_identity_lanes(c, n);
    case IR_OP_NAND: {
        // NAND of a value with itself is its negation, so a comparison can take the opposite
        // condition instead. IR_COND_COUNT stands for "no inverse" and leaves the node to the
        // rules below.
        if (a == b && (a->opcode == IR_OP_BCMP || a->opcode == IR_OP_FCMP || a->opcode == IR_OP_ICMP ||
                       a->opcode == IR_OP_BCMP_ALL || a->opcode == IR_OP_FCMP_ALL || a->opcode == IR_OP_ICMP_ALL ||
                       a->opcode == IR_OP_BCMP_ANY || a->opcode == IR_OP_FCMP_ANY || a->opcode == IR_OP_ICMP_ANY)) {
            uint32_t inv = inverted_condition(c, a->payload.u32[0]);
            if (inv != IR_COND_COUNT && a->type == t) {
                uint32_t op = a->opcode;
                static const uint32_t flip[][2] = {{IR_OP_BCMP_ALL, IR_OP_BCMP_ANY}, {IR_OP_FCMP_ALL, IR_OP_FCMP_ANY},
                                                   {IR_OP_ICMP_ALL, IR_OP_ICMP_ANY}};
                // Negating "all lanes are equal" gives "any lane is not equal", so the ALL and ANY
                // forms swap along with the condition. Plain comparisons match no row and keep
                // their opcode.
                for (const auto &f : flip)
                    op = op == f[0] ? f[1] : op == f[1] ? f[0] : op;
                ir_payload p = cond(inv);
                return direct2(c, n, op, a->type, ir_node_operand(a, 0), ir_node_operand(a, 1), &p);
            }
        }
        if (is_zero(c, a) || is_zero(c, b))
            return ones_of(c, n, t);
        // NAND(ones, b) is ~b, written as NAND(b, b), the form with equal operands that the
        // comparison rule above accepts.
        if (is_all_ones(a))
            return direct2(c, n, IR_OP_NAND, t, b, b);
        if (is_all_ones(b))
            return direct2(c, n, IR_OP_NAND, t, a, a);
        ir_node *x = skip_bitcasts(a), *y = skip_bitcasts(b);
        // With both operands the same, this is the negation of x, which merges into x's own
        // opcode: NAND(p & q, p & q) becomes NAND(p, q). x must already have type t, as its
        // operands are used without a cast.
        if (x == y && ir_node_operand_count(x) == 2 && x->type == t &&
            (x->opcode == IR_OP_AND || x->opcode == IR_OP_OR || x->opcode == IR_OP_XOR)) {
            uint32_t op = x->opcode == IR_OP_AND ? IR_OP_NAND : x->opcode == IR_OP_OR ? IR_OP_NOR : IR_OP_XNOR;
            return made2(c, n, op, t, ir_node_operand(x, 0), ir_node_operand(x, 1));
        }
        return factor_common_operand(c, n, FACTOR_ASHR, SHARED_SAME, false);
    }
    case IR_OP_NOR:
        for (int side = 0; side < 2; ++side) {
            ir_node *k = side ? b : a, *o = side ? a : b;
            if (is_zero(c, k))
                return not_of(c, n, o);
            if (is_all_ones(k))
                return zero_of(c, n, t);
        }
        return factor_common_operand(c, n, FACTOR_ASHR, SHARED_SAME, false);
    case IR_OP_OR: {
        // a | ~p becomes ORN(a, p). As OR is symmetric, a negation on the left works too once the
        // operands change places.
        if (ir_node *p = not_operand(b))
            if (p->type == t)
                return made2(c, n, IR_OP_ORN, t, a, p);
        if (ir_node *p = not_operand(a))
            if (p->type == t)
                return made2(c, n, IR_OP_ORN, t, b, p);
        if (is_all_ones(b) || is_zero(c, a))
            return b;
        if (is_zero(c, b) || is_all_ones(a))
            return a;
        // An OR equals an ADD when the operands share no set bits. A product is a multiple of the
        // lowest set bit of its constant factor, even after wrapping, so the bits below that are
        // zero.
        if (a->opcode == IR_OP_MUL && is_const(ir_node_operand(a, 1)) && is_const(b) && !is_float(b)) {
            const ir_node *m = ir_node_operand(a, 1);
            uint32_t l = lanes(t);
            bool below = (lanes(m) == 1 || lanes(m) == l) && (lanes(b) == 1 || lanes(b) == l);
            for (uint32_t i = 0; i < l && below; ++i) {
                uint64_t mv = ir_constant_element(m, lanes(m) == 1 ? 0 : i) & mask_of(width(m));
                uint64_t bv = ir_constant_element(b, lanes(b) == 1 ? 0 : i) & mask_of(width(b));
                // mv & -mv isolates the lowest set bit: for x * 12 | 3 it is 4, and 3 < 4 allows
                // the ADD, while x * 12 | 4 stays an OR. Every lane has to pass.
                below = mv != 0 && bv < (mv & (0 - mv));
            }
            if (below)
                return made2(c, n, IR_OP_ADD, t, a, b);
        }
        if ((r = factor_common_operand(c, n, FACTOR_SHIFT, SHARED_SAME, false)) != n)
            return r;
        if ((r = factor_common_operand(c, n, FACTOR_AND, SHARED_SAME, true)) != n)
            return r;
        return split_combine_identity_lanes(c, n);
    }
    case IR_OP_ORN:
        // ORN is a | ~b, so a zero b makes the result all ones and an all-ones b leaves a.
        if (is_const(b)) {
            if (is_zero(c, b))
                return ones_of(c, n, t);
            if (is_all_ones(b))
                return a;
        }
        if (is_all_ones(a))
            return ones_of(c, n, t);
        if ((r = factor_common_operand(c, n, FACTOR_ASHR, SHARED_SAME, false)) != n)
            return r;
        return split_combine_identity_lanes(c, n);
    case IR_OP_XNOR:
        for (int side = 0; side < 2; ++side) {
            ir_node *k = side ? b : a, *o = side ? a : b;
            if (is_zero(c, k))
                return not_of(c, n, o);
            if (is_all_ones(k))
                return o;
        }
        return factor_common_operand(c, n, FACTOR_ASHR, SHARED_SAME, false);
    case IR_OP_XOR:
        // Starts with operand 1, where a constant is expected. XOR with all ones is a negation,
        // and over AND, OR or XOR it merges into NAND, NOR or XNOR.
        for (int side = 1; side >= 0; --side) {
            ir_node *k = ir_node_operand(n, side), *o = ir_node_operand(n, 1 - side);
            if (!is_all_ones(k))
                continue;
            if (ir_node_operand_count(o) == 2 && o->type == t &&
                (o->opcode == IR_OP_AND || o->opcode == IR_OP_OR || o->opcode == IR_OP_XOR)) {
                uint32_t op = o->opcode == IR_OP_AND ? IR_OP_NAND : o->opcode == IR_OP_OR ? IR_OP_NOR : IR_OP_XNOR;
                return made2(c, n, op, t, ir_node_operand(o, 0), ir_node_operand(o, 1));
            }
            return not_of(c, n, o);
        }
        if (is_zero(c, b))
            return a;
        if (is_zero(c, a))
            return b;
        if ((r = factor_common_operand(c, n, FACTOR_SHIFT, SHARED_SAME, false)) != n)
            return r;
        return split_combine_identity_lanes(c, n);
    default:
        return n;
    }
}

} // namespace alg
