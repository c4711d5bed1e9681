// Random expression graphs run by the folding interpreter before and after
// every node went through simplify_node, with and without late expansion,
// under each setting of signed zeros, unsafe and finite maths: the values
// must agree bit for bit, the IR must verify, and a second round must
// change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fold_interp.h"
#include "simplify/simplify.h"
#include "simplify/simplify_build.h"
#include "ir/ir_text.h"
#include "support/ir_verify.h"

using namespace vornoc_test;

namespace {

// Compares what a random graph computes before and after simplification. build fills a pool from
// typed parameters through grow, which delegates special patterns to shape, float_shape and
// lane_op, then hangs a pinned holder on each computed value nobody reads. The test runs the
// holders' operands, lets simplify_all rewrite the block in place, and runs the same holders
// again, with same deciding equality. All draws come from one generator that build and inputs
// reseed, so a seed and its settings replay a graph. exact_only, finite and late must be set
// before build, because they steer which nodes and constants are drawn.
struct Value {
    ir_node *node;
    double bound;  // magnitude bound of a float value, for the exact-only graphs
    int frac;      // fraction bits it may need
};

struct Graph : IrFixture {
    std::mt19937_64 rng;
    ir_function *f = nullptr, *scratch_f = nullptr;
    ir_block *b = nullptr, *scratch = nullptr;
    std::vector<ir_node *> params, holders;
    // Runs parallel to holders: the opcode each held value had when built, kept for failure
    // messages because the node itself may be replaced.
    std::vector<uint32_t> sink_ops;
    // Adding a value can move the vector's storage, so pointers from of_type and references to
    // entries must not be used after add.
    std::vector<Value> pool;
    bool exact_only = false, finite = false;  // small exact float values only; no NaN or infinity inputs
    // Late expansion of BTOFP leaves the bitcast of its constant for the
    // next round, so graphs meant to be stable after one round avoid it.
    bool late = false;

    // n must not be zero, since it is the divisor of the remainder.
    uint64_t pick(uint64_t n) { return rng() % n; }

    // Creates the node without simplifying it, so the graph keeps the exact shape that was drawn.
    // mod fills the first payload word: the condition of a comparison or the rounding code of a
    // conversion.
    ir_node *bare(uint32_t op, ir_type t, std::vector<ir_node *> ops, uint32_t mod = 0)
    {
        ir_node *n = ir_node_alloc(b, op, t);
        n->payload.u32[0] = mod;
        for (uint32_t i = 0; i < ops.size(); ++i)
            EXPECT_TRUE(ir_node_set_operand(n, i, ops[i]));
        return n;
    }

    ir_node *swizzle(ir_type t, const uint8_t *map, ir_node *v)
    {
        ir_node *n = ir_node_alloc(b, IR_OP_SWIZZLE, t);
        // The map fills only as many bytes as the result has lanes; the rest stay 255 rather than
        // holding leftover data.
        memset(n->payload.lanes, 255, 16);
        memcpy(n->payload.lanes, map, ir_type_lanes(t));
        EXPECT_TRUE(ir_node_set_operand(n, 0, v));
        return n;
    }

    static bool is_float(ir_type t) { return ir_type_kind(t) == IR_KIND_FLOAT; }
    static uint32_t bits(ir_type t) { return ir_type_size_class(t) >= 3 ? 64 : 8u << ir_type_size_class(t); }

    uint64_t float_bits(ir_type t, double v)
    {
        switch (ir_type_size_class(t)) {
        case 1: return ir_double_to_half_bits(v);
        case 2: return ir_double_to_float_bits(v);
        default: return ir_double_bits(v);
        }
    }

    uint64_t random_lane(ir_type t, bool exact)
    {
        if (is_float(t)) {
            // Whole numbers from -4 to 4 match the bound of 4 and the zero fraction bits that
            // build records for parameters.
            if (exact)
                return float_bits(t, double(int(pick(9)) - 4));
            static const double special[] = {0.0, -0.0, 1.0, -1.0, 0.5, 3.0, 1e-3, 65504.0, 1e30};
            uint64_t r = pick(16);
            // The infinity gets its sign bit set half the time, at the top of whichever lane width
            // is in use.
            if (!finite && r == 0)
                return float_bits(t, INFINITY) | (pick(2) ? uint64_t(1) << (bits(t) - 1) : 0);
            if (!finite && r == 1)
                return float_bits(t, NAN);
            if (r < 6)
                return float_bits(t, special[pick(9)] * (pick(2) ? 1 : -1));
            // Ordinary values are multiples of 1/128 or coarser between -2000 and 2000, so they
            // mix whole and fractional numbers.
            return float_bits(t, double(int64_t(pick(4001)) - 2000) / double(1 << pick(8)));
        }
        // A shift by 64 would be undefined, so 64-bit lanes take their full mask separately.
        uint64_t m = bits(t) >= 64 ? ~0ull : (1ull << bits(t)) - 1;
        // After masking, the last two are -1 and -2 at any lane width.
        static const uint64_t edges[] = {0, 1, 2, 3, ~0ull, ~0ull << 1};
        uint64_t r = pick(8);
        if (r < 2)
            return edges[pick(6)] & m;
        // Only the sign bit is set, the most negative value, whose negation wraps back to itself.
        if (r == 2)
            return (1ull << (bits(t) - 1)) & m;
        return rng() & m;
    }

