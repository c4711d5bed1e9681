// Structural hashes and equality of nodes and lanes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ir/ir_hash.h"
#include "support/IrTestContext.h"

namespace {

using vornoc_test::IrFixture;

// Recognises a raised leaf by its first element: unchanged leaves start at 1, 4, 7 or 10, a
// changed one at 101 or more. Nodes shared in the graph are visited again on each path, which is
// affordable at the sizes used here.
bool reaches_changed_leaf(const ir_node *n)
{
    if (n->opcode == IR_OP_CONSTANT)
        return ir_constant_element(n, 0) >= 100;
    for (uint32_t i = 0; i < ir_node_operand_count(n); ++i)
        if (reaches_changed_leaf(ir_node_operand(n, i)))
            return true;
    return false;
}

struct IrHash : vornoc_test::IrBlockFixture {

    // A random expression DAG over a few leaves, the same for the same seed.
    ir_node *random_graph(uint32_t seed, uint32_t size, uint32_t perturb_leaf = ~0u)
    {
        // Changing a leaf draws no random number, so graphs from one seed have the same shape
        // whichever leaf is changed.
        std::mt19937 rng(seed);
        std::vector<ir_node *> pool;
        for (uint32_t i = 0; i < 4; ++i) {
            uint32_t v = i * 3 + 1;
            if (i == perturb_leaf)
                v += 100;
            // Leaf 0 is {1, 2, 3, 4}, or {101, 102, 103, 104} when it is the changed one.
            uint32_t values[4] = {v, v + 1, v + 2, v + 3};
            pool.push_back(ir_new_constant_u32(c, b, IR_TYPE_INT32X4, 4, values));
        }
        static const uint32_t kOps[] = {IR_OP_ADD, IR_OP_SUB, IR_OP_MUL, IR_OP_AND, IR_OP_XOR};
        for (uint32_t i = 0; i < size; ++i) {
            // Operands come from the whole pool, so nodes get shared and x and y may be the same.
            // The two declarators are evaluated in order, which keeps the draws in a fixed
            // sequence.
            ir_node *x = pool[rng() % pool.size()], *y = pool[rng() % pool.size()];
            uint32_t choice = rng() % 7;
            ir_node *n;
            if (choice < 5) {
                n = ir_new_op2(c, b, kOps[choice], IR_TYPE_INT32X4, x, y);
            } else if (choice == 5) {
                // The map has 16 entries but only four lanes are in use, so the rest are filled as
                // unused before the four are drawn.
                uint8_t map[16];
                ir_swizzle_fill_unused(map);
                for (int k = 0; k < 4; ++k)
                    map[k] = (uint8_t)(rng() % 4);
                uint64_t lo, hi;
                ir_swizzle_pack(map, &lo, &hi);
                n = ir_new_swizzle(c, b, IR_TYPE_INT32X4, lo, hi, x);
            } else {
                // The comparison yields booleans. Converting them back keeps each pool entry an
                // INT32X4, as any later node may read it.
                n = ir_new_op2_mod(c, b, IR_OP_ICMP, ir_type_make(IR_KIND_BOOL, 2, 4), rng() % 10, x, y);
                n = ir_new_op1(c, b, IR_OP_BTOI, IR_TYPE_INT32X4, n);
            }
            pool.push_back(n);
        }
        // Just the last node made is returned, so earlier nodes and even whole leaves may not be
        // reachable from it.
        return pool.back();
    }
};

TEST_F(IrHash, EqualGraphsHashAndCompareEqual)
{
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        ir_node *a = random_graph(seed, 12);
        ir_node *bn = random_graph(seed, 12);
        // The two graphs must be separate nodes, or the checks below would pass by identity alone.
        ASSERT_NE(a, bn);
        EXPECT_EQ(ir_node_hash(a, 6), ir_node_hash(bn, 6));
        // Twelve steps of at most two nodes each, plus a leaf, make a path of at most 25 nodes, so
        // the limit of 64 does not cut the comparison short.
        EXPECT_TRUE(ir_nodes_equal(a, bn, 64, nullptr));
        // The arrays start uninitialised and all 16 entries are compared although the type has
        // four lanes, so ir_node_lane_hashes has to fill the unused ones as well.
        uint32_t ha[16], hb[16];
        ir_node_lane_hashes(a, ha, 6);
        ir_node_lane_hashes(bn, hb, 6);
        EXPECT_EQ(std::vector<uint32_t>(ha, ha + 16), std::vector<uint32_t>(hb, hb + 16));
        for (uint32_t lane = 0; lane < 4; ++lane)
            EXPECT_TRUE(ir_lanes_equal(a, lane, bn, lane, 64));
        // Same seed and therefore same shape, with one of the four leaves raised by 100.
        ir_node *other = random_graph(seed, 12, seed % 4);
        // Equal exactly when the changed leaf is out of the graph's reach.
        EXPECT_EQ(ir_nodes_equal(a, other, 64, nullptr) != 0, !reaches_changed_leaf(other));
    }
}

