// Output write placeholders at the exits of fragment and blend shaders, and
// the layout after inserted blocks.
#include <vector>

#include "support/compiler_options.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "core_fixture.h"

namespace {

// Returns the raw lane values, so an unused lane shows as 255 here.
std::vector<int> lanes(const swizzle_mask &m, uint32_t n = 4)
{
    std::vector<int> out;
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(m.lanes[i]);
    return out;
}

struct CgLayout : vornoc_test::IrFixture {
    ir_function *f = nullptr;

    // Sets the target on the context and on the module, so both name the same one. A second call
    // replaces the first, which lets one test move from blend to fragment.
    ir_target *make_target(uint32_t stage)
    {
        ir_target *t = ir_target_create(c->pool, stage, compiler_options_create(c->pool));
        c->target = t;
        c->module->target = t;
        return t;
    }

    // Creates the block's codegen fields with its first word, so later calls extend the same word
    // list.
    instruction_word *word_in(ir_block *b)
    {
        if (!b->codegen)
            b->codegen = pool_alloc(c->pool, sizeof(cg_block_fields));
        return vornoc_test::append_word(c->pool, b, WORD_KIND_ARITH);
    }
};

TEST_F(CgLayout, PlaceholdersKeepTheOutputBytesLive)
{
    // Bytes 12-15 are 32-bit lane 3, read from and written to the same register. Such a self-move
    // changes nothing, yet it counts as a use and a definition of those bytes. word_drop_nop_moves
    // would remove it from a word that does not end its block.
    gpu_instr *p = cg_output_placeholder(c->pool, 1, 0xF000, 1);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(48, p->opcode);
    EXPECT_EQ(1, p->dest_reg);
    EXPECT_EQ((std::vector<int>{255, 255, 255, 3}), lanes(p->dest_lanes));
    EXPECT_EQ(1, p->operands[1].reg);
    EXPECT_EQ((std::vector<int>{255, 255, 255, 3}), lanes(p->operands[1].swizzle));
    // With the last argument 0 the integer move 123 and its modifier 8 are used, and bytes 0-7
    // become lanes 0 and 1.
    gpu_instr *q = cg_output_placeholder(c->pool, 0, 0x00FF, 0);
    EXPECT_EQ(123, q->opcode);
    EXPECT_EQ(8u, q->operands[1].modifier);
    EXPECT_EQ((std::vector<int>{0, 1, 255, 255}), lanes(q->dest_lanes));
}

TEST_F(CgLayout, OutputWritesFillTheExitWord)
{
    ir_target *blend = make_target(IR_STAGE_BLEND);
    f = function("main");
    ir_block *b = ir_build_block(c, f);
    ir_node *colour = ir_new_float_splat(c, b, 4, IR_SIZE_32, 1.0);
    ir_node *depth = ir_new_float_splat(c, b, 1, IR_SIZE_32, 0.5);
    ir_node *wide = ir_new_float_splat(c, b, 2, IR_SIZE_32, 0.5);
    ir_node *zero = ir_new_int_splat(c, b, 0, 1, IR_SIZE_32);
    ir_node *seven = ir_new_int_splat(c, b, 7, 1, IR_SIZE_32);

    instruction_word *w = word_in(b);
    // The values land in different slots of one word: colour in V0, the scalar in S1, and the
    // write that keeps register 1 lane 3 in V1. slot_mask has to gain a bit for each slot filled.
    ASSERT_TRUE(cg_add_output_writes(c->pool, blend, b, w, 1, colour, depth, zero));
    ASSERT_NE(nullptr, w->slot_v1);
    EXPECT_EQ(1, w->slot_v1->dest_reg);
    EXPECT_EQ((std::vector<int>{255, 255, 255, 3}), lanes(w->slot_v1->dest_lanes));
    ASSERT_NE(nullptr, w->slot_v0);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), lanes(w->slot_v0->dest_lanes));
    ASSERT_NE(nullptr, w->slot_s1);
    EXPECT_EQ((std::vector<int>{0, 255, 255, 255}), lanes(w->slot_s1->dest_lanes)) << "a float scalar: bytes 0-3";
    EXPECT_EQ(nullptr, w->slot_s0) << "a zero third value needs no write";
    EXPECT_EQ((uint32_t)(UNIT_V0 | UNIT_V1 | UNIT_S1), w->slot_mask);

    instruction_word *w2 = word_in(b);
    // The same call without a colour and with a two-component second value, which goes to the LUT
    // slot where the scalar went to S1.
    ASSERT_TRUE(cg_add_output_writes(c->pool, blend, b, w2, 1, nullptr, wide, seven));
    EXPECT_NE(nullptr, w2->slot_lut) << "V1 is taken by the exit write";
    // An integer 7 is written where the integer 0 was skipped, so the value decides and not the
    // type. The third value has lane 2 as its place.
    ASSERT_NE(nullptr, w2->slot_s0);
    EXPECT_EQ((std::vector<int>{255, 255, 2, 255}), lanes(w2->slot_s0->dest_lanes));

    ir_target *fragment = make_target(IR_STAGE_FRAGMENT);
    instruction_word *w3 = word_in(b);
    // Even with the three values null, the fragment target gets its exit write: opcode 64 on
    // register 1 lane 3, with a constant as its second operand.
    ASSERT_TRUE(cg_add_output_writes(c->pool, fragment, b, w3, 1, nullptr, nullptr, nullptr));
    ASSERT_NE(nullptr, w3->slot_v1);
    EXPECT_EQ(64, w3->slot_v1->opcode);
    EXPECT_EQ(1, w3->slot_v1->dest_reg) << "the encoder needs a register for the write";
    EXPECT_EQ((std::vector<int>{255, 255, 255, 3}), lanes(w3->slot_v1->dest_lanes));
    EXPECT_EQ(REG_CALL_SOURCE, w3->slot_v1->operands[0].reg);
    EXPECT_NE(nullptr, w3->slot_v1->operands[1].const_node);
}

