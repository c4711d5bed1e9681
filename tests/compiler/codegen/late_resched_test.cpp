// The rescheduler: the windows that mix word kinds and the runs of words
// gathered behind texture words, with the value-flow check.
#include "late_fixture.h"

namespace {

using late_test::LateFixture;

struct Resched : LateFixture {
    ir_block *b = nullptr;
    std::vector<late_test::path_effects> before;

    void SetUp() override
    {
        LateFixture::SetUp();
        b = single_block();
    }

    void on_core(uint32_t hw)
    {
        TearDown();
        IrFixture::SetUp();
        use_core(hw, IR_STAGE_FRAGMENT);
        b = single_block();
    }

    instruction_word *a_word(int32_t d, int32_t s)
    {
        instruction_word *w = word(b, WORD_KIND_ARITH);
        arith(w, UNIT_V0, 16, d, s, s);
        return w;
    }

    instruction_word *ls_word(int32_t reg, int32_t offset)
    {
        instruction_word *w = word(b, WORD_KIND_LS);
        store(w, reg, offset);
        return w;
    }

    instruction_word *tex_word(int32_t d, uint32_t lanes = 0xF)
    {
        instruction_word *w = word(b, WORD_KIND_TEX);
        gpu_instr *t = put(w, UNIT_TEX, 600);
        dest(t, d, lanes);
        src(t, 0, 12, 0x3);
        return w;
    }

    void run_resched()
    {
        cfg_renumber_words(f->cfg);
        before = late_test::all_paths(f);
        ASSERT_EQ(1, run(cg_pass_rescheduler));
        check_words();
        EXPECT_EQ(before, late_test::all_paths(f)) << "what is computed changed";
    }
};

TEST_F(Resched, AWindowMixesArithmeticAndLoadStoreWords)
{
    instruction_word *a0 = a_word(2, 3), *a1 = a_word(4, 5);
    instruction_word *l0 = ls_word(6, 0), *l1 = ls_word(7, 16);
    run_resched();
    // The first place that raises both halves' mix wins.
    EXPECT_EQ((std::vector<instruction_word *>{l0, a0, a1, l1}), words_of(b));
}

TEST_F(Resched, ADependenceKeepsTheWordsApart)
{
    instruction_word *a0 = a_word(2, 3), *a1 = a_word(4, 5);
    instruction_word *l0 = ls_word(4, 0), *l1 = ls_word(4, 16);
    run_resched();
    EXPECT_EQ((std::vector<instruction_word *>{a0, a1, l0, l1}), words_of(b));
}

TEST_F(Resched, ShortBlocksAndTheClosingBranchStay)
{
    // Three words are too few for a window of four; with a fourth word
    // that branches, the window still cannot form.
    for (bool branch : {false, true}) {
        SCOPED_TRACE(branch);
        on_core(0x40001);
        instruction_word *a0 = a_word(2, 3), *a1 = a_word(4, 5);
        instruction_word *l0 = ls_word(6, 0);
        std::vector<instruction_word *> order{a0, a1, l0};
        if (branch) {
            instruction_word *j = word(b, WORD_KIND_ARITH);
            jump(j, b);
            order.push_back(j);
        }
        run_resched();
        EXPECT_EQ(order, words_of(b));
    }
}

TEST_F(Resched, WithoutTextureRunsATextureWordMovesLikeAnyOther)
{
    instruction_word *a0 = a_word(2, 3), *a1 = a_word(4, 5);
    instruction_word *t0 = tex_word(6), *t1 = tex_word(7);
    t0->slot_tex->tex_follow_count = 9;
    run_resched();
    EXPECT_EQ((std::vector<instruction_word *>{t0, a0, a1, t1}), words_of(b));
    EXPECT_EQ(9u, t0->slot_tex->tex_follow_count);
}

struct TexRuns : Resched {
    void SetUp() override
    {
        Resched::SetUp();
        for (const hw_core_info &row : hw_known_cores)
            if (hw_has_feature(row.hw_id, 0)) {
                on_core(row.hw_id);
                return;
            }
        FAIL() << "no core hides texture latency";
    }
};

TEST_F(TexRuns, AWriterOfTheResultRegisterEndsTheRunUnlessALaterWordComesUp)
{
    instruction_word *t = tex_word(6, 0x3);
    a_word(6, 3)->slot_v0->dest_lanes = swizzle_mask{{255, 255, 2, 3, 255, 255, 255, 255, 255, 255, 255, 255,
                                                      255, 255, 255, 255}};
    run_resched();
    EXPECT_EQ(0u, t->slot_tex->tex_follow_count);

    on_core(ir_target_hw_id(target));
    t = tex_word(6, 0x3);
    instruction_word *w1 = a_word(6, 3);
    w1->slot_v0->dest_lanes =
        swizzle_mask{{255, 255, 2, 3, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}};
    instruction_word *w2 = a_word(9, 8);
    run_resched();
    EXPECT_EQ(1u, t->slot_tex->tex_follow_count);
    EXPECT_EQ(w2, t->next);
    (void)w1;
}

TEST_F(TexRuns, ARunCountsAtMostFifteenWords)
{
    instruction_word *t = tex_word(6);
    for (int32_t i = 0; i < 20; ++i)
        a_word(8 + (i % 8), 3);
    run_resched();
    EXPECT_EQ(15u, t->slot_tex->tex_follow_count);
}

TEST_F(TexRuns, TheLastWordOfAnEndingBlockNeverCounts)
{
    cg_block_of(b)->ends_flow = 1;
    instruction_word *t = tex_word(6);
    a_word(8, 3);
    a_word(9, 3);
    run_resched();
    EXPECT_EQ(1u, t->slot_tex->tex_follow_count);
}

TEST_F(TexRuns, IndependentWordsAboveAreGatheredBehindTheTexture)
{
    instruction_word *a0 = a_word(8, 3), *a1 = a_word(9, 3);
    instruction_word *t = tex_word(6);
    instruction_word *use = a_word(10, 6);
    run_resched();
    EXPECT_EQ(2u, t->slot_tex->tex_follow_count);
    std::vector<instruction_word *> order = words_of(b);
    ASSERT_EQ(4u, order.size());
    EXPECT_EQ(t, order[0]);
    EXPECT_EQ(use, order[3]);
    (void)a0;
    (void)a1;
}

} // namespace
