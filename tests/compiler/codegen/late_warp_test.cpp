// Warping on a core that issues both halves of a word together: the third
// lanes of two vector operations move into a word in front, and a word
// that cannot be rebalanced is left exactly as it was.
#include <cstring>

#include "late_fixture.h"

namespace {

using late_test::LateFixture;

struct Warp : LateFixture {
    ir_block *b = nullptr;

    void SetUp() override
    {
        IrFixture::SetUp();
        uint32_t hw = 0;
        for (const hw_core_info &row : hw_known_cores)
            if (!hw && hw_has_feature(row.hw_id, 20))
                hw = row.hw_id;
        ASSERT_NE(0u, hw);
        use_core(hw, IR_STAGE_FRAGMENT);
        b = single_block();
    }

    struct snapshot {
        instruction_word word;
        std::vector<gpu_instr> instrs;
    };

    static snapshot take(instruction_word *w)
    {
        snapshot s{*w, {}};
        gpu_instr **slots[9];
        uint32_t n = word_slots(w, slots);
        for (uint32_t k = 0; k < n; ++k)
            s.instrs.push_back(**slots[k]);
        return s;
    }

    static void expect_same(const snapshot &s, instruction_word *w)
    {
        EXPECT_EQ(0, memcmp(&s.word, w, sizeof(instruction_word))) << "word fields and slots";
        gpu_instr **slots[9];
        uint32_t n = word_slots(w, slots);
        ASSERT_EQ(s.instrs.size(), n);
        for (uint32_t k = 0; k < n; ++k)
            EXPECT_EQ(0, memcmp(&s.instrs[k], *slots[k], sizeof(gpu_instr))) << "instruction " << k;
    }
};

TEST_F(Warp, TheThirdLanesOfTwoVectorOperationsMoveToAWordInFront)
{
    // One register of each parity read and written: no port cost.
    instruction_word *w = word(b, WORD_KIND_ARITH);
    gpu_instr *v0 = arith(w, UNIT_V0, 16, 2, 3, 3, 0x7);
    gpu_instr *v1 = arith(w, UNIT_V1, 16, 5, 4, 4, 0x7);
    w->consts.used_mask = 1;
    w->consts.halves[0] = 0x1234;
    store(word(b, WORD_KIND_LS), 2, 0);
    store(word(b, WORD_KIND_LS), 5, 16);
    cfg_renumber_words(f->cfg);
    std::vector<late_test::path_effects> before = late_test::all_paths(f);
    ASSERT_EQ(1, run(cg_pass_warping));
    check_words();
    EXPECT_EQ(before, late_test::all_paths(f));
    std::vector<instruction_word *> order = words_of(b);
    ASSERT_EQ(4u, order.size());
    instruction_word *front = order[0];
    EXPECT_EQ(w, order[1]);
    ASSERT_NE(nullptr, front->slot_v0);
    ASSERT_NE(nullptr, front->slot_v1);
    EXPECT_EQ(uint32_t(UNIT_V0 | UNIT_V1), front->slot_mask);
    EXPECT_EQ(2, front->slot_v0->dest_lanes.lanes[2]);
    EXPECT_EQ(255, front->slot_v0->dest_lanes.lanes[0]);
    EXPECT_EQ(255, v0->dest_lanes.lanes[2]);
    EXPECT_EQ(255, v1->dest_lanes.lanes[2]);
    EXPECT_EQ(0, memcmp(&front->consts, &w->consts, sizeof(const_block))) << "both words carry the constants";
}

TEST_F(Warp, WordsWithABranchOrAFourLaneSecondVectorStayAsTheyAre)
{
    instruction_word *branched = word(b, WORD_KIND_ARITH);
    arith(branched, UNIT_V0, 16, 2, 3, 3, 0x7);
    arith(branched, UNIT_V1, 16, 5, 4, 4, 0x7);
    jump(branched, b);
    instruction_word *wide = word(b, WORD_KIND_ARITH);
    arith(wide, UNIT_V0, 16, 8, 3, 3, 0x7);
    arith(wide, UNIT_V1, 16, 9, 4, 4, 0xF);
    cfg_renumber_words(f->cfg);
    snapshot a = take(branched), c2 = take(wide);
    ASSERT_EQ(1, run(cg_pass_warping));
    EXPECT_EQ(2u, count_words(b));
    expect_same(a, branched);
    expect_same(c2, wide);
}

TEST_F(Warp, AWordWhoseLiftedScalarFindsNoPlaceIsRestoredExactly)
{
    // Five pieces for two free units: the attempt has to be undone.
    instruction_word *w = word(b, WORD_KIND_ARITH);
    arith(w, UNIT_V0, 16, 2, 3, 4, 0xF);
    arith(w, UNIT_V1, 16, 5, 6, 7, 0x7);
    arith(w, UNIT_LUT, 16, 8, 9, 10, 0xF);
    arith(w, UNIT_S0, 16, 11, 12, 12, 0x1);
    arith(w, UNIT_S1, 16, 13, 14, 14, 0x1);
    cfg_renumber_words(f->cfg);
    snapshot s = take(w);
    ASSERT_EQ(1, run(cg_pass_warping));
    expect_same(s, w);
}

// After the words are final, an instruction leaves the lookup-table unit
// for the first free unit that takes it (S1, V1, S0, V0), a first-half unit
// only when nothing in the first half feeds it or overwrites its lanes and
// it clashes with nothing in the second half.
TEST_F(Warp, LookupTableInstructionsMoveToTheFirstUnitThatTakesThem)
{
    instruction_word *scalar = word(b, WORD_KIND_ARITH);
    gpu_instr *to_s1 = arith(scalar, UNIT_LUT, 20, 2, 3, 4, 0x1);  // one lane: LUT, S1 or V0
    instruction_word *free = word(b, WORD_KIND_ARITH);
    gpu_instr *to_v0 = arith(free, UNIT_LUT, 20, REG_NONE, 3, 4, 0x1);  // no register result
    arith(free, UNIT_S1, 16, 5, 6, 6, 0x1);
    instruction_word *fed = word(b, WORD_KIND_ARITH);
    gpu_instr *stays = arith(fed, UNIT_LUT, 20, REG_NONE, 3, 4, 0x1);
    arith(fed, UNIT_S1, 16, 5, 6, 6, 0x1);
    arith(fed, UNIT_S0, 16, 3, 7, 7, 0x1);  // writes what the LUT instruction reads
    codegen_relocate_lut_ops(f, target);
    EXPECT_EQ(to_s1, scalar->slot_s1);
    EXPECT_EQ(nullptr, scalar->slot_lut);
    EXPECT_EQ((uint32_t)UNIT_S1, scalar->slot_mask & (UNIT_S1 | UNIT_LUT));
    EXPECT_EQ(to_v0, free->slot_v0);
    EXPECT_EQ(nullptr, free->slot_lut);
    EXPECT_EQ(stays, fed->slot_lut);
    EXPECT_EQ(nullptr, fed->slot_v0);
}

struct WarpOff : LateFixture {};

TEST_F(WarpOff, WithoutDualIssueNothingChangesAndTheChangeIsStillReported)
{
    ASSERT_FALSE(hw_has_feature(ir_target_hw_id(target), 20));
    ir_block *b = single_block();
    instruction_word *w = word(b, WORD_KIND_ARITH);
    gpu_instr *v0 = arith(w, UNIT_V0, 16, 2, 3, 4, 0x7);
    arith(w, UNIT_V1, 16, 5, 6, 7, 0x7);
    ASSERT_EQ(1, run(cg_pass_warping));
    EXPECT_EQ(1u, count_words(b));
    EXPECT_EQ(2, v0->dest_lanes.lanes[2]);
}

} // namespace
