// The vertex-and-edge store: ids, edge list order, copies, moves, marks
// and the depth-first walk.
#include <gtest/gtest.h>

#include <vector>

#include "../support/TestHeap.h"
#include "ir/graph_arena.h"

namespace {

using vornoc_test::TestRoot;

// The graph_vertex header comes first because the arena hands out graph_vertex pointers to blocks
// of sizeof(Vertex), and the list heads follow it. The fixture's arena is created with 2 edge
// kinds, each with an outgoing and an incoming list, so 2 x 2 = 4 heads are needed. Raising the
// kind count in SetUp means growing this array too.
struct Vertex {
    graph_vertex header;
    ir_edge *heads[4];
};

struct GraphArena : testing::Test {
    TestRoot r;
    mem_pool pool;
    graph_arena *arena = nullptr;

    // The pool must exist before the arena, which is allocated from it. A failed ASSERT here keeps
    // the test body from running, so the tests use arena without checking it. The null counter
    // makes the arena count its ids by itself.
    void SetUp() override
    {
        ASSERT_TRUE(pool_init(&pool, 0, &r.root));
        arena = graph_arena_create(&pool, nullptr, nullptr, sizeof(Vertex), sizeof(ir_edge), 2);
        ASSERT_NE(arena, nullptr);
    }
    // Releasing the pool is the only cleanup: the tests never free vertices, extra arenas or the
    // arrays of graph_dfs_postorder one by one.
    void TearDown() override { pool_release(&pool); }

    // Allocates a vertex and by default pushes it on the front of the arena's vertex_list, so the
    // list runs from newest to oldest. The linking is done by hand here, apart from
    // graph_vertex_alloc.
    graph_vertex *vertex(bool listed = true)
    {
        graph_vertex *v = graph_vertex_alloc(arena);
        if (listed) {
            v->next = arena->vertex_list;
            if (v->next)
                v->next->prev = v;
            arena->vertex_list = v;
        }
        return v;
    }