TEST_F(IrHash, OperandOrderPayloadsAndLimits)
{
    ir_node *x = f32(b, 1.0f), *y = f32(b, 2.0f);
    ir_node *xy = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, x, y);
    ir_node *xy2 = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, x, y);
    ir_node *yx = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, y, x);
    EXPECT_EQ(ir_node_hash(xy, 4), ir_node_hash(xy2, 4));
    EXPECT_TRUE(ir_nodes_equal(xy, xy2, 4, nullptr));
    // Swapped operands make different nodes even for an addition. As the hash is a sum over the
    // operands, it cannot be relied on to tell such a pair apart.
    EXPECT_FALSE(ir_nodes_equal(xy, yx, 4, nullptr));
    EXPECT_EQ(ir_node_hash(ir_new_fence(b, IR_OP_BARRIER, 0, 0, 0), 4), 1u);
    EXPECT_EQ(ir_node_hash(ir_new_builtin_constructor(c, b, 0, nullptr), 4), 0u);
    // A starting depth of 5 is already past the limit of 4, so the marker value comes back instead
    // of a hash.
    EXPECT_EQ(ir_node_hash_depth(xy, 5, 4), (uint32_t)IR_HASH_BEYOND_LIMIT);
    EXPECT_EQ(ir_name_hash(""), 1u);
    EXPECT_EQ(ir_name_hash("\xff"), 1u) << "1 + (-1) = 0 becomes 1";

    ir_node *ops[5] = {x, x, x, x, x};
    ir_node *t1 = ir_new_tex_tex(c, b, IR_TYPE_FLOAT32X4, 0, 0, 2, 1, 0, ops);
    ir_node *t2 = ir_new_tex_tex(c, b, IR_TYPE_FLOAT32X4, 0, 0, 2, 3, 0, ops);
    EXPECT_TRUE(ir_nodes_equal(t1, t2, 4, nullptr)) << "the output clamp is not compared";
}

// The hash as written out: operands summed in index order, a zero term or
// a zero running sum absorbing the rest. Enough for constants and FMA.
uint32_t reference_hash(const ir_node *n)
{
    // A node without a type starts at 0, and since zero absorbs, its operands can no longer change
    // the result.
    uint32_t h = n->type ? n->type + n->opcode + 1 : 0;
    if (n->opcode == IR_OP_CONSTANT) {
        // Elements that add up to 0 count as 1, so a constant 0 contributes the same as a constant
        // 1.
        uint32_t sum = 0;
        for (uint32_t i = 0; i < ir_type_lanes(n->type); ++i)
            sum += (uint32_t)ir_constant_element(n, i);
        return h + (sum ? sum : 1);
    }
    for (uint32_t i = 0; i < ir_node_operand_count(n); ++i) {
        uint32_t d = reference_hash(ir_node_operand(n, i));
        h = h && d ? h + d : 0;
    }
    return h;
}

TEST_F(IrHash, OperandsSumInIndexOrder)
{
    // own is what the FMA node contributes itself, leaf what a constant contributes before its
    // value is added.
    const uint32_t own = IR_TYPE_FLOAT32 + IR_OP_FMA + 1, leaf = IR_TYPE_FLOAT32 + IR_OP_CONSTANT + 1;
    // Constant values making the running sum wrap to zero after the first
    // operand (the hash is then 0), or after the last operand were the sum
    // taken in reverse order (the hash is not).
    const uint32_t zero_first = 0u - own - leaf, zero_if_reversed = 0u - own - leaf;
    struct {
        uint32_t a, b, d;
        bool replace_first;  // operand 0 set again, moving its edge in the list
        bool zero;
    } cases[] = {
        {1, 2, 3, false, false},
        {zero_first, 2, 3, false, true},
        {1, 2, zero_if_reversed, false, false},
        {7, 2, 3, true, false},
        {7, 2, zero_if_reversed, true, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.a);
        ir_node *a = ir_new_constant_u32(c, b, IR_TYPE_FLOAT32, 1, &k.a);
        ir_node *x = ir_new_constant_u32(c, b, IR_TYPE_FLOAT32, 1, &k.b);
        ir_node *d = ir_new_constant_u32(c, b, IR_TYPE_FLOAT32, 1, &k.d);
        // For the replacement cases x stands in for operand 0 at first, so that setting a later
        // changes the order of the edge list but not the operand indices. A hash that followed the
        // list would give 0 for the last case.
        ir_node *n = ir_new_op3(c, b, IR_OP_FMA, IR_TYPE_FLOAT32, k.replace_first ? x : a, x, d);
        ASSERT_TRUE(n);
        // Guards against the constants being folded on creation, which would leave no operands to
        // sum.
        ASSERT_EQ(n->opcode, (uint32_t)IR_OP_FMA);
        if (k.replace_first)
            ir_node_replace_operand(n, 0, a);
        ASSERT_EQ(ir_node_operand(n, 0), a);
        EXPECT_EQ(ir_node_hash(n, 4), reference_hash(n));
        EXPECT_EQ(ir_node_hash(n, 4) == 0, k.zero);
    }
}

