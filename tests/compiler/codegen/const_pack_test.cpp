/*
 * Checks how constants find room in a block of eight halfwords or in an instruction's single
 * inline constant. In a block, used_mask marks the taken halfwords and exact_mask those whose bits
 * another constant may share. The tests climb from narrowing one float, through packing one
 * constant, to whole instructions, whose constants are read through a callback, and end with the
 * quick test that compares an instruction's need with a block's room. Several tests pass one block
 * through successive calls, so the order of those calls is part of what they check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "codegen/const_pack.h"
#include "lane_helpers.h"

namespace {

using cg_test::double_bits;
using cg_test::float_bits;

swizzle_mask lanes(const std::vector<int> &v)
{
    return cg_test::make_lanes(v);
}

TEST(SmallFloat, HalfLayout)
{
    // The arguments 5 and 10 are the exponent and mantissa widths, and the input is the bits of a
    // double. For -2.0 the sign is 1 and the exponent 1 + 15 = 16, which gives 0xC000. 65504 is
    // the largest finite half and 2^-14 the smallest normal one.
    const std::pair<double, uint32_t> fit[] = {
        {1.0, 0x3C00}, {-2.0, 0xC000}, {65504.0, 0x7BFF}, {0.0, 0}, {-0.0, 0x8000},
        {INFINITY, 0x7C00}, {-INFINITY, 0xFC00}, {std::ldexp(1.0, -14), 0x0400}, {0.5, 0x3800},
    };
    for (auto &c : fit) {
        uint32_t out = 0;
        EXPECT_EQ(1, fits_small_float(double_bits(c.first), 5, 10, &out)) << c.first;
        EXPECT_EQ(c.second, out) << c.first;
    }
    // Each value fails for its own reason: 65536 is too large, 2^-15 and 1e-5 would need a
    // subnormal, 1 + 2^-11 needs an eleventh mantissa bit, and NaN is refused although the
    // infinities pass.
    for (double d : {65536.0, std::ldexp(1.0, -15), 1.0e-5, 1.0 + std::ldexp(1.0, -11), (double)NAN}) {
        uint32_t out;
        EXPECT_EQ(0, fits_small_float(double_bits(d), 5, 10, &out)) << d;
    }
}

// Stores the values one per element, without repeating them, and sets the count to match. Elements
// past the count stay zero and the address symbol stays null. The list length is not checked
// against the array.
cg_constant splat(uint32_t size, std::vector<uint64_t> values)
{
    cg_constant c = {};
    c.size = size;
    c.count = (uint32_t)values.size();
    for (size_t i = 0; i < values.size(); ++i)
        c.elements[i] = values[i];
    return c;
}

// The field bits holds the expected inline value, and 0 for a constant that goes into the block.
struct inline_case {
    const char *what;
    cg_constant c;
    int32_t is_float;
    bool inlined;
    uint32_t bits;
};

TEST(PackConstant, InlineOrBlock)
{
    // An inline integer is 16 bits, sign-extended: 32767 fits as 0x7FFF, but 32768 would be 0x8000
    // and read back negative, so it goes into the block. In the same way 0xFFFF stands for -1 at
    // 32 bits. Floats of each width are narrowed to a half, so the double 2.0 becomes 0x4000. Two
    // different values cannot share the one inline constant.
    const inline_case cases[] = {
        {"float 1.0", splat(SIZE_32, {float_bits(1.0f), float_bits(1.0f)}), 1, true, 0x3C00},
        {"float 1e-5 needs a subnormal", splat(SIZE_32, {float_bits(1.0e-5f)}), 1, false, 0},
        {"mixed floats", splat(SIZE_32, {float_bits(1.0f), float_bits(2.0f)}), 1, false, 0},
        {"half 1.5", splat(SIZE_16, {0x3E00, 0x3E00}), 1, true, 0x3E00},
        {"int 70000", splat(SIZE_32, {70000}), 0, false, 0},
        {"int -1 of 16 bits", splat(SIZE_16, {0xFFFF}), 0, true, 0xFFFF},
        {"int -1 of 32 bits", splat(SIZE_32, {0xFFFFFFFFu}), 0, true, 0xFFFF},
        {"int 32767", splat(SIZE_32, {32767}), 0, true, 0x7FFF},
        {"int 32768", splat(SIZE_32, {32768}), 0, false, 0},
        {"double 2.0", splat(SIZE_64, {double_bits(2.0)}), 1, true, 0x4000},
    };
    for (const inline_case &c : cases) {
        SCOPED_TRACE(c.what);
        const_block block = {};
        int32_t reg;
        swizzle_mask out;
        uint32_t bits;
        // With two elements the lanes read both; with one element both lanes read element 0, as
        // element 1 would lie past the count.
        ASSERT_EQ(1, pack_constant(&block, &c.c, lanes({0, c.c.count > 1 ? 1 : 0}), c.is_float, c.c.size, 1, &reg, &out, &bits));
        EXPECT_EQ(c.inlined ? REG_NONE : REG_CONST_BLOCK, reg);
        EXPECT_EQ(c.bits, bits);
        // An inlined constant must take no room in the block.
        EXPECT_EQ(c.inlined, block.used_mask == 0);
    }
}

TEST(PackConstant, EqualPairsAreShared)
{
    const_block block = {};
    cg_constant a = splat(SIZE_32, {0x12345678u});
    int32_t reg;
    swizzle_mask out;
    uint32_t bits;
    // Inlining is off, so the value has to go into the block: the low half 0x5678 into halfword 0
    // and the high half 0x1234 into halfword 1.
    ASSERT_EQ(1, pack_constant(&block, &a, lanes({0}), 0, SIZE_32, 0, &reg, &out, &bits));
    EXPECT_EQ(0x03u, block.used_mask);
    EXPECT_EQ(0, out.lanes[0]);
    // The same value again finds its pair and adds nothing to the mask.
    ASSERT_EQ(1, pack_constant(&block, &a, lanes({0}), 0, SIZE_32, 0, &reg, &out, &bits));
    EXPECT_EQ(0x03u, block.used_mask);
    EXPECT_EQ(0, out.lanes[0]);
    cg_constant b = splat(SIZE_32, {0x9ABCDEF0u});
    ASSERT_EQ(1, pack_constant(&block, &b, lanes({0}), 0, SIZE_32, 0, &reg, &out, &bits));
    EXPECT_EQ(0x0Fu, block.used_mask);
    // Lanes of 32-bit values count pairs, so lane 1 means halfwords 2 and 3.
    EXPECT_EQ(1, out.lanes[0]);
    EXPECT_EQ(0x5678, block.halves[0]);
    EXPECT_EQ(0x1234, block.halves[1]);
    EXPECT_EQ(0xDEF0, block.halves[2]);
    // Four more pairs do not fit.
    cg_constant full = splat(SIZE_32, {1, 2, 3});
    // Elements 1, 2 and 3 need three pairs, but only pairs 2 and 3 are free. The refusal must not
    // leave the first two behind, so the mask stays 0x0F.
    EXPECT_EQ(0, pack_constant(&block, &full, lanes({0, 1, 2}), 0, SIZE_32, 0, &reg, &out, &bits));
    EXPECT_EQ(0x0Fu, block.used_mask);
}

TEST(PackConstant, SixtyFourBitValuesTakeAlignedQuads)
{
    const_block block = {};
    // One taken halfword spoils the whole lower quad for a 64-bit value. It goes to halfwords 4 to
    // 7, giving 0x01 | 0xF0 = 0xF1, and its lane is 1 because lanes now count quads. The lowest 16
    // bits come first.
    block.used_mask = 0x01;
    cg_constant d = splat(SIZE_64, {0x1111222233334444ull});
    int32_t reg;
    swizzle_mask out;
    uint32_t bits;
    ASSERT_EQ(1, pack_constant(&block, &d, lanes({0}), 0, SIZE_64, 0, &reg, &out, &bits));
    EXPECT_EQ(0xF1u, block.used_mask);
    EXPECT_EQ(1, out.lanes[0]);
    EXPECT_EQ(0x4444, block.halves[4]);
    EXPECT_EQ(0x1111, block.halves[7]);
}

TEST(PackConstant, ThirdAddressConstantFails)
{
    const_block block = {};
    cg_constant a = {};
    a.size = SIZE_32;
    // The pointer does not lead to a real symbol, so packing may test or store it but must not
    // read through it.
    a.address_symbol = reinterpret_cast<ir_symbol *>(&block);
    int32_t reg;
    swizzle_mask out;
    uint32_t bits;
    // Inlining is allowed, yet an address goes into the block.
    ASSERT_EQ(1, pack_constant(&block, &a, lanes({0}), 0, SIZE_32, 1, &reg, &out, &bits));
    EXPECT_EQ(REG_CONST_BLOCK, reg);
    EXPECT_EQ(0, out.lanes[0]);
    // Unlike plain values, the same address is not shared: it takes pair 1, whose relocation lies
    // at byte 1 * 4 = 4.
    ASSERT_EQ(1, pack_constant(&block, &a, lanes({0}), 0, SIZE_32, 1, &reg, &out, &bits));
    EXPECT_EQ(1, out.lanes[0]);
    EXPECT_EQ(2, block.reloc_count);
    EXPECT_EQ(4, block.relocs[1].byte_position);
    EXPECT_EQ(SIZE_32, block.relocs[1].size_code);
    // Halfwords 4 to 7 are still free, so it is the two relocations already held that stop a third
    // address, not a lack of room.
    EXPECT_EQ(0, pack_constant(&block, &a, lanes({0}), 0, SIZE_32, 1, &reg, &out, &bits));
    EXPECT_EQ(0x0Fu, block.used_mask);
}

// A set bit in used without its bit in exact makes a halfword that is taken and cannot be shared.
// A short list leaves the remaining halfwords zero.
const_block filled(uint32_t used, uint32_t exact, std::vector<uint16_t> halves)
{
    const_block b = {};
    b.used_mask = used;
    b.exact_mask = exact;
    for (size_t i = 0; i < halves.size() && i < 8; ++i)
        b.halves[i] = halves[i];
    return b;
}

struct crowded_case {
    const char *what;
    const_block block;
    cg_constant c;
    std::vector<int> reads;
    int32_t is_float;
    int32_t inline_allowed;
    int32_t reg;                // REG_NONE inline, REG_CONST_BLOCK placed, 0 refused
    uint32_t element;           // whose place is checked
    uint32_t place;
    uint32_t used_after;
};

TEST(PackConstant, CrowdedBlockTakesOnlyWhatItHolds)
{
    // Neighbouring halfwords differ, so a value matches in just one place. Pair 3 holds 0x7777 and
    // then 0x8888, which reads as 0x88887777.
    const std::vector<uint16_t> ramp = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888};
    const const_block full = filled(0xFF, 0xFF, ramp);
    // Sharing needs the right halfwords, in order, at an aligned place: 0x55554444 lies across
    // pairs 1 and 2 and is refused. Free and shared halfwords may mix: with mask 0xE7, 0x66660000
    // puts its zero into free halfword 4 and shares 0x6666 in halfword 5, giving 0xF7. In the case
    // reading {1, 0}, element 1 shares pair 0 and element 0 takes free pair 3.
    const crowded_case cases[] = {
        {"pair held at the last aligned place", full, splat(SIZE_32, {0x88887777u}), {0}, 0, 0, REG_CONST_BLOCK, 0, 3,
         0xFF},
        {"pair held across two places", full, splat(SIZE_32, {0x55554444u}), {0}, 0, 0, 0, 0, 0, 0xFF},
        {"pair held in the other order", full, splat(SIZE_32, {0x11112222u}), {0}, 0, 0, 0, 0, 0, 0xFF},
        {"pair held but not shareable", filled(0xFF, 0x3F, ramp), splat(SIZE_32, {0x88887777u}), {0}, 0, 0, 0, 0, 0,
         0xFF},
        {"float 1.0 still inline", full, splat(SIZE_32, {float_bits(1.0f)}), {0}, 1, 1, REG_NONE, 0, 0, 0xFF},
        {"float 0.123 fits neither", full, splat(SIZE_32, {float_bits(0.123f)}), {0, 0}, 1, 1, 0, 0, 0, 0xFF},
        {"first read element shares, the other takes the free pair", filled(0x3F, 0x3F, ramp),
         splat(SIZE_32, {0x12345678u, 0x22221111u}), {1, 0}, 0, 0, REG_CONST_BLOCK, 0, 3, 0xFF},
        {"pair over a free halfword and a shared one", filled(0xE7, 0xFF, ramp), splat(SIZE_32, {0x66660000u}), {0},
         0, 0, REG_CONST_BLOCK, 0, 2, 0xF7},
        {"element past the count reads zero", filled(0xFF, 0xFF, {1, 2, 0, 0, 5, 6, 7, 8}),
         splat(SIZE_32, {0x12345678u}), {1}, 0, 0, REG_CONST_BLOCK, 1, 1, 0xFF},
        {"quad held in the upper half", full, splat(SIZE_64, {0x8888777766665555ull}), {0}, 0, 0, REG_CONST_BLOCK, 0,
         1, 0xFF},
        {"halfword held in the upper half", full, splat(SIZE_16, {0x7777}), {0}, 0, 0, REG_CONST_BLOCK, 0, 6, 0xFF},
        {"halfword held nowhere", full, splat(SIZE_16, {0x9999}), {0}, 0, 0, 0, 0, 0, 0xFF},
        {"halfword into the one free place", filled(0xDF, 0xDF, ramp), splat(SIZE_16, {0x9999}), {0}, 0, 0,
         REG_CONST_BLOCK, 0, 5, 0xFF},
        {"half 1.5 still inline", full, splat(SIZE_16, {0x3E00}), {0}, 1, 1, REG_NONE, 0, 0, 0xFF},
    };
    for (const crowded_case &c : cases) {
        SCOPED_TRACE(c.what);
        const_block block = c.block;
        const_block before = block;
        int32_t reg;
        swizzle_mask out;
        uint32_t bits;
        int32_t ok = pack_constant(&block, &c.c, lanes(c.reads), c.is_float, c.c.size, c.inline_allowed, &reg, &out,
                                   &bits);
        EXPECT_EQ(c.reg != 0, ok != 0);
        // A refusal also reports REG_NONE, just as inlining does; only the return value tells the
        // two apart.
        EXPECT_EQ(c.reg == 0 ? REG_NONE : c.reg, reg);
        EXPECT_EQ(c.used_after, block.used_mask);
        // The returned lanes are indexed by element, not by the operand lane that reads it.
        if (c.reg == REG_CONST_BLOCK)
            EXPECT_EQ(c.place, out.lanes[c.element]);
        // Inlined and refused constants must both leave the block as it was, byte for byte.
        if (c.reg != REG_CONST_BLOCK)
            EXPECT_EQ(0, std::memcmp(&before, &block, sizeof block));
    }
}

TEST(PackHalves, LanePairsStayFourApartAndFold)
{
    // Lanes 4-7 repeat lanes 0-3: one group of four halfwords serves both.
    const uint16_t repeat[8] = {1, 2, 3, 4, 1, 2, 3, 4};
    const_block block = {};
    swizzle_mask out;
    ASSERT_EQ(1, pack_halves(&block, 0, SIZE_16, repeat, 1, 0xFF, &out));
    EXPECT_EQ(0x0Fu, block.used_mask);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(i, out.lanes[i]);
        EXPECT_EQ(i, out.lanes[i + 4]);
    }
    // Distinct values fill the whole block, pairs four apart.
    const uint16_t distinct[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const_block fresh = {};
    ASSERT_EQ(1, pack_halves(&fresh, 0, SIZE_16, distinct, 1, 0xFF, &out));
    EXPECT_EQ(0xFFu, fresh.used_mask);
    // Lanes i and i + 4 must land exactly four halfwords apart, whichever order the lower four
    // take.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out.lanes[i] + 4, out.lanes[i + 4]);
    // A block with its lower half taken places lane 0 in the upper half.
    const_block half = {};
    half.used_mask = 0x0F;
    const uint16_t one[8] = {9};
    // The mask 0x01 asks for lane 0 alone; halfword 4 is the first free one.
    ASSERT_EQ(1, pack_halves(&half, 1, SIZE_16, one, 0, 0x01, &out));
    EXPECT_EQ(4, out.lanes[0]);
    // 8-bit operands map two byte lanes per halfword.
    const_block bytes = {};
    // Lanes count bytes here, so the value in halfword 0 appears as byte lanes 0 and 1.
    ASSERT_EQ(1, pack_halves(&bytes, 0, SIZE_8, one, 0, 0x01, &out));
    EXPECT_EQ(0, out.lanes[0]);
    EXPECT_EQ(1, out.lanes[1]);
}

// The callback through which packing gets a constant's value. The tests store the address of a
// cg_constant as the node pointer, and the cast turns it back, so a real node must not be passed
// here.
int32_t read_fake(const ir_node *node, cg_constant *out)
{
    *out = *reinterpret_cast<const cg_constant *>(node);
    return 1;
}

TEST(PackInstrConstants, OperandsReadTheBlockOrTheInlineConstant)
{
    cg_constant one = splat(SIZE_32, {float_bits(1.0f)});
    cg_constant many = splat(SIZE_32, {float_bits(1.0f), float_bits(3.0f)});
    gpu_instr in = {};
    in.opcode = 16;
    in.op_size = SIZE_32;
    // Both operands first read element 1 and then element 0. The second is changed below: its
    // constant has one element, and a lane past the count reads zero, which would mix 1.0 with 0.0
    // and rule out inlining.
    for (int i = 0; i < 2; ++i) {
        in.operands[i].used = 1;
        in.operands[i].size = SIZE_32;
        in.operands[i].swizzle = lanes({1, 0});
    }
    in.operands[0].const_node = reinterpret_cast<ir_node *>(&many);
    in.operands[1].const_node = reinterpret_cast<ir_node *>(&one);
    in.operands[1].swizzle = lanes({0, 0});
    const_block block = {};
    // The two-element constant takes pairs 0 and 1, mask 0x0F, while 1.0 goes inline and needs no
    // room.
    ASSERT_EQ(1, constants_fit(&block, &in, 0, read_fake));
    // The test reserves the block's room but leaves the operands alone.
    EXPECT_EQ(0x0Fu, block.used_mask);
    EXPECT_EQ(0, in.operands[0].reg);
    // Packing starts from an empty block, since the fit test has already reserved room in the
    // other one.
    const_block packed = {};
    ASSERT_EQ(1, pack_instr_constants(&packed, &in, 0, read_fake));
    EXPECT_EQ(REG_CONST_BLOCK, in.operands[0].reg);
    EXPECT_EQ(0x0Fu, packed.used_mask);
    // Lane 0 read element 1, which now lies in pair 1, and lane 1 read element 0 in pair 0. The
    // swizzle is rewritten from element numbers to block places.
    EXPECT_EQ(1, in.operands[0].swizzle.lanes[0]);
    EXPECT_EQ(0, in.operands[0].swizzle.lanes[1]);
    EXPECT_EQ(REG_NONE, in.operands[1].reg);
    EXPECT_EQ(0x3C00u, in.inline_constant);
}

// An operand reading its constant's elements in another order, packed into
// a block whose first pair another constant holds: each lane reads the
// block pair that holds the element the lane read before (checked against
// the block's own halfwords, not the lane map packing reported).
TEST(PackInstrConstants, ReorderedElementsReadTheirOwnPairsInAMovedPlace)
{
    // Three distinct values, so a lane sent to the wrong pair shows up as a wrong number.
    const uint64_t values[] = {float_bits(5.0f), float_bits(7.0f), float_bits(9.0f)};
    cg_constant three = splat(SIZE_32, {values[0], values[1], values[2]});
    struct read_case {
        const char *what;
        std::vector<int> elements;  // per operand lane, the element read
    } cases[] = {
        {"reversed pair", {1, 0}},
        {"rotated and repeated", {2, 0, 1, 2}},
        {"one element in two lanes", {2, 2}},
    };
    for (const read_case &k : cases) {
        SCOPED_TRACE(k.what);
        gpu_instr in = {};
        in.opcode = 16;
        in.op_size = SIZE_32;
        in.operands[0].used = 1;
        in.operands[0].size = SIZE_32;
        in.operands[0].swizzle = lanes(k.elements);
        in.operands[0].const_node = reinterpret_cast<ir_node *>(&three);
        const_block block = {};
        block.used_mask = 0x03;  // an unshareable value in pair 0
        block.halves[0] = 0x1234;
        // Pair 0 is taken and its exact bits are clear, so the elements go into pairs 1 to 3. The
        // rotated case reads all three and fills the block.
        ASSERT_EQ(1, pack_instr_constants(&block, &in, 0, read_fake));
        ASSERT_EQ(REG_CONST_BLOCK, in.operands[0].reg);
        for (size_t lane = 0; lane < k.elements.size(); ++lane) {
            uint8_t pair = in.operands[0].swizzle.lanes[lane];
            // The bound is checked before the pair number indexes the halfwords; an unused-lane
            // marker would reach past the array.
            ASSERT_LT(pair, 4) << "lane " << lane;
            uint64_t held = block.halves[2 * pair] | (uint64_t)block.halves[2 * pair + 1] << 16;
            EXPECT_EQ(values[k.elements[lane]], held) << "lane " << lane;
        }
        // Lanes the operand did not read must still be marked unused after the rewrite.
        for (size_t lane = k.elements.size(); lane < 16; ++lane)
            EXPECT_EQ(SWIZZLE_UNUSED, in.operands[0].swizzle.lanes[lane]);
    }
}

TEST(PackInstrConstants, UnsignedNarrowOperationsNeverFitInline)
{
    cg_constant one = splat(SIZE_16, {1});
    gpu_instr in = {};
    in.opcode = 73;
    in.op_size = SIZE_16;
    in.operands[1].used = 1;
    in.operands[1].size = SIZE_16;
    in.operands[1].modifier = 8;
    in.operands[1].swizzle = lanes({0});
    in.operands[1].const_node = reinterpret_cast<ir_node *>(&one);
    const_block block = {};
    // The last number is the instruction format. In format 0 this operand's 1 is not inlined and
    // takes halfword 0; in format 1, below, the same operand fits without using the block.
    ASSERT_EQ(1, constants_fit(&block, &in, 0, read_fake));
    EXPECT_EQ(0x01u, block.used_mask);
    const_block other = {};
    ASSERT_EQ(1, constants_fit(&other, &in, 1, read_fake));
    EXPECT_EQ(0u, other.used_mask);
}


// The room a block leaves for one element of each width, by hand: a place
// with a free halfword leaves room for anything; a place all held and
// shareable takes only its own bits; a place with an unshareable halfword
// takes nothing.
TEST(ConstBlockRoom, FreePlacesOrTheBitsOfSharedOnes)
{
    // With values 1 to 8 in the halfwords, pair 0 reads 0x00020001. Exact mask 0xF3 lacks bits 2
    // and 3, so pair 1 drops out of the list. With 0x7F used and 0x0F exact, halfword 7 is free,
    // but halfwords 4 to 6 cannot be shared, so the upper quad gives no room.
    struct room_case {
        const char *what;
        uint32_t used, exact;
        uint32_t halves;
        int32_t room;
        std::vector<uint64_t> shared;
    } cases[] = {
        {"empty block, pairs", 0x00, 0x00, 2, 1, {}},
        {"one free halfword", 0x7F, 0x7F, 1, 1, {}},
        {"one free halfword, pairs", 0x7F, 0x7F, 2, 1, {}},
        {"full, pairs", 0xFF, 0xFF, 2, 0, {0x00020001, 0x00040003, 0x00060005, 0x00080007}},
        {"full, quads", 0xFF, 0xFF, 4, 0, {0x0004000300020001ull, 0x0008000700060005ull}},
        {"full, pair 1 unshareable", 0xFF, 0xF3, 2, 0, {0x00020001, 0x00060005, 0x00080007}},
        {"free halfword in an unshareable quad", 0x7F, 0x0F, 4, 0, {0x0004000300020001ull}},
        {"nothing shareable", 0xFF, 0x00, 1, 0, {}},
    };
    for (const room_case &k : cases) {
        SCOPED_TRACE(k.what);
        const_block block = {};
        block.used_mask = k.used;
        block.exact_mask = k.exact;
        for (uint32_t i = 0; i < 8; ++i)
            block.halves[i] = (uint16_t)(i + 1);
        uint64_t values[8];
        // Starting at 99 shows that the call itself writes the count, even when it is zero.
        uint32_t count = 99;
        EXPECT_EQ(k.room, const_block_room(&block, k.halves, values, &count));
        // The list is compared only where there is no free place; with room for anything it has no
        // bearing.
        if (!k.room)
            EXPECT_EQ(k.shared, std::vector<uint64_t>(values, values + count));
    }
    // Two places holding the same bits give them once.
    const_block twice = {};
    twice.used_mask = twice.exact_mask = 0xFF;
    uint64_t values[8];
    uint32_t count = 0;
    // All four pairs hold zero, so four shareable places come down to one value.
    EXPECT_EQ(0, const_block_room(&twice, 2, values, &count));
    EXPECT_EQ(std::vector<uint64_t>{0}, std::vector<uint64_t>(values, values + count));
}

// An instruction's need against the plain constant test: random operands
// and crowded blocks of few distinct halfwords. Where the block refuses
// the need (no room, bits not held), the test refuses the instruction in
// both formats.
TEST(ConstNeed, ARefusedNeedFailsTheConstantTestInEveryFormat)
{
    std::mt19937 r(20261220);
    static const uint16_t alphabet[] = {0x0000, 0x3C00, 0x3F80, 0x1234, 0x5678, 0xFFFF};
    const uint32_t sizes[] = {SIZE_16, SIZE_32, SIZE_64};
    const uint32_t modifiers[] = {0, 8, 12};
    uint32_t refused = 0, fitting = 0, shared = 0;
    for (uint32_t n = 0; n < 100000; ++n) {
        cg_constant consts[2] = {};
        gpu_instr in = {};
        in.opcode = r() % 3 ? 16 : 73;
        in.op_size = sizes[r() % 3];
        for (uint32_t k = 0, ops = 1 + r() % 2; k < ops; ++k) {
            cg_constant &c = consts[k];
            // Three constants in four are made in the operation's own width.
            c.size = r() % 4 ? in.op_size : sizes[r() % 3];
            c.count = 1 + r() % 8;
            for (uint32_t i = 0; i < c.count; ++i)
                for (uint32_t h = 0; h < 4; ++h)
                    c.elements[i] |= (uint64_t)alphabet[r() % 6] << (16 * h);
            // Both constants may draw the same operand; the second then replaces the first.
            gpu_operand &op = in.operands[r() % 3];
            op.used = 1;
            op.size = (int32_t)c.size;
            op.modifier = modifiers[r() % 3];
            std::vector<int> reads;
            for (uint32_t i = 0, m = r() % 4; i <= m; ++i)
                reads.push_back(r() % 5 == 0 ? -1 : (int)(r() % 9));
            op.swizzle = lanes(reads);
            op.const_node = reinterpret_cast<ir_node *>(&c);
        }
        const_block block = {};
        block.used_mask = r() & 0xFF;
        // Half of the blocks are crowded further: two thirds of those become full and the rest
        // keep at most one halfword free.
        if (r() % 2)
            block.used_mask |= 0xFF & ~(r() % 3 ? 0u : 1u << (r() % 8));
        block.exact_mask = block.used_mask & (r() % 4 ? 0xFF : r() & 0xFF);
        for (uint16_t &h : block.halves)
            h = alphabet[r() % 6];
        const_need need;
        // An instruction for which no need can be stated is skipped and enters none of the counts.
        if (!const_need_of(&in, read_fake, &need))
            continue;
        uint64_t values[8];
        uint32_t count = 0;
        // The need is met by a free place or, failing that, by equal bits in a shareable one.
        bool taken = const_block_room(&block, need.halves, values, &count) == 1;
        for (uint32_t k = 0; k < count; ++k)
            taken = taken || values[k] == need.value;
        for (uint32_t f = 0; f < 2; ++f) {
            // The fit test reserves room as it goes, so each format gets its own copy of the
            // block.
            const_block copy = block;
            int32_t fits = constants_fit(&copy, &in, f, read_fake);
            // The check runs one way only. A refused need must mean a refused instruction, but a
            // met need promises nothing, since the instruction's other constants may still not
            // fit.
            if (!taken)
                ASSERT_EQ(0, fits) << "case " << n << " format " << f;
            fitting += fits;
        }
        refused += taken ? 0 : 1;
        // Counts the blocks without a free place that still held the needed bits.
        shared += !taken || count == 0 ? 0 : 1;
    }
    // The cases reach refusals, fits and blocks that only share.
    EXPECT_GT(refused, 1000u);
    EXPECT_GT(fitting, 1000u);
    EXPECT_GT(shared, 1000u);
}

} // namespace
