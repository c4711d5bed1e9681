// The final fix-up over hand-built words: every case also runs the words
// symbolically along all paths before and after the pass.
#include "late_fixture.h"

namespace {

using late_test::LateFixture;

struct Final : LateFixture {
    std::vector<late_test::path_effects> before;

    void snapshot()
    {
        cfg_renumber_words(f->cfg);
        before = late_test::all_paths(f);
    }

    void run_final()
    {
        ASSERT_EQ(1, run(cg_pass_final));
        check_words();
        EXPECT_EQ(before, late_test::all_paths(f)) << "what is computed changed";
    }

    ir_node *condition(ir_block *b)
    {
        return ir_new_op2_mod(c, b, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_EQ, i32(b, 1), i32(b, 2));
    }

    bool holds(ir_block *b, const gpu_instr *i)
    {
        for (instruction_word *w : words_of(b)) {
            gpu_instr **slots[9];
            uint32_t n = word_slots(w, slots);
            for (uint32_t k = 0; k < n; ++k)
                if (*slots[k] == i)
                    return true;
        }
        return false;
    }

    uint32_t instrs_writing(ir_block *b, int32_t reg)
    {
        uint32_t n = 0;
        for (instruction_word *w : words_of(b)) {
            gpu_instr **slots[9];
            uint32_t k = word_slots(w, slots);
            for (uint32_t s = 0; s < k; ++s)
                n += (*slots[s])->dest_reg == reg;
        }
        return n;
    }

    // A word of `b` whose every arithmetic unit is taken.
    instruction_word *full_word(ir_block *b, int32_t base)
    {
        instruction_word *w = word(b, WORD_KIND_ARITH);
        arith(w, UNIT_V0, 16, base, 20, 21);
        arith(w, UNIT_S0, 16, base + 1, 20, 21, 1);
        arith(w, UNIT_V1, 16, base + 2, 20, 21);
        arith(w, UNIT_S1, 16, base + 3, 20, 21, 1);
        arith(w, UNIT_LUT, 16, base + 4, 20, 21, 1);
        return w;
    }
};

TEST_F(Final, AFunctionNotToBeRescheduledIsLeftAlone)
{
    ir_block *b = single_block();
    ff->reschedule = 0;
    instruction_word *w0 = word(b, WORD_KIND_ARITH), *w1 = word(b, WORD_KIND_ARITH);
    gpu_instr *nop = arith(w0, UNIT_V0, 123, 3, REG_NONE, 3);
    arith(w1, UNIT_V0, 16, 4, 3, 3);
    w0->index = 17;
    ASSERT_EQ(1, run(cg_pass_final));
    EXPECT_EQ(nop, w0->slot_v0) << "not even a move onto itself goes";
    EXPECT_EQ(17u, w0->index);
    EXPECT_EQ(2u, count_words(b));
}

TEST_F(Final, ARepeatedTemporaryWriteGoesUnlessItsSourceChangedBetween)
{
    for (bool source_written : {false, true}) {
        SCOPED_TRACE(source_written);
        TearDown();
        SetUp();
        ir_block *b = single_block();
        instruction_word *w0 = word(b, WORD_KIND_ARITH);
        arith(w0, UNIT_V0, 123, 33, REG_NONE, 5);
        store(word(b, WORD_KIND_LS), 33, 0);
        if (source_written)
            arith(word(b, WORD_KIND_ARITH), UNIT_V0, 16, 5, 6, 6);
        arith(word(b, WORD_KIND_ARITH), UNIT_V0, 123, 33, REG_NONE, 5);
        store(word(b, WORD_KIND_LS), 33, 16);
        snapshot();
        run_final();
        EXPECT_EQ(source_written ? 2u : 1u, instrs_writing(b, 33));
    }
}

TEST_F(Final, ALoneWordIsHoistedIntoTheOnlyPredecessor)
{
    std::vector<ir_block *> bb = blocks(2);
    ASSERT_TRUE(ir_block_set_terminator(c, bb[0], IR_OP_BR, nullptr, bb[1], nullptr));
    ASSERT_TRUE(ir_block_set_return(c, bb[1], 0, nullptr));
    layout();
    ASSERT_EQ(bb[0], f->cfg->layout[0]);
    instruction_word *p = word(bb[0], WORD_KIND_ARITH);
    arith(p, UNIT_V0, 16, 7, 8, 8);
    store(word(bb[0], WORD_KIND_LS), 7, 64);
    arith(word(bb[0], WORD_KIND_ARITH), UNIT_V0, 16, 9, 8, 8);
    instruction_word *lone = word(bb[1], WORD_KIND_ARITH);
    gpu_instr *i = arith(lone, UNIT_V0, 16, 2, 3, 3);
    store(word(bb[1], WORD_KIND_LS), 2, 0);
    snapshot();
    run_final();
    EXPECT_TRUE(holds(bb[0], i));
    EXPECT_FALSE(holds(bb[1], i));
}

TEST_F(Final, ABlockWhoseWordsAllLeftKeepsOneEmptyWord)
{
    std::vector<ir_block *> bb = blocks(2);
    ASSERT_TRUE(ir_block_set_terminator(c, bb[0], IR_OP_BR, nullptr, bb[1], nullptr));
    ASSERT_TRUE(ir_block_set_return(c, bb[1], 0, nullptr));
    layout();
    arith(word(bb[0], WORD_KIND_ARITH), UNIT_V0, 16, 7, 8, 8);
    gpu_instr *i = arith(word(bb[1], WORD_KIND_ARITH), UNIT_V0, 16, 2, 3, 3);
    snapshot();
    run_final();
    EXPECT_TRUE(holds(bb[0], i));
    ASSERT_EQ(1u, count_words(bb[1]));
    EXPECT_TRUE(word_is_empty(cg_block_of(bb[1])->word_head));
    EXPECT_EQ(WORD_KIND_ARITH, cg_block_of(bb[1])->word_head->kind);
}

TEST_F(Final, NoHoistAfterACallNorOfAValueLiveIntoTheOtherSuccessor)
{
    for (bool call : {true, false}) {
        SCOPED_TRACE(call);
        TearDown();
        SetUp();
        std::vector<ir_block *> bb = blocks(3);
        ASSERT_TRUE(ir_block_set_terminator(c, bb[0], IR_OP_BR, condition(bb[0]), bb[2], bb[1]));
        ASSERT_TRUE(ir_block_set_return(c, bb[1], 0, nullptr));
        ASSERT_TRUE(ir_block_set_return(c, bb[2], 0, nullptr));
        layout();
        ir_block *fall = f->cfg->layout[1], *taken = f->cfg->layout[2];
        instruction_word *pw = word(bb[0], WORD_KIND_ARITH);
        arith(pw, UNIT_V0, 16, 7, 8, 8);
        jump(pw, taken, 0x00FF);
        if (call)
            bb[0]->kind = 6;
        gpu_instr *i = arith(word(fall, WORD_KIND_ARITH), UNIT_V0, 16, 2, 3, 3);
        store(word(fall, WORD_KIND_LS), 2, 0);
        // Register 2 is read on the other path too.
        store(word(taken, WORD_KIND_LS), 2, 16);
        snapshot();
        run_final();
        EXPECT_FALSE(holds(bb[0], i));
    }
}

struct Duplication : Final {
    // Blocks laid out as entry, middle, join: the entry branches to the
    // join or falls into the middle, which reaches the join.
    ir_block *entry = nullptr, *middle = nullptr, *join = nullptr;
    gpu_instr *x = nullptr;