TEST_F(CgLayout, RelayoutPutsInsertedBlocksAfterTheirOrigin)
{
    make_target(IR_STAGE_FRAGMENT);
    f = function("main");
    ir_block *a = ir_build_block(c, f), *b = ir_build_block(c, f);
    ASSERT_TRUE(ir_block_set_terminator(c, a, IR_OP_BR, nullptr, b, nullptr));
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    // The first ordering gives the layout a, b, which the relayout then has to keep while fitting
    // the new block in.
    ASSERT_TRUE(cg_order_blocks(c->pool, f));
    // The new block is allocated without a terminator or predecessors, so its place comes from the
    // map alone, under the key of the block it follows.
    ir_block *extra = ir_block_alloc(f);
    ASSERT_NE(nullptr, extra);
    ptr_map inserted;
    ptr_map_init(&inserted, c->pool, ptr_map_pool_alloc, nullptr);
    ASSERT_TRUE(ptr_map_insert(&inserted, a, extra));
    ASSERT_TRUE(cg_relayout_with_inserted(c->pool, f, &inserted));
    ASSERT_EQ(3u, f->cfg->layout_count);
    EXPECT_EQ(a, f->cfg->layout[0]);
    EXPECT_EQ(extra, f->cfg->layout[1]);
    EXPECT_EQ(b, f->cfg->layout[2]);
    // The block list and the layout indices must agree with the layout array; extra takes index 1
    // and pushes b back to 2.
    EXPECT_EQ(extra, ir_block_next(a));
    EXPECT_EQ(b, ir_block_next(extra));
    EXPECT_EQ(1u, extra->layout_index);
}

} // namespace

namespace {

// A blend shader that keeps its inputs (the target's first switch) on
// hardware with the output mode saves the work registers above the first
// at its entry and restores them before a writeout that does not end it.
struct BlendSave : CgLayout {
    ir_block *entry = nullptr, *writes = nullptr, *exit = nullptr;
    ir_target *t = nullptr;
    gpu_instr *writeout = nullptr;

    // Builds a chain of three blocks, entry to writes to exit, with the writeout branch in the
    // middle one so that code still runs after it. regs_used counts registers from 0, so 4 means
    // registers 0-3.
    void build(uint32_t regs_used)
    {
        uint32_t hw = 0;
        // Takes the first known core that has the feature, so the test does not depend on one
        // particular hardware id.
        for (const hw_core_info &row : hw_known_cores)
            if (hw_has_feature(row.hw_id, 2)) {
                hw = row.hw_id;
                break;
            }
        ASSERT_NE(0u, hw);
        compiler_options *o = compiler_options_create(c->pool);
        compiler_options_set_hw_id(o, hw);
        t = ir_target_create(c->pool, IR_STAGE_BLEND, o);
        t->switch_words[0] = 1;
        c->target = t;
        c->module->target = t;
        c->module->codegen = pool_alloc(c->pool, sizeof(cg_module_fields));
        f = function("main");
        entry = ir_build_block(c, f);
        writes = ir_build_block(c, f);
        exit = ir_build_block(c, f);
        ASSERT_TRUE(ir_block_set_terminator(c, entry, IR_OP_BR, nullptr, writes, nullptr));
        ASSERT_TRUE(ir_block_set_terminator(c, writes, IR_OP_BR, nullptr, exit, nullptr));
        ASSERT_TRUE(ir_block_set_return(c, exit, 0, nullptr));
        ASSERT_TRUE(cg_order_blocks(c->pool, f));
        word_in(entry);
        instruction_word *w = word_in(writes);
        writeout = gpu_instr_create(c->pool, UNIT_BRANCH, 775, 0);
        w->slot_branch = writeout;
        w->slot_mask = UNIT_BRANCH;
        // The writeout's word ends its block, and the guard must keep that true for whichever word
        // holds the branch afterwards.
        w->ends_block = 1;
        ir_node *colour = ir_new_float_splat(c, writes, 4, IR_SIZE_32, 1.0);
        writes->outputs = ir_output_binding_create(c->pool, colour, 0, nullptr, nullptr);
        word_in(exit);
        // Set last, on the finished function: this count decides how many registers the guard
        // saves.
        cg_cfg_attach(c->pool, f->cfg)->regs_used = regs_used;
    }