    ir_node *constant(ir_type t)
    {
        std::vector<uint64_t> v;
        bool splat = pick(2);
        uint64_t first = random_lane(t, exact_only);
        // The 0.5 in this list is why grow credits a constant with one fraction bit. Other lanes
        // of a non-splat constant still come from random_lane.
        if (exact_only && is_float(t)) {
            static const double nice[] = {0.5, 1.0, 2.0, 3.0, -1.0};
            first = float_bits(t, nice[pick(5)]);
        }
        for (uint32_t i = 0; i < ir_type_lanes(t); ++i)
            v.push_back(splat || i == 0 ? first : random_lane(t, exact_only));
        return make_const(c, b, Lanes{t, v});
    }

    // The result points into the pool and is valid only until the next add. It is null when no
    // value has the type.
    const Value *of_type(ir_type t)
    {
        std::vector<const Value *> m;
        for (const Value &v : pool)
            if (v.node->type == t)
                m.push_back(&v);
        return m.empty() ? nullptr : m[pick(m.size())];
    }

    // Adds the bits needed above the binary point to those below it. A bound of 16 with 2 fraction
    // bits needs about 6.1 and passes; a bound of 2^20 is refused. The limit of 20 stays under the
    // 24 significant bits of a single, so accepted sums and products do not round.
    bool exact_enough(double bound, int frac) const { return std::log2(bound + 1) + frac < 20; }

    // The default limits serve integers and the floats that exact-only graphs never create.
    void add(ir_node *n, double bound = 0, int frac = 0) { pool.push_back({n, bound, frac}); }

    ir_node *k(ir_type t, uint64_t v) { return ir_new_int_splat(c, b, v, ir_type_lanes(t), ir_type_size_class(t)); }

