// The node simplifier's driver and its width step: functions are run by
// the IR interpreter before and after every node has been simplified.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "fold_test_support.h"
#include "simplify/constant_fold.h"
#include "simplify/expand.h"
#include "simplify/simplify.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

using namespace vornoc_test;

namespace {

// A piece holds at most 128 bits and the last one takes what is left. Five 32-bit lanes give
// pieces of 4 and 1, three 64-bit lanes give 2 and 1, and sixteen 8-bit lanes fit in one.
TEST(VectorPieces, Arithmetic)
{
    struct Case {
        ir_type t;
        uint32_t count;
        std::vector<uint32_t> lanes;
    };
    const Case cases[] = {
        {int_ty(2, 8), 2, {4, 4}},          {int_ty(3, 3), 2, {2, 1}},       {int_ty(0, 16), 1, {16}},
        {flt_ty(2, 4), 1, {4}},             {int_ty(1, 16), 2, {8, 8}},      {flt_ty(3, 16), 8, {2, 2, 2, 2, 2, 2, 2, 2}},
        {int_ty(2, 5), 2, {4, 1}},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(vector_piece_count(k.t), k.count);
        for (uint32_t i = 0; i < k.count; ++i) {
            EXPECT_EQ(vector_piece_lanes(k.t, i), k.lanes[i]);
            EXPECT_EQ(vector_piece_type(k.t, i), ir_type_with_lanes(k.t, k.lanes[i]));
        }
        // An index just past the last piece gives zero lanes.
        EXPECT_EQ(vector_piece_lanes(k.t, k.count), 0u);
    }
    ir_type p = ir_type_make_pointer(IR_SIZE_32, IR_SPACE_GLOBAL);
    // The lane count sits in bits 16 to 23 of the type word. This sets it to 8 and keeps every
    // other bit, and the second piece must then come back as exactly p.
    ir_type p8 = (p & 0xff00ffffu) | (8u << 16);
    EXPECT_EQ(vector_piece_count(p8), 2u);
    EXPECT_EQ(vector_piece_type(p8, 1), p);
}

// Builds one function with one block per test, and holds the helpers that run, simplify and
// compare it.
struct SimplifyFixture : IrFixture {
    ir_function *f = nullptr;
    ir_block *b = nullptr;
    std::vector<ir_node *> params;

    // All parameters share one type, and count can be at most 4, the size of ps. The function
    // returns void because ASSERT_NE needs that.
    void make(ir_type param, uint32_t count, ir_type result)
    {
        ir_type ps[4] = {param, param, param, param};
        f = ir_build_function(c, 1, &result, "f", 1, count, ps);
        ASSERT_NE(f, nullptr);
        b = ir_build_block(c, f);
        for (uint32_t i = 0; i < count; ++i)
            params.push_back(ir_build_getparam(c, b, param, i));
    }

    ir_node *op2(uint32_t op, ir_type t, ir_node *a, ir_node *x, uint32_t mod = 0)
    {
        return ir_new_op2_mod(c, b, op, t, mod, a, x);
    }

    ir_node *swz(ir_type t, std::vector<int> lanes, ir_node *v)
    {
        uint8_t map[16];
        // Lanes the caller does not list stay 255, which marks them as undefined. An empty list
        // therefore makes a swizzle that reads nothing.
        memset(map, 255, 16);
        for (size_t i = 0; i < lanes.size(); ++i)
            map[i] = (uint8_t)lanes[i];
        uint64_t lo, hi;
        // The constructor takes the sixteen lane bytes as two 64-bit words, with lanes 0 to 7 in
        // lo and 8 to 15 in hi, in memory order.
        memcpy(&lo, map, 8);
        memcpy(&hi, map + 8, 8);
        return ir_new_swizzle(c, b, t, lo, hi, v);
    }

