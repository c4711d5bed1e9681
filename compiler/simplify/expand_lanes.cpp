// Expansion of the bit-counting, shuffle and encode operations and of the
// common and geometric functions whose sequences need more than one line.
#include <cmath>
#include <cstring>

#include "ir/ir.h"
#include "ir/ir_target.h"
#include "simplify/expand.h"
#include "simplify/expand_rules.h"
#include "simplify/simplify_build.h"

using namespace simp;

namespace {

// Every FPTRUNC built here takes this as its mode; gpu_float.h uses the same number for
// nearest-even.
const uint32_t RTE = 3;

// Has to run before a lane map is partly filled: local arrays start out uninitialised, and entries
// no loop writes must read as UNUSED_LANE.
uint8_t *unused(uint8_t map[16])
{
    memset(map, UNUSED_LANE, 16);
    return map;
}

// Byte counts widened by pairwise adds until they have x's element size.
ir_node *popcnt_piece(builder &B, ir_node *x)
{
    if (!x)
        return nullptr;
    uint32_t bytes = ir_type_byte_size(x->type);
    ir_node *p = B.op1(IR_OP_POPCNT, with(x->type, IR_KIND_INT, IR_SIZE_8, bytes),
                       B.op1(IR_OP_BITCAST, with(x->type, IR_KIND_INT, IR_SIZE_8, bytes), x));
    // Each round moves to the next size code, which doubles the element size, and halves the
    // lanes, so the byte total stays the same. A 32-bit lane whose byte counts are 8, 0, 4 and 8
    // becomes two 16-bit counts, 8 and 12, then one 32-bit count of 20. A null p ends the loop and
    // is returned as the failure.
    while (p && size(p) < size(x)) {
        uint32_t l = lanes(p), s = size(p) + 1;
        ir_node *w = B.op1(IR_OP_ZEXT, with(x->type, IR_KIND_INT, s, l), p);
        uint8_t even[16], odd[16];
        unused(even);
        unused(odd);
        for (uint32_t i = 0; i < l / 2; ++i) {
            even[i] = (uint8_t)(2 * i);
            odd[i] = (uint8_t)(2 * i + 1);
        }
        ir_type h = with(x->type, IR_KIND_INT, s, l / 2);
        p = B.op2(IR_OP_ADD, h, B.swizzle(h, even, w), B.swizzle(h, odd, w));
    }
    return p;
}

// A vector that fits one piece goes straight to popcnt_piece. A longer one is cut into pieces of
// at most per lanes, counted piece by piece, and merged again. Byte elements and results whose
// shape differs from the operand's leave the node as it is.
ir_node *popcnt(ir_context *c, ir_node *n)
{
    ir_node *x = ir_node_operand(n, 0);
    if (size(n) == IR_SIZE_8 || size(x) != size(n) || lanes(x) != lanes(n))
        return n;
    builder B{c, n->block};
    uint32_t per = vector_piece_max_lanes(x->type), l = lanes(x);
    if (l <= per)
        return popcnt_piece(B, x);
    ir_node *parts[16];
    uint8_t cmap[16];
    unused(cmap);
    uint32_t count = 0;
    // The last piece may be short. With l = 3 and per = 2 the pieces hold lanes 0-1 and lane 2, so
    // cmap becomes 0, 0, 1.
    for (uint32_t from = 0; from < l; from += per, ++count) {
        uint32_t m = l - from < per ? l - from : per;
        uint8_t xm[16], back[16];
        unused(xm);
        unused(back);
        // xm moves source lanes down to the start of the piece, back returns them to their old
        // positions in the full width, and cmap records which piece owns each result lane.
        for (uint32_t j = 0; j < m; ++j) {
            xm[j] = (uint8_t)(from + j);
            back[from + j] = (uint8_t)j;
            cmap[from + j] = (uint8_t)count;
        }
        ir_node *piece = popcnt_piece(B, B.swizzle(at_lanes(x->type, m), xm, x));
        parts[count] = B.swizzle(n->type, back, piece);
        if (!parts[count])
            return nullptr;
    }
    return B.combine(n->type, cmap, count, parts);
}

ir_node *shuffle(ir_context *c, ir_node *n, ir_node *x, ir_node *mask)
{
    builder B{c, n->block};
    ir_type t = n->type;
    uint32_t l = lanes(t);
    // A result that is not wide is built one lane at a time: an INDEX into x by the matching mask
    // lane, then a join. The code after this block therefore handles wide results only.
    if (!ir_type_is_wide(t)) {
        ir_node *parts[16];
        for (uint32_t i = 0; i < l; ++i)
            parts[i] = B.op2(IR_OP_INDEX, at_lanes(t, 1), x, B.lane(mask, i));
        return B.join_lanes(t, l, parts);
    }
    // Too wide for one register: the low and high halves of every element
    // go through shuffles of half the element size.
    if (size(t) == IR_SIZE_8 || size(x) != size(t))
        return n;
    // The halves are cut and rejoined with integer operations, so float operands and results are
    // handled as integers of the same size and cast back at the end.
    ir_type u = ir_type_kind(t) == IR_KIND_FLOAT ? ir_type_with_kind(t, IR_KIND_INT) : t;
    if (kind(x) == IR_KIND_FLOAT)
        x = B.op1(IR_OP_BITCAST, ir_type_with_kind(x->type, IR_KIND_INT), x);
    // The mask drops one size along with the elements, so its lanes keep matching the half-size
    // result; a byte mask is already the smallest.
    ir_node *m = size(mask) == IR_SIZE_8 ? mask : B.op1(IR_OP_ITRUNC, at_size(mask->type, size(mask) - 1), mask);
    // The bitcast above may have failed and left x null, so its type is read only after a test; t
    // merely fills the place.
    ir_type half_x = x ? at_size(x->type, size(x) - 1) : t, half_u = at_size(u, size(u) - 1);
    ir_node *lo = B.op1(IR_OP_ITRUNC, half_x, x), *hi = B.op1(IR_OP_ITRUNC_KEEPHI, half_x, x);
    ir_node *ops_lo[2] = {lo, m}, *ops_hi[2] = {hi, m};
    ir_node *r = make(c, n->block, IR_OP_SHUFFLE, half_u, 2, ops_lo);
    ir_node *s = make(c, n->block, IR_OP_SHUFFLE, half_u, 2, ops_hi);
    // The low halves are zero-extended and the high halves shifted up, so the OR cannot mix them.
    // An element 0x11223344 travels as 0x3344 and 0x1122 and returns as 0x00003344 | 0x11220000.
    ir_node *joined = B.op2(IR_OP_OR, u, B.op1(IR_OP_ZEXT, u, r), B.op1(IR_OP_IEXT_LSHIFT, u, s));
    return u == t ? joined : B.op1(IR_OP_BITCAST, t, joined);
}

ir_node *shuffle2(ir_context *c, ir_node *n)
{
    builder B{c, n->block};
    ir_type t = n->type;
    ir_node *x = ir_node_operand(n, 0), *y = ir_node_operand(n, 1), *mask = ir_node_operand(n, 2);
    uint32_t k = lanes(x);
    if (lanes(y) != k)
        return n;
    // Up to 8 lanes each, both sources fit one 16-entry map, so they are laid end to end and a
    // single SHUFFLE uses the mask unchanged. With k = 4, index 5 reaches lane 1 of y.
    if (k <= 8) {
        ir_type v2 = at_lanes(x->type, 2 * k);
        uint8_t xm[16], ym[16], cmap[16];
        unused(xm);
        unused(ym);
        unused(cmap);
        for (uint32_t j = 0; j < k; ++j) {
            xm[j] = (uint8_t)j;
            ym[k + j] = (uint8_t)j;
            cmap[j] = 0;
            cmap[k + j] = 1;
        }
        ir_node *parts[2] = {B.swizzle(v2, xm, x), B.swizzle(v2, ym, y)};
        ir_node *v = B.combine(v2, cmap, 2, parts);
        ir_node *ops[2] = {v, mask};
        return make(c, n->block, IR_OP_SHUFFLE, t, 2, ops);
    }
    // Joined sources would exceed 16 lanes here, so each is shuffled separately with the same full
    // mask, and bit 16 of every index then picks the result. This depends on SHUFFLE disregarding
    // that bit: index 19 fetches lane 3 from both, and y's value is kept.
    ir_node *oa[2] = {x, mask}, *ob[2] = {y, mask};
    ir_node *a = make(c, n->block, IR_OP_SHUFFLE, t, 2, oa), *b = make(c, n->block, IR_OP_SHUFFLE, t, 2, ob);
    uint32_t ml = lanes(mask), ms = size(mask);
    ir_node *bit = B.op2(IR_OP_AND, mask->type, mask, B.int_splat(16, ml, ms));
    // True where the index points into x, which is why a, the shuffle of x, is the first MUX
    // choice. The compare has the mask's element size and must be converted to t before it can
    // select.
    ir_node *clear = B.op2m(IR_OP_ICMP, with(t, IR_KIND_BOOL, ms, ml), IR_COND_EQ, bit, B.int_splat(0, ml, ms));
    return B.op3(IR_OP_MUX, t, a, b, bool_convert_to_type(c, n->block, clear, t));
}

// The width in bits of an encoded value, from the format word.
uint32_t encoded_bits(uint64_t format)
{
    uint32_t d = (format >> 17) & 7;
    if (d > 2) {
        // For these formats the width is a count, k + 1, times an element width of 1 << f bits: f
        // = 3 and k = 3 give 4 * 8 = 32. f = 7 is an exception, with elements of 32 bits when d is
        // 5 and 16 bits otherwise. Results stop at 128, so f = 6 with k = 3 gives 128, not 256.
        uint32_t f = (format >> 12) & 7, k = (format >> 15) & 3;
        if (f == 7) {
            uint32_t e = 32 * (k + 1);
            return d == 5 ? (e > 128 ? 128 : e) : 16 * (k + 1);
        }
        uint32_t e = (k + 1) << f;
        return e > 128 ? 128 : e;
    }
    // The remaining formats are told apart by the whole field in bits 12 to 19, and those not
    // listed count as 32 bits.
    uint32_t g = (format >> 12) & 0xff;
    if (g == 79 || g == 80)
        return 64;
    if ((g >= 81 && g <= 84) || g == 93 || g == 94)
        return 128;
    return 32;
}

ir_node *encode(ir_context *c, ir_node *n)
{
    if (ir_node_operand_count(n) != 3)
        return n;
    ir_node *x = ir_node_operand(n, 0), *format = ir_node_operand(n, 1), *third = ir_node_operand(n, 2);
    // The number of lanes to produce is computed from the format's value, so it must be known now.
    if (format->opcode != IR_OP_CONSTANT)
        return n;
    builder B{c, n->block};
    ir_type t = n->type;
    uint32_t l = lanes(t);
    // Short inputs are filled up to four lanes by repetition: two lanes become 0, 1, 0, 1 and
    // three become 0, 1, 2, 0.
    if (l <= 3) {
        uint8_t map[16];
        unused(map);
        for (uint32_t k = 0; k < 4; ++k)
            map[k] = (uint8_t)(k % l);
        x = B.swizzle(at_lanes(x->type, 4), map, x);
    }
    uint32_t e = encoded_bits(ir_constant_element(format, 0)), bits = element_bits(t);
    // Rounded up to whole elements, so 64 encoded bits in 32-bit lanes need 2. With 16-bit lanes
    // the count is also made even: an 8-bit format needs 1 and gets 2.
    uint32_t want = (e + bits - 1) / bits;
    if (size(t) == IR_SIZE_16 && (want & 1))
        ++want;
    if (want > 16)
        want = 16;
    uint32_t op = n->opcode == IR_OP_FENCODE ? IR_OP_FENCODE_I : n->opcode == IR_OP_SENCODE ? IR_OP_SENCODE_I
                                                                                            : IR_OP_UENCODE_I;
    ir_node *ops[3] = {x, format, third};
    ir_node *r = make(c, n->block, op, at_lanes(t, want), 3, ops, &n->payload);
    uint8_t map[16];
    unused(map);
    // The encoded lanes repeat across the result when it is longer, so want = 2 and l = 4 read 0,
    // 1, 0, 1; when it is shorter, the surplus is dropped.
    for (uint32_t i = 0; i < l; ++i)
        map[i] = (uint8_t)(i % want);
    return B.swizzle(t, map, r);
}

// Only sign bits matter. OR keeps a sign bit set in either operand and AND one set in both, so
// wide vectors can be folded in half before the compare with zero.
ir_node *cl_reduce(ir_context *c, ir_node *n)
{
    builder B{c, n->block};
    bool any = n->opcode == IR_OP_CL_ANY;
    ir_node *x = ir_node_operand(n, 0);
    // Padding must come before the folding, because halving 3 lanes would lose one. Repeating lane
    // 0 changes neither an OR nor an AND.
    if (lanes(x) == 3)
        x = B.swizzle_list(at_lanes(x->type, 4), {0, 1, 2, 0}, x);
    while (x && ir_type_is_wide(x->type)) {
        uint32_t h = lanes(x) / 2;
        uint8_t lo[16], hi[16];
        unused(lo);
        unused(hi);
        for (uint32_t i = 0; i < h; ++i) {
            lo[i] = (uint8_t)i;
            hi[i] = (uint8_t)(h + i);
        }
        ir_type half = at_lanes(x->type, h);
        x = B.op2(any ? IR_OP_OR : IR_OP_AND, half, B.swizzle(half, lo, x), B.swizzle(half, hi, x));
    }
    if (!x)
        return nullptr;
    // Short vectors are repeated up to the lane counts the compares below use; duplicates cannot
    // alter an any or all result.
    uint32_t s = size(x), h = lanes(x), to = h;
    if (s == IR_SIZE_8 && (h == 2 || h == 4))
        to = 8;
    else if ((s == IR_SIZE_16 || s == IR_SIZE_32) && h == 2)
        to = 4;
    if (to != h) {
        uint8_t map[16];
        unused(map);
        for (uint32_t i = 0; i < to; ++i)
            map[i] = (uint8_t)(i % h);
        x = B.swizzle(at_lanes(x->type, to), map, x);
        h = to;
        if (!x)
            return nullptr;
    }
    ir_node *z = B.int_splat(0, h, s);
    ir_type bt = with(x->type, IR_KIND_BOOL, s, h);
    ir_node *cond;
    if (h == 2 || h == 4 || (h == 8 && s == IR_SIZE_8)) {
        cond = B.lane(B.op2m(any ? IR_OP_ICMP_ANY : IR_OP_ICMP_ALL, bt, IR_COND_SLT, x, z), 0);
    } else if (h == 8 || h == 16) {
        // The 2H compares are read as one answer per half, at lanes 0 and h / 2, which still have
        // to be combined.
        ir_node *r = B.op2m(any ? IR_OP_ICMP_ANY_2H : IR_OP_ICMP_ALL_2H, bt, IR_COND_SLT, x, z);
        cond = B.op2(any ? IR_OP_OR : IR_OP_AND, at_lanes(bt, 1), B.lane(r, h / 2), B.lane(r, 0));
    } else {
        cond = B.op2m(IR_OP_ICMP, bt, IR_COND_SLT, x, z);
    }
    return B.op1(IR_OP_BTOI, with(n->type, IR_KIND_INT, IR_SIZE_32, 1), cond);
}

// Summed in 64-bit floats lane by lane and rounded once, so that the
// length does not overflow or lose the small lanes on the way.
ir_node *length_precise(ir_context *c, ir_node *n, ir_node *x)
{
    builder B{c, n->block};
    ir_type t = n->type;
    uint32_t l = lanes(x);
    // Half inputs need only 32-bit floats: the largest square, 65504 squared, is about 4.3e9, far
    // inside the range, so a plain DOT and square root suffice.
    if (size(x) == IR_SIZE_16) {
        ir_node *w = B.op1(IR_OP_FPEXT, with(x->type, IR_KIND_FLOAT, IR_SIZE_32, l), x);
        ir_type f1 = with(t, IR_KIND_FLOAT, IR_SIZE_32, 1);
        return B.op1m(IR_OP_FPTRUNC, t, RTE, B.op1(IR_OP_SQRT_FAST, f1, B.op2(IR_OP_DOT, f1, w, w)));
    }
    ir_type f64 = with(x->type, IR_KIND_FLOAT, IR_SIZE_64, l), one = at_lanes(f64, 1);
    ir_node *w = size(x) == IR_SIZE_64 ? x : B.op1(IR_OP_FPEXT, f64, x);
    ir_node *q = B.op2(IR_OP_FWMUL, f64, w, w);
    ir_node *sum = B.lane(q, 0);
    for (uint32_t i = 1; i < l; ++i)
        sum = B.op2(IR_OP_FADD, one, sum, B.lane(q, i));
    // The square root is taken as the reciprocal of the reciprocal square root: a sum of 25 gives
    // 0.2, then 5.
    ir_node *r = B.op1(IR_OP_FRCP, one, B.op1(IR_OP_RSQ, one, sum));
    return size(t) == IR_SIZE_64 ? r : B.op1m(IR_OP_FPTRUNC, t, RTE, r);
}

ir_node *normalize3(builder &B, ir_node *x)
{
    if (!x)
        return nullptr;
    ir_type t = x->type;
    // One node supplies both factors: a vector in lanes 0 to 2 and its squared length in lane 3.
    // Those lanes are multiplied rather than x, because the length belongs to them.
    ir_node *d = B.op2(IR_OP_DOT3R, at_lanes(t, 4), x, x);
    ir_node *v = B.swizzle_list(t, {0, 1, 2}, d);
    return B.op2(IR_OP_FMUL, t, B.broadcast(B.op1(IR_OP_RSQ, at_lanes(t, 1), B.lane(d, 3)), 3), v);
}

ir_node *normalize(ir_context *c, ir_node *n, ir_node *x)
{
    builder B{c, n->block};
    ir_type t = n->type;
    uint32_t l = lanes(t);
    if (lanes(x) != l)
        return n;
    if (l == 3)
        return normalize3(B, x);
    // The dot product is taken of the REDUCE4 result, not of x, so a common scale applied to all
    // four lanes cancels in the final product.
    if (l == 4) {
        ir_node *r = B.op1(IR_OP_REDUCE4, t, x);
        return B.op2(IR_OP_FMUL, t, r, B.broadcast(B.op1(IR_OP_RSQ, at_lanes(t, 1),
                                                         B.op2(IR_OP_DOT, at_lanes(t, 1), r, r)), 4));
    }
    if (l > 2)
        return n;
    // One or two lanes are extended with zeros, which add nothing to the length, and share the
    // three-lane path: (3, 4) becomes (3, 4, 0) and yields (0.6, 0.8).
    ir_type t3 = at_lanes(t, 3);
    uint8_t xm[16], cmap[16];
    unused(xm);
    unused(cmap);
    for (uint32_t i = 0; i < 3; ++i) {
        xm[i] = i < l ? (uint8_t)i : UNUSED_LANE;
        cmap[i] = i < l ? 0 : 1;
    }
    ir_node *parts[2] = {B.swizzle(t3, xm, x), B.float_splat(0.0, 3, size(t))};
    ir_node *r = normalize3(B, B.combine(t3, cmap, 2, parts));
    return l == 1 ? B.lane(r, 0) : B.swizzle_list(t, {0, 1}, r);
}

ir_node *refract(ir_context *c, ir_node *n, ir_node *i, ir_node *nrm, ir_node *eta)
{
    builder B{c, n->block};
    ir_type t = n->type, e = eta->type;
    uint32_t l = lanes(t), s = size(t);
    if (lanes(eta) != 1)
        return n;
    ir_node *one = B.float_splat(1.0, 1, size(eta));
    ir_node *d = B.op2(IR_OP_DOT, e, nrm, i);
    // k = 1 - (1 - d * d) * eta * eta. With d = -0.5 and eta = 1.5 it is 1 - 0.75 * 2.25 =
    // -0.6875, and the result is the zero vector.
    ir_node *k = B.op2(IR_OP_FSUB, e, one,
                       B.op2(IR_OP_FMUL, e, B.op2(IR_OP_FSUB, e, one, B.op2(IR_OP_FMUL, e, d, d)),
                             B.op2(IR_OP_FMUL, e, eta, eta)));
    ir_node *below = B.op2m(IR_OP_FCMP, with(t, IR_KIND_BOOL, s, 1), IR_COND_OLT, k, B.float_splat(0.0, 1, size(eta)));
    ir_node *m = bool_convert_to_type(c, n->block, below, t);
    // The root is built even for negative k; the MUX discards that value. Head on, with i = -nrm
    // and eta = 0.5, d is -1, k is 1 and f is 0.5, so v = 0.5 * i - 0.5 * nrm = i.
    ir_node *f = B.op2(IR_OP_FADD, e, B.op1(IR_OP_SQRT_FAST, e, k), B.op2(IR_OP_FMUL, e, d, eta));
    ir_node *v = B.op2(IR_OP_FSUB, t, B.op2(IR_OP_FMUL, t, i, B.broadcast(eta, l)),
                       B.op2(IR_OP_FMUL, t, nrm, B.broadcast(f, l)));
    return B.op3(IR_OP_MUX, t, B.float_splat(0.0, l, s), v, m);
}

ir_node *smoothstep(ir_context *c, ir_node *n, ir_node *e0, ir_node *e1, ir_node *x)
{
    builder B{c, n->block};
    ir_type t = n->type;
    uint32_t l = lanes(t), s = size(t);
    // Scalar edges are spread over the lanes; e1 is taken to have as many lanes as e0.
    if (lanes(e0) < l) {
        e0 = B.broadcast(e0, l);
        e1 = B.broadcast(e1, l);
    }
    ir_node *num = B.op2(IR_OP_FSUB, t, x, e0), *den = B.op2(IR_OP_FSUB, t, e1, e0), *q;
    if (s == IR_SIZE_64) {
        q = B.op2(IR_OP_FDIV_FAST, t, num, den);
    } else {
        // The quotient is formed one float size up and rounded once to t; 64-bit values have no
        // wider size and divide directly.
        ir_type w = at_size(t, s + 1);
        q = B.op1m(IR_OP_FPTRUNC, t, RTE,
                   B.op2(IR_OP_FDIV_FAST, w, B.op1(IR_OP_FPEXT, w, num), B.op1(IR_OP_FPEXT, w, den)));
    }
    // Clamping first keeps the polynomial q * q * (3 - 2 * q) within 0 to 1. Edges 2 and 6 with x
    // = 3 give q = 0.25 and 0.0625 * 2.5 = 0.15625.
    ir_node *cl = B.op3(IR_OP_FCLAMP, t, q, B.float_splat(0.0, l, s), B.float_splat(1.0, l, s));
    return B.op2(IR_OP_FMUL, t, B.op2(IR_OP_FMUL, t, cl, cl),
                 B.op2(IR_OP_FSUB, t, B.float_splat(3.0, l, s), B.op2(IR_OP_FMUL, t, cl, B.float_splat(2.0, l, s))));
}

ir_node *float_sign(ir_context *c, ir_node *n, ir_node *x)
{
    builder B{c, n->block};
    ir_type t = n->type;
    uint32_t l = lanes(t), s = size(t);
    // Multiplying by infinity pushes any nonzero number to an infinity of its own sign. For x = 2,
    // p is -inf, which outweighs -0.0 in magnitude; negating and clamping then give 1.
    ir_node *p = B.op1(IR_OP_FNEG, t, B.op2(IR_OP_FMULN, t, x, B.float_splat(INFINITY, l, s)));
    ir_node *mz = B.float_splat(-0.0, l, s);
    ir_node *q = c->backend == IR_BACKEND_CL ? B.op2(IR_OP_FABSMAX, t, mz, p) : B.op2(IR_OP_FABSMAX, t, p, mz);
    return B.op1(IR_OP_FCLAMP_M1_1, t, B.op1(IR_OP_FNEG, t, q));
}

} // namespace

