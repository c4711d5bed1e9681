// Blocks, edges, terminators and dominators, with the dominators checked
// against a naive oracle on random graphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/hash_table.h"
#include "support/IrTestContext.h"
#include "support/ir_verify.h"

namespace {

using vornoc_test::IrFixture;

// Searches the layout array itself instead of reading the block's layout_index, so a test can
// check that the array and the stored index agree. A block missing from the layout gives ~0u.
uint32_t cfg_layout_index(ir_function *f, ir_block *b)
{
    for (uint32_t i = 0; i < f->cfg->layout_count; ++i)
        if (f->cfg->layout[i] == b)
            return i;
    return ~0u;
}

// GoogleTest builds a new fixture object for each test, so no test sees blocks or edges that
// another one put into f. Tests that need a further function call function() again.
struct IrCfg : IrFixture {
    ir_function *f = nullptr;

    void SetUp() override
    {
        IrFixture::SetUp();
        f = function();
    }

    // The callers treat bb[0] as the entry without setting cfg->entry, so the blocks have to be
    // built in ascending index order.
    std::vector<ir_block *> blocks(int n)
    {
        std::vector<ir_block *> out;
        for (int i = 0; i < n; ++i)
            out.push_back(ir_build_block(c, f));
        return out;
    }

    // Gives a branch the condition it needs to have two targets. The constant value itself counts
    // in the exit edge test, where an always true condition is what makes the edge not taken a
    // fake one.
    ir_node *truth(ir_block *b) { return ir_new_bool_splat(c, b, 1, 1, IR_SIZE_32); }

    // A failing ASSERT_TRUE returns from this helper only: the failure is recorded, but the
    // calling test runs on.
    void ret(ir_block *b) { ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr)); }

    // Keeps the order of the successor list, so a comparison with an expected vector checks the
    // order of the edges as well as their targets and flags.
    static std::vector<std::pair<ir_block *, uint32_t>> succs(ir_block *b)
    {
        std::vector<std::pair<ir_block *, uint32_t>> out;
        for (ir_edge *e = b->succs; e; e = e->next_out)
            out.push_back({ir_edge_target_block(e), e->flag});
        return out;
    }
};

TEST_F(IrCfg, BranchesListNotTakenFirst)
{
    auto bb = blocks(3);
    ASSERT_TRUE(ir_block_set_terminator(c, bb[0], IR_OP_BR, truth(bb[0]), bb[1], bb[2]));
    // The taken target bb[1] is passed first, yet its edge comes last and carries flag 1. The
    // other target heads the list with flag 0.
    EXPECT_EQ(succs(bb[0]), (std::vector<std::pair<ir_block *, uint32_t>>{{bb[2], 0}, {bb[1], 1}}));
    // Setting a terminator on a block that already has one replaces its edges: both old ones go,
    // and the single target of an unconditional jump gets flag 0, not 1.
    ASSERT_TRUE(ir_block_set_terminator(c, bb[0], IR_OP_BR, nullptr, bb[1], nullptr));
    EXPECT_EQ(succs(bb[0]), (std::vector<std::pair<ir_block *, uint32_t>>{{bb[1], 0}}));
    EXPECT_TRUE(ir_block_is_plain_jump(bb[0]));
    // A discard accepts no target, so the call reports failure with null.
    EXPECT_EQ(ir_block_set_terminator(c, bb[0], IR_OP_DISCARD, nullptr, bb[1], nullptr), nullptr);
    ASSERT_TRUE(ir_block_set_terminator(c, bb[0], IR_OP_BRD, truth(bb[0]), bb[1], bb[2]));
    // The head of the list is the edge to bb[2], the one not taken. Removing it leaves bb[1],
    // whose flag has to drop from 1 to 0 because a lone successor is no longer one side of a
    // choice.
    ir_cfg_remove_edge(bb[0]->succs);
    EXPECT_EQ(succs(bb[0]), (std::vector<std::pair<ir_block *, uint32_t>>{{bb[1], 0}}))
        << "the edge left alone is no longer a taken edge";
}