    // Integer shapes that particular rules look for.
    bool shape(ir_type t, ir_node *x, ir_node *y)
    {
        uint32_t size = ir_type_size_class(t), lanes = ir_type_lanes(t), w = bits(t);
        // Comparison results are boolean lanes as wide as the operands, so they can steer a MUX of
        // type t or be bitcast to it.
        ir_type bt = ir_type_make(IR_KIND_BOOL, size, lanes);
        static const uint32_t conds[] = {IR_COND_EQ, IR_COND_NE, IR_COND_SGE, IR_COND_SGT, IR_COND_SLE,
                                         IR_COND_SLT, IR_COND_UGE, IR_COND_UGT, IR_COND_ULE, IR_COND_ULT};
        switch (pick(14)) {
        case 13: {
            // A choice between two constants gathered with constant lanes.
            ir_node *m = bare(IR_OP_ICMP, bt, {x, y}, conds[pick(10)]);
            ir_node *mux = bare(IR_OP_MUX, t, {constant(t), constant(t), m});
            ir_node *vc = ir_node_alloc(b, IR_OP_VECTOR_COMBINE, t);
            memset(vc->payload.lanes, 255, 16);
            for (uint32_t i = 0; i < lanes; ++i)
                vc->payload.lanes[i] = (uint8_t)pick(2);
            EXPECT_TRUE(ir_node_set_operand(vc, 0, mux) && ir_node_set_operand(vc, 1, constant(t)));
            add(vc);
            return true;
        }
        case 10: {
            // A negation compared with zero cannot simply become a comparison of x: for 8-bit
            // 0x80, 0 - x is 0x80 again, so both x and its negation are below zero.
            ir_node *z = k(t, 0), *neg = bare(IR_OP_SUB, t, {z, x});
            ir_node *m = pick(2) ? bare(IR_OP_ICMP, bt, {neg, z}, conds[pick(10)])
                                 : bare(IR_OP_ICMP, bt, {z, neg}, conds[pick(10)]);
            add(bare(IR_OP_MUX, t, {x, y, m}));
            return true;
        }
        case 11: {
            ir_node *inner = bare(IR_OP_ICMP, bt, {x, y}, conds[pick(10)]);
            // True becomes 1 through BTOI but all ones, that is -1, through BITCAST. Signed
            // comparisons with zero therefore answer differently for the two forms, and zero is
            // tried on both sides.
            ir_node *v = pick(2) ? bare(IR_OP_BTOI, t, {inner}) : bare(IR_OP_BITCAST, t, {inner});
            ir_node *z = k(t, 0);
            ir_node *m = pick(2) ? bare(IR_OP_ICMP, bt, {v, z}, conds[pick(10)])
                                 : bare(IR_OP_ICMP, bt, {z, v}, conds[pick(10)]);
            add(bare(IR_OP_MUX, t, {y, x, m}));
            return true;
        }
        case 12: {
            ir_node *m = bare(IR_OP_ICMP, bt, {x, y}, conds[pick(10)]);
            ir_node *one = k(t, 1), *zero = k(t, 0);
            switch (pick(4)) {
            case 0: add(bare(IR_OP_MUX, t, {x, zero, m})); break;
            case 1: add(bare(IR_OP_MUX, t, {zero, y, m})); break;
            case 2: add(bare(IR_OP_MUX, t, {one, zero, m})); break;
            default: {
                // A true lane is all ones and a false lane is 0. Mixing them gives a selection
                // that is known per lane but is not one whole operand. This local hides the
                // function bits.
                std::vector<uint64_t> bits;
                for (uint32_t i = 0; i < lanes; ++i)
                    bits.push_back(pick(2) ? ~0ull : 0);
                add(bare(IR_OP_MUX, t, {x, y, make_const(c, b, Lanes{bt, bits})}));
            }
            }
            return true;
        }
        case 0:
            // Half of an 8-bit lane is 4 bits, which is not a lane size. Wider lanes get a mask of
            // their low half, such as 0xFFFF for 32 bits.
            if (size == 0)
                return false;
            add(bare(IR_OP_AND, t, {x, k(t, (1ull << (w / 2)) - 1)}));
            return true;
        case 1:
            // x * 8 has three clear low bits, so OR with 0 to 7 equals an addition. The constants
            // 8 to 11 can overlap the product, and there the two differ.
            add(bare(IR_OP_OR, t, {bare(IR_OP_MUL, t, {x, k(t, 8)}), k(t, pick(12))}));
            return true;
        case 2: {
            // Multiplying by a comparison turned into 0 or 1 is a choice between the other factor
            // and zero.
            ir_node *m = bare(IR_OP_ICMP, bt, {x, y}, IR_COND_SLT);
            ir_node *one = bare(IR_OP_BTOI, t, {m});
            add(pick(2) ? bare(IR_OP_MUL, t, {y, one}) : bare(IR_OP_MUL, t, {one, x}));
            return true;
        }
        case 3: {
            uint8_t map[16];
            for (uint32_t i = 0; i < lanes; ++i)
                map[i] = (uint8_t)pick(2);
            static const uint32_t ops[] = {IR_OP_ADD, IR_OP_MUL, IR_OP_AND, IR_OP_OR, IR_OP_XOR, IR_OP_SUB, IR_OP_UDIV};
            // The constant lanes hold values that leave the other operand alone or decide the
            // result by themselves: 0 or 1 for a multiply, 0 or all ones for the others.
            uint32_t op = ops[pick(7)];
            // Division by zero is the one case the folder and the division
            // sequences may answer differently; no divisor lane is 0.
            uint64_t v = op == IR_OP_UDIV ? 1 : op == IR_OP_MUL ? pick(2) : pick(2) ? 0 : ~0ull;
            if (op == IR_OP_UDIV && size > 2)
                return false;
            ir_node *vc = ir_node_alloc(b, IR_OP_VECTOR_COMBINE, t);
            memset(vc->payload.lanes, 255, 16);
            memcpy(vc->payload.lanes, map, lanes);
            // Setting the low bit makes a lane non-zero. Both operands need it for UDIV, because
            // either of them may end up as the divisor.
            ir_node *lanes0 = op == IR_OP_UDIV ? bare(IR_OP_OR, t, {x, k(t, 1)}) : x;
            EXPECT_TRUE(ir_node_set_operand(vc, 0, lanes0) && ir_node_set_operand(vc, 1, k(t, v)));
            ir_node *d = op == IR_OP_UDIV ? bare(IR_OP_OR, t, {y, k(t, 1)}) : y;
            add(pick(2) ? bare(op, t, {vc, d}) : bare(op, t, {d, vc}));
            return true;
        }
        case 4: {
            ir_node *zero = k(t, pick(2) ? 0 : ~0ull);
            // Two tests for zero can merge into one test of x | y, and two tests for all ones into
            // one test of x & y.
            ir_node *p = bare(IR_OP_ICMP, bt, {x, zero}, IR_COND_EQ), *q = bare(IR_OP_ICMP, bt, {y, zero}, IR_COND_EQ);
            add(bare(IR_OP_MUX, t, {x, y, bare(IR_OP_AND, bt, {p, q})}));
            return true;
        }
        case 5: {
            static const uint32_t shifts[] = {IR_OP_SHL, IR_OP_LSHR, IR_OP_ASHR};
            static const uint32_t ops[] = {IR_OP_AND, IR_OP_OR, IR_OP_XOR, IR_OP_NAND, IR_OP_ANDN};
            uint32_t sh = shifts[pick(3)];
            ir_node *amount = k(t, pick(w));
            // Equal shifts can often move outside the logic operation, but not under NAND with a
            // logical shift. For 8-bit x = y = 0xFF shifted right by 4, NAND of the shifted values
            // is 0xF0, while shifting the NAND gives 0.
            add(bare(ops[pick(5)], t, {bare(sh, t, {x, amount}), bare(sh, t, {y, amount})}));
            return true;
        }
        case 6: {
            uint32_t sh = pick(2) ? IR_OP_LSHR : IR_OP_ASHR;
            // Half the width makes extension patterns: SHL then ASHR by 16 sign-extends the low
            // half of a 32-bit lane. Independent amounts may add up to more than the width, where
            // two logical shifts leave zero and two arithmetic ones leave copies of the sign.
            ir_node *amount = k(t, pick(2) ? w / 2 : pick(w));
            ir_node *inner = bare(pick(2) ? sh : IR_OP_SHL, t, {x, amount});
            add(bare(pick(2) ? sh : IR_OP_SHL, t, {inner, pick(2) ? amount : k(t, pick(w))}));
            return true;
        }
        case 7:
            // With wrapping arithmetic, c1 - (c2 - x) equals (c1 - c2) + x, and c1 - (c2 + x)
            // equals (c1 - c2) - x.
            add(bare(IR_OP_SUB, t, {constant(t), bare(pick(2) ? IR_OP_SUB : IR_OP_ADD, t, {constant(t), x})}));
            return true;
        case 8:
            // The constants can be gathered into (c1 + c2) - y.
            add(bare(IR_OP_ADD, t, {bare(IR_OP_SUB, t, {constant(t), y}), constant(t)}));
            return true;
        default: {
            // Spells NOT as XOR with all ones, over an AND or OR that could fuse into NAND or NOR.
            // When plain x is chosen, inner stays unread and outside the pool, so it gets no
            // holder.
            ir_node *ones = k(t, ~0ull);
            ir_node *inner = bare(pick(2) ? IR_OP_AND : IR_OP_OR, t, {x, y});
            add(bare(IR_OP_XOR, t, {pick(2) ? inner : x, ones}));
            return true;
        }
        }
    }

