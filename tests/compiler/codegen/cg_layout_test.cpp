// Output write placeholders at the exits of fragment and blend shaders, and
// the layout after inserted blocks.
#include <vector>

#include "api/compiler_options.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "support/IrTestContext.h"

namespace {

std::vector<int> lanes(const swizzle_mask &m, uint32_t n = 4)
{
    std::vector<int> out;
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(m.lanes[i]);
    return out;
}

struct CgLayout : vornoc_test::IrFixture {
    ir_function *f = nullptr;

    ir_target *make_target(uint32_t stage)
    {
        ir_target *t = ir_target_create(c->pool, stage, compiler_options_create(c->pool));
        c->target = t;
        c->module->target = t;
        return t;
    }

    instruction_word *word_in(ir_block *b)
    {
        if (!b->codegen)
            b->codegen = pool_alloc(c->pool, sizeof(cg_block_fields));
        cg_block_fields *bf = cg_block_of(b);
        instruction_word *w = instruction_word_create(c->pool, WORD_KIND_ARITH, 0, nullptr);
        w->prev = bf->word_tail;
        if (bf->word_tail)
            bf->word_tail->next = w;
        else
            bf->word_head = w;
        bf->word_tail = w;
        return w;
    }
};

TEST_F(CgLayout, PlaceholdersKeepTheOutputBytesLive)
{
    gpu_instr *p = cg_output_placeholder(c->pool, 1, 0xF000, 1);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(48, p->opcode);
    EXPECT_EQ(1, p->dest_reg);
    EXPECT_EQ((std::vector<int>{255, 255, 255, 3}), lanes(p->dest_lanes));
    EXPECT_EQ(1, p->operands[1].reg);
    EXPECT_EQ((std::vector<int>{255, 255, 255, 3}), lanes(p->operands[1].swizzle));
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
    ASSERT_TRUE(cg_add_output_writes(c->pool, blend, b, w2, 1, nullptr, wide, seven));
    EXPECT_NE(nullptr, w2->slot_lut) << "V1 is taken by the exit write";
    ASSERT_NE(nullptr, w2->slot_s0);
    EXPECT_EQ((std::vector<int>{255, 255, 2, 255}), lanes(w2->slot_s0->dest_lanes));

    ir_target *fragment = make_target(IR_STAGE_FRAGMENT);
    instruction_word *w3 = word_in(b);
    ASSERT_TRUE(cg_add_output_writes(c->pool, fragment, b, w3, 1, nullptr, nullptr, nullptr));
    ASSERT_NE(nullptr, w3->slot_v1);
    EXPECT_EQ(64, w3->slot_v1->opcode);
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
    ASSERT_TRUE(cg_order_blocks(c->pool, f));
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
    EXPECT_EQ(extra, ir_block_next(a));
    EXPECT_EQ(b, ir_block_next(extra));
    EXPECT_EQ(1u, extra->layout_index);
}

} // namespace