TEST_F(IrCfg, DiamondAndLoopDominators)
{
    auto bb = blocks(6);  // 0 entry, 1/2 arms, 3 join + loop header, 4 latch, 5 exit
    ir_block_set_terminator(c, bb[0], IR_OP_BR, truth(bb[0]), bb[1], bb[2]);
    ir_block_set_terminator(c, bb[1], IR_OP_BR, nullptr, bb[3], nullptr);
    ir_block_set_terminator(c, bb[2], IR_OP_BR, nullptr, bb[3], nullptr);
    ir_block_set_terminator(c, bb[3], IR_OP_BR, nullptr, bb[4], nullptr);
    ir_block_set_terminator(c, bb[4], IR_OP_BR, truth(bb[4]), bb[3], bb[5]);
    ret(bb[5]);
    ASSERT_TRUE(ir_function_update_dominators(c->pool, f));
    // Either arm can be bypassed through the other, so neither dominates the join and its
    // immediate dominator is the entry.
    EXPECT_EQ(bb[3]->idom, bb[0]);
    EXPECT_TRUE(ptr_set_contains(bb[1]->frontier, bb[3]));
    EXPECT_TRUE(ptr_set_contains(bb[2]->frontier, bb[3]));
    // The latch jumps to the header without dominating it, which puts the header in the latch's
    // frontier.
    EXPECT_TRUE(ptr_set_contains(bb[4]->frontier, bb[3]));
    // A loop header is in its own frontier: it dominates its predecessor bb[4] but does not
    // strictly dominate itself.
    EXPECT_TRUE(ptr_set_contains(bb[3]->frontier, bb[3]));
    // The first argument is the dominator and the second the dominated block. Nothing but the
    // entry itself dominates the entry.
    for (ir_block *x : bb)
        EXPECT_EQ(ir_block_dominates(x, bb[0]), x == bb[0]);
    // The dominator chain of bb[5] runs 5, 4, 3, 0 and that of bb[1] runs 1, 0, so they first meet
    // at the entry.
    EXPECT_EQ(ir_block_common_dominator(bb[1], bb[5]), bb[0]);
    EXPECT_EQ(vornoc_test::ir_verify_function(f), "");
}

// Dominators by definition: d dominates b when b is unreachable from the
// entry once d is removed.
std::map<int, std::set<int>> naive_dominators(int n, const std::vector<std::vector<int>> &edges)
{
    // For each d, a depth-first walk from vertex 0 that never enters d; whatever stays unseen is
    // dominated by d. As d itself is never seen, each vertex dominates itself. With edges 0-1,
    // 0-2, 1-3 and 2-3, removing 1 still leaves 3 seen through 2, so dom[3] is {0, 3}. Each vertex
    // must be reachable from 0 in the full graph, as an unreachable one would count as dominated
    // by every d.
    std::map<int, std::set<int>> dom;
    for (int d = 0; d < n; ++d) {
        std::vector<int> seen(n, 0);
        std::vector<int> stack;
        // When the entry is the vertex removed, the walk has no start and nothing is seen, so 0
        // dominates all vertices.
        if (d != 0) {
            stack.push_back(0);
            seen[0] = 1;
        }
        while (!stack.empty()) {
            int v = stack.back();
            stack.pop_back();
            for (int w : edges[v])
                if (w != d && !seen[w]) {
                    seen[w] = 1;
                    stack.push_back(w);
                }
        }
        for (int b = 0; b < n; ++b)
            if (!seen[b])
                dom[b].insert(d);
    }
    return dom;
}