    // x spread to n lanes, repeating its lanes in a random order.
    ir_node *spread(ir_node *x, uint32_t n)
    {
        // The map has 16 entries, so n must not exceed 16. The source may have more or fewer lanes
        // than the result.
        uint8_t map[16];
        for (uint32_t i = 0; i < n; ++i)
            map[i] = (uint8_t)pick(ir_type_lanes(x->type));
        return swizzle(ir_type_with_lanes(x->type, n), map, x);
    }

    // Shuffles, sign-bit reductions and bit counts, sometimes on vectors
    // wider than a register; a wide result is narrowed again before other
    // nodes read it.
    bool lane_op(ir_type t, ir_node *x, ir_node *y)
    {
        uint32_t size = ir_type_size_class(t);
        // Gives 16 lanes of 16 bits, 8 of 32 or 4 of 64, each 256 bits in total. Bytes stop at 16
        // lanes, 128 bits, the most a lane map can describe.
        uint32_t wide = size == 0 ? 16 : size == 3 ? 4 : 16 / (1u << size) * 2;
        uint32_t n = pick(2) ? ir_type_lanes(t) : wide;
        if (size == 0 && pick(2))
            n = 16;
        ir_node *a = n == ir_type_lanes(t) ? x : spread(x, n);
        ir_node *r;
        switch (pick(4)) {
        case 0: {
            // The mask sets the lane count of the result, which may differ from that of the
            // shuffled vector. Its lanes are arbitrary values, so indices beyond the vector occur
            // too.
            ir_node *mask = pick(3) ? spread(y, pick(2) ? n : ir_type_lanes(t)) : constant(ir_type_with_lanes(t, n));
            r = bare(IR_OP_SHUFFLE, ir_type_with_lanes(t, ir_type_lanes(mask->type)), {a, mask});
            break;
        }
        case 1: {
            if (n > 8 && n != 16)
                return false;
            // This b is a node and hides the block of the same name until the case ends; spread
            // and bare still use the member.
            ir_node *b = spread(y, n), *mask = spread(pick(2) ? x : y, n);
            r = bare(IR_OP_SHUFFLE2, mask->type, {a, b, mask});
            break;
        }
        case 2:
            r = bare(pick(2) ? IR_OP_CL_ALL : IR_OP_CL_ANY, int_ty(2, 1), {a});
            break;
        default:
            r = bare(IR_OP_POPCNT, a->type, {a});
        }
        if (ir_type_is_wide(r->type))
            r = spread(r, ir_type_lanes(t));
        add(r);
        return true;
    }

