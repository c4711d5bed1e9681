// The analyses the passes share, and the control-flow legalisation that
// prepares functions for them: dominator and post-dominator trees, the
// loop nest and its counted-loop matchers.
#include <gtest/gtest.h>

#include "../ir/support/IrTestContext.h"
#include "support/mem_pool.h"
#include "ir/ir_pass.h"
#include "passes/dom_tree.h"
#include "passes/loop_nest.h"
#include "passes/passes.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

using namespace vornoc_test;

namespace {

// Builds small control-flow graphs block by block and checks what the analyses say about them. The
// fixture keeps one function, a scratch pool and a pass context; the helpers add blocks, nodes and
// terminators to them. Edges must be in place before dom_trees_build() or loop_tree_build() is
// called, and a changed graph needs a new build. Their results are read back through the blocks
// themselves, from the dom_ and postdom_ queries or a block's loop field. The last test changes
// the graph with legalize_cfg() first and then builds the trees.
struct Analysis : IrFixture {
    ir_function *f = nullptr;
    mem_pool pool = {};
    pass_context p = {};

    void SetUp() override
    {
        // The base set-up runs first, since the function and the pool below are both made from its
        // context.
        IrFixture::SetUp();
        f = function("main", 1, IR_TYPE_INT32, 1, IR_TYPE_INT32);
        ASSERT_TRUE(pool_init(&pool, 0, &c->root));
        p.context = c;
        p.module = c->module;
        p.pool = &pool;
        p.function = f;
        p.counter = 1;
    }

    void TearDown() override
    {
        // The pool was set up on the context's root, so it is released before the base class takes
        // its turn.
        pool_release(&pool);
        IrFixture::TearDown();
    }