TEST_F(IrCfg, DominatorsMatchANaiveOracleOnRandomGraphs)
{
    // The fixed seed makes each run build the same graphs, so a round number from a failure trace
    // can be reproduced.
    std::mt19937 rng(1234);
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(round);
        ir_function *g = function("g");
        // Between 2 and 15 blocks, small enough for the oracle's walk per removed vertex.
        int n = 2 + (int)(rng() % 14);
        std::vector<ir_block *> bb(n);
        for (int i = n - 1; i >= 0; --i)
            bb[i] = ir_block_alloc(g);
        // Link in index order with bb[0] as the entry.
        g->cfg->entry = bb[0];
        // Each step pushes a vertex at the head of the list, so counting down leaves bb[0] first.
        // The old head's prev link has to be set before vertex_list is overwritten.
        for (int i = n - 1; i >= 0; --i) {
            graph_arena *arena = g->cfg->arena;
            bb[i]->vertex.next = arena->vertex_list;
            if (arena->vertex_list)
                arena->vertex_list->prev = &bb[i]->vertex;
            arena->vertex_list = &bb[i]->vertex;
        }
        std::vector<std::vector<int>> edges(n);
        // A path keeps every block reachable; random extra edges make joins and loops.
        for (int i = 1; i < n; ++i) {
            // The source index is below i, so by induction each block has a path from bb[0]. The
            // oracle's answer depends on that.
            int from = (int)(rng() % i);
            edges[from].push_back(i);
        }
        // Adds 0 to 2n - 1 further edges with both ends free, so self loops, repeated pairs and
        // edges back into the entry can occur.
        for (int k = 0, extra = (int)(rng() % (2 * n)); k < extra; ++k)
            edges[rng() % n].push_back((int)(rng() % n));
        for (int i = 0; i < n; ++i)
            for (int to : edges[i])
                ASSERT_NE(ir_cfg_add_edge(g->cfg, bb[i], bb[to], 0), nullptr);
        ASSERT_TRUE(ir_function_update_dominators(c->pool, g));
        auto dom = naive_dominators(n, edges);
        // Compares the full dominator set of each block, not just the immediate dominator, so a
        // wrong answer for a single pair is caught.
        for (int b = 0; b < n; ++b) {
            std::set<int> got;
            for (int d = 0; d < n; ++d)
                if (ir_block_dominates(bb[d], bb[b]))
                    got.insert(d);
            ASSERT_EQ(got, dom[b]) << "block " << b;
        }
    }
}

TEST_F(IrCfg, ExitEdgeForAnInfiniteLoopAndItsRemoval)
{
    auto bb = blocks(4);  // 0 entry, 1 header, 2 latch jumping back, 3 exit
    // A condition that is no constant: that edge into the exit is real.
    ir_node *flag = ir_new_getparam(c, bb[0], IR_TYPE_BOOL32, 0);
    ir_block_set_terminator(c, bb[0], IR_OP_BR, flag, bb[1], bb[3]);
    ir_block_set_terminator(c, bb[1], IR_OP_BR, nullptr, bb[2], nullptr);
    ir_block_set_terminator(c, bb[2], IR_OP_BR, nullptr, bb[1], nullptr);
    ret(bb[3]);
    ASSERT_TRUE(ir_function_update_dominators(c->pool, f));
    // bb[1] and bb[2] jump to each other for ever and never reach the exit. The call turns the
    // latch's jump into a branch on constant true: the back edge becomes the taken one with flag
    // 1, and the edge to bb[3] exists in the graph but is never followed.
    ASSERT_TRUE(ir_block_add_exit_edge(c->pool, f, bb[2]));
    ir_node *cond = ir_block_condition(bb[2]);
    ASSERT_NE(cond, nullptr);
    EXPECT_TRUE(ir_constant_all_truth(cond, 1));
    EXPECT_EQ(succs(bb[2]), (std::vector<std::pair<ir_block *, uint32_t>>{{bb[3], 0}, {bb[1], 1}}));
    EXPECT_EQ(vornoc_test::ir_verify_function(f), "");

    // The exit keeps its real edge from bb[0], so the fake one can go. The latch must then be a
    // plain jump again, with its remaining edge back at flag 0.
    ASSERT_TRUE(ir_cfg_remove_fake_exit_edges(c->pool, f));
    EXPECT_EQ(succs(bb[2]), (std::vector<std::pair<ir_block *, uint32_t>>{{bb[1], 0}}));
    EXPECT_TRUE(ir_block_is_plain_jump(bb[2]));

    // When the fake edges are all the exit has, none goes.
    ir_function *g = function("g");
    ir_block *e = ir_build_block(c, g), *x = ir_build_block(c, g);
    // The constant condition always takes the edge from e to itself, so the edge to x counts as
    // fake, but it is the only way into the exit. The removal still reports success and leaves it
    // in place.
    ir_block_set_terminator(c, e, IR_OP_BR, truth(e), e, x);
    ASSERT_TRUE(ir_block_set_return(c, x, 0, nullptr));
    ASSERT_TRUE(ir_cfg_remove_fake_exit_edges(c->pool, g));
    EXPECT_NE(ir_block_find_succ_edge(e, x), nullptr);
}