    // One random node over the pool; false when the draw did not fit.
    bool grow()
    {
        // This reference dies once add grows the pool. The branches stay valid because the bound
        // and fraction are copied as arguments before the new entry is pushed.
        const Value &a = pool[pick(pool.size())];
        ir_type t = a.node->type;
        uint32_t size = ir_type_size_class(t), lanes = ir_type_lanes(t);
        // The chosen value matches its own type, so this always finds something and may return the
        // same node, giving shapes such as x - x.
        const Value *other = of_type(t);
        ir_node *x = a.node, *y = other && pick(4) ? other->node : constant(t);
        // A constant of an exact-only graph stays within 4 and needs at most one fraction bit, so
        // those limits stand in for a recorded entry.
        double by = other && y == other->node ? other->bound : 4;
        int fy = other && y == other->node ? other->frac : 1;
        if (ir_type_kind(t) == IR_KIND_INT) {
            static const uint32_t binary[] = {IR_OP_ADD, IR_OP_SUB, IR_OP_MUL, IR_OP_AND, IR_OP_OR, IR_OP_XOR,
                                              IR_OP_SMIN, IR_OP_SMAX, IR_OP_UMIN, IR_OP_UMAX, IR_OP_UMUL_HI,
                                              IR_OP_SABSDIFF, IR_OP_USATADD, IR_OP_SSATSUB, IR_OP_ANDN, IR_OP_NAND,
                                              IR_OP_NOR, IR_OP_ORN, IR_OP_XNOR};
            switch (pick(12)) {
            case 10:
                return lane_op(t, x, y);
            case 0: case 1: case 2:
                if (size == 3 && pick(2) == 0)
                    return false;
            {
                uint32_t op = binary[pick(19)];
                if (op == IR_OP_UMUL_HI && size == 3)
                    return false;  // nothing narrower to take the high half from
                add(bare(op, t, {x, y}));
                return true;
            }
            case 3: {
                static const uint32_t shifts[] = {IR_OP_SHL, IR_OP_LSHR, IR_OP_ASHR};
                // A third of the draws range up to 199, past any lane width, so oversized shift
                // amounts are compared as well. The amount is a scalar, one splat per lane, or the
                // varying y.
                uint64_t amount = pick(3) ? pick(bits(t)) : pick(200);
                ir_node *k = pick(3) ? ir_new_int_splat(c, b, amount, pick(2) ? 1 : lanes, size) : y;
                if (ir_type_lanes(k->type) != 1 && ir_type_lanes(k->type) != lanes)
                    return false;
                add(bare(shifts[pick(3)], t, {x, k}));
                return true;
            }
            case 4: {
                if (size > 2)
                    return false;
                // Holds one, powers of two, other small divisors and negatives, but no zero. UDIV
                // reads the negatives as very large numbers. The alternative divisor below is y
                // with its low bit set, which cannot be zero either.
                static const int64_t divisors[] = {1, 2, 3, 5, 7, 8, 9, 10, 16, 100, -1, -4, -3};
                uint32_t op = pick(2) ? IR_OP_UDIV : IR_OP_SDIV;
                ir_node *d = pick(2) ? ir_new_int_splat(c, b, uint64_t(divisors[pick(13)]), lanes, size)
                                     : bare(IR_OP_OR, t, {y, ir_new_int_splat(c, b, 1, lanes, size)});
                add(bare(op, t, {x, d}));
                return true;
            }
            case 5: {
                static const uint32_t conds[] = {IR_COND_EQ, IR_COND_NE, IR_COND_SLT, IR_COND_UGE, IR_COND_SGT};
                ir_node *m = bare(IR_OP_ICMP, ir_type_make(IR_KIND_BOOL, size, lanes), {x, y}, conds[pick(5)]);
                add(bare(IR_OP_MUX, t, {x, y, m}));
                return true;
            }
            case 6: {
                static const uint32_t unary[] = {IR_OP_NEG, IR_OP_NOT, IR_OP_SABS, IR_OP_UABS, IR_OP_POPCNT};
                uint32_t op = unary[pick(5)];
                add(bare(op, t, {x}));
                return true;
            }
            case 7: {
                // Conversions, one or more sizes apart.
                uint32_t to = (uint32_t)pick(4);
                // A draw of the current size is no conversion, so grow reports a miss and build
                // tries again.
                if (to == size)
                    return false;
                uint32_t op = to > size ? (pick(2) ? IR_OP_SEXT : IR_OP_ZEXT) : IR_OP_ITRUNC;
                if (pick(3) == 0 && size >= 2) {
                    ir_type ft = ir_type_make(IR_KIND_FLOAT, 2, lanes);
                    uint32_t cop = pick(2) ? IR_OP_SITOFP : IR_OP_UITOFP;
                    // An arbitrary 32-bit or 64-bit integer has no small bound, so its conversion
                    // could round.
                    if (exact_only)
                        return false;
                    add(bare(cop, ft, {x}, 3), 1e30, 0);
                    return true;
                }
                add(bare(op, ir_type_make(IR_KIND_INT, to, lanes), {x}));
                return true;
            }
            case 8: case 9:
                return shape(t, x, y);
            default: {
                // Half the time only one lane is kept, which brings scalar values into the pool.
                uint8_t map[16];
                uint32_t n = pick(2) ? lanes : 1;
                for (uint32_t i = 0; i < n; ++i)
                    map[i] = (uint8_t)pick(lanes);
                add(swizzle(ir_type_with_lanes(t, n), map, x));
                return true;
            }
            }
        }
        if (!is_float(t))
            return false;
        switch (pick(9)) {
        case 0: case 1: case 2: {
            static const uint32_t ops[] = {IR_OP_FADD, IR_OP_FSUB, IR_OP_FMUL, IR_OP_FMIN, IR_OP_FMAX};
            uint32_t op = ops[pick(5)];
            // Products multiply the bounds and add the fraction bits; the rest add the bounds and
            // keep the larger fraction. A factor with bound 4 and no fraction times a constant
            // gives 16 and 1. For FMIN and FMAX the sum is simply an overestimate.
            double bound = op == IR_OP_FMUL ? a.bound * by : a.bound + by;
            int frac = op == IR_OP_FMUL ? a.frac + fy : std::max(a.frac, fy);
            if (exact_only && !exact_enough(bound, frac))
                return false;
            add(bare(op, t, {x, y}), bound, frac);
            return true;
        }
        case 3: {
            static const uint32_t ops[] = {IR_OP_FNEG, IR_OP_FABS, IR_OP_FLOOR};
            add(bare(ops[pick(3)], t, {x}), a.bound, a.frac);
            return true;
        }
        case 4: {
            // These operations generally round, so exact-only graphs skip them and the 1e30
            // recorded as their bound is never consulted.
            if (exact_only || size != 2)
                return false;
            static const uint32_t ops[] = {IR_OP_FDIV, IR_OP_SQRT, IR_OP_EXP2, IR_OP_LOG2, IR_OP_FRCP, IR_OP_EXP,
                                           IR_OP_POW};
            uint32_t op = ops[pick(7)];
            if (op == IR_OP_FDIV || op == IR_OP_POW)
                add(bare(op, t, {x, y}), 1e30, 0);
            else
                add(bare(op, t, {x}), 1e30, 0);
            return true;
        }
        case 5: {
            if (exact_only)
                return false;
            if (size == 2 && pick(2))
                add(bare(IR_OP_FPTOSI, ir_type_make(IR_KIND_INT, 2, lanes), {x}, 2));
            else if (size == 1)
                add(bare(IR_OP_FPEXT, ir_type_make(IR_KIND_FLOAT, 2, lanes), {x}), a.bound, a.frac);
            else if (size == 2)
                add(bare(IR_OP_FPTRUNC, ir_type_make(IR_KIND_FLOAT, 1, lanes), {x}, 3), 1e30, 0);
            else
                return false;
            return true;
        }
        case 6: {
            static const uint32_t conds[] = {IR_COND_OLT, IR_COND_OGE, IR_COND_UNE, IR_COND_OEQ};
            ir_node *m = bare(IR_OP_FCMP, ir_type_make(IR_KIND_BOOL, size, lanes), {x, y}, conds[pick(4)]);
            // The result is one of the two inputs, so the larger of each limit covers it.
            add(bare(IR_OP_MUX, t, {x, y, m}), std::max(a.bound, by), std::max(a.frac, fy));
            return true;
        }
        case 7:
            return float_shape(a, t, x, y);
        default: {
            uint8_t map[16];
            uint32_t n = pick(2) ? lanes : 1;
            for (uint32_t i = 0; i < n; ++i)
                map[i] = (uint8_t)pick(lanes);
            add(swizzle(ir_type_with_lanes(t, n), map, x), a.bound, a.frac);
            return true;
        }
        }
    }

    ir_node *fk(ir_type t, double v)
    {
        return ir_new_float_splat(c, b, ir_type_lanes(t), ir_type_size_class(t), v);
    }

