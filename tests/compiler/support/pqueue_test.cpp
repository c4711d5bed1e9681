/*
 * Tests a priority queue of pointers in which the highest priority leaves first, equal priorities
 * leave in the order they were queued, and an item is held at most once. Small cases pin single
 * rules by looking at return values and at the entries array, and a long random run compares the
 * queue with a map. Each test starts with an empty queue on a fresh pool.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "TestHeap.h"
#include "support/pqueue.h"

using vornoc_test::TestRoot;

namespace {

class PriorityQueue : public ::testing::Test, protected TestRoot {
protected:
    mem_pool pool;
    pqueue q;
    // Only the addresses matter: they serve as distinct items, and subtracting items from a popped
    // pointer gives back its index.
    char items[64];
    void SetUp() override
    {
        ASSERT_EQ(1, pool_init(&pool, 0, &root));
        ASSERT_EQ(1, pqueue_init(&q, &pool));
    }
    void TearDown() override { pool_release(&pool); }
};

TEST_F(PriorityQueue, EqualPrioritiesPopInQueueOrder)
{
    char *a = &items[0], *b = &items[1], *c = &items[2];
    ASSERT_EQ(1, pqueue_push(&q, 5, a));
    ASSERT_EQ(1, pqueue_push(&q, 5, b));
    ASSERT_EQ(1, pqueue_push(&q, 7, c));
    EXPECT_EQ(c, pqueue_top(&q));
    EXPECT_EQ(c, pqueue_pop(&q));
    EXPECT_EQ(a, pqueue_pop(&q));
    EXPECT_EQ(b, pqueue_pop(&q));
    EXPECT_EQ(0u, pqueue_size(&q));
}

TEST_F(PriorityQueue, RequeueingMovesTheItem)
{
    ASSERT_EQ(1, pqueue_push(&q, 1, &items[0]));
    ASSERT_EQ(1, pqueue_push(&q, 5, &items[1]));
    // Pushing a queued item again replaces its priority, so the size stays 2 and the item, once
    // popped, leaves no older entry behind.
    ASSERT_EQ(1, pqueue_push(&q, 9, &items[0]));
    EXPECT_EQ(2u, pqueue_size(&q));
    EXPECT_EQ(9, pqueue_priority_of(&q, &items[0]));
    EXPECT_EQ(&items[0], pqueue_pop(&q));
    EXPECT_EQ(&items[1], pqueue_pop(&q));
    EXPECT_FALSE(pqueue_contains(&q, &items[0]));
}

TEST_F(PriorityQueue, EleventhPushDoublesCapacity)
{
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(1, pqueue_push(&q, i, &items[i]));
    EXPECT_EQ(10u, q.capacity);
    ASSERT_EQ(1, pqueue_push(&q, 10, &items[10]));
    EXPECT_EQ(20u, q.capacity);
    for (int i = 10; i >= 0; --i)
        ASSERT_EQ(&items[i], pqueue_pop(&q));
}

TEST_F(PriorityQueue, RemovingLastEntryMovesNothing)
{
    ASSERT_EQ(1, pqueue_push(&q, 9, &items[0]));
    ASSERT_EQ(1, pqueue_push(&q, 4, &items[1]));
    ASSERT_EQ(1, pqueue_push(&q, 3, &items[2]));
    pqueue_entry before[2] = {q.entries[0], q.entries[1]};
    EXPECT_EQ(&items[2], pqueue_remove(&q, &items[2]));
    EXPECT_EQ(2u, pqueue_size(&q));
    EXPECT_EQ(before[0].item, q.entries[0].item);
    EXPECT_EQ(before[1].item, q.entries[1].item);
}

// A slot in the middle refilled by the last entry must let it rise when it
// outranks its new parent.
TEST_F(PriorityQueue, RemovingFromTheMiddleKeepsHeapOrder)
{
    // Heap: 10 / 5 9 / 4 3 8 7
    const int priorities[] = {10, 5, 9, 4, 3, 8, 7};
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(1, pqueue_push(&q, priorities[i], &items[i]));
    ASSERT_EQ(&items[3], q.entries[3].item);
    // The last entry, 7, fills slot 3, whose parent is slot 1 with priority 5. Moving it only
    // downwards would leave 7 below 5.
    EXPECT_EQ(&items[3], pqueue_remove(&q, &items[3]));
    // 7 moved into the slot below 5 and must have risen above it.
    for (uint32_t i = 1; i < pqueue_size(&q); ++i)
        EXPECT_GE(q.entries[(i - 1) / 2].priority, q.entries[i].priority) << "entry " << i;
    std::vector<int> popped;
    while (pqueue_size(&q)) {
        void *top = pqueue_pop(&q);
        popped.push_back(priorities[(char *)top - items]);
    }
    EXPECT_EQ((std::vector<int>{10, 9, 8, 7, 5, 3}), popped);
}

TEST_F(PriorityQueue, RandomOperationsMatchReference)
{
    std::mt19937 rng(12345);
    std::map<void *, int> queued;
    for (int step = 0; step < 3000; ++step) {
        void *item = &items[rng() % 64];
        int op = rng() % 4;
        // An empty queue forces a push, so the pop below has something to return.
        if (op < 2 || queued.empty()) {
            int pr = (int)(rng() % 20) - 10;
            ASSERT_EQ(1, pqueue_push(&q, pr, item));
            // Overwriting the map value mirrors how a repeated push moves the item.
            queued[item] = pr;
        } else if (op == 2) {
            int best = INT32_MIN;
            for (auto &e : queued)
                best = std::max(best, e.second);
            void *top = pqueue_pop(&q);
            // Several items may share the best priority and the map does not record their order,
            // so the priority is compared and not the item. An item that was not queued makes at()
            // throw.
            ASSERT_EQ(best, queued.at(top)) << "step " << step;
            queued.erase(top);
        } else if (queued.count(item)) {
            ASSERT_EQ(item, pqueue_remove(&q, item));
            queued.erase(item);
        }
        ASSERT_EQ(queued.size(), pqueue_size(&q));
    }
}

} // namespace