TEST_F(IrCfg, SplitKeepsTheStoreAndItsInputsInTheFirstBlock)
{
    auto bb = blocks(2);
    ir_block *b = bb[0];
    // Both stores read this address. It has to stay with store1, and store2 can still read it from
    // the second block because b dominates that block.
    ir_node *address = ir_new_addr_of(c, b, ir_type_make_pointer(2, 7), nullptr);
    ir_node *value = i32(b, 1);
    ir_node *store1 = ir_build_store(c, b, IR_OP_STORE, IR_TYPE_VOID, 4, address, value);
    // Read by store2 alone, so it moves along with it.
    ir_node *other = i32(b, 2);
    ir_node *store2 = ir_build_store(c, b, IR_OP_STORE, IR_TYPE_VOID, 4, address, other);
    ir_block_set_terminator(c, b, IR_OP_BR, nullptr, bb[1], nullptr);
    ret(bb[1]);
    // Nodes are divided by what store1 needs, not merely by position. The old jump to bb[1] goes
    // to the new block, and b gets a plain jump to the new block instead.
    ir_block *nb = ir_block_split(b, store1, 1);
    ASSERT_NE(nb, nullptr);
    EXPECT_EQ(store1->block, b);
    EXPECT_EQ(address->block, b);
    EXPECT_EQ(value->block, b);
    EXPECT_EQ(store2->block, nb);
    EXPECT_EQ(other->block, nb);
    // The block boundary already puts store2 after store1, so no dependency is needed between
    // them.
    EXPECT_EQ(store2->deps, nullptr) << "dependency on the kept store dropped";
    EXPECT_EQ(succs(b), (std::vector<std::pair<ir_block *, uint32_t>>{{nb, 0}}));
    EXPECT_EQ(succs(nb), (std::vector<std::pair<ir_block *, uint32_t>>{{bb[1], 0}}));
    EXPECT_EQ(vornoc_test::ir_verify_function(f), "");
}

