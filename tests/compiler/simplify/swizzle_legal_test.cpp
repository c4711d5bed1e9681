// Swizzle and vector-combine lane maps the hardware can perform, and the
// filling of unused lanes.
#include <gtest/gtest.h>

#include <vector>

#include "fold_test_support.h"
#include "simplify/swizzle_legal.h"

using namespace vornoc_test;

namespace {

// An int so that it fits the brace lists; mask() narrows it to the byte 255, which marks a lane
// whose source is left open.
const int U = 255;

swizzle_mask mask(std::initializer_list<int> lanes)
{
    swizzle_mask m;
    // Lanes past the end of the list stay marked unused, so a two-entry list still gives a whole
    // mask. The list must not be longer than m.lanes.
    memset(m.lanes, SWIZZLE_UNUSED, sizeof m.lanes);
    int i = 0;
    for (int v : lanes)
        m.lanes[i++] = (uint8_t)v;
    return m;
}

TEST(SwizzleLegal, CheckTable)
{
    struct Case {
        const char *what;
        uint32_t size, lanes, source;
        swizzle_mask m;
        int with_out;  // expected result with an out pointer
        // Source lanes needed after filling; 0 when the source suffices or the mask is refused.
        // With {0, U} over a one-lane source the open lane becomes 1, so two lanes are needed and
        // only the call with an out pointer accepts the mask.
        uint32_t needed;
        int without_out;
    };
    std::vector<int> id16, swap16;
    for (int i = 0; i < 16; ++i) {
        id16.push_back(i);
        // Swaps the two halves: 0 maps to 8, 8 to 0 and 15 to 7.
        swap16.push_back((i + 8) & 15);
    }
    swizzle_mask m_id16, m_swap16;
    for (int i = 0; i < 16; ++i) {
        m_id16.lanes[i] = (uint8_t)id16[i];
        m_swap16.lanes[i] = (uint8_t)swap16[i];
    }
    const Case cases[] = {
        {"8-bit identity", 0, 4, 4, mask({0, 1, 2, 3}), 1, 0, 1},
        {"8-bit unit exchange", 0, 4, 4, mask({2, 3, 0, 1}), 1, 0, 1},
        {"8-bit parity", 0, 2, 4, mask({1, 0}), 0, 0, 0},
        {"8-bit low half reads both halves", 0, 4, 16, mask({0, 1, 8, 9}), 0, 0, 0},
        {"8-bit low half reads both halves (2)", 0, 4, 16, mask({0, 1, 10, 11}), 0, 0, 0},
        {"8-bit 16-lane identity", 0, 16, 16, m_id16, 1, 0, 1},
        {"8-bit half exchange", 0, 16, 16, m_swap16, 1, 0, 1},
        {"8-bit unit pattern differs between halves", 0, 16, 16,
         mask({0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 8, 9, 12, 13, 14, 15}), 0, 0, 0},
        {"8-bit filled lane past a one-lane source", 0, 2, 1, mask({0, U}), 1, 2, 0},
        {"8-bit filled lanes past a three-lane source", 0, 4, 3, mask({2, U, U, U}), 1, 4, 0},
        {"16-bit 1,2", 1, 2, 8, mask({1, 2}), 1, 0, 1},
        {"16-bit 3,4 crosses halves", 1, 2, 8, mask({3, 4}), 0, 0, 0},
        {"16-bit identity", 1, 8, 8, mask({0, 1, 2, 3, 4, 5, 6, 7}), 1, 0, 1},
        {"16-bit half exchange", 1, 8, 8, mask({4, 5, 6, 7, 0, 1, 2, 3}), 1, 0, 1},
        {"16-bit low half twice", 1, 8, 8, mask({0, 1, 2, 3, 0, 1, 2, 3}), 1, 0, 1},
        {"16-bit lanes 0 and 4 at other positions", 1, 8, 8, mask({0, U, U, U, 5}), 0, 0, 0},
        {"16-bit fill reads past a six-lane source", 1, 6, 6, mask({3, U, U, U, U, 4}), 0, 0, 0},
        {"16-bit fill within an eight-lane source", 1, 6, 8, mask({3, U, U, U, U, 4}), 1, 0, 1},
        {"32-bit anything", 2, 4, 1, mask({9, 3, U, 15}), 1, 0, 1},
        {"64-bit anything", 3, 2, 1, mask({7, 1}), 1, 0, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ir_type t = int_ty(k.size, k.lanes);
        // Starts at a number no row expects, so a call that leaves it unwritten fails, also on the
        // rows that expect 0 for a refused mask.
        uint32_t needed = 99;
        EXPECT_EQ(swizzle_check_legal(k.m, t, k.source, 1, &needed), k.with_out);
        EXPECT_EQ(needed, k.needed);
        EXPECT_EQ(swizzle_mask_is_legal(k.m, t, k.source), k.without_out);
    }
    // Without filling only the permutation rules count.
    EXPECT_EQ(swizzle_check_legal(mask({3, U, U, U, U, 4}), int_ty(1, 6), 6, 0, nullptr), 1);
}

TEST(SwizzleLegal, FillTable)
{
    struct Case {
        const char *what;
        uint32_t size, lanes;
        swizzle_mask in;
        swizzle_mask out;
    };
    // In the 8-bit rows lanes go in pairs: 5 at lane 1 puts 4 at lane 0, and the pair 4, 5 is
    // repeated. In the 16-bit rows lanes four apart must agree within their halves: {3, U, U, U,
    // U, 4} gives lane 4 the value 3 + 4 = 7 and lane 1 the value 4 - 4 = 0, while lanes 2 and 3
    // repeat the 3.
    const Case cases[] = {
        {"8-bit neighbour of the pair", 0, 4, mask({U, 5, U, U}), mask({4, 5, 4, 5})},
        {"8-bit nothing used", 0, 4, mask({U, U, U, U}), mask({0, 1, 0, 1})},
        {"8-bit unit repeated", 0, 6, mask({U, U, U, U, 12, 13}), mask({12, 13, 12, 13, 12, 13})},
        {"16-bit across halves", 1, 6, mask({2, U, U, U, U, 6}), mask({2, 2, 2, 2, 6, 6})},
        {"16-bit from the other half", 1, 6, mask({3, U, U, U, U, 4}), mask({3, 0, 3, 3, 7, 4})},
        {"16-bit nothing used", 1, 3, mask({U, U, U}), mask({0, 0, 0})},
        {"32-bit", 2, 4, mask({U, 9, U, U}), mask({9, 9, 9, 9})},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        swizzle_mask m = k.in;
        swizzle_fill_unused_lanes(&m, k.size, k.lanes);
        // All 16 bytes are compared, so lanes past k.lanes must still be marked unused after the
        // fill.
        EXPECT_EQ(std::vector<uint8_t>(m.lanes, m.lanes + 16), std::vector<uint8_t>(k.out.lanes, k.out.lanes + 16));
    }
}

TEST_F(IrBlockFixture, NodeTests)
{
    ir_node *v8 = make_const(c, b, {int_ty(0, 4), {1, 2, 3, 4}});
    ir_node *sw = ir_node_alloc(b, IR_OP_SWIZZLE, int_ty(0, 4));
    ASSERT_TRUE(ir_node_set_operand(sw, 0, v8));
    memcpy(sw->payload.lanes, mask({2, 3, 0, 1}).lanes, 16);
    EXPECT_EQ(swizzle_node_is_legal(sw), 1);
    // Swapping the two 8-bit lanes inside a pair is not possible, whereas exchanging whole pairs,
    // as above, is.
    memcpy(sw->payload.lanes, mask({1, 0, 3, 2}).lanes, 16);
    EXPECT_EQ(swizzle_node_is_legal(sw), 0);

    ir_node *vc = ir_node_alloc(b, IR_OP_VECTOR_COMBINE, int_ty(0, 4));
    // Two 8-bit lanes of a pair must carry the same choice: 0, 0, 1, 1 does and 0, 1, 1, 1 does
    // not. A third lane stands alone in its pair, and 16-bit lanes may differ freely.
    memcpy(vc->payload.lanes, mask({0, 0, 1, 1}).lanes, 16);
    EXPECT_EQ(vector_combine_node_is_legal(vc), 1);
    EXPECT_EQ(vector_combine_mask_is_legal(mask({0, 1, 1, 1}), vc), 0);
    ir_node *vc3 = ir_node_alloc(b, IR_OP_VECTOR_COMBINE, int_ty(0, 3));
    EXPECT_EQ(vector_combine_mask_is_legal(mask({0, 0, 1}), vc3), 1);
    ir_node *vc16 = ir_node_alloc(b, IR_OP_VECTOR_COMBINE, int_ty(1, 4));
    EXPECT_EQ(vector_combine_mask_is_legal(mask({0, 1, 1, 1}), vc16), 1);
}

} // namespace
