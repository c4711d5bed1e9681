// Late expansion checked against the folder's own semantics: the expanded
// sequences (integer division by constants and by variables, 64-bit
// integers to single precision) are run by the folding interpreter and
// compared with the high-level operation or with MPFR.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <cstring>
#include <random>
#include <set>

#include "fold_interp.h"
#include "simplify/expand.h"
#include "simplify/simplify.h"

using namespace vornoc_test;

namespace {

// Builds a small function, turns on late expansion, passes one bare operation to simplify_node and
// runs the returned expression on concrete lane values. A test calls make first, since bare1,
// bare2 and run use the block, the parameters and the scratch block it sets up. The original
// operation, plain C++ arithmetic or MPFR then supplies the expected bits. Tests that loop over
// several configurations call TearDown and SetUp before each make, so that neither nodes nor the
// late_expansion switch carry over.
struct LateFixture : IrFixture {
    ir_function *f = nullptr, *scratch_f = nullptr;
    ir_block *b = nullptr, *scratch = nullptr;
    std::vector<ir_node *> params;

    void make(std::vector<ir_type> types)
    {
        params.clear();
        ir_type result = IR_TYPE_INT32;
        f = ir_build_function(c, 1, &result, "f", 1, (uint32_t)types.size(), types.data());
        ASSERT_NE(f, nullptr);
        b = ir_build_block(c, f);
        for (uint32_t i = 0; i < types.size(); ++i)
            params.push_back(ir_build_getparam(c, b, types[i], i));
        scratch_f = ir_build_function(c, 0, nullptr, "scratch", 0, 0, nullptr);
        ASSERT_NE(scratch_f, nullptr);
        scratch = ir_build_block(c, scratch_f);
    }

    // Allocates the node directly and never passes it to simplify_node, so the test decides when
    // the operation is rewritten. mod lands in the first payload word, which for a conversion is
    // its rounding code.
    ir_node *bare2(uint32_t op, ir_type t, ir_node *a, ir_node *x, uint32_t mod = 0)
    {
        ir_node *n = ir_node_alloc(b, op, t);
        n->payload.u32[0] = mod;
        EXPECT_TRUE(ir_node_set_operand(n, 0, a) && ir_node_set_operand(n, 1, x));
        return n;
    }

    ir_node *bare1(uint32_t op, ir_type t, ir_node *a, uint32_t mod = 0)
    {
        ir_node *n = ir_node_alloc(b, op, t);
        n->payload.u32[0] = mod;
        EXPECT_TRUE(ir_node_set_operand(n, 0, a));
        return n;
    }

    // Opcodes reachable from the node.
    static std::multiset<uint32_t> opcodes(ir_node *root)
    {
        std::multiset<uint32_t> out;
        std::set<ir_node *> seen;
        std::vector<ir_node *> stack{root};
        while (!stack.empty()) {
            ir_node *n = stack.back();
            stack.pop_back();
            // An operand shared by several users is pushed once per use but counted once, so a
            // count of 1 means one node, not one use.
            if (!seen.insert(n).second)
                continue;
            out.insert(n->opcode);
            for (uint32_t k = 0; k < ir_node_operand_count(n); ++k)
                stack.push_back(ir_node_operand(n, k));
        }
        return out;
    }

    // args[i] holds the raw lane bits for params[i]. Each call makes a new interpreter, so no
    // value computed from earlier inputs can be reused. An interpreter error is recorded without
    // stopping, so callers check the result's size before indexing it.
    std::vector<uint64_t> run(ir_node *root, std::vector<std::vector<uint64_t>> args)
    {
        FoldInterp interp(c, scratch);
        for (size_t i = 0; i < args.size(); ++i)
            interp.inputs[params[i]] = args[i];
        std::vector<uint64_t> r = interp.run(root);
        EXPECT_EQ(interp.error, "");
        return r;
    }
};

using LateExpansion = LateFixture;

TEST_F(LateExpansion, WaitsForTheSwitch)
{
    make({flt_ty(2, 1), flt_ty(2, 1)});
    ir_node *div = bare2(IR_OP_FDIV, flt_ty(2, 1), params[0], params[1]);
    // The negation is never simplified itself; it exists to show that simplify_node redirects
    // users that were already there.
    ir_node *user = bare1(IR_OP_FNEG, flt_ty(2, 1), div);
    EXPECT_EQ(simplify_node(c, div), div) << "FDIV stays before the high-level passes end";
    c->late_expansion = 1;
    ir_node *r = simplify_node(c, div);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->opcode, (uint32_t)IR_OP_FLUT_IT2);
    EXPECT_EQ(opcodes(r).count(IR_OP_FDIV_IT1), 1u);
    EXPECT_EQ(ir_node_operand(user, 0), r) << "the user moved to the expansion";
}

