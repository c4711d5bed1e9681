// Word list finishing: final numbering, empty words and blocks, the end
// mark, and the marks of the last texture instruction.
#include <vector>

#include "support/compiler_options.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "core_fixture.h"

namespace {

struct CgFinish : vornoc_test::IrFixture {
    ir_target *target = nullptr;
    ir_function *f = nullptr;

    void SetUp() override
    {
        IrFixture::SetUp();
        target = ir_target_create(c->pool, IR_STAGE_FRAGMENT, compiler_options_create(c->pool));
        c->target = target;
        c->module->target = target;
        c->module->codegen = pool_alloc(c->pool, sizeof(cg_module_fields));
        f = function("main");
    }

    std::vector<ir_block *> blocks(uint32_t n)
    {
        std::vector<ir_block *> out;
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(ir_build_block(c, f));
        return out;
    }

    void layout()
    {
        ASSERT_TRUE(cg_order_blocks(c->pool, f));
        for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
            if (!b->codegen)
                b->codegen = pool_alloc(c->pool, sizeof(cg_block_fields));
    }

    instruction_word *word(ir_block *b, uint32_t kind) { return vornoc_test::append_word(c->pool, b, kind); }

    gpu_instr *put(instruction_word *w, uint32_t unit, int32_t opcode)
    {
        gpu_instr *i = gpu_instr_create(c->pool, unit, opcode, 0);
        *word_slot_for_unit(w, unit) = i;
        w->slot_mask |= unit;
        i->word_kind = w->kind;
        return i;
    }

    gpu_instr *jump(instruction_word *w, ir_block *target_block, int32_t opcode = 770)
    {
        gpu_instr *br = put(w, UNIT_BRANCH, opcode);
        br->branch_truth = 0xFFFF;
        br->sub_kind = 1;
        br->target_block = target_block;
        return br;
    }

