/*
 * Checks the code generator's lane arithmetic and instruction-word helpers against values worked
 * out by hand. The Lanes tests build masks from integer lists and compare the masks, codes or
 * lists that come back. The Words tests run on a memory pool that the fixture opens and releases,
 * though many of their instructions are plain locals whose addresses go into a word's slots. One
 * helper builds the moves for the tests of no-op removal and of conflicts, and a callback with a
 * refusal mask drives the search for a free unit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestHeap.h"
#include "codegen/cg_instr.h"
#include "codegen/cg_lanes.h"
#include "lane_helpers.h"

namespace {

// An entry of -1 marks an unused lane, and lanes past the end of the list are unused too:
// lanes({1, 0}) uses lanes 0 and 1 alone.
swizzle_mask lanes(const std::vector<int> &v)
{
    return cg_test::make_lanes(v);
}

// Undoes lanes() for the first n lanes, turning unused ones back into -1 so both sides of a
// comparison are plain lists. Nothing here bounds n, so it has to stay within the mask's lane
// array.
std::vector<int> as_vector(swizzle_mask m, size_t n)
{
    std::vector<int> v;
    for (size_t i = 0; i < n; ++i)
        v.push_back(m.lanes[i] == SWIZZLE_UNUSED ? -1 : m.lanes[i]);
    return v;
}

// Resizing a lane mask by the definition: a wider lane is read when either
// narrower half of it is, a narrower lane when the wider lane holding it is.
TEST(Lanes, MaskResizeFollowsTheLanes)
{
    // Sizes count doublings of the lane width, from 0 for bytes to 3 for 64-bit lanes, and one
    // loop turn moves one size. From 0 to 3, 0x80000002 becomes 0x8001, then 0x81, then 0x9. With
    // equal sizes neither loop runs and the mask comes back whole.
    auto by_lanes = [](uint32_t mask, uint32_t from, uint32_t to) {
        for (; from < to; ++from) {
            uint32_t out = 0;
            for (uint32_t i = 0; i < 16; ++i)
                out |= ((mask >> (2 * i)) & 3u) ? 1u << i : 0u;
            mask = out;
        }
        for (; from > to; --from) {
            uint32_t out = 0;
            // Eight lanes already fill the 16 result bits, so higher ones are dropped: 0x183 holds
            // lanes 0, 1, 7 and 8 and narrows to 0xC00F, with nothing left of lane 8.
            for (uint32_t i = 0; i < 8; ++i)
                out |= ((mask >> i) & 1u) ? 3u << (2 * i) : 0u;
            mask = out;
        }
        return mask;
    };
    EXPECT_EQ(0x8001u, lane_mask_resize(0x80000002u, 0, 1));
    EXPECT_EQ(0x9u, lane_mask_resize(0x80000002u, 0, 3)) << "bytes 1 and 31 lie in the 64-bit lanes 0 and 3";
    EXPECT_EQ(0xC00Fu, lane_mask_resize(0x183, 2, 1)) << "only the low eight lanes narrow";
    EXPECT_EQ(0xF0Fu, lane_mask_resize(0x5, 2, 0));
    std::vector<uint32_t> masks;
    for (uint32_t m = 0; m < 0x10000; m += 7)
        masks.push_back(m);
    // The stride of 7 above covers bits 0-15 alone; these xorshift values add masks with higher
    // bits set. The fixed nonzero seed gives the same sequence on each run and cannot decay to
    // zero, because the three steps are invertible.
    uint32_t x = 0x2545F491u;
    for (int i = 0; i < 4000; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        masks.push_back(x);
    }
    for (uint32_t m : masks)
        for (uint32_t from = 0; from < 4; ++from)
            for (uint32_t to = 0; to < 4; ++to)
                ASSERT_EQ(by_lanes(m, from, to), lane_mask_resize(m, from, to))
                    << "mask " << m << " from " << from << " to " << to;
}

TEST(Lanes, WidenNarrowAndMasks)
{
    EXPECT_EQ((std::vector<int>{0, 1, -1}), as_vector(lanes_widen(lanes({0, 1, 2, 3})), 3));
    EXPECT_EQ((std::vector<int>{2, 3, 0, 1, -1}), as_vector(lanes_narrow(lanes({1, 0})), 5));
    // With lanes 0-7 unused, lane 8 is the one narrowed: its source 2 becomes the pair 4 and 5,
    // placed in result lanes 0 and 1.
    EXPECT_EQ((std::vector<int>{4, 5, -1}), as_vector(lanes_narrow(lanes({-1, -1, -1, -1, -1, -1, -1, -1, 2})), 3));
    EXPECT_EQ(0x00F0u, lanes_byte_mask_packed(SIZE_32, lanes({-1, 1})));
    // The read mask follows the lane's value, not its place: lane 0 names source 3, which is bytes
    // 12-15.
    EXPECT_EQ(0xF000u, lanes_byte_mask_read(SIZE_32, lanes({3})));
    // Here the place counts and the value 5 does not: byte 1 is used, and its whole pair, bytes 0
    // and 1, is marked.
    EXPECT_EQ(0x0003u, lanes_byte_mask_pairs(SIZE_8, lanes({-1, 5})));
    EXPECT_EQ(0x3u, lane_mask4(SIZE_32, lanes({0, 1})));
    EXPECT_EQ(0x3u, lane_mask8(SIZE_16, lanes({0, 1})));
    // Two bits per lane, lane 0 lowest: sources 1, 1, 2, 2 pack to binary 10 10 01 01.
    EXPECT_EQ(0xA5u, swizzle8(lanes({-1, 1, 2, 2})));  // lane 0 takes lane 1's source
    EXPECT_EQ(0u, swizzle8(lanes({})));
    EXPECT_EQ(0x0Fu, lane_mask_resize(0xFF, 0, 1));
    EXPECT_EQ(0x0Fu, lane_mask_resize(0x3, 1, 0));
    EXPECT_EQ(0x81u, lane_mask_16_to_8(0x4001));
    EXPECT_EQ(0xFFu, lane_mask_16_to_8(0xAAAA));
    // Bits 3, 4, 7, 10, 11 and 13 fall into pairs 1, 2, 3, 5, 5 and 6, which gives 0x6E.
    EXPECT_EQ(0x6Eu, lane_mask_16_to_8(0x2C98));
    EXPECT_EQ(0x00u, lane_mask_16_to_8(0xFFFF0000u)) << "only the low 16 lanes count";
    EXPECT_EQ(0x9u, lane_mask_16_to_4(0x8001));
    EXPECT_EQ(0x2u, lane_mask_16_to_2(0x0100));
}

TEST(Lanes, BitCountOverTheWholeWord)
{
    const struct {
        uint32_t mask, count;
    } cases[] = {{0u, 0u}, {1u, 1u}, {0x80000000u, 1u}, {0xFFFFFFFFu, 32u}, {0xF0F0u, 8u},
                 {0x12345678u, 13u}, {0xFFFF0000u, 16u}, {0x7FFFFFFFu, 31u}};
    for (const auto &c : cases)
        EXPECT_EQ(c.count, bit_count(c.mask)) << std::hex << c.mask;
}

TEST(Lanes, HalfSplitAndNarrowHalf)
{
    uint32_t h[2];
    swizzle_mask pos;
    // Lanes 0-3 read sources 4 and 5, the upper half, so h[0] is 1; lanes 4-7 read 0 and 1, so
    // h[1] is 0. Both groups use positions 0 and 1 within their half, and a split needs that
    // agreement because pos is shared.
    ASSERT_EQ(1, half_split(lanes({4, 5, -1, -1, 0, 1}), 0, h, &pos));
    EXPECT_EQ(1u, h[0]);
    EXPECT_EQ(0u, h[1]);
    EXPECT_EQ((std::vector<int>{0, 1, -1, -1}), as_vector(pos, 4));
    // Lanes 2 and 6 read different positions.
    EXPECT_EQ(0, half_split(lanes({0, 1, 2, 3, 4, 5, 7, 7}), 0, h, &pos));
    // Lanes 0-3 mix both halves.
    EXPECT_EQ(0, half_split(lanes({0, 5}), 0, h, &pos));
    // The group flag reads lanes 8-15, not lanes 1-8.
    std::vector<int> upper(16, -1);
    // Sources 6 and 7 are positions 2 and 3 of the upper half, and source 2 is position 2 of the
    // lower half, so lanes 8 and 12 agree.
    upper[8] = 6;
    upper[9] = 7;
    upper[12] = 2;
    ASSERT_EQ(1, half_split(lanes(upper), 1, h, &pos));
    EXPECT_EQ(1u, h[0]);
    EXPECT_EQ(0u, h[1]);
    // The shared positions appear in both groups of four: lane 5 shows 3 although lane 13 was
    // unused in the input.
    EXPECT_EQ((std::vector<int>{2, 3, -1, -1, 2, 3, -1, -1}), as_vector(pos, 8));
    EXPECT_EQ(1, half_split(lanes({0, 1, 2, 3, 4, 5, 6, 7}), 1, h, &pos)) << "lanes 8-15 unused";
    upper[10] = 1;  // lanes 8-11 mix both halves
    EXPECT_EQ(0, half_split(lanes(upper), 1, h, &pos));
    uint32_t code;
    // The sources decide the code: 0-3 give 4, and 4-7 give 5 even with gaps. Sources 3 and 4
    // straddle the halves and are refused.
    ASSERT_EQ(1, narrow_half(lanes({0, 1, 2, 3}), SIZE_16, &code));
    EXPECT_EQ(4u, code);
    ASSERT_EQ(1, narrow_half(lanes({4, 7}), SIZE_16, &code));
    EXPECT_EQ(5u, code);
    EXPECT_EQ(0, narrow_half(lanes({3, 4}), SIZE_16, &code));
}

// Words and instructions taken from the pool are not freed one by one; TearDown releases them
// together.
class Words : public ::testing::Test, protected vornoc_test::TestRoot {
protected:
    mem_pool pool;
    void SetUp() override { ASSERT_EQ(1, pool_init(&pool, 0, &root)); }
    void TearDown() override { pool_release(&pool); }
};

TEST_F(Words, CreationDefaults)
{
    gpu_instr *in = gpu_instr_create(&pool, 8, 16, 40);
    ASSERT_NE(nullptr, in);
    EXPECT_EQ(REG_NONE, in->dest_reg);
    EXPECT_EQ(1, swizzle_is_empty(in->dest_lanes));
    // Register 0 is a real register, so an untouched operand must say REG_NONE explicitly; zeroed
    // memory would name a register. The index scale likewise starts at 1, not 0.
    for (const gpu_operand &op : in->operands) {
        EXPECT_EQ(0, op.used);
        EXPECT_EQ(REG_NONE, op.reg);
        EXPECT_EQ(1, op.index_scale);
        EXPECT_EQ(1, swizzle_is_empty(op.swizzle));
    }
    // The seed word hands its held temporaries to the new word, while the stream and branch
    // positions start at -1, meaning not placed yet.
    instruction_word seed = {};
    seed.held_temps[0] = 3;
    seed.held_temps[1] = 5;
    instruction_word *w = instruction_word_create(&pool, WORD_KIND_ARITH, 7, &seed);
    EXPECT_EQ(-1, w->stream_offset);
    EXPECT_EQ(-1, w->branch_field_word);
    EXPECT_EQ(-1, w->branch_field_bit);
    EXPECT_EQ(3, w->held_temps[0]);
    EXPECT_EQ(5, w->held_temps[1]);
}

TEST_F(Words, SlotsByUnitAndGroup)
{
    instruction_word *w = instruction_word_create(&pool, WORD_KIND_ARITH, 1, nullptr);
    // These values match no other slot, so the lookup falls back to the branch slot and the caller
    // still gets an address it can use.
    for (uint32_t unit : {256u, 512u, 3u, 0u})
        EXPECT_EQ(&w->slot_branch, word_slot_for_unit(w, unit)) << unit;
    EXPECT_EQ(&w->slot_s0, word_slot_for_unit(w, UNIT_S0));
    gpu_instr b = {};
    w->slot_branch = &b;
    gpu_instr **out[9];
    // The results are addresses of slots, so a caller can replace the instruction in place. The
    // test never writes slot_mask, so the count follows the slot pointers.
    ASSERT_EQ(1u, word_slots(w, out));
    EXPECT_EQ(&w->slot_branch, out[0]);
    EXPECT_EQ(0u, word_slot_group(w, out, 1));
    EXPECT_EQ(1u, word_slot_group(w, out, 0));
    EXPECT_FALSE(word_is_empty(w));
    b.opcode = 770;
    b.branch_truth = 0xFFFF;
    EXPECT_TRUE(word_branch_is_plain(w));
    b.branch_truth = 0xAAAA;
    EXPECT_FALSE(word_branch_is_plain(w));
    instruction_word *ls = instruction_word_create(&pool, WORD_KIND_LS, 1, nullptr);
    EXPECT_TRUE(word_is_empty(ls));
    ls->slot_ls1 = &b;
    ASSERT_EQ(1u, word_slots(ls, out));
    EXPECT_EQ(&ls->slot_ls1, out[0]);
}

// Operand 1 carries the source and operand 0 stays unused. Opcode 123 gets modifier 8, as
// gpu_instr_new_move gives it; a move built without it would differ from the generator's own.
gpu_instr move(int32_t opcode, int32_t dest, int32_t src, std::vector<int> dl, std::vector<int> sl)
{
    gpu_instr m = {};
    m.opcode = opcode;
    m.op_size = m.dest_size = SIZE_32;
    m.dest_reg = dest;
    m.dest_lanes = lanes(dl);
    m.operands[1].used = 1;
    m.operands[1].reg = src;
    m.operands[1].size = SIZE_32;
    m.operands[1].swizzle = lanes(sl);
    m.operands[1].modifier = opcode == 123 ? 8 : 0;
    return m;
}

TEST_F(Words, OnlyTrueNoOpMovesAreDropped)
{
    // This move writes register 4 from itself, lane for lane. The other three differ from it in
    // one way that matters: swapped lanes, another source register, or a modifier that changes the
    // value.
    gpu_instr same = move(123, 4, 4, {0, 1}, {0, 1});
    gpu_instr shuffled = move(48, 4, 4, {0, 1}, {1, 0});
    gpu_instr other = move(48, 4, 5, {0, 1}, {0, 1});
    gpu_instr negated = move(48, 4, 4, {0, 1}, {0, 1});
    negated.operands[1].modifier = 2;
    instruction_word *w = instruction_word_create(&pool, WORD_KIND_ARITH, 1, nullptr);
    w->slot_v0 = &same;
    w->slot_v1 = &shuffled;
    w->slot_s0 = &other;
    w->slot_lut = &negated;
    w->slot_mask = UNIT_V0 | UNIT_V1 | UNIT_S0 | UNIT_LUT;
    // A word that ends its block keeps even a no-op move, so the first call must leave V0 filled;
    // the second, with the flag cleared, empties the slot and clears its mask bit.
    w->ends_block = 1;
    word_drop_nop_moves(w);
    EXPECT_EQ(&same, w->slot_v0);
    w->ends_block = 0;
    word_drop_nop_moves(w);
    EXPECT_EQ(nullptr, w->slot_v0);
    EXPECT_EQ(&shuffled, w->slot_v1);
    EXPECT_EQ(&other, w->slot_s0);
    EXPECT_EQ(&negated, w->slot_lut);
    EXPECT_EQ((uint32_t)(UNIT_V1 | UNIT_S0 | UNIT_LUT), w->slot_mask);
}

TEST_F(Words, ConflictsBetweenInstructions)
{
    gpu_instr a = move(48, 4, 1, {0, 1}, {0, 1});
    // Both write register 4, but a covers bytes 0-7 and b bytes 8-11, so the shared register alone
    // makes no conflict.
    gpu_instr b = move(48, 4, 2, {-1, -1, 2}, {0, 0, 0});
    EXPECT_FALSE(instr_dest_overlap(&a, &b));
    EXPECT_FALSE(instr_conflict(&a, &b));
    gpu_instr reader = move(48, 6, 4, {0}, {1});
    uint32_t lanes_read = 0;
    EXPECT_TRUE(instr_feeds(&a, &reader, &lanes_read));
    EXPECT_EQ(0x00F0u, lanes_read);
    // Order does not matter: a write that follows a read of the same bytes conflicts just as a
    // read that follows the write does.
    EXPECT_TRUE(instr_conflict(&reader, &a));
    gpu_instr miss = move(48, 6, 4, {0}, {3});
    EXPECT_FALSE(instr_conflict(&a, &miss));
    gpu_instr none = move(48, REG_NONE, 4, {0}, {3});
    gpu_instr none2 = none;
    EXPECT_FALSE(instr_dest_overlap(&none, &none2));
    EXPECT_EQ(8u, instr_dest_bytes(&a));
    // The span follows the largest lane value, (3 + 1) * 4 = 16, and the destination bytes follow
    // the last used place, (2 + 1) * 4 = 12.
    gpu_instr spread = move(48, 4, 1, {3, -1, 0}, {0});
    EXPECT_EQ(16u, instr_lane_span(&spread));
    EXPECT_EQ(12u, instr_dest_bytes(&spread));
}

// A narrow load writes whole 32-bit words: against a 16-bit result in the
// other half of one of its words, or a read of that half, it may not move.
TEST_F(Words, NarrowLoadWritesWholeWords)
{
    gpu_instr load = {};
    load.opcode = 392;
    load.word_kind = WORD_KIND_LS;
    load.op_size = load.dest_size = SIZE_16;
    load.dest_reg = 0;
    load.dest_lanes = lanes({-1, -1, -1, -1, -1, -1, 0});  // halfword 6: word 3
    EXPECT_EQ(0xF000u, instr_dest_lanes(&load));
    // Halfword 7 is bytes 14-15 and the load's own halfword is bytes 12-13; they meet only because
    // the load counts as bytes 12-15.
    gpu_instr half = move(48, 0, 4, {}, {});
    half.op_size = half.dest_size = SIZE_16;
    half.operands[1].size = SIZE_16;
    half.dest_lanes = lanes({-1, -1, -1, -1, -1, -1, -1, 0});  // halfword 7
    half.operands[1].swizzle = lanes({-1, -1, -1, -1, -1, -1, -1, 0});
    EXPECT_TRUE(instr_dest_overlap(&load, &half));
    EXPECT_TRUE(instr_conflict(&half, &load));
    gpu_instr reader = move(48, 5, 0, {}, {});
    reader.op_size = reader.dest_size = SIZE_16;
    reader.operands[1].size = SIZE_16;
    reader.dest_lanes = lanes({0});
    reader.operands[1].swizzle = lanes({7});
    EXPECT_TRUE(instr_feeds(&load, &reader, nullptr));
    // The other words of the register stay apart, and an arithmetic
    // result keeps to its own half.
    half.dest_lanes = lanes({-1, -1, -1, -1, -1, 0});  // halfword 5: word 2
    EXPECT_FALSE(instr_dest_overlap(&load, &half));
    // The same two halfwords as in the load case, now both from arithmetic moves: no rounding to
    // words, hence no overlap.
    gpu_instr low = half;
    low.dest_lanes = lanes({-1, -1, -1, -1, -1, -1, 0});
    half.dest_lanes = lanes({-1, -1, -1, -1, -1, -1, -1, 0});
    EXPECT_FALSE(instr_dest_overlap(&low, &half));
}

// The state is a mask of refused units, and nonzero means the instruction fits. The word and the
// instruction play no part, so one empty instruction serves the whole table.
int32_t fits_unless_refused(void *state, const instruction_word *, const gpu_instr *, uint32_t unit)
{
    return (*(uint32_t *)state & unit) == 0;
}

TEST_F(Words, FreeUnitBetweenPositions)
{
    // Word 3: stage-0 units sit at position 30, V0 and S0 at 32.
    struct unit_case {
        uint32_t kind, filled, refused;
        // A unit qualifies when its position is at least earliest and at most latest - 2. With
        // latest 32 a stage-0 unit at 30 passes and with 31 it fails; S0 at 32 needs latest 34.
        int64_t latest, earliest;
        // The table also fixes a preference: BRANCH first, then S1 ahead of V1, V1 ahead of S0,
        // and S0 ahead of V0.
        uint32_t unit;          // 0: none
        uint32_t stage;
    } cases[] = {
        {WORD_KIND_ARITH, 0, 0, 100, 0, UNIT_BRANCH, 0},
        {WORD_KIND_ARITH, UNIT_BRANCH | UNIT_LUT, 0, 100, 0, UNIT_S1, 0},
        {WORD_KIND_ARITH, UNIT_BRANCH | UNIT_LUT | UNIT_S1 | UNIT_V1, 0, 100, 0, UNIT_S0, 1},
        {WORD_KIND_ARITH, UNIT_BRANCH | UNIT_LUT | UNIT_S1 | UNIT_V1 | UNIT_S0, 0, 100, 0, UNIT_V0, 1},
        {WORD_KIND_ARITH, 0, UNIT_BRANCH | UNIT_LUT | UNIT_S1, 100, 0, UNIT_V1, 0},
        {WORD_KIND_ARITH, 0, 0, 32, 0, UNIT_BRANCH, 0},
        {WORD_KIND_ARITH, 0, 0, 31, 0, 0, 0},
        {WORD_KIND_ARITH, 0, 0, 34, 32, UNIT_S0, 1},
        {WORD_KIND_ARITH, 0, 0, 33, 32, 0, 0},
        {WORD_KIND_ARITH, 0, 0, 100, 34, 0, 0},
        {WORD_KIND_LS, 0, 0, 100, 0, UNIT_LS1, 0},
        {WORD_KIND_LS, UNIT_LS1, 0, 100, 0, 0, 0},
        {WORD_KIND_TEX, 0, 0, 100, 0, UNIT_TEX, 0},
        {WORD_KIND_TEX, 0, UNIT_TEX, 100, 0, 0, 0},
        {0, 0, 0, 100, 0, 0, 0},
    };
    gpu_instr *in = gpu_instr_new_empty(&pool);
    for (const unit_case &c : cases) {
        instruction_word *w = instruction_word_create(&pool, c.kind, 3, nullptr);
        // Occupied units are given through the mask alone, with the slot pointers left empty, so
        // the search has to go by slot_mask.
        w->slot_mask = c.filled;
        uint32_t refused = c.refused;
        const word_unit_slot *got =
            word_free_unit_between(&refused, fits_unless_refused, w, in, c.latest, c.earliest);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " filled " << c.filled << " latest " << c.latest
                                        << " earliest " << c.earliest);
        if (!c.unit) {
            EXPECT_EQ(nullptr, got);
            continue;
        }
        ASSERT_NE(nullptr, got);
        EXPECT_EQ(c.unit, got->unit);
        EXPECT_EQ(c.stage, got->stage);
    }
}

} // namespace