    // Float shapes that particular rules look for.
    bool float_shape(const Value &a, ir_type t, ir_node *x, ir_node *y)
    {
        uint32_t size = ir_type_size_class(t), lanes = ir_type_lanes(t);
        switch (pick(11)) {
        case 9: {
            // A choice of two constants added to its negation.
            ir_node *m = bare(IR_OP_FCMP, ir_type_make(IR_KIND_BOOL, size, lanes), {x, y}, IR_COND_OLT);
            ir_node *choice = bare(IR_OP_MUX, t, {constant(t), constant(t), m});
            ir_node *neg = bare(IR_OP_FNEG, t, {choice});
            // Any finite choice cancels to zero, but an infinite constant gives NaN. In exact-only
            // graphs each constant is within 4, so 8 bounds the sum.
            add(pick(2) ? bare(IR_OP_FADD, t, {choice, neg}) : bare(IR_OP_FADD, t, {neg, choice}), 8, 2);
            return true;
        }
        case 10: {
            // b ? x : y * z written with weights 1.0 and 0.0.
            const Value *z = of_type(t);
            if (!z || late)
                return false;
            ir_node *m = bare(IR_OP_FCMP, ir_type_make(IR_KIND_BOOL, size, lanes), {x, z->node}, IR_COND_OLT);
            ir_node *w = bare(IR_OP_BTOFP, t, {m}, 3);
            // rest is 1 - w, so exactly one weight is 1.0 in each lane. With x = 3, y = 2 and z =
            // 4, a true lane gives 1 * 3 + 0 * 8 = 3 and a false one 0 * 3 + 1 * 8 = 8. An
            // infinite operand under a zero weight makes NaN, which the plain choice would not.
            ir_node *rest = bare(IR_OP_FADD, t, {bare(IR_OP_FNEG, t, {w}), fk(t, 1.0)});
            uint8_t map[16];
            for (uint32_t i = 0; i < lanes; ++i)
                map[i] = (uint8_t)pick(lanes);
            // Both weights must go through the same map; otherwise a lane could have two ones or
            // two zeros and stop being a choice.
            ir_node *w1 = pick(2) ? swizzle(t, map, w) : w, *w2 = w1 == w ? rest : swizzle(t, map, rest);
            double bound = a.bound * z->bound;
            int frac = a.frac + z->frac;
            if (exact_only && !exact_enough(bound, frac))
                return false;
            add(bare(IR_OP_FADD, t, {bare(IR_OP_FMUL, t, {w1, x}), bare(IR_OP_FMUL, t, {bare(IR_OP_FMUL, t, {w2, y}), z->node})}),
                std::max(bound, a.bound), frac);
            return true;
        }
        case 0: {
            // The sign of zero matters here: adding -0.0 leaves each number unchanged, but adding
            // 0.0 turns -0.0 into 0.0. Likewise, multiplying a negative number by 0.0 gives -0.0.
            static const double ks[] = {1.0, -1.0, 0.0, -0.0};
            ir_node *k = fk(t, ks[pick(4)]);
            add(pick(2) ? bare(IR_OP_FMUL, t, {x, k}) : bare(IR_OP_FADD, t, {k, x}), a.bound, a.frac);
            return true;
        }
        case 1:
            // Clamps to 0..1 or -1..1, with the upper limit applied first; the next case applies
            // the lower limit first. Either way a number ends within 1, whatever bound x had.
            add(bare(IR_OP_FMAX, t, {bare(IR_OP_FMIN, t, {x, fk(t, 1.0)}), fk(t, pick(2) ? 0.0 : -1.0)}), 1, a.frac);
            return true;
        case 2:
            add(bare(IR_OP_FMIN, t, {bare(IR_OP_FMAX, t, {x, fk(t, pick(2) ? 0.0 : -1.0)}), fk(t, 1.0)}), 1, a.frac);
            return true;
        case 3: {
            static const uint32_t ops[] = {IR_OP_FLOOR, IR_OP_CEIL, IR_OP_TRUNC, IR_OP_ROUND};
            ir_node *inner = pick(2) ? bare(ops[pick(4)], t, {x}) : bare(IR_OP_FNEG, t, {x});
            // Stacks a second rounding, negation or absolute value on the first. Rounding an
            // already whole number changes nothing, and two negations cancel.
            add(bare(pick(2) ? ops[pick(4)] : pick(2) ? IR_OP_FNEG : IR_OP_FABS, t, {inner}), a.bound, a.frac);
            return true;
        }
        case 4: {
            if (exact_only || size != 2)
                return false;
            // The value has passed through an integer, so it is whole already and the FLOOR has
            // nothing left to do.
            ir_node *i = bare(IR_OP_FPTOSI, ir_type_make(IR_KIND_INT, 2, lanes), {x}, 2);
            add(bare(IR_OP_FLOOR, t, {bare(IR_OP_SITOFP, t, {i}, 3)}));
            return true;
        }
        case 5: {
            // Dropping dot-product terms with a zero factor is exact only for finite inputs, since
            // 0 times infinity is NaN; one lane would leave nothing to mix.
            if (lanes < 2 || !finite)
                return false;
            ir_node *vc = ir_node_alloc(b, IR_OP_VECTOR_COMBINE, t);
            memset(vc->payload.lanes, 255, 16);
            for (uint32_t i = 0; i < lanes; ++i)
                vc->payload.lanes[i] = (uint8_t)pick(2);
            EXPECT_TRUE(ir_node_set_operand(vc, 0, y) && ir_node_set_operand(vc, 1, fk(t, 0.0)));
            ir_node *d = bare(IR_OP_DOT, ir_type_with_lanes(t, 1), {x, vc});
            add(bare(IR_OP_FADD, t, {x, B().broadcast(d, lanes)}), a.bound * 8, a.frac * 2);
            return true;
        }
        case 6:
            if (exact_only || size != 2)
                return false;
            add(pick(2) ? bare(IR_OP_FDIV, t, {x, fk(t, 1.0)}) : bare(IR_OP_FDIV, t, {fk(t, 1.0), x}));
            return true;
        case 7: {
            // Positive zero has no bits set, so a choice between a value and 0.0 can also be
            // written as an AND with the mask.
            ir_node *m = bare(IR_OP_FCMP, ir_type_make(IR_KIND_BOOL, size, lanes), {x, y}, IR_COND_OLT);
            add(pick(2) ? bare(IR_OP_MUX, t, {x, fk(t, 0.0), m}) : bare(IR_OP_MUX, t, {fk(t, 0.0), y, m}),
                a.bound, a.frac);
            return true;
        }
        default:
            // (x + y) - y is x only when nothing rounds. In single precision x = 1 and y = 1e30
            // give 0, so without unsafe maths the additions must stay; exact-only graphs avoid the
            // rounding.
            add(bare(IR_OP_FADD, t, {bare(IR_OP_FADD, t, {x, y}), bare(IR_OP_FNEG, t, {y})}), a.bound * 3, a.frac);
            return true;
        }
    }