    // Counts by walking the list, so words the guard inserts are included.
    uint32_t words(ir_block *b)
    {
        uint32_t n = 0;
        for (instruction_word *w = cg_block_of(b)->word_head; w; w = w->next)
            ++n;
        return n;
    }
};

TEST_F(BlendSave, RegistersAboveTheFirstGoToTheStackAndComeBackBeforeAWriteout)
{
    build(4);
    ASSERT_TRUE(cg_guard_fragment_outputs(c->pool, f, t));
    // Registers 1-3: two word pairs, moves through temporaries 32 and 33.
    instruction_word *w = cg_block_of(entry)->word_head;
    std::vector<int32_t> saved, offsets;
    for (int pair = 0; pair < 2; ++pair) {
        ASSERT_EQ((uint32_t)WORD_KIND_ARITH, w->kind);
        ASSERT_EQ((uint32_t)WORD_KIND_LS, w->next->kind);
        gpu_instr *moves[2] = {w->slot_v0, w->slot_v1}, *stores[2] = {w->next->slot_ls0, w->next->slot_ls1};
        for (int k = 0; k < 2; ++k) {
            // Three registers leave the second pair half empty, so a missing move is skipped and
            // not an error.
            if (!moves[k])
                continue;
            EXPECT_EQ(123, moves[k]->opcode);
            EXPECT_EQ(REG_TEMP_FIRST + k, moves[k]->dest_reg);
            saved.push_back(moves[k]->operands[1].reg);
            ASSERT_NE(nullptr, stores[k]);
            EXPECT_EQ(448, stores[k]->opcode);
            // The move fills a temporary and the store in the next word reads it back from the
            // matching lane of the pair, so the two words have to stay adjacent and in this order.
            EXPECT_EQ(REG_TEMP_READ_0 + k, stores[k]->operands[2].reg);
            EXPECT_EQ(49, stores[k]->operands[0].reg);
            offsets.push_back(stores[k]->operands[0].const_offset);
        }
        w = w->next->next;
    }
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), saved);
    ASSERT_EQ(3u, offsets.size());
    // One register takes 16 bytes of stack, so the three slots lie at the first offset, +16 and
    // +32.
    EXPECT_EQ(offsets[0] + 16, offsets[1]);
    EXPECT_EQ(offsets[0] + 32, offsets[2]);
    // The writeout block: its word, two load words, the branch's new word.
    ASSERT_EQ(4u, words(writes));
    // The branch moves into a new last word, because the loads must run before the writeout; the
    // old word keeps its place without it.
    instruction_word *last = cg_block_of(writes)->word_tail;
    EXPECT_EQ(writeout, last->slot_branch);
    EXPECT_EQ(1u, last->ends_block);
    EXPECT_NE(nullptr, last->slot_v0) << "the block's colour write";
    EXPECT_EQ(nullptr, cg_block_of(writes)->word_head->slot_branch);
    std::vector<int32_t> restored;
    for (instruction_word *l = cg_block_of(writes)->word_head->next; l != last; l = l->next)
        for (gpu_instr *i : {l->slot_ls0, l->slot_ls1})
            if (i) {
                EXPECT_EQ(392, i->opcode);
                // Loads are compared with the saved offsets in the same order, so a register
                // restored from another one's slot would fail here.
                EXPECT_EQ(offsets[restored.size()], i->operands[0].const_offset);
                restored.push_back(i->dest_reg);
            }
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), restored);
}

TEST_F(BlendSave, OneWorkRegisterSavesNothing)
{
    // With one register in use there is nothing above register 0 to save, so both blocks keep
    // their single word and the branch stays where it was built.
    build(1);
    ASSERT_TRUE(cg_guard_fragment_outputs(c->pool, f, t));
    EXPECT_EQ(1u, words(entry));
    EXPECT_EQ(1u, words(writes));
}

} // namespace