    // The combine is allocated and filled in directly. Entry i of the lane map names the operand
    // that supplies result lane i.
    ir_node *vc(ir_type t, std::vector<int> lanes, std::vector<ir_node *> ops)
    {
        ir_node *n = ir_node_alloc(b, IR_OP_VECTOR_COMBINE, t);
        memset(n->payload.lanes, 255, 16);
        for (size_t i = 0; i < lanes.size(); ++i)
            n->payload.lanes[i] = (uint8_t)lanes[i];
        for (size_t i = 0; i < ops.size(); ++i)
            EXPECT_TRUE(ir_node_set_operand(n, (uint32_t)i, ops[i]));
        return n;
    }

    std::vector<IrValue> args(ir_type t, uint32_t count, uint64_t seed)
    {
        std::mt19937_64 rng(seed);
        std::vector<IrValue> v(count);
        for (IrValue &a : v) {
            a.type = t;
            // Float lanes are multiples of 1/8 between -125 and 125. These are exact in single
            // precision, and so are their sums, so rounding cannot blur the comparison. Integer
            // lanes take all 64 random bits.
            for (uint32_t i = 0; i < ir_type_lanes(t); ++i)
                a.lanes[i] = ir_type_kind(t) == IR_KIND_FLOAT ? ir_double_bits(double(int(rng() % 2001) - 1000) / 8)
                                                               : rng();
            // The values above are written as double bits, so 32-bit lanes have to be turned into
            // single-precision bits afterwards.
            if (ir_type_kind(t) == IR_KIND_FLOAT && ir_type_size_class(t) == 2)
                for (uint32_t i = 0; i < ir_type_lanes(t); ++i)
                    a.lanes[i] = ir_double_to_float_bits(ir_bits_to_double(a.lanes[i]));
        }
        return v;
    }

    static std::vector<uint64_t> masked(const IrValue &v)
    {
        uint32_t size = ir_type_size_class(v.type);
        // Lanes are held in 64 bits, and integer inputs leave random bits above the element's
        // width. Only the low 8 << size bits count, 32 of them for size class 2. The 64-bit case
        // is apart because shifting by 64 is undefined.
        uint64_t m = size >= 3 ? ~uint64_t(0) : (uint64_t(1) << (8 << size)) - 1;
        std::vector<uint64_t> out;
        for (uint32_t i = 0; i < ir_type_lanes(v.type); ++i)
            out.push_back(v.lanes[i] & m);
        return out;
    }

    // Simplifies every node of the block once, in program order.
    uint32_t simplify_all()
    {
        ir_node_iter it;
        EXPECT_TRUE(ir_node_iter_init(c->pool, b, &it));
        uint32_t changed = 0;
        for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
            // A different node coming back means that the node was replaced, and this is what the
            // returned count measures.
            ir_node *r = simplify_node(c, n);
            EXPECT_NE(r, nullptr);
            changed += r != n;
        }
        // Replaced nodes stay in the block without users until this sweep, so callers can count
        // nodes only afterwards.
        EXPECT_TRUE(ir_function_sweep_dead(f));
        return changed;
    }

    // Counts the wide results that still come from real operations. Swizzles, combines,
    // parameters, constants and undefined values are left out, because wide values may still be
    // carried by those after splitting.
    uint32_t wide_value_nodes()
    {
        uint32_t count = 0;
        for (ir_node *n = b->first; n; n = n->next)
            if (n->type != IR_TYPE_VOID && ir_type_is_wide(n->type) && n->opcode != IR_OP_SWIZZLE &&
                n->opcode != IR_OP_VECTOR_COMBINE && n->opcode != IR_OP_GETPARAM && n->opcode != IR_OP_CONSTANT &&
                n->opcode != IR_OP_UNDEF)
                ++count;
        return count;
    }
};

using WidthSplit = SimplifyFixture;