    ir_block *block() { return ir_build_block(c, f); }
    // A new function whose entry returns its parameter, with or without a
    // block that nothing reaches jumping into the entry; that block or null.
    ir_block *entryReturningAlone(bool with_lost_block, ir_block *&entry)
    {
        // f is replaced but p.function still names the function from SetUp(), so tests using this
        // helper hand f to the analysis directly and leave p alone.
        f = function(with_lost_block ? "lost" : "alone", 1, IR_TYPE_INT32, 1, IR_TYPE_INT32);
        entry = block();
        ret(entry, param(entry));
        ir_block *lost = with_lost_block ? block() : nullptr;
        if (lost)
            jump(lost, entry);
        return lost;
    }
    // Each call adds another node that reads parameter 0, in the block given.
    ir_node *param(ir_block *b) { return ir_build_getparam(c, b, IR_TYPE_INT32, 0); }
    ir_node *test(ir_block *b, uint32_t cond, ir_node *x, ir_node *y)
    {
        return ir_build_op2_mod(c, b, IR_OP_ICMP, IR_TYPE_BOOL32, cond, x, y);
    }
    // The first target is taken when cond is true. ASSERT_TRUE returns only from this helper, so
    // the test itself goes on after a failure here.
    void branch(ir_block *b, ir_node *cond, ir_block *taken, ir_block *other)
    {
        ASSERT_TRUE(ir_build_terminator(c, b, IR_OP_BR, cond, taken, other));
    }
    void jump(ir_block *b, ir_block *to) { ASSERT_TRUE(ir_build_terminator(c, b, IR_OP_BR, nullptr, to, nullptr)); }
    void ret(ir_block *b, ir_node *v) { ASSERT_TRUE(ir_build_return(c, b, 1, &v)); }
};

TEST_F(Analysis, DominatorsFrontiersAndPostDominatorsOfADiamond)
{
    // The lost block jumps to join but has no predecessor. It tests that an edge from unreachable
    // code does not disturb the dominators of join.
    ir_block *entry = block(), *a = block(), *b = block(), *join = block(), *lost = block();
    ir_node *x = param(entry);
    branch(entry, test(entry, IR_COND_SLT, x, i32(entry, 0)), a, b);
    jump(a, join);
    jump(b, join);
    ret(join, x);
    jump(lost, join);
    ASSERT_TRUE(dom_trees_build(&pool, f, 1));
    // The root is its own immediate dominator, which tells it apart from an unreachable block,
    // whose answer is null.
    EXPECT_EQ(dom_idom(entry), entry);
    EXPECT_EQ(dom_idom(a), entry);
    EXPECT_EQ(dom_idom(join), entry);
    EXPECT_EQ(dom_idom(lost), nullptr) << "unreachable from the entry";
    EXPECT_FALSE(dom_dominates(entry, lost));
    EXPECT_TRUE(dom_dominates(join, join));
    EXPECT_FALSE(dom_dominates(a, join));
    // The frontier of a is where its dominance ends: a dominates itself, a predecessor of join,
    // but not join, which b reaches too.
    EXPECT_TRUE(ptr_set_contains(dom_frontier(a), join));
    // The entry dominates each block it can reach, so its dominance ends nowhere.
    EXPECT_EQ(ptr_set_size(dom_frontier(entry)), 0);
    // The children are a, b and join; join hangs below the entry because neither arm dominates it.
    EXPECT_EQ(ptr_set_size(dom_children(entry)), 3);
    EXPECT_FALSE(ptr_set_contains(dom_children(entry), lost));
    EXPECT_EQ(dom_common_dominator(a, b), entry);
    EXPECT_EQ(postdom_ipdom(a), join);
    EXPECT_EQ(postdom_ipdom(entry), join);
    EXPECT_TRUE(ptr_set_contains(postdom_frontier(a), entry)) << "entry has two successors";
    EXPECT_TRUE(postdom_postdominates(join, entry));
    EXPECT_FALSE(postdom_postdominates(a, entry));
    // Two blocks are control equivalent when one dominates the other and is post-dominated by it.
    // The entry and join run together or not at all, while a runs on one arm only.
    EXPECT_TRUE(dom_control_equivalent(entry, join));
    EXPECT_FALSE(dom_control_equivalent(entry, a));
}

TEST_F(Analysis, DeepChainsNeedNoHostRecursion)
{
    // A straight chain as long as a big unrolled shader.
    ir_block *first = block(), *prev = first;
    // The chain has 20001 blocks, so a tree walk that called itself once per block would need as
    // many stack frames.
    for (int i = 0; i < 20000; ++i) {
        ir_block *next = block();
        jump(prev, next);
        prev = next;
    }
    ret(prev, param(first));
    ASSERT_TRUE(dom_trees_build(&pool, f, 1));
    EXPECT_TRUE(dom_dominates(first, prev));
    EXPECT_TRUE(postdom_postdominates(prev, first));
}

TEST_F(Analysis, LoopNestDepthsKindsAndInnermostLoops)
{
    // entry -> outer header H <-> body; body holds a self loop S and an
    // inner loop I -> J -> I; a two-entry cycle X <-> Y is irreducible.
    ir_block *entry = block(), *h = block(), *s = block(), *i = block(), *j = block(), *latch = block(),
             *x = block(), *y = block(), *out = block();
    ir_node *v = param(entry);
    ir_node *t = test(entry, IR_COND_SLT, v, i32(entry, 3));
    jump(entry, h);
    branch(h, t, s, x);
    branch(s, t, s, i);
    jump(i, j);
    branch(j, t, i, latch);
    jump(latch, h);
    branch(x, t, y, out);
    branch(y, t, x, out);
    ret(out, v);
    // A second way into the X/Y cycle, straight into Y.
    ir_block *side = block();
    // This terminator takes the place of the earlier one, so h no longer leads to x. The cycle is
    // now entered from side alone, which branches to both x and y; neither of them dominates the
    // other, so the cycle has no single header.
    branch(h, t, s, side);  // h now: s or side
    branch(side, t, x, y);
    ir_loop *root = loop_tree_build(&pool, &pool, f);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(f->loop_tree, root);
    // A header's loop field names the loop it heads, not the one around it, so h, s and i lead
    // straight to the three loops.
    ir_loop *outer = (ir_loop *)h->loop, *self = (ir_loop *)s->loop, *inner = (ir_loop *)i->loop;
    EXPECT_EQ(((ir_loop *)entry->loop), root);
    EXPECT_EQ(outer->kind, IR_LOOP_REDUCIBLE);
    // Depth counts from the root at 0: the outer loop is 1, the loops directly inside it are 2.
    EXPECT_EQ(outer->depth, 1);
    EXPECT_EQ(self->kind, IR_LOOP_REDUCIBLE);
    EXPECT_EQ(self->depth, 2);
    EXPECT_EQ(ptr_set_size(self->blocks), 0) << "a self loop has no blocks besides its header";
    EXPECT_EQ(inner->parent, outer);
    EXPECT_EQ(j->loop, inner);
    EXPECT_TRUE(ptr_set_contains(outer->blocks, i)) << "a nested header belongs to its parent's set";
    EXPECT_EQ(latch->loop, outer);
    ir_loop *cycle = (ir_loop *)x->loop;
    ASSERT_NE(cycle, root);
    EXPECT_EQ(cycle->kind, IR_LOOP_IRREDUCIBLE);
    EXPECT_FALSE(ir_block_in_loop(out));
    EXPECT_TRUE(ir_block_in_loop(j));

    ptr_set innermost;
    ptr_set_init(&innermost, &pool);
    // Only reducible loops are collected here: the x and y cycle holds no other loop, yet it is
    // expected to be left out.
    ASSERT_TRUE(loop_collect_innermost(root, &innermost));
    EXPECT_TRUE(ptr_set_contains(&innermost, self));
    EXPECT_TRUE(ptr_set_contains(&innermost, inner));
    EXPECT_FALSE(ptr_set_contains(&innermost, outer));
    EXPECT_FALSE(ptr_set_contains(&innermost, cycle));

    ir_block *exit_block = nullptr;
    // The exit reported is the block inside the loop that branches out, j, and not latch, where
    // that branch lands.
    EXPECT_EQ(loop_find_single_exit(inner, &exit_block), 1);
    EXPECT_EQ(exit_block, j);
    ptr_set all;
    ptr_set_init(&all, &pool);
    // The collected set includes the loop's own header and the blocks of nested loops, unlike the
    // blocks field, which leaves out the header.
    ASSERT_TRUE(loop_collect_blocks(outer, &all));
    EXPECT_TRUE(ptr_set_contains(&all, h) && ptr_set_contains(&all, j) && ptr_set_contains(&all, s));
}

// A function of one block, alone or with a block nothing reaches jumping
// into it: the block is the dominator tree's root with no children or
// frontier; the jumping block hangs below it in the post-dominator tree.
TEST_F(Analysis, DominatorTreesOfOneBlock)
{
    // Both rounds share one pool; each builds its own function, so nothing on the blocks carries
    // over.
    for (bool with_lost_block : {false, true}) {
        SCOPED_TRACE(with_lost_block);
        ir_block *entry = nullptr;
        ir_block *lost = entryReturningAlone(with_lost_block, entry);
        // The only returning block is the exit, so here one block is the root of both trees.
        ASSERT_EQ(f->cfg->exit, entry);
        ASSERT_TRUE(dom_trees_build(&pool, f, 1));
        EXPECT_EQ(dom_idom(entry), entry);
        EXPECT_EQ(postdom_ipdom(entry), entry);
        // The sets must exist even when empty; a null set would be a different answer from "no
        // members".
        for (ptr_set *set : {dom_frontier(entry), dom_children(entry), postdom_frontier(entry)}) {
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(ptr_set_size(set), 0u);
        }
        ASSERT_NE(postdom_children(entry), nullptr);
        // Post-dominators follow edges backwards from the exit. That walk does reach the lost
        // block, which has no place in the dominator tree.
        EXPECT_EQ(ptr_set_size(postdom_children(entry)), lost ? 1u : 0u);
        EXPECT_TRUE(dom_dominates(entry, entry));
        EXPECT_TRUE(postdom_postdominates(entry, entry));
        if (lost) {
            EXPECT_EQ(dom_idom(lost), nullptr) << "unreachable from the entry";
            EXPECT_FALSE(dom_dominates(entry, lost));
            EXPECT_EQ(postdom_ipdom(lost), entry);
            EXPECT_TRUE(ptr_set_contains(postdom_children(entry), lost));
        }
    }
}

// An entry without successors, alone or reached from a block nothing
// reaches, has the root alone for its tree.
TEST_F(Analysis, LoopNestOfAnEntryWithoutSuccessors)
{
    for (bool with_lost_block : {false, true}) {
        SCOPED_TRACE(with_lost_block);
        ir_block *entry = nullptr;
        ir_block *lost = entryReturningAlone(with_lost_block, entry);
        ir_loop *root = loop_tree_build(&pool, &pool, f);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(f->loop_tree, root);
        EXPECT_EQ(root->kind, IR_LOOP_ROOT);
        EXPECT_EQ(root->header, entry);
        // The root stands for the function body rather than a real loop: depth 0, no parent, and
        // its header in neither the blocks set nor any loop.
        EXPECT_EQ(root->depth, 0);
        EXPECT_EQ(root->parent, nullptr);
        EXPECT_EQ(ptr_set_size(root->blocks), 0u);
        EXPECT_EQ(ptr_set_size(root->children), 0u);
        EXPECT_EQ(entry->loop, root);
        EXPECT_FALSE(ir_block_in_loop(entry));
        if (lost)
            EXPECT_EQ(lost->loop, nullptr) << "a block nothing reaches is in no loop";
        ptr_set innermost;
        ptr_set_init(&innermost, &pool);
        // The root has no children here, but it is still not reported as an innermost loop.
        ASSERT_TRUE(loop_collect_innermost(root, &innermost));
        EXPECT_EQ(ptr_set_size(&innermost), 0u);
    }
}

TEST_F(Analysis, CountedLoopMatchers)
{
    // The last column is the expected verdict of the simple matcher. The refused rows have a
    // negative start, a limit of 128 where 127 passes, a start above the limit, and a step of 2.
    struct Case {
        int32_t start, limit, step;
        int32_t simple;
    } cases[] = {{0, 127, 1, 1}, {-1, 10, 1, 0}, {0, 128, 1, 0}, {5, 4, 1, 0}, {0, 10, 2, 0}};
    for (const Case &k : cases) {
        // entry -> body (i = phi(start, next); next = i + step; next < limit ? body : out)
        ir_function *g = function("g", 0);
        ir_block *entry = ir_build_block(c, g), *body = ir_build_block(c, g), *out = ir_build_block(c, g);
        ASSERT_TRUE(ir_build_terminator(c, entry, IR_OP_BR, nullptr, body, nullptr));
        // The phi comes first because next is computed from it; its two inputs are added once both
        // values exist.
        ir_node *phi = ir_build_phi(c, body, IR_TYPE_INT32);
        ir_node *next = ir_build_op2(c, body, IR_OP_ADD, IR_TYPE_INT32, phi, i32(body, (uint32_t)k.step));
        ir_node *more = test(body, IR_COND_SLT, next, i32(body, (uint32_t)k.limit));
        // The body branches back to itself, so it is header and latch at once and the test sits at
        // the bottom, on the value already stepped.
        ASSERT_TRUE(ir_build_terminator(c, body, IR_OP_BR, more, body, out));
        ASSERT_TRUE(ir_build_phi_input(c, body, phi, i32(entry, (uint32_t)k.start), entry));
        ASSERT_TRUE(ir_build_phi_input(c, body, phi, next, body));
        ASSERT_TRUE(ir_build_return(c, out, 1, &next));
        ir_loop *root = loop_tree_build(&pool, &pool, g);
        ASSERT_NE(root, nullptr);
        ir_loop *l = (ir_loop *)body->loop;
        ir_node *found = nullptr;
        int64_t start = 0, limit = 0, step = 0;
        // The general matcher has to recognise the induction variable in all five rows, including
        // those the simple matcher refuses below.
        ASSERT_EQ(loop_match_induction(l, body, &found, &start, &limit, &step), 1);
        EXPECT_EQ(found, phi);
        EXPECT_EQ(start, k.start);
        EXPECT_EQ(step, k.step);
        // The three output pointers may be null when only the verdict is wanted.
        EXPECT_EQ(loop_match_simple_count(l, body, nullptr, nullptr, nullptr), k.simple)
            << k.start << " " << k.limit << " " << k.step;
    }

    // Header-tested: i = phi(0, i + 2); i >= 9 leaves: five trips.
    ir_block *entry = block(), *h = block(), *body = block(), *out = block();
    jump(entry, h);
    ir_node *phi = ir_build_phi(c, h, IR_TYPE_INT32);
    // Here a true condition leaves the loop. The phi takes 0, 2, 4, 6 and 8 into the body and
    // leaves at 10, so the distance of 9 over a step of 2 rounds up to 5.
    ir_node *done = test(h, IR_COND_SGE, phi, i32(h, 9));
    branch(h, done, out, body);
    ir_node *next = ir_build_op2(c, body, IR_OP_ADD, IR_TYPE_INT32, phi, i32(body, 2));
    jump(body, h);
    ASSERT_TRUE(ir_build_phi_input(c, h, phi, i32(entry, 0), entry));
    ASSERT_TRUE(ir_build_phi_input(c, h, phi, next, body));
    ret(out, phi);
    ASSERT_NE(loop_tree_build(&pool, &pool, f), nullptr);
    int32_t trips = 0;
    EXPECT_EQ(loop_match_header_count((ir_loop *)h->loop, nullptr, &trips), 1);
    EXPECT_EQ(trips, 5);
}

TEST_F(Analysis, LegalisedControlFlowReachesTheExitFromEveryBlock)
{
    // entry -> loop header H -> latch -> H forever; entry also returns.
    ir_block *entry = block(), *h = block(), *latch = block(), *out = block(), *dead = block();
    ir_node *v = param(entry);
    // A negative argument enters the endless loop, any other goes straight to out. Neither h nor
    // latch has a path to the exit yet, so a walk back from the exit would miss both.
    branch(entry, test(entry, IR_COND_SLT, v, i32(entry, 0)), h, out);
    jump(h, latch);
    jump(latch, h);
    ret(out, v);
    // Gives the dead block a value of its own besides its edge into out, so that removing the
    // block has to deal with both.
    ir_node *orphan = ir_build_op2(c, dead, IR_OP_ADD, IR_TYPE_INT32, i32(dead, 1), i32(dead, 2));
    jump(dead, out);
    (void)orphan;
    // The pass works on p.function, which is still f from SetUp().
    ASSERT_EQ(legalize_cfg(&p), 1);
    uint32_t blocks = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        EXPECT_NE(b, dead) << "the unreachable block is gone";
        ++blocks;
    }
    // The four left are entry, h, latch and out; the exit edge is added without a new block.
    EXPECT_EQ(blocks, 4u);
    EXPECT_NE(ir_block_find_succ_edge(latch, out), nullptr) << "the endless latch got a never-taken exit edge";
    // Trees are built only now, as legalisation changed the graph they describe.
    ASSERT_TRUE(dom_trees_build(&pool, f, 1));
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        EXPECT_TRUE(postdom_postdominates(out, b));
    EXPECT_EQ(ir_verify_function(f), "");
    // 5 is not below 0, so the run takes the returning arm and gives its argument back. A negative
    // argument would loop without end.
    IrRun run = ir_interpret(f, {ir_value_i32(5)});
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.results.at(0).lanes[0], 5u);
}

} // namespace