TEST_F(LateExpansion, UnsignedSixteenBitDivisionByThreeFiveNineOverEveryValue)
{
    for (uint32_t k : {3u, 5u, 9u}) {
        SCOPED_TRACE(k);
        // Each divisor starts from a new context, because late_expansion was left on by the
        // previous pass.
        TearDown();
        SetUp();
        make({int_ty(1, 8)});
        c->late_expansion = 1;
        ir_node *d = ir_new_int_splat(c, b, k, 8, IR_SIZE_16);
        ir_node *r = simplify_node(c, bare2(IR_OP_UDIV, int_ty(1, 8), params[0], d));
        ASSERT_NE(r, nullptr);
        std::multiset<uint32_t> ops = opcodes(r);
        EXPECT_EQ(ops.count(IR_OP_UDIV), 0u);
        // For 3, such a pair is multiplier 43691 and shift 1: 65535 * 43691 has the high half
        // 43690, and 43690 >> 1 is 21845, which is 65535 / 3.
        EXPECT_EQ(r->opcode, (uint32_t)IR_OP_LSHR) << "a high multiply and one shift";
        uint32_t wrong = 0;
        // 65536 is a multiple of the 8 lanes, so the batches cover each dividend exactly once.
        for (uint32_t base = 0; base < 65536; base += 8) {
            std::vector<uint64_t> x;
            for (uint32_t i = 0; i < 8; ++i)
                x.push_back(base + i);
            std::vector<uint64_t> q = run(r, {x});
            ASSERT_EQ(q.size(), 8u);
            for (uint32_t i = 0; i < 8; ++i)
                wrong += q[i] != (base + i) / k;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// Dividends and divisors at the edges, each pair divided by the late
// sequence and by the folder's SDIV/UDIV.
TEST_F(LateExpansion, DivisionEdgesOnSixteenAndThirtyTwoBits)
{
    // size is a size class: a lane has 8 << size bits, so 1 means 16 bits and 2 means 32.
    struct Case {
        uint32_t op, size, lanes;
    };
    const Case cases[] = {{IR_OP_UDIV, 1, 4}, {IR_OP_SDIV, 1, 4}, {IR_OP_UDIV, 2, 1}, {IR_OP_SDIV, 2, 1}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(ir_opcode_name(k.op)) + (k.size == 1 ? " 16-bit" : " 32-bit"));
        TearDown();
        SetUp();
        ir_type t = int_ty(k.size, k.lanes);
        make({t, t});
        uint32_t bits = 8u << k.size;
        // For 16 bits mask is 0xFFFF, which is also -1, and min is 0x8000, the most negative
        // signed value. The 64-bit shifts keep both right for 32-bit lanes.
        uint64_t mask = (uint64_t(1) << bits) - 1, min = uint64_t(1) << (bits - 1);
        // This node is never simplified, so running it gives the folder's own quotient; the
        // identical copy below is the one that gets expanded.
        ir_node *before = bare2(k.op, t, params[0], params[1]);
        c->late_expansion = 1;
        ir_node *copy = bare2(k.op, t, params[0], params[1]);
        ir_node *after = simplify_node(c, copy);
        ASSERT_NE(after, nullptr);
        ASSERT_NE(after, copy);
        EXPECT_EQ(opcodes(after).count(k.op), 0u) << "no division is left";
        // Pairing each edge with each other includes min / -1, the signed quotient that does not
        // fit its lane. mask - 6 is -7 when read as signed.
        std::vector<uint64_t> edges = {0, 1, 2, 3, 7, mask, mask - 6, min, min - 1, min + 1, 12345 & mask};
        std::mt19937_64 rng(k.op * 31 + k.size);
        for (int i = 0; i < 24; ++i)
            edges.push_back(rng() & mask);
        std::vector<uint64_t> xs, ds;
        for (uint64_t x : edges)
            for (uint64_t d : edges) {
                xs.push_back(x);
                ds.push_back(d);
            }
        uint32_t wrong = 0;
        for (size_t i = 0; i < xs.size(); i += k.lanes) {
            std::vector<uint64_t> x(xs.begin() + i, xs.begin() + i + k.lanes);
            std::vector<uint64_t> d(ds.begin() + i, ds.begin() + i + k.lanes);
            std::vector<uint64_t> want = run(before, {x, d}), got = run(after, {x, d});
            ASSERT_EQ(got.size(), (size_t)k.lanes);
            for (uint32_t l = 0; l < k.lanes; ++l) {
                if (d[l] == 0)
                    continue;  // checked below
                // The counter advances on each mismatch, but only the first five are printed.
                if (got[l] != want[l] && wrong++ < 5)
                    ADD_FAILURE() << std::hex << x[l] << " / " << d[l] << ": " << got[l] << " want " << want[l];
            }
        }
        EXPECT_EQ(wrong, 0u);
        // Only the 32-bit unsigned sequence has its zero-divisor result pinned down, and 0 / 0
        // must give all ones as well.
        if (k.size == 2 && k.op == IR_OP_UDIV)
            for (uint64_t x : {uint64_t(0), uint64_t(1), min, mask})
                EXPECT_EQ(run(after, {{x}, {0}})[0], mask) << "the zero-divisor mask forces all ones";
    }
}

TEST_F(LateExpansion, SixtyFourBitIntegersToSingleMatchMpfr)
{
    for (uint32_t op : {IR_OP_SITOFP, IR_OP_UITOFP}) {
        SCOPED_TRACE(ir_opcode_name(op));
        TearDown();
        SetUp();
        make({int_ty(3, 2)});
        c->late_expansion = 1;
        // Rounding code 3 is to nearest with ties to even, matching MPFR_RNDN below.
        ir_node *conv = bare1(op, flt_ty(2, 2), params[0], 3);
        ir_node *r = simplify_node(c, conv);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r, conv);
        EXPECT_EQ(r->opcode, (uint32_t)IR_OP_FPTRUNC) << "rounded once more from a double";
        // The last value catches double rounding. Read as unsigned it is 2^63 + 2^39 + 1, just
        // above a tie between two singles, so it must round up. Rounding to the nearest double
        // first would drop the 1, leave an exact tie and round down to 2^63.
        std::vector<uint64_t> xs = {0, 1, ~0ull, 1ull << 63, (1ull << 63) - 1, (1ull << 48) + 1, (1ull << 47) + 1,
                                    (1ull << 48) - 1, 0xFFFF000000000001ull, 0x0000FFFFFF000001ull,
                                    0x0000FFFFFF800000ull, 0x8000008000000001ull};
        std::mt19937_64 rng(op);
        for (int i = 0; i < 4000; ++i) {
            // The random shift spreads the values over all bit lengths; unshifted draws would
            // nearly all be close to 64 bits long.
            uint64_t v = rng() >> (rng() % 64);
            // Ties and near-ties of the 24-bit rounding.
            if (i % 3 == 0)
                v = ((rng() | (1ull << 23)) & 0xFFFFFFull) << (rng() % 40) | (rng() & 1);
            // Unsigned negation wraps, so the even steps give negative numbers to SITOFP and
            // mostly huge ones to UITOFP.
            xs.push_back(i % 2 ? v : 0 - v);
        }
        // The loop below takes two values per run, so the list must have an even length.
        if (xs.size() % 2)
            xs.push_back(5);
        mpfr_t m;
        // 24 bits is the precision of a single, so MPFR rounds the integer once, directly, and
        // mpfr_get_flt then converts without rounding again.
        mpfr_init2(m, 24);
        uint32_t wrong = 0;
        for (size_t i = 0; i < xs.size(); i += 2) {
            std::vector<uint64_t> got = run(r, {{xs[i], xs[i + 1]}});
            ASSERT_EQ(got.size(), 2u);
            for (int l = 0; l < 2; ++l) {
                uint64_t x = xs[i + l];
                if (op == IR_OP_SITOFP)
                    mpfr_set_sj(m, (intmax_t)(int64_t)x, MPFR_RNDN);
                else
                    mpfr_set_uj(m, (uintmax_t)x, MPFR_RNDN);
                float want = mpfr_get_flt(m, MPFR_RNDN);
                uint32_t bits;
                memcpy(&bits, &want, 4);
                if (got[l] != bits && wrong++ < 5)
                    ADD_FAILURE() << std::hex << x << ": " << got[l] << " want " << bits;
            }
        }
        mpfr_clear(m);
        EXPECT_EQ(wrong, 0u);
    }
}

} // namespace
