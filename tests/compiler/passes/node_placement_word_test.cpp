// Node placement borrows every node's first stage word for its records and
// releases the records with its scratch pool: each word must be back as it
// was, or a later reader (the code generator's annotation) takes a
// released record for its own.
#include <gtest/gtest.h>

#include <map>

#include "../ir/support/IrTestContext.h"
#include "codegen/cg_driver.h"
#include "passes/loop_nest.h"
#include "passes/passes.h"
#include "support/mem_pool.h"

namespace {

struct NodePlacementWord : vornoc_test::IrFixture {};

TEST_F(NodePlacementWord, EveryNodeGetsItsStageWordBack)
{
    ir_function *f = function("main", 2, IR_TYPE_INT32, 1, IR_TYPE_INT32);
    ir_block *entry = ir_build_block(c, f), *left = ir_build_block(c, f), *right = ir_build_block(c, f),
             *join = ir_build_block(c, f);
    ir_node *x = ir_build_getparam(c, entry, IR_TYPE_INT32, 0), *y = ir_build_getparam(c, entry, IR_TYPE_INT32, 1);
    // Computed at the entry, used on one side only: placement moves it.
    ir_node *moved = ir_build_op2(c, entry, IR_OP_MUL, IR_TYPE_INT32, x, y);
    ir_node *flag = ir_build_op2_mod(c, entry, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_SLT, x, y);
    ASSERT_TRUE(ir_build_terminator(c, entry, IR_OP_BR, flag, left, right));
    ir_node *l = ir_build_op2(c, left, IR_OP_ADD, IR_TYPE_INT32, moved, x);
    ASSERT_TRUE(ir_build_terminator(c, left, IR_OP_BR, nullptr, join, nullptr));
    ASSERT_TRUE(ir_build_terminator(c, right, IR_OP_BR, nullptr, join, nullptr));
    ir_node *merged = ir_build_phi(c, join, IR_TYPE_INT32);
    ASSERT_TRUE(ir_build_phi_input(c, join, merged, l, left));
    ASSERT_TRUE(ir_build_phi_input(c, join, merged, y, right));
    ASSERT_TRUE(ir_build_return(c, join, 1, &merged));
    ASSERT_TRUE(ir_function_update_dominators(c->pool, f));

    std::map<ir_node *, uint64_t> before;
    uint64_t mark = 0x5eed0000;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        for (ir_node *n = b->first; n; n = n->next)
            before[n] = n->stage_words[0] = ++mark;
        for (ir_node_list *p = b->phis; p; p = p->next)
            before[p->node] = p->node->stage_words[0] = ++mark;
    }
    ASSERT_EQ(1, place_nodes_in_best_block(c->pool, f));
    EXPECT_EQ(left, moved->block) << "the product moved to its only use";
    for (auto &e : before)
        EXPECT_EQ(e.second, e.first->stage_words[0]);
}

// The code generator runs placement just before selection and weighs
// spills, ranges and words by the loop depths it leaves on the blocks.
TEST_F(NodePlacementWord, LoopDepthsOutlastThePass)
{
    ir_function *f = function("main", 1, IR_TYPE_INT32, 1, IR_TYPE_INT32);
    ir_block *entry = ir_build_block(c, f), *h = ir_build_block(c, f), *body = ir_build_block(c, f),
             *out = ir_build_block(c, f);
    ir_node *x = ir_build_getparam(c, entry, IR_TYPE_INT32, 0);
    ASSERT_TRUE(ir_build_terminator(c, entry, IR_OP_BR, nullptr, h, nullptr));
    ir_node *i = ir_build_phi(c, h, IR_TYPE_INT32);
    ir_node *more = ir_build_op2_mod(c, h, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_SLT, i, x);
    ASSERT_TRUE(ir_build_terminator(c, h, IR_OP_BR, more, body, out));
    ir_node *next = ir_build_op2(c, body, IR_OP_ADD, IR_TYPE_INT32, i, x);
    ASSERT_TRUE(ir_build_terminator(c, body, IR_OP_BR, nullptr, h, nullptr));
    ASSERT_TRUE(ir_build_phi_input(c, h, i, x, entry));
    ASSERT_TRUE(ir_build_phi_input(c, h, i, next, body));
    ASSERT_TRUE(ir_build_return(c, out, 1, &i));
    ASSERT_TRUE(ir_function_update_dominators(c->pool, f));
    ASSERT_EQ(1, place_nodes_in_best_block(c->pool, f));
    EXPECT_EQ(0u, cg_block_loop_depth(entry));
    EXPECT_EQ(1u, cg_block_loop_depth(h));
    EXPECT_EQ(1u, cg_block_loop_depth(body));
    EXPECT_EQ(0u, cg_block_loop_depth(out));
}

TEST_F(NodePlacementWord, ALoneBlockDropsAnEarlierNestsRecord)
{
    ir_function *f = function("main", 1, IR_TYPE_INT32, 1, IR_TYPE_INT32);
    ir_block *entry = ir_build_block(c, f);
    ir_node *x = ir_build_getparam(c, entry, IR_TYPE_INT32, 0);
    ASSERT_TRUE(ir_build_return(c, entry, 1, &x));
    ir_loop stale = {};
    stale.depth = 3;
    entry->loop = &stale;
    ASSERT_EQ(1, place_nodes_in_best_block(c->pool, f));
    EXPECT_EQ(0u, cg_block_loop_depth(entry));
}

} // namespace
