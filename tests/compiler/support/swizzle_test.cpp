/*
 * Checks the swizzle mask operations against small hand-written answers. Inputs and expectations
 * are built with lanes(), which leaves unlisted lanes unused, and whole masks are compared through
 * sameMask(), so a stray value in a high lane fails a test as surely as a wrong low one.
 * Operations with several interesting inputs run over tables of rows; the makers and simple
 * queries are checked call by call.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "support/swizzle.h"

namespace {

const uint8_t U = SWIZZLE_UNUSED;

// Values go to lanes 0, 1, 2 and so on, and the rest stay unused: lanes({3}) sets lane 0 to 3 and
// leaves lanes 1 to 15 unused. The list may hold at most SWIZZLE_LANES values.
swizzle_mask lanes(std::initializer_list<uint8_t> l)
{
    swizzle_mask m;
    swizzle_fill_unused(&m);
    int i = 0;
    for (uint8_t v : l)
        m.lanes[i++] = v;
    return m;
}

::testing::AssertionResult sameMask(const swizzle_mask &expected, const swizzle_mask &actual)
{
    if (swizzle_equal(expected, actual))
        return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure() << "lanes differ:";
    // Each pair prints as actual/expected. The casts matter because a uint8_t would be streamed as
    // a character.
    for (int i = 0; i < SWIZZLE_LANES; ++i)
        r << " " << (int)actual.lanes[i] << "/" << (int)expected.lanes[i];
    return r;
}

TEST(LaneMasks, ComposeAppliesFirstThenSecond)
{
    struct Row {
        swizzle_mask first, second, expected;
    };
    // Lane i of the result is first[second[i]]. In the top row, lane 0 picks lane 1 of the first
    // mask, which holds 2, and lane 1 picks lane 0, which holds 1, giving {2, 1}.
    const Row rows[] = {
        {lanes({1, 2, 0}), lanes({1, 0}), lanes({2, 1})},              // .yzx then .yx
        {lanes({3, 2, 1, 0}), lanes({0, 0, 3}), lanes({3, 3, 0})},
        {lanes({0, U, 2}), lanes({1, 2, U, 0}), lanes({U, 2, U, 0})},  // reads an unused lane
        {lanes({}), lanes({0, 1}), lanes({U, U})},
    };
    for (const Row &r : rows)
        EXPECT_TRUE(sameMask(r.expected, swizzle_compose(r.first, r.second)));
}

TEST(LaneMasks, InvertMapsComponentsBackToLanes)
{
    struct Row {
        swizzle_mask mask, expected;
    };
    // Inverting stores lane number i at position mask[i]. For {2, 2}, lane 0 writes 0 at position
    // 2 and lane 1 then overwrites it with 1.
    const Row rows[] = {
        {lanes({2, 2}), lanes({U, U, 1})},           // last reader wins
        {lanes({1, 2, 0}), lanes({2, 0, 1})},
        {lanes({U, 3}), lanes({U, U, U, 1})},
        {lanes({15}), [] { swizzle_mask m = lanes({}); m.lanes[15] = 0; return m; }()},
    };
    for (const Row &r : rows) {
        // The inversion works in place, so it runs on a copy of the const row.
        swizzle_mask m = r.mask;
        swizzle_invert(&m);
        EXPECT_TRUE(sameMask(r.expected, m));
    }
}

TEST(LaneMasks, Makers)
{
    // One mask is reused for all the makers, so each must write all sixteen lanes; anything left
    // from the previous call would fail the comparison.
    swizzle_mask m;
    swizzle_identity_padded(&m, 2, 4);
    EXPECT_TRUE(sameMask(lanes({0, 1, 0, 0}), m));
    swizzle_single(&m, 3);
    EXPECT_TRUE(sameMask(lanes({3}), m));
    swizzle_sequence(&m, 2, 3);
    EXPECT_TRUE(sameMask(lanes({2, 3, 4}), m));
    // Used lanes 1 and 3 receive their own numbers, and the components 7 and 1 they held are
    // dropped.
    swizzle_used_lanes_identity(&m, lanes({U, 7, U, 1}));
    EXPECT_TRUE(sameMask(lanes({U, 1, U, 3}), m));
    // 0x8005 has bits 0, 2 and 15 set, so just those lanes are used.
    swizzle_from_lane_bits(&m, 0x8005);
    swizzle_mask expected = lanes({0, U, 2});
    expected.lanes[15] = 15;
    EXPECT_TRUE(sameMask(expected, m));
    swizzle_lanes_reading(&m, lanes({1, 0, 1, 2}), 1);
    EXPECT_TRUE(sameMask(lanes({0, U, 2}), m));
    swizzle_copy(&m, lanes({5, 6}));
    EXPECT_TRUE(sameMask(lanes({5, 6}), m));
}

TEST(LaneMasks, Queries)
{
    swizzle_mask none = lanes({});
    EXPECT_EQ(-1, swizzle_max_component(none));
    EXPECT_TRUE(swizzle_is_empty(none));
    // The range includes its start and excludes its end: from lane 1, an end of 4 finds lane 2
    // below, while an end of 2 finds nothing.
    EXPECT_EQ(-1, swizzle_next_used(lanes({1, 2}), 1, 1)) << "empty range";
    EXPECT_EQ(2, swizzle_next_used(lanes({1, U, 2}), 1, 4));
    EXPECT_EQ(-1, swizzle_next_used(lanes({1, U, 2}), 1, 2));
    EXPECT_EQ(9, swizzle_max_component(lanes({3, U, 9, 0})));
    EXPECT_EQ(3u, swizzle_used_count(lanes({3, U, 9, 0})));
    EXPECT_EQ(0xDu, swizzle_lane_bits(lanes({3, U, 9, 0})));
    // Component 3 is read by two lanes but sets a single bit.
    EXPECT_EQ((1u << 3) | (1u << 9) | 1u, swizzle_component_bits(lanes({3, U, 9, 0, 3})));

    EXPECT_TRUE(swizzle_is_identity(lanes({0, U, 2})));
    EXPECT_FALSE(swizzle_is_identity(lanes({0, 2})));
    EXPECT_TRUE(swizzle_is_identity_upto(lanes({U, 1, 2}), 3)) << "unused lane 0 accepted";
    EXPECT_FALSE(swizzle_is_exact_identity_upto(lanes({U, 1, 2}), 3));
    EXPECT_TRUE(swizzle_is_exact_identity_upto(lanes({0, 1, 7}), 2)) << "lanes from n on are not looked at";
    EXPECT_TRUE(swizzle_is_exact_identity_upto(lanes({5}), 0));
    EXPECT_FALSE(swizzle_is_identity_upto(lanes({0, 0}), 2));
}

// Lanes across both halves of the mask and byte values next to the unused
// marker (0x7F, 0x80, 0xFE): counts and bit sets against hand-made answers.
TEST(LaneMasks, QueriesOverAllSixteenLanes)
{
    auto at = [](std::initializer_list<std::pair<int, uint8_t>> set) {
        swizzle_mask m = lanes({});
        for (const auto &p : set)
            m.lanes[p.first] = p.second;
        return m;
    };
    swizzle_mask zeros, high;
    for (int i = 0; i < SWIZZLE_LANES; ++i) {
        zeros.lanes[i] = 0;
        high.lanes[i] = (uint8_t)(16 + i);
    }
    struct Row {
        swizzle_mask mask;
        uint32_t count, lane_bits, component_bits;
    };
    // The component set has bits for components 0 to 31 only. Component 31 sets the top bit, while
    // 32, 0x7F, 0x80 and 0xFE add none, though their lanes still count as used.
    const Row rows[] = {
        {lanes({}), 0, 0, 0},
        {at({{8, 0x80}}), 1, 0x100, 0},
        {at({{0, 0}, {7, 0x7F}, {15, 0xFE}}), 3, 0x8081, 0x1},
        {at({{9, 31}, {10, 32}}), 2, 0x600, 0x80000000u},
        {high, 16, 0xFFFF, 0xFFFF0000u},
        {zeros, 16, 0xFFFF, 0x1},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(r.count, swizzle_used_count(r.mask));
        EXPECT_EQ(r.count == 0, swizzle_is_empty(r.mask) != 0);
        EXPECT_EQ(r.lane_bits, swizzle_lane_bits(r.mask));
        EXPECT_EQ(r.component_bits, swizzle_component_bits(r.mask));
    }
}

// A pick past the sixteen lanes reads nothing, like an unused one.
TEST(LaneMasks, ComposeWithPicksPastTheLanes)
{
    swizzle_mask first;
    // Lane i holds 15 - i, so a pick of 15 yields 0 and a pick of 8 yields 7. Pick 16 is the first
    // one past the lanes.
    for (int i = 0; i < SWIZZLE_LANES; ++i)
        first.lanes[i] = (uint8_t)(15 - i);
    swizzle_mask second = lanes({15, 20, 0, U, 16});
    second.lanes[15] = 8;
    swizzle_mask expected = lanes({0, U, 15, U, U});
    expected.lanes[15] = 7;
    EXPECT_TRUE(sameMask(expected, swizzle_compose(first, second)));
}

} // namespace