    void build(bool middle_jumps)
    {
        std::vector<ir_block *> bb = blocks(3);
        ASSERT_TRUE(ir_block_set_terminator(c, bb[0], IR_OP_BR, condition(bb[0]), bb[2], bb[1]));
        ASSERT_TRUE(ir_block_set_terminator(c, bb[1], IR_OP_BR, nullptr, bb[2], nullptr));
        ASSERT_TRUE(ir_block_set_return(c, bb[2], 0, nullptr));
        layout();
        entry = f->cfg->layout[0];
        middle = f->cfg->layout[1];
        join = f->cfg->layout[2];
        ASSERT_EQ(bb[0], entry);
        ASSERT_EQ(join, bb[2]);
        instruction_word *e = word(entry, WORD_KIND_ARITH);
        arith(e, UNIT_V0, 16, 7, 8, 8);
        jump(e, join, 0x00FF);
        instruction_word *m = word(middle, WORD_KIND_ARITH);
        arith(m, UNIT_V0, 16, 9, 8, 8);
        // Not a lone word: it stays where it is.
        arith(m, UNIT_S0, 16, 11, 8, 8, 1);
        if (middle_jumps)
            jump(m, join);
        store(word(middle, WORD_KIND_LS), 9, 32);
        instruction_word *first = word(join, WORD_KIND_ARITH);
        x = arith(first, UNIT_V0, 16, 2, 3, 3);
        store(word(join, WORD_KIND_LS), 2, 0);
        store(word(join, WORD_KIND_LS), 7, 16);
    }
};

TEST_F(Duplication, PredecessorsThatAllJumpTakeCopiesAndTheWordGoes)
{
    build(true);
    // The middle block ends in a load/store word: the copy goes into its
    // arithmetic word above it.
    snapshot();
    run_final();
    EXPECT_FALSE(holds(join, x));
    EXPECT_EQ(2u, count_words(join));
}

TEST_F(Duplication, TheFallThroughPredecessorTakesTheWordAtItsEnd)
{
    build(false);
    // The middle falls through; its last word has no branch.
    middle->kind = 1;
    snapshot();
    run_final();
    EXPECT_FALSE(holds(join, x));
    EXPECT_TRUE(holds(middle, x));
}

TEST_F(Duplication, AJumpBlockIsInsertedForAPredecessorThatCannotTakeACopy)
{
    std::vector<ir_block *> bb = blocks(3);
    // bb[0] jumps far to bb[2] with a full word; bb[1] falls into bb[2].
    ASSERT_TRUE(ir_block_set_terminator(c, bb[0], IR_OP_BR, condition(bb[0]), bb[2], bb[1]));
    ASSERT_TRUE(ir_block_set_terminator(c, bb[1], IR_OP_BR, nullptr, bb[2], nullptr));
    ASSERT_TRUE(ir_block_set_return(c, bb[2], 0, nullptr));
    layout();
    ASSERT_EQ(bb[1], f->cfg->layout[1]);
    instruction_word *e = full_word(bb[0], 10);
    jump(e, bb[2], 0x00FF);
    arith(word(bb[1], WORD_KIND_ARITH), UNIT_V0, 16, 9, 8, 8);
    gpu_instr *xi = arith(word(bb[2], WORD_KIND_ARITH), UNIT_V0, 16, 2, 3, 3);
    store(word(bb[2], WORD_KIND_LS), 2, 0);
    store(word(bb[2], WORD_KIND_LS), 9, 16);
    snapshot();
    run_final();
    ASSERT_EQ(4u, f->cfg->layout_count);
    ir_block *j = f->cfg->layout[2];
    EXPECT_EQ(bb[2], f->cfg->layout[3]);
    EXPECT_TRUE(holds(j, xi));
    EXPECT_EQ(j, e->slot_branch->target_block) << "the jumping predecessor goes through the new block";
    instruction_word *tail = cg_block_of(bb[1])->word_tail;
    ASSERT_NE(nullptr, tail->slot_branch) << "the fall-through predecessor took the copy and jumps over";
    EXPECT_EQ(bb[2], tail->slot_branch->target_block);
}

TEST_F(Final, NeighbouringWordsAreCompacted)
{
    ir_block *b = single_block();
    instruction_word *w0 = word(b, WORD_KIND_ARITH), *w1 = word(b, WORD_KIND_ARITH);
    arith(w0, UNIT_V0, 16, 2, 3, 3);
    arith(w1, UNIT_V0, 16, 4, 5, 5);
    instruction_word *w2 = word(b, WORD_KIND_ARITH);
    arith(w2, UNIT_V0, 16, 6, 2, 4);
    store(word(b, WORD_KIND_LS), 6, 0);
    snapshot();
    run_final();
    EXPECT_TRUE(word_is_empty(w0) || word_is_empty(w1)) << "two independent lone words share one";
}

TEST_F(Final, InstructionsDoNotMoveNextToTheirReadersOrWriters)
{
    // Each pair of words tempts a move into a free unit of the other word
    // where the reader would see the wrong value.
    struct row {
        const char *name;
        uint32_t unit_x, unit_y;
        uint32_t lanes_x, lanes_y;
        uint32_t busy_x;    // units of the first word taken by unrelated work
    } rows[] = {
        {"a later first-half reader", UNIT_V0, UNIT_S0, 0xF, 0x1, 0},
        {"a later second-half reader", UNIT_V1, UNIT_V1, 0xF, 0xF, 0},
        {"a later scalar reader", UNIT_S1, UNIT_S1, 0x1, 0x1, 0},
        {"an earlier first-half writer", UNIT_S0, UNIT_V0, 0x1, 0xF, 0},
        {"an earlier vector writer", UNIT_V0, UNIT_S0, 0xF, 0x1, UNIT_S1 | UNIT_V1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        ir_block *b = single_block();
        instruction_word *x = word(b, WORD_KIND_ARITH), *y = word(b, WORD_KIND_ARITH);
        // Opcode 40 runs on either vector unit, and on the scalar units
        // for one lane.
        arith(x, r.unit_x, 40, 2, 3, 3, r.lanes_x);
        arith(y, r.unit_y, 40, 4, 2, 2, r.lanes_y);
        if (r.busy_x & UNIT_S1)
            arith(x, UNIT_S1, 40, 6, 7, 7, 0x1);
        if (r.busy_x & UNIT_V1)
            arith(x, UNIT_V1, 40, 8, 9, 9, 0xF);
        store(word(b, WORD_KIND_LS), 2, 0);
        store(word(b, WORD_KIND_LS), 4, 16);
        snapshot();
        run_final();
    }
}

TEST_F(Final, NothingIsHoistedUnderABranchThatReadsWhatItWrites)
{
    std::vector<ir_block *> bb = blocks(3);
    ASSERT_TRUE(ir_block_set_terminator(c, bb[0], IR_OP_BR, condition(bb[0]), bb[2], bb[1]));
    ASSERT_TRUE(ir_block_set_return(c, bb[1], 0, nullptr));
    ASSERT_TRUE(ir_block_set_return(c, bb[2], 0, nullptr));
    layout();
    ir_block *fall = f->cfg->layout[1], *taken = f->cfg->layout[2];
    instruction_word *pw = word(bb[0], WORD_KIND_ARITH);
    arith(pw, UNIT_V0, 40, 7, 8, 8);
    gpu_instr *br = jump(pw, taken, 0x00FF);
    src(br, 0, 2, 0x1);
    gpu_instr *i = arith(word(fall, WORD_KIND_ARITH), UNIT_V1, 40, 2, 3, 3);
    store(word(fall, WORD_KIND_LS), 2, 0);
    store(word(taken, WORD_KIND_LS), 7, 16);
    snapshot();
    run_final();
    EXPECT_FALSE(holds(bb[0], i));
}

} // namespace