// Each case is interpreted on three sets of inputs before and after simplification. The results
// must agree, no wide operation may remain, and a second round must find nothing to do.
TEST_F(WidthSplit, WideFunctionsComputeTheSameAfterSplitting)
{
    struct Case {
        const char *what;
        ir_type param, result;
        uint32_t params;
        std::function<ir_node *(SimplifyFixture &)> body;
    };
    const ir_type i8x32 = int_ty(2, 8), f8x32 = flt_ty(2, 8), i3x64 = int_ty(3, 3), i16x16 = int_ty(1, 16);
    const Case cases[] = {
        {"ADD of <8 x i32>", i8x32, i8x32, 2, [&](SimplifyFixture &s) {
             return s.op2(IR_OP_ADD, i8x32, s.params[0], s.params[1]);
         }},
        {"FADD of <8 x f32>", f8x32, f8x32, 2, [&](SimplifyFixture &s) {
             return s.op2(IR_OP_FADD, f8x32, s.params[0], s.params[1]);
         }},
        {"shift by a scalar", i8x32, i8x32, 1, [&](SimplifyFixture &s) {
             uint32_t three = 3;
             // The shift count has one lane while the shifted value has eight, so each piece has
             // to use the whole count instead of a slice of it.
             ir_node *k = ir_new_constant_u32(s.c, s.b, IR_TYPE_INT32, 1, &three);
             return s.op2(IR_OP_SHL, i8x32, s.params[0], k);
         }},
        {"<3 x i64> pieces of 2 and 1", i3x64, i3x64, 2, [&](SimplifyFixture &s) {
             return s.op2(IR_OP_MUL, i3x64, s.params[0], s.op2(IR_OP_XOR, i3x64, s.params[0], s.params[1]));
         }},
        {"<16 x i16> comparison", i16x16, bool_ty(1, 16), 2, [&](SimplifyFixture &s) {
             // The operands are cut by their 16-bit lanes into two pieces of 8, and the boolean
             // result has to be cut the same way. The condition travels in the modifier.
             return s.op2(IR_OP_ICMP, bool_ty(1, 16), s.params[0], s.params[1], IR_COND_SLT);
         }},
        {"swizzle reading lanes 3 and 4", i8x32, int_ty(2, 4), 1, [&](SimplifyFixture &s) {
             // Pieces hold lanes 0 to 3 and 4 to 7, so lanes 3 and 4 come from both sides of the
             // cut.
             return s.swz(int_ty(2, 4), {3, 4, 4, 3}, s.params[0]);
         }},
        {"reversing swizzle", i8x32, i8x32, 1, [&](SimplifyFixture &s) {
             return s.swz(i8x32, {7, 6, 5, 4, 3, 2, 1, 0}, s.params[0]);
         }},
        {"swizzle of a narrow vector to a wide one", int_ty(2, 4), i8x32, 1, [&](SimplifyFixture &s) {
             return s.swz(i8x32, {0, 1, 2, 3, 3, 2, 1, 0}, s.params[0]);
         }},
        {"interleaving combine", i8x32, i8x32, 2, [&](SimplifyFixture &s) {
             return s.vc(i8x32, {0, 1, 0, 1, 1, 0, 1, 0}, {s.params[0], s.params[1]});
         }},
        {"swizzle of a combine from one operand", i8x32, int_ty(2, 2), 2, [&](SimplifyFixture &s) {
             ir_node *v = s.vc(i8x32, {0, 1, 0, 1, 1, 0, 1, 0}, {s.params[0], s.params[1]});
             // Lanes 1 and 4 of the combine both have map entry 1, so they come from params[1]
             // alone, though from its two different pieces.
             return s.swz(int_ty(2, 2), {1, 4}, v);
         }},
        {"folding next to splitting", i8x32, i8x32, 1, [&](SimplifyFixture &s) {
             uint32_t v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
             ir_node *k = ir_new_constant_u32(s.c, s.b, i8x32, 8, v);
             // Both operands are constant, so this product folds to the squares 1, 4, 9 up to 64,
             // while the subtraction that uses it is split.
             ir_node *k2 = s.op2(IR_OP_MUL, i8x32, k, k);
             return s.op2(IR_OP_SUB, i8x32, s.params[0], k2);
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Each case gets a new context by running the fixture's teardown and setup by hand. The
        // parameters are cleared as well, since they point into the context just destroyed and
        // make() only appends.
        TearDown();
        SetUp();
        params.clear();
        make(k.param, k.params, k.result);
        ir_node *value = k.body(*this);
        ASSERT_NE(value, nullptr);
        ASSERT_TRUE(ir_build_return(c, b, 1, &value));
        ASSERT_EQ(ir_verify_function(f), "");
        std::vector<std::vector<IrValue>> inputs;
        std::vector<IrRun> before;
        for (uint64_t seed = 1; seed <= 3; ++seed) {
            inputs.push_back(args(k.param, k.params, seed));
            // The reference results must be taken now, because simplification rewrites this same
            // function in place.
            before.push_back(ir_interpret(f, inputs.back()));
            ASSERT_EQ(before.back().error, "");
        }
        uint32_t nodes_before = ir_block_node_count(b);
        EXPECT_GT(simplify_all(), 0u);
        EXPECT_NE(ir_block_node_count(b), nodes_before);
        EXPECT_EQ(ir_verify_function(f), "");
        EXPECT_EQ(wide_value_nodes(), 0u) << "every wide operation was cut into pieces";
        for (size_t r = 0; r < inputs.size(); ++r) {
            IrRun after = ir_interpret(f, inputs[r]);
            ASSERT_EQ(after.error, "");
            EXPECT_EQ(masked(after.results[0]), masked(before[r].results[0]));
        }
        uint32_t nodes = ir_block_node_count(b);
        // The node count is compared too, since a step could build new nodes and still return the
        // node it was given.
        EXPECT_EQ(simplify_all(), 0u) << "simplifying twice changes nothing";
        EXPECT_EQ(ir_block_node_count(b), nodes);
    }
}

TEST_F(WidthSplit, ShapesLeftAlone)
{
    make(int_ty(2, 8), 1, int_ty(2, 4));
    // Lanes 4 to 7 are exactly the second piece, so nothing has to be joined.
    ir_node *narrow = swz(int_ty(2, 4), {4, 5, 6, 7}, params[0]);
    EXPECT_EQ(simplify_node(c, narrow), narrow) << "a swizzle reading one piece is legal";
    ir_node *none = swz(int_ty(2, 8), {}, params[0]);
    ir_node *undef = simplify_node(c, none);
    ASSERT_NE(undef, nullptr);
    EXPECT_EQ(undef->opcode, (uint32_t)IR_OP_UNDEF);
    ir_node *add4 = op2(IR_OP_ADD, int_ty(2, 4), narrow, narrow);
    EXPECT_EQ(simplify_node(c, add4), add4);
    // The result is cut into pieces of two 64-bit lanes, while the operand's pieces hold four
    // 32-bit lanes, so the two sides do not split alike.
    ir_node *conv = ir_new_op1(c, b, IR_OP_SEXT, int_ty(3, 8), params[0]);
    ir_node *split = simplify_node(c, conv);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->opcode, (uint32_t)IR_OP_VECTOR_COMBINE) << "expansion splits a wide conversion";
}

// The leaves simplify_node passes by must be exactly those every step
// returns unchanged, before and after late expansion, whatever their type:
// each step is asked directly, and a leaf one step rewrites (UNDEF, made a
// zero by late expansion) must not be passed by.
TEST_F(WidthSplit, LeavesPassedByAreThoseNoStepChanges)
{
    make(IR_TYPE_INT32, 1, IR_TYPE_INT32);
    struct Row {
        uint32_t op;
        bool passed_by;
    };
    const Row rows[] = {
        {IR_OP_CONSTANT, true}, {IR_OP_ADDR_OF, true}, {IR_OP_BUFFER_OF, true}, {IR_OP_OFFSET_OF, true},
        {IR_OP_GETPARAM, true}, {IR_OP_ALLOCA, true},  {IR_OP_UNDEF, false},
    };
    const ir_type types[] = {IR_TYPE_INT32, flt_ty(2, 4), int_ty(2, 8), flt_ty(1, 16),
                             ir_type_make_pointer(IR_SIZE_32, IR_SPACE_GLOBAL)};
    typedef ir_node *(*step_fn)(ir_context *, ir_node *);
    const step_fn steps[] = {expand_node, simplify_vector_node, constant_fold_node, algebraic_simplify_node,
                             late_expand_node};
    for (const Row &row : rows) {
        for (ir_type t : types) {
            uint32_t changed = 0;
            for (int32_t late = 0; late < 2; ++late) {
                // Every step is tried with late expansion off and on, since a leaf may change in
                // only one of the two settings.
                c->late_expansion = late;
                for (step_fn step : steps) {
                    // Each step gets its own node, so a rewrite by one step cannot hide or cause a
                    // change in the next.
                    ir_node *n = ir_node_alloc(b, row.op, t);
                    ASSERT_NE(n, nullptr);
                    uint32_t before = ir_block_node_count(b);
                    ir_node *r = step(c, n);
                    // Returning the same pointer is not enough: a step could also add nodes to the
                    // block, or change the opcode or type in place.
                    bool same = r == n && ir_block_node_count(b) == before && n->opcode == row.op && n->type == t;
                    changed += !same;
                    EXPECT_EQ(simplify_leaves_alone(n), row.passed_by) << row.op;
                }
            }
            c->late_expansion = 0;
            if (row.passed_by)
                EXPECT_EQ(changed, 0u) << "opcode " << row.op << " type " << t;
        }
    }
    // The rewritten leaf shows that the steps are seen to act.
    c->late_expansion = 1;
    ir_node *u = ir_node_alloc(b, IR_OP_UNDEF, IR_TYPE_INT32);
    EXPECT_NE(late_expand_node(c, u), u);
    c->late_expansion = 0;
    ir_node *k = ir_new_int_splat(c, b, 3, 1, IR_SIZE_32);
    ir_node *with_operand = ir_node_alloc(b, IR_OP_ADDR_OF, IR_TYPE_INT32);
    ASSERT_TRUE(ir_node_set_operand(with_operand, 0, k));
    // Passing by depends on having no operands as well as on the opcode: ADDR_OF is passed by
    // above, but not with this constant attached.
    EXPECT_FALSE(simplify_leaves_alone(with_operand)) << "a leaf opcode with an operand takes every step";
}

TEST_F(WidthSplit, IndexOfAWideVector)
{
    make(int_ty(2, 8), 1, IR_TYPE_INT32);
    ir_node *index = ir_new_int_splat(c, b, 5, 1, IR_SIZE_32);
    ir_node *get = op2(IR_OP_INDEX, IR_TYPE_INT32, params[0], ir_build_getparam(c, b, IR_TYPE_INT32, 0));
    (void)index;
    ir_node *r = simplify_node(c, get);
    ASSERT_NE(r, get);
    ASSERT_EQ(r->opcode, (uint32_t)IR_OP_INDEX);
    ir_node *joined = ir_node_operand(r, 0), *shifted = ir_node_operand(r, 1);
    EXPECT_EQ(joined->opcode, (uint32_t)IR_OP_VECTOR_COMBINE);
    // One element is picked from each of the two pieces, so the joined vector has two lanes, and
    // the upper bits of the index choose between them. With four lanes to a piece that is the
    // index shifted right by 2: index 6 gives 1, the second piece.
    EXPECT_EQ(ir_type_lanes(joined->type), 2u);
    ASSERT_EQ(shifted->opcode, (uint32_t)IR_OP_LSHR);
    EXPECT_TRUE(ir_node_is_int_splat_of(ir_node_operand(shifted, 1), 2));
}

TEST_F(WidthSplit, ConstructorsSimplifyOnceExpansionHasBegun)
{
    make(int_ty(2, 8), 2, int_ty(2, 8));
    // With this flag set the constructors simplify what they build, so the checks below never call
    // simplify_node themselves.
    ir_state_flag_set(c, IR_STATE_AFTER_EXPAND, 1);
    uint32_t one = 1, two = 2;
    ir_node *sum = op2(IR_OP_ADD, IR_TYPE_INT32, ir_new_constant_u32(c, b, IR_TYPE_INT32, 1, &one),
                       ir_new_constant_u32(c, b, IR_TYPE_INT32, 1, &two));
    ASSERT_NE(sum, nullptr);
    EXPECT_TRUE(ir_node_is_int_splat_of(sum, 3));
    ir_node *wide = op2(IR_OP_ADD, int_ty(2, 8), params[0], params[1]);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->opcode, (uint32_t)IR_OP_VECTOR_COMBINE);
    // The return gives the combine a user, so the sweep removes only nodes that nothing needs any
    // more.
    ASSERT_TRUE(ir_build_return(c, b, 1, &wide));
    EXPECT_TRUE(ir_function_sweep_dead(f));
    EXPECT_EQ(ir_verify_function(f), "");
}