TEST_F(IrHash, LoadsNeedTheSameOrdering)
{
    ir_node *address = ir_new_addr_of(c, b, ir_type_make_pointer(2, IR_SPACE_GLOBAL), nullptr);
    ir_node *l1 = ir_new_mem_op1(c, b, IR_OP_LOAD, IR_TYPE_INT32, 4, address);
    ir_node *l2 = ir_new_mem_op1(c, b, IR_OP_LOAD, IR_TYPE_INT32, 4, address);
    EXPECT_TRUE(ir_nodes_equal(l1, l2, 4, nullptr)) << "unordered with no dependencies";
    ir_node *store = ir_build_store(c, b, IR_OP_STORE, IR_TYPE_VOID, 4, address, i32(b, 1));
    ir_node_pin(l1, b);
    ir_node_pin(l2, b);
    // Now just one of the loads is ordered against the store, so the two may see different memory
    // and must not count as equal.
    ASSERT_TRUE(ir_node_add_dependency(f, store, l2));
    EXPECT_FALSE(ir_nodes_equal(l1, l2, 4, nullptr));
    // With the same dependency on both, the loads are interchangeable again.
    ASSERT_TRUE(ir_node_add_dependency(f, store, l1));
    EXPECT_TRUE(ir_nodes_equal(l1, l2, 4, nullptr));
}

TEST_F(IrHash, LanesFollowSwizzles)
{
    uint32_t values[4] = {10, 20, 30, 40};
    ir_node *x = ir_new_constant_u32(c, b, IR_TYPE_INT32X4, 4, values);
    ir_node *neg = ir_new_op1(c, b, IR_OP_NEG, IR_TYPE_INT32X4, x);
    uint8_t map[16];
    ir_swizzle_fill_unused(map);
    // The map swaps neighbours, {1, 0, 3, 2}, so lane 2 of the swizzle reads lane 3 of the
    // negation.
    map[0] = 1;
    map[1] = 0;
    map[2] = 3;
    map[3] = 2;
    uint64_t lo, hi;
    ir_swizzle_pack(map, &lo, &hi);
    ir_node *s = ir_new_swizzle(c, b, IR_TYPE_INT32X4, lo, hi, neg);
    EXPECT_EQ(ir_lane_hash(s, 2, 4), ir_lane_hash(neg, 3, 4));
    EXPECT_TRUE(ir_lanes_equal(s, 2, neg, 3, 4));
    EXPECT_FALSE(ir_lanes_equal(s, 2, neg, 2, 4));
    uint32_t lane = 2;
    ir_conversion_step step = {nullptr};
    // The trace goes through the swizzle, rewriting lane from 2 to 3, and stops at the negation
    // instead of going on to the constant.
    EXPECT_EQ(ir_trace_lane(s, &lane, &step, nullptr, 0), neg);
    EXPECT_EQ(lane, 3u);
}

TEST_F(IrHash, PhiInputsCompareByPredecessor)
{
    ir_block *l = ir_build_block(c, f), *r = ir_build_block(c, f), *j = ir_build_block(c, f);
    ir_node *flag = ir_new_getparam(c, b, IR_TYPE_BOOL32, 0);
    ir_block_set_terminator(c, b, IR_OP_BR, flag, l, r);
    ir_block_set_terminator(c, l, IR_OP_BR, nullptr, j, nullptr);
    ir_block_set_terminator(c, r, IR_OP_BR, nullptr, j, nullptr);
    // one_again is a separate node with the same value, so p and q match only if inputs are
    // compared by structure and not by pointer.
    ir_node *one = i32(b, 1), *two = i32(b, 2), *one_again = i32(b, 1);
    ir_node *p = ir_new_phi(c, j, IR_TYPE_INT32), *q = ir_new_phi(c, j, IR_TYPE_INT32), *s = ir_new_phi(c, j, IR_TYPE_INT32);
    ir_phi_add_incoming(c, j, p, one, l);
    ir_phi_add_incoming(c, j, p, two, r);
    ir_phi_add_incoming(c, j, q, one_again, l);
    ir_phi_add_incoming(c, j, q, two, r);
    // s has the same two values as p, but each arrives from the other predecessor.
    ir_phi_add_incoming(c, j, s, two, l);
    ir_phi_add_incoming(c, j, s, one, r);
    EXPECT_TRUE(ir_phi_inputs_equal(p, q));
    EXPECT_FALSE(ir_phi_inputs_equal(p, s));
    EXPECT_FALSE(ir_nodes_equal(p, q, 4, nullptr)) << "PHIs are never equal as nodes";
}

} // namespace