ir_node *expand_lane_rule(ir_context *c, ir_node *n)
{
    // Operands are fetched only up to the real count, and the cases check that count before using
    // x, y or z; encode makes its own check.
    uint32_t count = ir_node_operand_count(n);
    ir_node *x = count > 0 ? ir_node_operand(n, 0) : nullptr;
    ir_node *y = count > 1 ? ir_node_operand(n, 1) : nullptr;
    ir_node *z = count > 2 ? ir_node_operand(n, 2) : nullptr;
    switch (n->opcode) {
    case IR_OP_POPCNT:
        return count == 1 ? popcnt(c, n) : n;
    case IR_OP_SHUFFLE:
        return count == 2 ? shuffle(c, n, x, y) : n;
    case IR_OP_SHUFFLE2:
        return count == 3 ? shuffle2(c, n) : n;
    case IR_OP_FENCODE: case IR_OP_SENCODE: case IR_OP_UENCODE:
        return encode(c, n);
    case IR_OP_CL_ALL: case IR_OP_CL_ANY:
        return count == 1 && kind(x) == IR_KIND_INT ? cl_reduce(c, n) : n;
    case IR_OP_LENGTH:
        return count == 1 ? length_precise(c, n, x) : n;
    case IR_OP_NORMALIZE:
        return count == 1 ? normalize(c, n, x) : n;
    case IR_OP_REFRACT:
        return count == 3 ? refract(c, n, x, y, z) : n;
    case IR_OP_SMOOTHSTEP:
        return count == 3 ? smoothstep(c, n, x, y, z) : n;
    case IR_OP_SIGN:
        return count == 1 ? float_sign(c, n, x) : n;
    default:
        return n;
    }
}