// Long input chains whose pending inputs pile up (each sum reads the longer
// chain first, a constant second): every input stays, however many wait at
// once; the unrelated nodes between them go.
TEST_F(IrCfg, SplitKeepsEveryInputOfALongChain)
{
    for (uint32_t length : {1u, 63u, 64u, 65u, 300u}) {
        ir_function *g = function(("chain" + std::to_string(length)).c_str());
        ir_block *b = ir_build_block(c, g), *after = ir_build_block(c, g);
        ir_node *address = ir_new_addr_of(c, b, ir_type_make_pointer(2, 7), nullptr);
        // The two lists record where each node must end up. With length 1, inputs holds the
        // address, the starting zero, one constant and one sum.
        std::vector<ir_node *> inputs{address}, unrelated;
        ir_node *sum = i32(b, 0);
        inputs.push_back(sum);
        for (uint32_t i = 0; i < length; ++i) {
            ir_node *k = i32(b, 1000 + i);
            // These constants sit between the members of the chain, so cutting the block at one
            // position could not separate them. Their values start at 5000 and never meet the 1000
            // to 1299 of the chain.
            unrelated.push_back(i32(b, 5000 + i));
            sum = ir_new_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, sum, k);
            inputs.push_back(k);
            inputs.push_back(sum);
        }
        ir_node *store = ir_build_store(c, b, IR_OP_STORE, IR_TYPE_VOID, 4, address, sum);
        ir_node *later = ir_build_store(c, b, IR_OP_STORE, IR_TYPE_VOID, 4, address, unrelated.back());
        ir_block_set_terminator(c, b, IR_OP_BR, nullptr, after, nullptr);
        ret(after);
        ir_block *nb = ir_block_split(b, store, 1);
        ASSERT_NE(nb, nullptr) << length;
        EXPECT_EQ(store->block, b) << length;
        EXPECT_EQ(later->block, nb) << length;
        for (ir_node *n : inputs)
            ASSERT_EQ(n->block, b) << length;
        for (ir_node *n : unrelated)
            ASSERT_EQ(n->block, nb) << length;
        // The extra one is the store itself, since the plain jump adds no node: 2 + 2 * length +
        // 1, which is 5 for length 1 and 603 for length 300.
        EXPECT_EQ(ir_block_node_count(b), inputs.size() + 1) << length;
        EXPECT_EQ(vornoc_test::ir_verify_function(g), "") << length;
    }
}

TEST_F(IrCfg, UnreachableBlocksCanBeRemoved)
{
    auto bb = blocks(3);
    ir_block_set_terminator(c, bb[0], IR_OP_BR, nullptr, bb[1], nullptr);
    ret(bb[1]);
    // bb[2] has no predecessor but still has an edge into bb[1], so removing it must also unlink
    // that edge.
    ir_block_set_terminator(c, bb[2], IR_OP_BR, nullptr, bb[1], nullptr);
    EXPECT_NE(vornoc_test::ir_verify_function(f), "") << "the verifier sees the unreachable block";
    ASSERT_TRUE(ir_function_remove_unreachable_blocks(c->pool, f));
    EXPECT_EQ(vornoc_test::ir_verify_function(f), "");
    // A single edge into bb[1] is left, the one from the entry.
    EXPECT_EQ(bb[1]->preds->next_in, nullptr);
}

TEST_F(IrCfg, FallThroughBlockForABranchOut)
{
    // Created last first: the block list reads a, t, s, x.
    ir_block *x = ir_build_block(c, f), *s = ir_build_block(c, f), *t = ir_build_block(c, f),
             *a = ir_build_block(c, f);
    // a is built last so that it heads the block list, hence the entry is set by hand.
    f->cfg->entry = a;
    ir_node *flag = ir_new_getparam(c, a, IR_TYPE_BOOL32, 0);
    ir_node *one = i32(a, 1);
    // The taken target t lies directly behind a, while s, reached when the branch is not taken,
    // does not. That is the layout that calls for a fall-through block.
    ir_block_set_terminator(c, a, IR_OP_BRNDOUT, flag, t, s);
    ir_block_set_terminator(c, t, IR_OP_BR, nullptr, s, nullptr);
    // The PHI has one input per edge into s. Once the new block stands between a and s, the input
    // recorded for a must name the new block, or the PHI no longer matches its predecessors.
    ir_node *phi = ir_new_phi(c, s, IR_TYPE_INT32);
    ir_phi_add_incoming(c, s, phi, one, a);
    ir_phi_add_incoming(c, s, phi, one, t);
    ir_block_set_terminator(c, s, IR_OP_BR, nullptr, x, nullptr);
    ir_block_set_return(c, x, 0, nullptr);
    ASSERT_EQ(vornoc_test::ir_verify_function(f), "");
    ASSERT_TRUE(ir_cfg_insert_fallthrough_blocks(c->pool, f));
    ir_block *between = ir_block_next(a);
    ASSERT_NE(between, t) << "a block was put right behind the branch";
    EXPECT_EQ(succs(a), (std::vector<std::pair<ir_block *, uint32_t>>{{between, 0}, {t, 1}}));
    EXPECT_EQ(succs(between), (std::vector<std::pair<ir_block *, uint32_t>>{{s, 0}}));
    EXPECT_NE(between->placeholders[0], nullptr);
    // The block list and the layout array both have to place the new block right behind a.
    EXPECT_EQ(cfg_layout_index(f, between), a->layout_index + 1);
    EXPECT_EQ(vornoc_test::ir_verify_function(f), "") << "the PHI input now arrives from the new block";
}