    simp::builder B() { return simp::builder{c, b}; }

    void dump(const char *what)
    {
        uint32_t length = 0;
        uint8_t *bytes = ir_write_one_function(c, f, &length, 0, nullptr, TestHeap::alloc, TestHeap::release);
        // The text is printed by its returned length, so it needs no terminating zero.
        fprintf(stderr, "---- %s\n%.*s\n", what, (int)length, (const char *)bytes);
        TestHeap::release(bytes);
    }

    void build(uint64_t seed, uint32_t count)
    {
        // Reseeding first makes the graph depend only on the seed, the count and the flags, not on
        // earlier draws.
        rng.seed(seed);
        std::vector<ir_type> types = {int_ty(2, 4), int_ty(1, 4), int_ty(0, 4), int_ty(3, 2), int_ty(2, 1),
                                      flt_ty(2, 4), flt_ty(2, 1), flt_ty(3, 2)};
        // A half has 11 significant bits, too few for the 20 that exact_enough admits.
        if (!exact_only)
            types.push_back(flt_ty(1, 4));
        f = ir_build_function(c, 0, nullptr, "f", 1, (uint32_t)types.size(), types.data());
        b = ir_build_block(c, f);
        scratch_f = ir_build_function(c, 0, nullptr, "scratch", 0, 0, nullptr);
        scratch = ir_build_block(c, scratch_f);
        params.clear();
        pool.clear();
        for (uint32_t i = 0; i < types.size(); ++i) {
            params.push_back(ir_build_getparam(c, b, types[i], i));
            add(params.back(), 4, 0);
        }
        // Draws that do not fit are retried, up to 50 per requested node, so the loop ends even
        // when many are refused and the graph may then be smaller than asked.
        for (uint32_t made = 0, tries = 0; made < count && tries < 50 * count; ++tries)
            made += grow();
        // Every value nobody reads gets a holder that no step touches, so
        // that replacements of the value land somewhere the test can see.
        sink_ops.clear();
        holders.clear();
        for (const Value &v : pool) {
            // Values with users are checked through whatever reads them, and parameters are inputs
            // rather than results.
            if (v.node->users || v.node->opcode == IR_OP_GETPARAM)
                continue;
            sink_ops.push_back(v.node->opcode);
            holders.push_back(bare(IR_OP_IDENTITY, v.node->type, {v.node}));
            ir_node_pin(holders.back(), b);  // ordered: the dead-node sweep keeps it
        }
        EXPECT_TRUE(ir_build_return(c, b, 0, nullptr));
    }

    std::vector<std::vector<uint64_t>> inputs(uint64_t seed)
    {
        rng.seed(seed);
        std::vector<std::vector<uint64_t>> out;
        for (ir_node *p : params) {
            std::vector<uint64_t> v;
            for (uint32_t i = 0; i < ir_type_lanes(p->type); ++i)
                v.push_back(random_lane(p->type, exact_only));
            out.push_back(v);
        }
        return out;
    }

    std::vector<std::vector<uint64_t>> run(const std::vector<std::vector<uint64_t>> &in, std::string *error)
    {
        // One interpreter serves all holders of an input set, and a new one is made for the next
        // set. On an error the result is cut short, so callers check the error before indexing.
        FoldInterp interp(c, scratch);
        for (size_t i = 0; i < params.size(); ++i)
            interp.inputs[params[i]] = in[i];
        std::vector<std::vector<uint64_t>> out;
        for (ir_node *h : holders) {
            out.push_back(interp.run(ir_node_operand(h, 0)));
            if (!interp.error.empty()) {
                *error = interp.error;
                break;
            }
        }
        return out;
    }

    uint32_t simplify_all()
    {
        ir_node_iter it;
        EXPECT_TRUE(ir_node_iter_init(c->pool, b, &it));
        uint32_t changed = 0;
        // The nodes are gathered before any is simplified, because rewriting adds and removes
        // nodes in the block being walked.
        std::vector<ir_node *> nodes;
        for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it))
            nodes.push_back(n);
        for (ir_node *n : nodes) {
            // Holders are left alone so that their operand always leads to the current form of a
            // value. A node gathered earlier may have left the block through a previous rewrite
            // and is skipped.
            if (n->opcode == IR_OP_IDENTITY || n->list_state == IR_LIST_UNUSED)
                continue;
            ir_node *r = simplify_node(c, n);
            EXPECT_NE(r, nullptr);
            if (!r)
                return changed;
            // Only a different returned node counts. Other changes to the block escape this
            // number, which is why the test compares node counts as well.
            changed += r != n;
        }
        // Replaced nodes can linger without users; sweeping them here makes the node counts of two
        // rounds comparable.
        EXPECT_TRUE(ir_function_sweep_dead(f));
        return changed;
    }
};

