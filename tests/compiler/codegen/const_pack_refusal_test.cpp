// Built with the packing's early refusal checked against the full packing:
// a constant the early test refuses and the full packing takes aborts.
#include <gtest/gtest.h>

#include <random>

#include "codegen/const_pack.h"
#include "lane_helpers.h"

#ifndef VORNOC_CONST_PACK_CHECK
#error "this test needs the packing built with VORNOC_CONST_PACK_CHECK"
#endif

namespace {

using cg_test::float_bits;

// Few distinct halfwords, so that blocks and constants often share them.
uint16_t pick_half(std::mt19937 &r)
{
    // 0x3C00 is 1.0 as a half, and 0x3F80 above 0x0000 is 1.0 as a float, so random picks can also
    // form values fit for inlining.
    static const uint16_t alphabet[] = {0x0000, 0x3C00, 0x3F80, 0x1234, 0x5678, 0xFFFF};
    return alphabet[r() % 6];
}

// One draw in eight gives 1.0 in the asked width. The default case fills all 64 bits whatever the
// size, so narrow elements carry stray upper bits.
uint64_t pick_element(std::mt19937 &r, uint32_t size)
{
    switch (r() % 8) {
    case 0:
        return size == SIZE_16 ? 0x3C00 : size == SIZE_32 ? float_bits(1.0f) : 0x3FF0000000000000ull;
    case 1:
        return size == SIZE_32 ? float_bits(0.123f) : 7;
    default: {
        uint64_t v = 0;
        for (uint32_t i = 0; i < 4; ++i)
            v |= (uint64_t)pick_half(r) << (16 * i);
        return v;
    }
    }
}

TEST(PackConstantRefusal, RandomCrowdedBlocks)
{
    std::mt19937 r(20261219);
    const uint32_t sizes[] = {SIZE_16, SIZE_32, SIZE_64};
    uint32_t placed = 0, inlined = 0, refused = 0;
    for (uint32_t n = 0; n < 200000; ++n) {
        const_block block = {};
        block.used_mask = r() & 0xFF;
        // About a third of the blocks get at most one free halfword, where sharing decides the
        // outcome.
        if (r() % 3 == 0)
            block.used_mask |= 0xFF & ~(1u << (r() % 8));
        // Shareable halfwords stay a subset of the used ones.
        block.exact_mask = block.used_mask & (r() % 4 ? 0xFF : r() & 0xFF);
        for (uint16_t &h : block.halves)
            h = pick_half(r);
        cg_constant c = {};
        c.size = sizes[r() % 3];
        c.count = 1 + r() % 8;
        for (uint32_t i = 0; i < c.count; ++i)
            c.elements[i] = pick_element(r, c.size);
        std::vector<int> reads;
        // One to four lanes are read; an index may reach 8 and so lie past the constant's count.
        for (uint32_t i = 0, k = r() % 4; i <= k; ++i)
            reads.push_back(r() % 5 == 0 ? -1 : (int)(r() % 9));
        int32_t is_float = r() % 2;
        int32_t inline_allowed = r() % 2;
        const_block before = block;
        int32_t reg;
        swizzle_mask out;
        uint32_t bits;
        if (pack_constant(&block, &c, cg_test::make_lanes(reads), is_float, c.size, inline_allowed, &reg, &out,
                          &bits))
            ++(reg == REG_NONE ? inlined : placed);
        else {
            ++refused;
            // A refusal must leave no partial reservation, because the caller's block still serves
            // the constants packed before.
            ASSERT_EQ(0, std::memcmp(&before, &block, sizeof block));
        }
    }
    // The cases reach every outcome.
    EXPECT_GT(placed, 1000u);
    EXPECT_GT(inlined, 1000u);
    EXPECT_GT(refused, 1000u);
}

} // namespace