    // Collects the vertex at the other end of each edge in list order: targets for GRAPH_SIDE_OUT,
    // sources for GRAPH_SIDE_IN. Parallel edges give repeated entries, and a vertex without such
    // edges gives an empty vector. Comparing the result with a literal vector therefore checks
    // order as well as membership.
    static std::vector<graph_vertex *> far_ends(graph_vertex *v, uint32_t kind, uint32_t side)
    {
        std::vector<graph_vertex *> out;
        for (ir_edge *e = graph_first_edge(v, kind, side); e; e = graph_next_edge(e, side))
            out.push_back(graph_edge_far(e, side));
        return out;
    }
};

TEST_F(GraphArena, SharedCounterGivesIncreasingIdsAcrossArenas)
{
    uint32_t counter = 1;
    graph_arena *a = graph_arena_create(&pool, &counter, nullptr, sizeof(Vertex), sizeof(ir_edge), 1);
    graph_arena *b = graph_arena_create(&pool, &counter, nullptr, sizeof(Vertex), sizeof(ir_edge), 1);
    uint32_t last = 0;
    for (int i = 0; i < 10; ++i) {
        graph_vertex *v = graph_vertex_alloc(i % 2 ? a : b);
        EXPECT_GT(v->id, last);
        last = v->id;
    }
    // The ten vertices above advanced only the shared counter, so the fixture's arena still gives
    // its first id, 2.
    EXPECT_EQ(graph_vertex_alloc(arena)->id, 2u) << "an own counter starts at 1 and pre-increments";
}

TEST_F(GraphArena, NewEdgesGoToTheFrontAndUnlinkBothWays)
{
    graph_vertex *a = vertex(), *b = vertex(), *c = vertex();
    ir_edge *ab = graph_edge_add(arena, a, b, 0);
    graph_edge_add(arena, a, c, 0);
    EXPECT_EQ(far_ends(a, 0, GRAPH_SIDE_OUT), (std::vector<graph_vertex *>{c, b}));
    // One delete has to take the edge out of two lists, a's outgoing and b's incoming; both are
    // checked.
    graph_edge_delete(ab);
    EXPECT_EQ(far_ends(a, 0, GRAPH_SIDE_OUT), (std::vector<graph_vertex *>{c}));
    EXPECT_TRUE(far_ends(b, 0, GRAPH_SIDE_IN).empty());
    EXPECT_TRUE(far_ends(a, 1, GRAPH_SIDE_OUT).empty()) << "kinds keep separate lists";
}

TEST_F(GraphArena, CopyKeepsOrderAheadOfExistingEdgesAndLinksClones)
{
    graph_vertex *x = vertex(), *y = vertex(), *z = vertex(), *a = vertex(), *b = vertex();
    graph_edge_add(arena, y, a, 1);
    ir_edge *xa = graph_edge_add(arena, x, a, 1);  // a's list: [x, y]
    xa->word = 42;
    graph_edge_add(arena, z, b, 1);
    // The kinds to copy are given as a bit mask, so 1u << 1 selects kind 1 alone. The copies [x,
    // y] land ahead of b's existing edge from z and keep a's order.
    ASSERT_TRUE(graph_copy_edges(arena, a, b, 1u << 1, GRAPH_SIDE_IN));
    EXPECT_EQ(far_ends(b, 1, GRAPH_SIDE_IN), (std::vector<graph_vertex *>{x, y, z}));
    ir_edge *copy = graph_first_edge(b, 1, GRAPH_SIDE_IN);
    EXPECT_EQ(copy->clone, xa);
    EXPECT_EQ(xa->clone, copy);
    EXPECT_EQ(copy->word, 42u);
    // A copy also joins the list at its unchanged end: x now has two outgoing edges, the new one
    // to b in front of the original to a.
    EXPECT_EQ(far_ends(x, 1, GRAPH_SIDE_OUT), (std::vector<graph_vertex *>{b, a}));
    graph_edge_delete(copy);
    EXPECT_EQ(xa->clone, nullptr) << "unlinking clears the clone link both ways";
}

TEST_F(GraphArena, MoveSplicesInFront)
{
    graph_vertex *a = vertex(), *b = vertex(), *p = vertex(), *q = vertex(), *s = vertex();
    graph_edge_add(arena, a, q, 0);
    graph_edge_add(arena, a, p, 0);
    graph_edge_add(arena, b, s, 0);
    // a's list is [p, q] and b's is [s], so the splice gives [p, q, s]. The edges are moved, not
    // copied, which is why p's incoming list afterwards names b alone.
    graph_move_out_edges(arena, a, b, 0);
    EXPECT_EQ(far_ends(b, 0, GRAPH_SIDE_OUT), (std::vector<graph_vertex *>{p, q, s}));
    EXPECT_TRUE(far_ends(a, 0, GRAPH_SIDE_OUT).empty());
    EXPECT_EQ(far_ends(p, 0, GRAPH_SIDE_IN), (std::vector<graph_vertex *>{b}));
}

// Unlinking from the middle, the head and the tail of lists that were
// reordered, spliced and re-ended since the edges went in, on both sides.
TEST_F(GraphArena, UnlinkAfterSwapSpliceAndSetEnd)
{
    graph_vertex *a = vertex(), *b = vertex(), *p = vertex(), *q = vertex(), *r = vertex(), *s = vertex(),
                 *t = vertex();
    ir_edge *at = graph_edge_add(arena, a, t, 0);
    ir_edge *as = graph_edge_add(arena, a, s, 0);
    ir_edge *ar = graph_edge_add(arena, a, r, 0);
    ir_edge *aq = graph_edge_add(arena, a, q, 0);
    ir_edge *ap = graph_edge_add(arena, a, p, 0);  // a: [p, q, r, s, t]
    graph_edges_swap(ap, aq);                      // a: [q, p, r, s, t]
    ASSERT_EQ(far_ends(a, 0, GRAPH_SIDE_OUT), (std::vector<graph_vertex *>{q, p, r, s, t}));
    // ap was the head until the swap put it second, so this unlinks from the middle and would go
    // wrong if the swap had left stale neighbour links.
    graph_edge_delete(ap);
    EXPECT_EQ(far_ends(a, 0, GRAPH_SIDE_OUT), (std::vector<graph_vertex *>{q, r, s, t}));
    ir_edge *bp = graph_edge_add(arena, b, p, 0);
    graph_move_out_edges(arena, a, b, 0);  // b: [q, r, s, t, p]
    // bp was b's only edge before the splice and is now the tail; aq, deleted next, is the head.
    graph_edge_delete(bp);
    graph_edge_delete(aq);
    EXPECT_EQ(far_ends(b, 0, GRAPH_SIDE_OUT), (std::vector<graph_vertex *>{r, s, t}));
    // End 1 is the target, so as leaves s's incoming list and enters r's, while its place in b's
    // outgoing list stays.
    graph_edge_set_end(as, 1, r);  // r's incoming: [b, b], the moved edge first
    EXPECT_EQ(far_ends(r, 0, GRAPH_SIDE_IN).size(), 2u);
    EXPECT_TRUE(far_ends(s, 0, GRAPH_SIDE_IN).empty());
    // ar is the head of b's outgoing list but the tail of r's incoming one. Once it is gone, as
    // must be first there with no successor.
    graph_edge_delete(ar);
    EXPECT_EQ(graph_first_edge(r, 0, GRAPH_SIDE_IN), as);
    EXPECT_EQ(as->next_in, nullptr);
    graph_edge_delete(at);
    graph_edge_delete(as);
    EXPECT_TRUE(far_ends(b, 0, GRAPH_SIDE_OUT).empty());
    EXPECT_TRUE(far_ends(r, 0, GRAPH_SIDE_IN).empty());
    EXPECT_TRUE(far_ends(t, 0, GRAPH_SIDE_IN).empty());
    for (graph_vertex *v : {a, p, q, s})
        EXPECT_TRUE(far_ends(v, 0, GRAPH_SIDE_IN).empty() && far_ends(v, 0, GRAPH_SIDE_OUT).empty());
}

TEST_F(GraphArena, MarksSlotsAndGenerationOverflow)
{
    graph_vertex *v = vertex();
    int32_t m1 = graph_mark_begin(arena), m2 = graph_mark_begin(arena), m3 = graph_mark_begin(arena);
    EXPECT_NE(m1, GRAPH_MARK_NONE);
    EXPECT_NE(m3, GRAPH_MARK_NONE);
    EXPECT_EQ(graph_mark_begin(arena), GRAPH_MARK_NONE) << "a fourth concurrent mark";
    graph_set_mark(v, m2);
    EXPECT_TRUE(graph_is_marked(v, m2));
    EXPECT_FALSE(graph_is_marked(v, m1));
    // All three slots have to be given back, since a further graph_mark_begin would otherwise
    // return GRAPH_MARK_NONE as the fourth one did.
    graph_mark_end(arena, m1);
    graph_mark_end(arena, m2);
    graph_mark_end(arena, m3);

    // Mark in generation 1 of slot 0, then force the counter past the limit.
    int32_t first = graph_mark_begin(arena);
    graph_set_mark(v, first);
    graph_mark_end(arena, first);
    arena->generation[0] = GRAPH_GENERATION_LIMIT;
    int32_t wrapped = graph_mark_begin(arena);
    // The generation sits above the low five bits of a mark, so generation 1 means a value from 32
    // to 63. The cast keeps the shift unsigned.
    EXPECT_EQ((uint32_t)wrapped >> 5, 1u) << "the generation starts over at 1";
    EXPECT_FALSE(graph_is_marked(v, wrapped)) << "an old mark must not look fresh after the wrap";
    graph_mark_end(arena, wrapped);
}

TEST_F(GraphArena, DepthFirstPostOrderOverACycle)
{
    graph_vertex *a = vertex(), *b = vertex(), *c = vertex();
    graph_edge_add(arena, a, b, 0);
    graph_edge_add(arena, b, c, 0);
    graph_edge_add(arena, c, a, 0);
    int32_t mark = graph_mark_begin(arena);
    // On entry count is the capacity of the result, on return the number of vertices written.
    uint32_t count = 3;
    graph_vertex **order = graph_dfs_postorder(&pool, arena, 0, a, GRAPH_SIDE_OUT, mark, &count);
    graph_mark_end(arena, mark);
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(order[0], c);
    EXPECT_EQ(order[2], a) << "the start vertex comes last";

    // The second walk needs a new mark, because the first one left all three vertices marked as
    // visited.
    mark = graph_mark_begin(arena);
    count = 2;
    graph_dfs_postorder(&pool, arena, 0, a, GRAPH_SIDE_OUT, mark, &count);
    graph_mark_end(arena, mark);
    EXPECT_EQ(count, 3u) << "a full array reports capacity + 1";
}

TEST_F(GraphArena, DepthFirstPostOrderOverTwoBranches)
{
    // Out-edges are walked newest first: from a, c's branch comes before b's.
    graph_vertex *a = vertex(), *b = vertex(), *c = vertex(), *d = vertex(), *e = vertex();
    graph_edge_add(arena, a, b, 0);
    graph_edge_add(arena, a, c, 0);
    graph_edge_add(arena, b, d, 0);
    graph_edge_add(arena, c, e, 0);
    int32_t mark = graph_mark_begin(arena);
    uint32_t count = 5;
    graph_vertex **order = graph_dfs_postorder(&pool, arena, 0, a, GRAPH_SIDE_OUT, mark, &count);
    graph_mark_end(arena, mark);
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(count, 5u);
    // a's outgoing list is [c, b]. The walk goes down c to e and finishes e, then c; it then goes
    // down b to d and finishes d, then b; a finishes last.
    graph_vertex *expected[] = {e, c, d, b, a};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(order[i], expected[i]) << "position " << i;
}

} // namespace