// Bit for bit, except that any NaN matches any NaN (the rules treat NaNs
// as one value and do not keep payloads or signs), and without signed
// zeros either zero matches either.
bool same(ir_type t, uint64_t a, uint64_t b, bool signed_zeros)
{
    if (a == b)
        return true;
    if (ir_type_kind(t) != IR_KIND_FLOAT)
        return false;
    uint32_t w = Graph::bits(t), frac = w == 16 ? 10 : w == 32 ? 23 : 52;
    // m covers everything but the sign and inf is the exponent field alone. For a half they are
    // 0x7FFF and 0x7C00, and a magnitude above inf is a NaN.
    uint64_t m = w >= 64 ? ~0ull >> 1 : (1ull << (w - 1)) - 1, inf = m >> frac << frac;
    if ((a & m) > inf && (b & m) > inf)
        return true;
    // Clearing the sign makes 0.0 and -0.0 both zero, so they match here once signed zeros are
    // off.
    return !signed_zeros && (a & m) == 0 && (b & m) == 0;
}

using RandomGraphs = Graph;

TEST_F(RandomGraphs, SimplifiedGraphsComputeTheSameBitForBit)
{
    uint32_t graphs = 0, changed_total = 0;
    // The four low bits each switch one option, so the 16 settings with 20 seeds give 320 graphs.
    for (uint32_t setting = 0; setting < 16; ++setting) {
        bool signed_zeros = setting & 1, unsafe_math = setting & 2, finite_math = setting & 4, late = setting & 8;
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(testing::Message() << "signed_zeros " << signed_zeros << " unsafe " << unsafe_math
                                            << " finite " << finite_math << " late " << late << " seed " << seed);
            TearDown();
            SetUp();
            if (seed & 1) {  // a target with the multiply-add feature, whose rules differ
                // The fixture's context must be destroyed before c is overwritten, and this must
                // precede build, whose nodes belong to the context.
                ir_context_destroy(c);
                c = make_ir_context(1, 0x60100);
                ASSERT_NE(c, nullptr);
            }
            // Unsafe maths must not meet inexact values, finite maths no
            // NaN or infinity made on the way: both keep to small exact values.
            exact_only = unsafe_math || finite_math;
            // The local of the same name hides the member that float_shape reads.
            this->late = late;
            finite = finite_math;
            // The maths flags are set before build and stay fixed, so both runs of a graph are
            // evaluated under the same ones.
            c->signed_zeros = signed_zeros;
            c->unsafe_math = unsafe_math;
            c->finite_math = finite_math;
            // The setting is below 7919, so no two pairs of seed and setting share a generator
            // seed.
            build(seed * 7919 + setting, 40);
            // Verifying the graph first means that a later verification failure points at the
            // simplifier and not at the generator.
            ASSERT_EQ(ir_verify_function(f), "");
            std::vector<std::vector<std::vector<uint64_t>>> in, before;
            // The expected values must be recorded now, since simplification rewrites this same
            // graph and leaves no original to run later.
            for (uint64_t k = 0; k < 3; ++k) {
                std::string error;
                in.push_back(inputs(seed * 31 + k));
                before.push_back(run(in.back(), &error));
                ASSERT_EQ(error, "");
            }
            if (getenv("DUMP_GRAPH") && std::to_string(seed) == getenv("DUMP_GRAPH") && setting == 0)
                dump("before");
            // Switched on only after the reference runs, so those evaluate the high-level
            // operations.
            c->late_expansion = late;
            // As between the passes that begin and end the low-level IR:
            // nodes that rules build directly are simplified as they are made.
            ir_state_flag_set(c, IR_STATE_AFTER_EXPAND, 1);
            changed_total += simplify_all();
            ASSERT_EQ(ir_verify_function(f), "");
            if (getenv("DUMP_GRAPH") && std::to_string(seed) == getenv("DUMP_GRAPH") && setting == 0)
                dump("after");
            for (size_t k = 0; k < in.size(); ++k) {
                std::string error;
                std::vector<std::vector<uint64_t>> after = run(in[k], &error);
                ASSERT_EQ(error, "");
                for (size_t s = 0; s < holders.size(); ++s) {
                    // The operand is fetched again because simplification may have put another
                    // node there.
                    ir_node *value = ir_node_operand(holders[s], 0);
                    ASSERT_EQ(after[s].size(), before[k][s].size());
                    for (size_t l = 0; l < after[s].size(); ++l)
                        EXPECT_TRUE(same(value->type, after[s][l], before[k][s][l], signed_zeros))
                            << "value " << s << " (" << ir_opcode_name(sink_ops[s]) << ") lane " << l << ": "
                            << std::hex << after[s][l] << " want " << before[k][s][l];
                }
            }
            // A second round could add nodes while still returning each node it was given;
            // comparing the count catches that.
            uint32_t nodes = ir_block_node_count(b);
            EXPECT_EQ(simplify_all(), 0u) << "simplifying twice changes nothing";
            EXPECT_EQ(ir_block_node_count(b), nodes);
            ++graphs;
        }
    }
    // Demands more than one replacement per graph on average, so the test cannot pass with a
    // simplifier that does nothing.
    EXPECT_GT(changed_total, graphs) << "the graphs gave the simplifier work";
}

} // namespace
