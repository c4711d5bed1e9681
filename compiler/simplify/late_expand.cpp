// Late expansion, the simplifier's last step once the high-level passes are
// done: conversions go one element size at a time, integer division and the
// special functions become the sequences the hardware runs.
#include <cstring>

#include "ir/ir.h"
#include "simplify/algebraic_rules.h"
#include "simplify/expand.h"
#include "simplify/expand_rules.h"
#include "simplify/simplify_build.h"

using namespace simp;

namespace {

// Rewrites one node at a time into forms nearer to the hardware, entered through late_expand_node,
// which sends conversions to a size-stepping routine and the other opcodes to a switch in
// late_table. A rule returns n itself when it has nothing to do, the node that now stands for n
// when it has, and null when a piece could not be built. New nodes are made in n's block through a
// builder, and several rules reissue n's opcode at another size or lane count, so each of these
// must end in a shape it leaves alone. The two constants are rounding-mode payloads.
const uint32_t RTZ = 2, RTE = 3;


// Opcodes whose source and result differ in kind. They need care when the sizes differ too,
// because the size change can be made in the source's kind or in the result's.
bool changes_kind(uint32_t op)
{
    switch (op) {
    case IR_OP_BTOFP: case IR_OP_BTOI: case IR_OP_SITOFP: case IR_OP_UITOFP: case IR_OP_ITOB: case IR_OP_FPTOB:
    case IR_OP_FPTOSI: case IR_OP_FPTOUI:
        return true;
    default:
        return false;
    }
}

// n's opcode (with its rounding mode where it has one) to type t.
ir_node *same_conv(builder &B, const ir_node *n, ir_type t, ir_node *x)
{
    return carries_rounding(n->opcode) ? B.op1m(n->opcode, t, n->payload.u32[0], x) : B.op1(n->opcode, t, x);
}

// Callers may pass a mode for every opcode: it is dropped where the opcode carries none, so the
// value read from an unrelated payload does no harm.
ir_node *conv(builder &B, uint32_t op, uint32_t mode, ir_type t, ir_node *x)
{
    return carries_rounding(op) ? B.op1m(op, t, mode, x) : B.op1(op, t, x);
}

// 64-bit integers to 32-bit floats through a 64-bit float: below the
// sticky bit the low 16 bits collapse into one, so the second rounding
// sees what the first would have lost.
ir_node *int64_to_f32(ir_context *c, ir_node *n)
{
    // With 16 low bits cleared, at most 48 significant bits remain, which a 64-bit float holds
    // exactly, so the FPTRUNC is the one step that rounds. Take x = 2^62 + 2^38 + 1: converted
    // directly, the +1 is lost and the tie goes down to 2^62; here z is 2^62 + 2^38 + 2^16, above
    // the tie, and gives 2^62 + 2^39.
    builder B{c, n->block};
    ir_node *x = ir_node_operand(n, 0);
    bool sg = n->opcode == IR_OP_SITOFP;
    uint32_t l = lanes(n);
    ir_type i64 = with(n->type, IR_KIND_INT, IR_SIZE_64, l), b64 = with(n->type, IR_KIND_BOOL, IR_SIZE_64, l);
    auto k = [&](uint64_t v) { return B.broadcast(B.int_splat(v, 1, IR_SIZE_64), l); };
    ir_node *y = B.op2(IR_OP_OR, i64, B.op2(IR_OP_AND, i64, x, k(~uint64_t(0xffff))), k(0x10000));
    // Values of smaller magnitude are already exact in 64-bit floats and must keep their low bits.
    // The signed test folds both ends into one unsigned compare: adding 2^48 maps -2^48 up to 2^48
    // - 1 onto 0 up to 2^49 - 1, and anything outside lands at 2^49 or above.
    ir_node *big = sg ? B.op2m(IR_OP_ICMP, b64, IR_COND_UGE, B.op2(IR_OP_ADD, i64, x, k(1ull << 48)), k(1ull << 49))
                      : B.op2m(IR_OP_ICMP, b64, IR_COND_UGE, x, k(1ull << 48));
    // If the low 16 bits are zero nothing is lost, and setting the sticky bit would turn an exact
    // tie into a value above it.
    ir_node *low = B.op2m(IR_OP_ICMP, b64, IR_COND_NE, B.op2(IR_OP_AND, i64, x, k(0xffff)), k(0));
    ir_node *z = B.op3(IR_OP_MUX, i64, y, x, B.op2(IR_OP_AND, b64, big, low));
    ir_node *d = B.op1m(n->opcode, with(n->type, IR_KIND_FLOAT, IR_SIZE_64, l), RTE, z);
    return B.op1m(IR_OP_FPTRUNC, n->type, RTE, d);
}

// The opcode that widens the source within its own kind before a same-size conversion. ITOB can
// share SEXT because either extension keeps a nonzero value nonzero.
uint32_t widen_in_kind(uint32_t op)
{
    switch (op) {
    case IR_OP_FPTOB: case IR_OP_FPTOSI: case IR_OP_FPTOUI: return IR_OP_FPEXT;
    case IR_OP_BTOFP: case IR_OP_BTOI: return IR_OP_BEXT;
    case IR_OP_UITOFP: return IR_OP_ZEXT;
    default: return IR_OP_SEXT;  // SITOFP, ITOB
    }
}

// The opcode that narrows a result first made at the source's size. Float to integer needs the
// saturating truncations, so a value too big for the small type clamps instead of wrapping: 300
// going to signed 8 bits gives 127, where a plain truncation would give 44.
uint32_t narrow_after(uint32_t op)
{
    switch (op) {
    case IR_OP_BTOFP: case IR_OP_SITOFP: case IR_OP_UITOFP: return IR_OP_FPTRUNC;
    case IR_OP_FPTOB: case IR_OP_ITOB: return IR_OP_BTRUNC;
    case IR_OP_FPTOSI: return IR_OP_ITRUNC_SSAT;
    case IR_OP_FPTOUI: return IR_OP_ITRUNC_USAT;
    default: return IR_OP_ITRUNC;  // BTOI
    }
}

uint32_t narrow_in_kind(uint32_t kind)
{
    return kind == IR_KIND_FLOAT ? IR_OP_FPTRUNC : kind == IR_KIND_BOOL ? IR_OP_BTRUNC : IR_OP_ITRUNC;
}

// The opcode that takes a result the last step up in its own kind. Just FPTOSI needs the sign
// copied; BTOI yields 0 or 1, so zero extension keeps it.
uint32_t extend_to(uint32_t op, uint32_t kind)
{
    if (kind == IR_KIND_FLOAT)
        return IR_OP_FPEXT;
    if (kind == IR_KIND_BOOL)
        return IR_OP_BEXT;
    return op == IR_OP_FPTOSI ? IR_OP_SEXT : IR_OP_ZEXT;
}

// Splits a conversion so that kind and size change in separate steps. Wide conversions and nodes
// without exactly one operand are left alone. The same-size cases at the end assume that a true
// bool lane has all bits set.
ir_node *late_conversion(ir_context *c, ir_node *n)
{
    if (ir_node_operand_count(n) != 1 || ir_conversion_is_wide(n))
        return n;
    builder B{c, n->block};
    ir_node *x = ir_node_operand(n, 0);
    ir_type t = n->type;
    uint32_t op = n->opcode, mode = n->payload.u32[0], u = size(x), s = size(t), l = lanes(t);
    uint32_t tk = ir_type_kind(t), xk = ir_type_kind(x->type);
    if ((op == IR_OP_SITOFP || op == IR_OP_UITOFP) && u == IR_SIZE_64 && s == IR_SIZE_32 && mode == RTE)
        return int64_to_f32(c, n);
    if (u != s && changes_kind(op)) {
        // Two sizes up, the middle type already holds every source value: an 8-bit integer is
        // exact in a 16-bit float, a 16-bit one in a 32-bit float, and a finite 16-bit float fits
        // a 32-bit integer. The last step then loses nothing.
        if (s == u + 2) {
            ir_node *mid = same_conv(B, n, with(t, tk, u + 1, l), x);
            return conv(B, extend_to(op, tk), mode, t, mid);
        }
        // One or three sizes up, the source is widened first, so the conversion proper runs at the
        // result's size.
        if (s > u) {
            ir_node *e = conv(B, widen_in_kind(op), mode, with(t, xk, s, lanes(x)), x);
            return same_conv(B, n, t, e);
        }
        // Here the conversion runs at the source's size and the result is narrowed after. A float
        // source under nearest-even must come this way even two sizes down, since rounding it
        // twice can move a tie: 0.5 + 2^-20 would become exactly 0.5 in 16 bits and then convert
        // to 0 instead of 1.
        if (u - s != 2 || tk == IR_KIND_FLOAT || (xk == IR_KIND_FLOAT && mode == RTE)) {
            ir_node *mid = same_conv(B, n, with(t, tk, u, l), x);
            return conv(B, narrow_after(op), mode, t, mid);
        }
        ir_node *e = conv(B, narrow_in_kind(xk), mode, with(t, xk, u - 1, lanes(x)), x);
        return same_conv(B, n, t, e);
    }
    // Within one kind, neighbouring sizes are the final form. A longer distance moves one size and
    // reissues the opcode for the rest, which may itself still span several sizes, as 8 to 64 bits
    // does after its first step.
    if (u != s) {
        if (u + 1 == s || s + 1 == u)
            return n;
        ir_node *mid = same_conv(B, n, with(t, tk, s > u ? u + 1 : u - 1, l), x);
        return same_conv(B, n, t, mid);
    }
    // A true lane is all ones, so AND with the bit pattern of 1.0 yields 1.0 for true and +0.0 for
    // false without a select.
    if ((op == IR_OP_BTOFP || op == IR_OP_BTOI) && tk == IR_KIND_FLOAT) {
        ir_type it = with(t, IR_KIND_INT, s, l);
        ir_node *one = ir_node_alloc(n->block, IR_OP_BITCAST, it);
        ir_node *splat = B.float_splat(1.0, l, s);
        // This bitcast is allocated by hand rather than through the builder, so its failures have
        // to be caught here.
        if (!one || !splat || !ir_node_set_operand(one, 0, splat))
            return nullptr;
        return B.op1(IR_OP_BITCAST, t, B.op2(IR_OP_AND, it, B.op1(IR_OP_BITCAST, it, x), one));
    }
    // All ones read as an integer is -1, so negation gives 1 for true and leaves 0 for false.
    if (op == IR_OP_BTOFP || op == IR_OP_BTOI)
        return B.op1(IR_OP_NEG, t, B.op1(IR_OP_BITCAST, t, x));
    // The unordered test makes NaN true, while both zeros compare equal to 0.0 and give false.
    if (op == IR_OP_FPTOB)
        return B.op2m(IR_OP_FCMP, t, IR_COND_UNE, x, B.float_splat(0.0, lanes(x), u));
    if (op == IR_OP_ITOB)
        return B.op2m(IR_OP_ICMP, t, IR_COND_NE, x, B.int_splat(0, lanes(x), u));
    return n;
}

// Operands of a two-operand node, lane i each (a one-lane operand serves
// every lane).
ir_node *lane_op2(builder &B, const ir_node *n, uint32_t i, ir_type lane_type)
{
    // The new node gets no payload, so this serves opcodes whose meaning is complete without one.
    ir_node *a = ir_node_operand(n, 0), *b = ir_node_operand(n, 1);
    a = lanes(a) == 1 ? a : B.lane(a, i);
    b = lanes(b) == 1 ? b : B.lane(b, i);
    return B.op2(n->opcode, lane_type, a, b);
}

// Reissues a two-operand node once per lane and joins the results. The parts array limits it to 16
// lanes, and one lane that fails to build fails the whole node.
ir_node *per_lane(ir_context *c, ir_node *n)
{
    builder B{c, n->block};
    ir_node *parts[16];
    uint32_t l = lanes(n);
    for (uint32_t i = 0; i < l; ++i)
        if (!(parts[i] = lane_op2(B, n, i, at_lanes(n->type, 1))))
            return nullptr;
    return B.join_lanes(n->type, l, parts);
}

// 16-bit lanes: the quotient from a float multiply-add whose rounding puts
// it in the low mantissa bits.
ir_node *div16(ir_context *c, ir_node *n, bool sg)
{
    // For 7 / 2 the reciprocal is a hair over 0.5 and the product a hair over 3.5. Adding 1.5 *
    // 2^23, where neighbouring floats are 1 apart, and truncating gives 12582915, whose bits are
    // 0x4B400003: the low half is the quotient 3.
    builder B{c, n->block};
    ir_type t = n->type;
    uint32_t l = lanes(t);
    ir_type i32 = with(t, IR_KIND_INT, IR_SIZE_32, 1), f32 = with(t, IR_KIND_FLOAT, IR_SIZE_32, 1);
    uint32_t ext = sg ? IR_OP_SEXT : IR_OP_ZEXT, tofp = sg ? IR_OP_SITOFP : IR_OP_UITOFP;
    ir_node *x = ir_node_operand(n, 0), *d = ir_node_operand(n, 1);
    ir_node *parts[16];
    for (uint32_t i = 0; i < l; ++i) {
        ir_node *e = lanes(x) == 1 ? x : B.lane(x, i), *g = lanes(d) == 1 ? d : B.lane(d, i);
        ir_node *dg = B.op1(ext, i32, g), *de = B.op1(ext, i32, e);
        ir_node *fg = B.op1m(tofp, f32, RTE, dg), *fe = B.op1m(tofp, f32, RTE, de);
        // Adding 1 to the bits moves the reciprocal up by one unit in the last place. Without it
        // an exact quotient could come out slightly low and truncate to one less.
        ir_node *r = B.op1(IR_OP_BITCAST, f32,
                           B.op2(IR_OP_ADD, i32, B.op1(IR_OP_BITCAST, i32, B.op1(IR_OP_FRCP, f32, fg)),
                                 B.int_splat(1, 1, IR_SIZE_32)));
        ir_node *p = pair_scalars(c, n->block, r, fe, f32);
        ir_node *q;
        if (sg) {
            // The type is read from p before the builder sees it, so a pair that failed to build
            // needs this guard; the failure is then left to the check on q.
            p = B.op1(IR_OP_FABS, p ? p->type : f32, p);
            // The quotient's sign goes into the bias while the product stays positive. For -7 / 2,
            // -12582912 + 3.5 rounded down is -12582909, bits 0xCB3FFFFD, whose low half 0xFFFD is
            // -3. Rounding down thus cuts the quotient toward zero for either sign of the bias.
            ir_node *sign = B.op2(IR_OP_AND, i32, B.op2(IR_OP_XOR, i32, de, dg), B.int_splat(0x80000000u, 1, 2));
            ir_node *k = B.op1(IR_OP_BITCAST, f32, B.op2(IR_OP_ADD, i32, sign, B.int_splat(0x4B400000u, 1, 2)));
            q = B.op2(IR_OP_FMA_DOWN, f32, p, k);
        } else {
            q = B.op2(IR_OP_FMA_TRUNC, f32, p, B.float_splat(12582912.0, 1, IR_SIZE_32));
        }
        if (!(parts[i] = q))
            return nullptr;
    }
    ir_type fv = with(t, IR_KIND_FLOAT, IR_SIZE_32, l);
    ir_node *v = B.join_lanes(fv, l, parts);
    // Each 32-bit float splits into two 16-bit lanes with the quotient in the even one, so lanes
    // 0, 2, 4 and so on are gathered into the result.
    ir_node *h = B.op1(IR_OP_BITCAST, with(t, IR_KIND_INT, IR_SIZE_16, 2 * l), v);
    uint8_t map[16];
    memset(map, UNUSED_LANE, 16);
    for (uint32_t i = 0; i < l; ++i)
        map[i] = (uint8_t)(2 * i);
    return B.swizzle(t, map, h);
}

// 32-bit lanes: a refined double reciprocal and a truncating multiply-add
// at 1.5 * 2^52, whose low word is the quotient.
ir_node *div32(ir_context *c, ir_node *n, bool sg)
{
    // Handles one lane. The single-precision reciprocal input is just a seed; D and X are exact,
    // since a 64-bit float holds every 32-bit integer.
    builder B{c, n->block};
    ir_type t = n->type;
    ir_node *x = ir_node_operand(n, 0), *d = ir_node_operand(n, 1);
    uint32_t tofp = sg ? IR_OP_SITOFP : IR_OP_UITOFP;
    ir_type i32 = with(t, IR_KIND_INT, IR_SIZE_32, 1), f32 = with(t, IR_KIND_FLOAT, IR_SIZE_32, 1);
    ir_type f64 = with(t, IR_KIND_FLOAT, IR_SIZE_64, 1), i32x2 = with(t, IR_KIND_INT, IR_SIZE_32, 2);
    ir_node *zero = B.int_splat(0, 1, size(t));
    ir_node *zmask = B.op1(IR_OP_BITCAST, i32, B.op2m(IR_OP_ICMP, with(t, IR_KIND_BOOL, IR_SIZE_32, 1), IR_COND_EQ, d, zero));
    // With a nonzero divisor this is 0 and the UMAX below changes nothing. With a zero divisor it
    // becomes the high word of x, making it a tiny negative number, so the truncated sum falls
    // just under the bias and its low word reads 0xFFFFFFFF.
    ir_node *bad = B.op2(IR_OP_AND, i32, zmask, B.int_splat(0x80100001u, 1, IR_SIZE_32));
    ir_node *fd = B.op1m(tofp, f32, RTE, d);
    if (sg)
        fd = B.op1(IR_OP_FABS, f32, fd);
    // A divisor of at least 1 has a reciprocal of at most 1, so the clamp matters for a zero
    // divisor, where it keeps an infinity out of the refinement.
    ir_node *r0 = B.op1(IR_OP_FCLAMP_0_1, f64, B.op1(IR_OP_FRCP, f64, B.op1(IR_OP_FPEXT, f64, fd)));
    ir_node *X = B.op1m(tofp, f64, RTE, x), *D = B.op1m(tofp, f64, RTE, d);
    if (sg) {
        X = B.op1(IR_OP_FABS, f64, X);
        D = B.op1(IR_OP_FABS, f64, D);
    }
    // One Newton step: r1 = (2 - r0 * D) * r0, written as the negated sum r0 * D - 2 times r0.
    ir_node *fma = B.op2(IR_OP_FMA, f64, pair_scalars(c, n->block, r0, D, f64), B.float_splat(-2.0, 1, IR_SIZE_64));
    ir_node *r1 = B.op2(IR_OP_FMUL, f64, B.op1(IR_OP_FNEG, f64, fma), r0);
    // The factor is 1 + 2^-44 and keeps an exact quotient from landing just below its integer. It
    // cannot push one past the next integer: x is below 2^32, so the excess x / d * 2^-44 is less
    // than 1 / d, the smallest gap there can be.
    ir_node *X1 = B.op2(IR_OP_FMUL, f64, X, B.float_splat(1.0000000000000568, 1, IR_SIZE_64));
    ir_node *xw = B.op1(IR_OP_BITCAST, i32x2, X1), *rw = B.op1(IR_OP_BITCAST, i32x2, r1);
    ir_node *hi = B.op2(IR_OP_UMAX, i32, B.lane(xw, 1), bad), *lo = B.lane(xw, 0);
    ir_type i32x4 = with(t, IR_KIND_INT, IR_SIZE_32, 4);
    ir_node *words[4] = {lo, hi, B.lane(rw, 0), B.lane(rw, 1)};
    ir_node *v = B.op1(IR_OP_BITCAST, with(t, IR_KIND_FLOAT, IR_SIZE_64, 2), B.join_lanes(i32x4, 4, words));
    ir_node *q = B.op2(IR_OP_FMA_TRUNC, f64, v, B.float_splat(6755399441055744.0, 1, IR_SIZE_64));
    ir_node *w = B.lane(B.op1(IR_OP_BITCAST, i32x2, q), 0);
    if (!sg)
        return w;
    // The work was done on magnitudes, so the quotient is negated when the operands' signs differ.
    // The most negative value divided by -1 has equal signs and stays 0x80000000, which is the
    // wrapped result.
    ir_node *neg = B.op2m(IR_OP_ICMP, with(t, IR_KIND_BOOL, IR_SIZE_32, 1), IR_COND_SLT,
                          B.op2(IR_OP_XOR, t, x, d), zero);
    return B.op3(IR_OP_MUX, t, B.op1(IR_OP_NEG, t, w), w, neg);
}

// Below 64 bits a splat with its top bit set is refused whatever the signedness, as 200 in 8 bits
// is the same pattern as -56. The value is stored in k even when the answer is false.
bool positive_splat(const ir_node *d, uint64_t *k)
{
    int64_t v;
    if (d->opcode != IR_OP_CONSTANT || !ir_node_get_int_splat(d, &v))
        return false;
    // The 64-bit case is separate because a shift by 64 is undefined.
    uint64_t mask = size(d) >= 3 ? ~uint64_t(0) : (uint64_t(1) << element_bits(d->type)) - 1;
    uint64_t u = uint64_t(v) & mask;
    *k = u;
    return u != 0 && !(element_bits(d->type) < 64 && (u >> (element_bits(d->type) - 1)) != 0);
}

// Tries the cheap constant divisors first, then cuts vectors into groups, and last picks a
// sequence by element size. The order matters: div32 takes one lane, which the splitting above it
// guarantees. 64-bit division comes back unchanged.
ir_node *int_division(ir_context *c, ir_node *n)
{
    builder B{c, n->block};
    ir_type t = n->type;
    bool sg = n->opcode == IR_OP_SDIV;
    ir_node *x = ir_node_operand(n, 0), *d = ir_node_operand(n, 1);
    uint32_t l = lanes(t), s = size(t);
    uint64_t k;
    if (positive_splat(d, &k)) {
        if ((k & (k - 1)) == 0) {
            uint32_t sh = log2_floor_u64(k);
            if (!sg)
                return B.op2(IR_OP_LSHR, t, x, B.int_splat(sh, l, s));
            ir_type bt = with(t, IR_KIND_BOOL, s, l);
            // A plain arithmetic shift rounds down, while division rounds toward zero. Adding k -
            // 1 to negative x corrects this: -7 / 4 becomes (-7 + 3) >> 2 = -1, where -7 >> 2
            // would be -2.
            ir_node *negative = B.op2m(IR_OP_ICMP, bt, IR_COND_SLT, x, B.int_splat(0, l, s));
            ir_node *bias = B.op3(IR_OP_MUX, t, B.int_splat(k - 1, l, s), B.int_splat(0, l, s), negative);
            return B.op2(IR_OP_ASHR, t, B.op2(IR_OP_ADD, t, x, bias), B.int_splat(sh, l, s));
        }
        if (!sg && s == IR_SIZE_16 && (k == 3 || k == 5 || k == 9)) {
            // Multiplying by a rounded-up reciprocal and keeping the high half is exact over the
            // whole unsigned 16-bit range. For 65535 / 3 the high half of 65535 * 0xAAAB is 43690,
            // and shifting by 1 gives 21845.
            uint32_t m = k == 3 ? 0xAAAB : k == 5 ? 0xCCCD : 0xE38F, sh = k == 3 ? 1 : k == 5 ? 2 : 3;
            return B.op2(IR_OP_LSHR, t, B.op2(IR_OP_UMUL_HI, t, x, B.int_splat(m, l, s)), B.int_splat(sh, l, s));
        }
    }
    if (l >= 2) {
        ir_node *r = dedupe_equal_lanes(c, n);
        if (r != n)
            return r;
        // 8-bit and 16-bit lanes are divided four at a time, wider ones singly. Six 16-bit lanes
        // make a group of 4 and a group of 2.
        uint32_t group = s <= IR_SIZE_16 ? 4 : 1;
        if (l > group) {
            uint32_t count = (l + group - 1) / group;
            ir_node *parts[16];
            uint8_t cmap[16];
            memset(cmap, UNUSED_LANE, 16);
            for (uint32_t g = 0; g < count; ++g) {
                uint32_t base = g * group, len = l - base < group ? l - base : group;
                uint8_t pick[16], back[16];
                memset(pick, UNUSED_LANE, 16);
                memset(back, UNUSED_LANE, 16);
                for (uint32_t j = 0; j < len; ++j) {
                    pick[j] = (uint8_t)(base + j);
                    back[base + j] = (uint8_t)j;
                    cmap[base + j] = (uint8_t)g;
                }
                ir_type gt = at_lanes(t, len);
                ir_node *xs = lanes(x) == 1 ? x : B.swizzle(at_lanes(x->type, len), pick, x);
                ir_node *ds = lanes(d) == 1 ? d : B.swizzle(at_lanes(d->type, len), pick, d);
                // The partial quotient is spread back to its own lanes in the full type, leaving
                // the others unused, so that combine can take lane i from part cmap[i].
                parts[g] = B.swizzle(t, back, B.op2(n->opcode, gt, xs, ds));
                if (!parts[g])
                    return nullptr;
            }
            return B.combine(t, cmap, count, parts);
        }
    }
    // The 16-bit quotient truncates to the right 8 bits even for -128 / -1, where 128 wraps back
    // to -128.
    if (s == IR_SIZE_8) {
        uint32_t ext = sg ? IR_OP_SEXT : IR_OP_ZEXT;
        ir_node *wx = B.op1(ext, at_size(x->type, IR_SIZE_16), x), *wd = B.op1(ext, at_size(d->type, IR_SIZE_16), d);
        return B.op1(IR_OP_ITRUNC, t, B.op2(n->opcode, at_size(t, IR_SIZE_16), wx, wd));
    }
    if (s == IR_SIZE_16)
        return div16(c, n, sg);
    if (s == IR_SIZE_32 && l == 1)
        return div32(c, n, sg);
    return n;
}

// The first iteration yields four words. Words 2 and 3 are zero-extended so that the 64-bit
// multiply keeps their full product, which the final lookup takes as two floats beside words 0 and
// 1.
ir_node *pow_lane(ir_context *c, ir_node *n)
{
    builder B{c, n->block};
    ir_type t = n->type;
    ir_node *x = ir_node_operand(n, 0), *y = ir_node_operand(n, 1);
    uint32_t it1 = n->opcode == IR_OP_POW ? IR_OP_FPOW_IT1 : n->opcode == IR_OP_POWN ? IR_OP_FPOWN_IT1 : IR_OP_FPOWR_IT1;
    ir_type i64 = with(t, IR_KIND_INT, IR_SIZE_64, 1);
    ir_node *q = B.op2(it1, with(t, IR_KIND_INT, IR_SIZE_32, 4), x, y);
    ir_node *h = B.op1(IR_OP_BITCAST, with(t, IR_KIND_FLOAT, IR_SIZE_32, 2),
                       B.op2(IR_OP_MUL, i64, B.op1(IR_OP_ZEXT, i64, B.lane(q, 2)), B.op1(IR_OP_ZEXT, i64, B.lane(q, 3))));
    return B.op2(IR_OP_FLUT_IT2, t, B.swizzle_list(with(t, IR_KIND_INT, IR_SIZE_32, 2), {0, 1}, q), h);
}

ir_node *fclamp(ir_context *c, ir_node *n)
{
    builder B{c, n->block};
    ir_node *x = ir_node_operand(n, 0), *lo = ir_node_operand(n, 1), *hi = ir_node_operand(n, 2);
    if (lo->opcode == IR_OP_CONSTANT && hi->opcode == IR_OP_CONSTANT) {
        double vlo, vhi;
        // vlo and vhi are set only when both reads succeed, so each test below has to check splats
        // first.
        bool splats = ir_node_get_float_splat(lo, &vlo) && ir_node_get_float_splat(hi, &vhi);
        // A reciprocal clamped to symmetric bounds is one operation on the reciprocal's own input,
        // with the upper bound as the limit.
        if (splats && x->opcode == IR_OP_FRCP && vlo < 0 && vlo == -vhi && size(lo) >= IR_SIZE_32)
            return B.op2(IR_OP_FRCP_C, n->type, ir_node_operand(x, 0), hi);
        if (splats && vhi == 1.0 && (vlo == 0.0 || vlo == -1.0))
            return B.op1(vlo == 0.0 ? IR_OP_FCLAMP_0_1 : IR_OP_FCLAMP_M1_1, n->type, x);
    }
    // The upper bound is applied last and so wins if the bounds cross: with lo 5 and hi 2 the
    // result is 2.
    return B.op2(IR_OP_FMIN, n->type, B.op2(IR_OP_FMAX, n->type, x, lo), hi);
}

// Dispatches on opcode for everything that is not a conversion. x and y are null when n has too
// few operands, so a case may use them only for opcodes that have them.
ir_node *late_table(ir_context *c, ir_node *n)
{
    builder B{c, n->block};
    ir_type t = n->type;
    uint32_t op = n->opcode, l = lanes(t), s = size(t), count = ir_node_operand_count(n);
    ir_node *x = count > 0 ? ir_node_operand(n, 0) : nullptr;
    ir_node *y = count > 1 ? ir_node_operand(n, 1) : nullptr;
    switch (op) {
    case IR_OP_FDIV: {
        if (s != IR_SIZE_32)
            return expand_at_f32(c, n, IR_SIZE_32);
        if (ir_node_is_float_splat_of(y, 1.0))
            return x;
        if (l >= 2)
            return scalarize_node(c, n);
        ir_node *q = B.op2(IR_OP_FDIV_IT1, at_lanes(t, 4), x, y);
        ir_node *p = B.op2(IR_OP_FMUL, t, B.lane(q, 1), B.lane(q, 3));
        return B.op2(IR_OP_FLUT_IT2, t, B.swizzle_list(at_lanes(t, 3), {0, 1, 2}, q), p);
    }
    case IR_OP_FRCP:
        if (s <= IR_SIZE_16)
            return expand_at_f32(c, n, IR_SIZE_32);
        return l >= 2 ? scalarize_node(c, n) : n;
    case IR_OP_MUL: case IR_OP_FMUL: case IR_OP_FMULN: {
        // The low 8 bits of a product do not depend on signedness, so zero extension serves both:
        // 0xFF * 0xFF is 0xFE01, which truncates to 1, as -1 * -1 should.
        if (op == IR_OP_MUL && s == IR_SIZE_8) {
            ir_node *a = B.op1(IR_OP_ZEXT, at_size(x->type, IR_SIZE_16), x);
            ir_node *b = B.op1(IR_OP_ZEXT, at_size(y->type, IR_SIZE_16), y);
            return B.op1(IR_OP_ITRUNC, t, B.op2(op, at_size(t, IR_SIZE_16), a, b));
        }
        if (l >= 2 && s == IR_SIZE_64)
            return per_lane(c, n);
        if (op == IR_OP_MUL && l == 1) {
            // Shifting right and multiplying back just clears the low bits: (v >> 4) * 16 is v
            // with its low four bits cleared, hence ANDN with 15. The constant may be on either
            // side, and the modulo keeps the 1 << sh below defined.
            for (int side = 0; side < 2; ++side) {
                ir_node *k = side ? x : y, *a = side ? y : x;
                if (k->opcode != IR_OP_CONSTANT || a->opcode != IR_OP_ASHR ||
                    ir_node_operand(a, 1)->opcode != IR_OP_CONSTANT)
                    continue;
                uint64_t sh = ir_constant_element(ir_node_operand(a, 1), 0) % 64;
                uint64_t kv = ir_constant_element(k, 0);
                if (sh < element_bits(t) && kv == (uint64_t(1) << sh))
                    return B.op2(IR_OP_ANDN, t, ir_node_operand(a, 0), B.int_splat(kv - 1, 1, s));
            }
        }
        return n;
    }
    case IR_OP_SDIV: case IR_OP_UDIV:
        return int_division(c, n);
    case IR_OP_UNDEF:
        // An undefined value is pinned to zero; void has no value to pin.
        return t == IR_TYPE_VOID ? n : simplify_node(c, ir_new_zero_like(c, n->block, n));
    case IR_OP_EXP: case IR_OP_EXP10: {
        // These are 2^32 * log2(e) and 2^32 * log2(10), so the product is the power of two in
        // fixed point with 32 fraction bits. For exp(1) that is about 1.4427: the high word holds
        // 1 and the low word the fraction. The types built here have one lane.
        double k = op == IR_OP_EXP ? 6196328018.7194805 : 14267572527.204805;
        ir_type f64 = with(t, IR_KIND_FLOAT, IR_SIZE_64, 1);
        ir_node *f = B.op1m(IR_OP_FPTOSI, with(t, IR_KIND_INT, IR_SIZE_64, 1), RTZ,
                            B.op2(IR_OP_FMUL, f64, B.op1(IR_OP_FPEXT, f64, x), B.float_splat(k, 1, IR_SIZE_64)));
        ir_node *w = B.op1(IR_OP_BITCAST, with(t, IR_KIND_INT, IR_SIZE_32, 2), f);
        return B.op2(IR_OP_EXPFX, t, B.swizzle_list(with(t, IR_KIND_INT, IR_SIZE_32, 2), {0, 1}, w), x);
    }
    case IR_OP_POW: case IR_OP_POWN: case IR_OP_POWR: {
        if (s != IR_SIZE_32)
            return expand_at_f32(c, n, IR_SIZE_32);
        if (l == 1)
            return pow_lane(c, n);
        ir_node *r = dedupe_equal_lanes(c, n);
        return r != n ? r : per_lane(c, n);
    }
    case IR_OP_SQRT:
        return B.op1(IR_OP_FSQRT_IT2, t, B.op1(IR_OP_FSQRT_IT1, at_lanes(x->type, 3), x));
    case IR_OP_FCLAMP:
        return count == 3 ? fclamp(c, n) : n;
    case IR_OP_INDEX: {
        // The source is repeated to fill the widest piece, two lanes becoming 0, 1, 0, 1 when four
        // fit. n is changed in place and simplified again; the lane-count test then stops it from
        // coming back here.
        uint32_t per = vector_piece_max_lanes(t), xl = lanes(x);
        if (xl >= per || xl == 0)
            return n;
        uint8_t map[16];
        memset(map, UNUSED_LANE, 16);
        for (uint32_t i = 0; i < per; ++i)
            map[i] = (uint8_t)(i % xl);
        ir_node *w = B.swizzle(at_lanes(x->type, per), map, x);
        if (!w)
            return nullptr;
        ir_node_replace_operand(n, 0, w);
        return simplify_node(c, n);
    }
    case IR_OP_SHL: {
        int64_t k;
        if (!ir_op_is_conversion(x) || y->opcode != IR_OP_CONSTANT || !ir_node_get_int_splat(y, &k))
            return n;
        ir_node *v = ir_node_operand(x, 0);
        // Shifting by half the width pushes out the bits an extension added, so sign and zero
        // extension give the same answer: 0x80 widened to 16 bits and shifted by 8 is 0x8000 both
        // ways.
        if (s != size(v) + 1 || s == 0 || uint64_t(k) != element_bits(t) / 2)
            return n;
        return B.op1(IR_OP_IEXT_LSHIFT, t, v);
    }
    case IR_OP_SUBVECTOR_UPDATE: {
        // Operand 0 is the lane index, operand 1 the new value and operand 2 the vector. The index
        // is compared with 0, 1, 2 and so on, and the value goes in where they match: index 2 of
        // four lanes replaces just the third. An index past the end matches no lane and leaves the
        // vector as it was.
        ir_node *v = y, *w = ir_node_operand(n, 2);
        uint64_t idx[16];
        for (uint32_t i = 0; i < l; ++i)
            idx[i] = i;
        ir_node *seq = alg::constant_of(c, n, with(t, IR_KIND_INT, size(x), l), l, idx);
        ir_node *m = B.op2m(IR_OP_ICMP, with(t, IR_KIND_BOOL, size(x), l), IR_COND_EQ, B.broadcast(x, l), seq);
        uint8_t map[16];
        memset(map, UNUSED_LANE, 16);
        for (uint32_t i = 0; i < l; ++i)
            map[i] = 0;
        ir_node *sv = B.swizzle(t, map, v);
        return B.op3(IR_OP_MUX, t, sv, w, m ? bool_convert_to_type(c, n->block, m, t) : nullptr);
    }
    default:
        return late_expand_effect_rule(c, n);
    }
}

} // namespace

ir_node *late_expand_node(ir_context *c, ir_node *n)
{
    // This range test depends on the conversion opcodes being numbered together from FPEXT to
    // ZEXT.
    if (n->opcode >= IR_OP_FPEXT && n->opcode <= IR_OP_ZEXT)
        return late_conversion(c, n);
    return late_table(c, n);
}