TEST_F(WidthSplit, FoldedNodeHandsItsUsersOver)
{
    make(IR_TYPE_INT32, 1, IR_TYPE_INT32);
    uint32_t six = 6;
    ir_node *k = ir_new_constant_u32(c, b, IR_TYPE_INT32, 1, &six);
    // Subtracting a value from itself folds, so neg is replaced and its user below has to follow.
    ir_node *neg = op2(IR_OP_SUB, IR_TYPE_INT32, k, k);
    ir_node *user = op2(IR_OP_ADD, IR_TYPE_INT32, params[0], neg);
    ir_node *r = simplify_node(c, neg);
    ASSERT_NE(r, neg);
    // The user is never simplified itself: replacing neg redirects its operand to the new node and
    // leaves neg without users.
    EXPECT_EQ(ir_node_operand(user, 1), r);
    EXPECT_EQ(ir_node_user_count(neg), 0u);
    ir_node *plain = op2(IR_OP_ADD, IR_TYPE_INT32, params[0], user);
    EXPECT_EQ(simplify_node(c, plain), plain) << "nothing to do: the node comes back as itself";
    EXPECT_EQ(ir_node_operand(plain, 0), params[0]);
    EXPECT_EQ(ir_node_operand(plain, 1), user);
}

TEST_F(WidthSplit, OutOfMemoryLeavesTheUsers)
{
    make(int_ty(2, 8), 2, int_ty(2, 8));
    std::vector<std::pair<ir_node *, ir_node *>> pairs;
    // All pairs are built while memory is still available. There are many because some
    // simplifications may still succeed on memory already held before one fails.
    for (int i = 0; i < 3000; ++i) {
        ir_node *add = op2(IR_OP_ADD, int_ty(2, 8), params[0], params[1]);
        ir_node *user = op2(IR_OP_XOR, int_ty(2, 8), add, params[0]);
        ASSERT_TRUE(add && user);
        pairs.push_back({add, user});
    }
    TestHeap::failNow();
    bool failed = false;
    for (auto &p : pairs) {
        ir_node *r = simplify_node(c, p.first);
        if (!r) {
            // A null result must leave the graph as it was, with the node's opcode unchanged and
            // its user still reading it, so the caller can give up on a function that is still
            // whole.
            EXPECT_EQ(ir_node_operand(p.second, 0), p.first) << "the user still reads the node";
            EXPECT_EQ(p.first->opcode, (uint32_t)IR_OP_ADD);
            failed = true;
            break;
        }
    }
    EXPECT_TRUE(failed);
    // Lets allocations succeed again, so that teardown and later tests do not run on a failing
    // heap.
    TestHeap::get().failFromCall = -1;
}

} // namespace