// The blocks an iterator hands out, in its order.
std::vector<ir_block *> drained(ir_block_iter &it)
{
    // Leaves the caller's iterator used up, so it must be initialised again for another pass.
    std::vector<ir_block *> blocks;
    for (ir_block *b = ir_block_iter_next(&it); b; b = ir_block_iter_next(&it))
        blocks.push_back(b);
    return blocks;
}

TEST_F(IrCfg, OrdersVisitReachableBlocks)
{
    auto bb = blocks(3);
    ir_block_set_terminator(c, bb[0], IR_OP_BR, truth(bb[0]), bb[1], bb[2]);
    ir_block_set_terminator(c, bb[1], IR_OP_BR, nullptr, bb[2], nullptr);
    ret(bb[2]);
    ir_block_iter it;
    ASSERT_TRUE(ir_block_iter_init_rpo(c->pool, f, &it));
    const std::vector<ir_block *> rpo = drained(it);
    // With the edge from bb[1] to bb[2], the only valid order is 0, 1, 2. The size and both ends
    // are enough to fix it.
    ASSERT_EQ(rpo.size(), 3u);
    EXPECT_EQ(rpo.front(), bb[0]);
    EXPECT_EQ(rpo.back(), bb[2]);
}

// A one-block function is ordered without a walk: the same orders as a walk
// gives, and the same failure when no mark slot is free for one.
TEST_F(IrCfg, OneAndTwoBlockOrdersAndTheirFailureWithoutAMarkSlot)
{
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        f = function(n == 1 ? "one" : "two");
        auto bb = blocks(n);
        if (n == 2)
            ir_block_set_terminator(c, bb[0], IR_OP_BR, nullptr, bb[1], nullptr);
        ret(bb[n - 1]);
        for (int postorder = 0; postorder < 2; ++postorder) {
            ir_block_iter it;
            ASSERT_TRUE(postorder ? ir_block_iter_init_postorder(c->pool, f, &it)
                                  : ir_block_iter_init_rpo(c->pool, f, &it));
            const std::vector<ir_block *> order = drained(it);
            // Both functions are straight lines, so reverse postorder is index order and postorder
            // is its reverse.
            std::vector<ir_block *> expected(bb);
            if (postorder)
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(order, expected);
        }
        // Takes all the mark slots of the arena. That each request succeeds also shows that the
        // iterators above hold no slot any more.
        int32_t marks[GRAPH_MARK_SLOTS];
        for (int32_t &m : marks)
            ASSERT_NE(m = graph_mark_begin(f->cfg->arena), GRAPH_MARK_NONE);
        ir_block_iter it;
        EXPECT_FALSE(ir_block_iter_init_rpo(c->pool, f, &it));
        EXPECT_FALSE(ir_block_iter_init_postorder(c->pool, f, &it));
        // Once the slots are given back the same call succeeds, so the failures above came from
        // the lack of a slot and left nothing broken.
        for (int32_t m : marks)
            graph_mark_end(f->cfg->arena, m);
        EXPECT_TRUE(ir_block_iter_init_rpo(c->pool, f, &it));
    }
}

} // namespace