    uint32_t word_count(ir_block *b)
    {
        uint32_t n = 0;
        for (instruction_word *w = cg_block_of(b)->word_head; w; w = w->next)
            ++n;
        return n;
    }
};

TEST_F(CgFinish, WordsAreNumberedBackwardsWithoutGaps)
{
    std::vector<ir_block *> bb = blocks(2);
    ASSERT_TRUE(ir_block_set_terminator(c, bb[0], IR_OP_BR, nullptr, bb[1], nullptr));
    ASSERT_TRUE(ir_block_set_return(c, bb[1], 0, nullptr));
    layout();
    instruction_word *a1 = word(bb[0], WORD_KIND_ARITH), *a2 = word(bb[0], WORD_KIND_ARITH);
    instruction_word *a3 = word(bb[0], WORD_KIND_ARITH);
    instruction_word *b1 = word(bb[1], WORD_KIND_LS), *b2 = word(bb[1], WORD_KIND_ARITH);
    put(a1, UNIT_V0, 16);
    put(a3, UNIT_S1, 16);
    // A load/store word holding only a fence opcode the hardware does
    // without goes, like an empty word.
    put(b1, UNIT_LS0, 497);
    put(b2, UNIT_V1, 16);
    (void)a2;
    ASSERT_TRUE(codegen_finish_words(f->cfg, c->pool));
    EXPECT_EQ(2u, word_count(bb[0]));
    EXPECT_EQ(1u, word_count(bb[1]));
    EXPECT_EQ(1u, b2->index);
    EXPECT_EQ(2u, a3->index);
    EXPECT_EQ(3u, a1->index);
    EXPECT_EQ(1u, cg_block_of(bb[1])->first_index);
    EXPECT_EQ(1u, cg_block_of(bb[1])->last_index);
    EXPECT_EQ(2u, cg_block_of(bb[0])->first_index);
    EXPECT_EQ(3u, cg_block_of(bb[0])->last_index);
}

TEST_F(CgFinish, EmptyBlockHandsItsEndMarkToTheBlockFallingIntoIt)
{
    std::vector<ir_block *> bb = blocks(2);
    ASSERT_TRUE(ir_block_set_terminator(c, bb[0], IR_OP_BR, nullptr, bb[1], nullptr));
    ASSERT_TRUE(ir_block_set_return(c, bb[1], 0, nullptr));
    layout();
    instruction_word *w = word(bb[0], WORD_KIND_ARITH);
    put(w, UNIT_V0, 16);
    jump(w, bb[1]);
    instruction_word *empty = word(bb[1], WORD_KIND_ARITH);
    empty->ends_block = 1;
    ASSERT_TRUE(codegen_finish_words(f->cfg, c->pool));
    EXPECT_EQ(0u, word_count(bb[1]));
    EXPECT_EQ(1u, w->ends_block);
    EXPECT_EQ(nullptr, w->slot_branch) << "the jump into the emptied block goes";
    EXPECT_EQ(0u, w->slot_mask & UNIT_BRANCH);
    EXPECT_EQ((uint32_t)IR_TERM_EXIT, bb[0]->kind);
    EXPECT_EQ(1u, cg_block_of(bb[0])->ends_flow);
}

TEST_F(CgFinish, EmptyJumpBlockIsBypassedUnlessABranchNeedsIt)
{
    for (int32_t other_opcode : {770, 775}) {
        SCOPED_TRACE(other_opcode);
        TearDown();
        SetUp();
        // p1 and p2 both branch into the empty jump block j, which leads to s.
        std::vector<ir_block *> bb = blocks(5);
        ir_block *entry = bb[0], *p1 = bb[1], *p2 = bb[2], *j = bb[3], *s = bb[4];
        ir_node *flag = ir_new_op2_mod(c, entry, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_EQ, i32(entry, 1),
                                       i32(entry, 2));
        ASSERT_TRUE(ir_block_set_terminator(c, entry, IR_OP_BR, flag, p1, p2));
        ASSERT_TRUE(ir_block_set_terminator(c, p1, IR_OP_BR, nullptr, j, nullptr));
        ASSERT_TRUE(ir_block_set_terminator(c, p2, IR_OP_BR, nullptr, j, nullptr));
        ASSERT_TRUE(ir_block_set_terminator(c, j, IR_OP_BR, nullptr, s, nullptr));
        ASSERT_TRUE(ir_block_set_return(c, s, 0, nullptr));
        layout();
        put(word(entry, WORD_KIND_ARITH), UNIT_V0, 16);
        instruction_word *w1 = word(p1, WORD_KIND_ARITH), *w2 = word(p2, WORD_KIND_ARITH);
        put(w1, UNIT_V0, 16);
        put(w2, UNIT_V0, 16);
        gpu_instr *b1 = jump(w1, j);
        gpu_instr *b2 = jump(w2, j, other_opcode);
        word(j, WORD_KIND_ARITH);
        put(word(s, WORD_KIND_ARITH), UNIT_V0, 16);
        ASSERT_TRUE(codegen_finish_words(f->cfg, c->pool));
        bool deleted = true;
        for (uint32_t i = 0; i < f->cfg->layout_count; ++i)
            deleted = deleted && f->cfg->layout[i] != j;
        if (other_opcode == 770) {
            EXPECT_TRUE(deleted);
            EXPECT_EQ(s, b1->target_block);
            EXPECT_EQ(s, b2->target_block);
            EXPECT_EQ(s, ir_edge_target_block(p1->succs));
            EXPECT_EQ(s, ir_edge_target_block(p2->succs));
        } else {
            EXPECT_FALSE(deleted) << "a branch of another kind keeps the block";
            EXPECT_EQ(1u, word_count(j));
            EXPECT_EQ(j, b2->target_block);
        }
    }
}

struct fake_loop {
    int32_t kind;
    ir_block *header;
    void *blocks;
    int32_t depth;
};

TEST_F(CgFinish, LastTextureInstructionMarks)
{
    struct row {
        const char *name;
        bool in_loop;
        bool write_after;
        bool write_before;
        int32_t expected;
    } rows[] = {
        {"nothing after it", false, false, false, 2},
        {"a write before it in its block", false, false, true, 2},
        {"a write in a later block", false, true, false, 1},
        {"in a loop", true, false, false, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        std::vector<ir_block *> bb = blocks(2);
        ASSERT_TRUE(ir_block_set_terminator(c, bb[0], IR_OP_BR, nullptr, bb[1], nullptr));
        ASSERT_TRUE(ir_block_set_return(c, bb[1], 0, nullptr));
        layout();
        if (r.write_before)
            put(word(bb[0], WORD_KIND_LS), UNIT_LS0, 320);
        gpu_instr *tex = put(word(bb[0], WORD_KIND_TEX), UNIT_TEX, 0x0CAFE004);
        tex->sub_kind = 1;
        put(word(bb[1], WORD_KIND_ARITH), UNIT_V0, 16);
        if (r.write_after)
            put(word(bb[1], WORD_KIND_LS), UNIT_LS0, 320);
        fake_loop loop = {1, bb[0], nullptr, 1};
        if (r.in_loop)
            bb[0]->loop = &loop;
        ASSERT_TRUE(codegen_mark_texture_ends(c->pool, target, f));
        EXPECT_EQ(r.expected, tex->sub_kind);
        bb[0]->loop = nullptr;
    }
}

} // namespace
