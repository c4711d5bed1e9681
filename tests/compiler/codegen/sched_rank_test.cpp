// The scheduler's ordered ready set against a plain sort of the ready
// instructions: random entries, new keys, parking and removals, every
// group's heap (a unit mask, a constant need and parking) walked in every
// band and compared with the instructions of that mask, need and parking
// sorted by key (higher first), then by the order they entered; the members
// sharing a need against a plain filter of the ready ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "TestHeap.h"
#include "codegen/cg_instr.h"
#include "codegen/sched_rank.h"
#include "codegen/sched_ready.h"
#include "support/mem_pool.h"

namespace {

// Instructions, sets and ranks in these tests draw on one pool, which is set up afresh before each
// test and released after it, so no test frees anything itself.
class ReadyRank : public ::testing::Test, protected vornoc_test::TestRoot {
protected:
    mem_pool pool;
    void SetUp() override { ASSERT_EQ(1, pool_init(&pool, 0, &root)); }
    void TearDown() override { pool_release(&pool); }
};

// The model keeps only what it can't read back from the instruction. Unit mask and need are taken
// from the instruction itself in plain(), so the test must not change them while the instruction
// is in the map.
struct model_entry {
    uint64_t order;             // when it entered, counted by the test
    int32_t keys[RANK_BANDS];
    uint32_t parked;
};

// The cursor is advanced before the size is tested, so a walk stopped after 2 items has fetched a
// third and dropped it, and stop_after 0 still fetches one. SIZE_MAX walks to the end.
std::vector<const gpu_instr *> walk(ready_rank *rank, uint32_t group, uint32_t band, size_t stop_after)
{
    std::vector<const gpu_instr *> out;
    rank_cursor c = rank_cursor_open(rank, group, band);
    for (const rank_item *it = rank_cursor_next(&c); it && out.size() < stop_after; it = rank_cursor_next(&c)) {
        // Catches an outdated item that is handed out after its instruction got new keys. EXPECT
        // is used because ASSERT can't return from a function that has a result.
        EXPECT_EQ(it->key, it->instr->rank_keys[band]);
        out.push_back(it->instr);
    }
    return out;
}

std::vector<const gpu_instr *> plain(const std::map<const gpu_instr *, model_entry> &ready, uint32_t units,
                                     uint32_t need, uint32_t parked, uint32_t band)
{
    std::vector<std::pair<const gpu_instr *, model_entry>> v;
    for (const auto &p : ready)
        if (p.first->ready_units == units && p.first->ready_need == need && p.second.parked == parked)
            v.push_back(p);
    // The map runs in address order, which means nothing here. No two entries share an order
    // number, so the comparison leaves no ties and the result is exact even though std::sort is
    // not stable. Keys 3, 3, 5 entered as 0, 1, 2 come out as 2, 0, 1.
    std::sort(v.begin(), v.end(), [band](const auto &a, const auto &b) {
        if (a.second.keys[band] != b.second.keys[band])
            return a.second.keys[band] > b.second.keys[band];
        return a.second.order < b.second.order;
    });
    std::vector<const gpu_instr *> out;
    for (const auto &p : v)
        out.push_back(p.first);
    return out;
}

TEST_F(ReadyRank, WalksFollowAPlainSortThroughEntriesNewKeysAndRemovals)
{
    std::mt19937 r(20261219);
    // 0x78 holds all the bits of 0x18 and 0x60, yet it must stay a group of its own, since plain()
    // compares masks for equality.
    const uint32_t masks[] = {0x18, 0x60, 0x80, 0x1, 0x4, 0x78};
    const uint32_t needs[] = {0, 1, 2, 4};
    // The last two values agree in their low 32 bits, so sharers compared by half the value would
    // be mixed up.
    const uint64_t need_values[] = {0, 0x3F800000, 0x3F8000003F800000ull};
    for (uint32_t round = 0; round < 30; ++round) {
        std::vector<gpu_instr *> instrs;
        for (uint32_t i = 0, n = 10 + r() % 200; i < n; ++i)
            instrs.push_back(gpu_instr_create(&pool, masks[r() % 6], 8, 40));
        ready_set set;
        ready_set_init(&set, &pool);
        ready_rank rank;
        ready_rank_init(&rank, &pool);
        std::map<const gpu_instr *, model_entry> ready;
        uint64_t entered = 0;
        // Narrow key ranges give many ties, which the entry order settles.
        int32_t spread = 1 + (int32_t)(r() % 40);
        for (uint32_t step = 0; step < 2500; ++step) {
            gpu_instr *in = instrs[r() % instrs.size()];
            // An absent instruction enters on 0-4 and is otherwise left alone. A ready one gets
            // new keys on 0-6, is parked or unparked on 7 and leaves on 8-9.
            uint32_t op = r() % 10;
            int32_t keys[RANK_BANDS];
            // The modulo is taken unsigned and then shifted, so keys lie around zero: a spread of
            // 5 gives -2 to 2. A spread of 1 makes every key 0 and leaves the order to entry
            // alone.
            for (int32_t &k : keys)
                k = (int32_t)(r() % (uint32_t)spread) - spread / 2;
            if (!ready.count(in) && op < 5) {
                // Mask and need are drawn again at each entry, so an instruction may come back in
                // another group. They are set before the insertion and stay fixed until it leaves.
                in->units = masks[r() % 6];
                in->ready_need = needs[r() % 4];
                in->ready_need_value = need_values[r() % 3];
                ASSERT_EQ(1, ready_set_insert(&set, in));
                ASSERT_EQ(1, ready_rank_put(&rank, in, keys));
                // A returning instruction gets a new order number and starts unparked, whatever it
                // was when it left.
                model_entry m = {entered++, {}, 0};
                std::copy(keys, keys + RANK_BANDS, m.keys);
                ready[in] = m;
            } else if (ready.count(in) && op < 7) {
                ASSERT_EQ(1, ready_rank_put(&rank, in, keys));
                // New keys leave the order number and the parked state alone, so among equal keys
                // the instruction keeps its old place.
                std::copy(keys, keys + RANK_BANDS, ready[in].keys);
            } else if (ready.count(in) && op == 7) {
                // The draw may repeat the current state, and parking must succeed then too.
                uint32_t parked = r() % 2;
                ASSERT_EQ(1, ready_rank_park(&rank, in, parked));
                ready[in].parked = parked;
            } else if (ready.count(in)) {
                // Leaving mirrors entering: the rank drops the instruction while the set still
                // holds it.
                ready_rank_left(&rank, in);
                ASSERT_EQ(1, ready_set_remove(&set, in));
                ready.erase(in);
            }
            if (step % 11)
                continue;
            uint32_t live = 0;
            for (uint32_t g = 0; g < rank.group_count; ++g) {
                live += rank.groups[g].live;
                for (uint32_t b = 0; b < RANK_BANDS; ++b) {
                    std::vector<const gpu_instr *> expect =
                        plain(ready, rank.groups[g].units, rank.groups[g].need, rank.groups[g].parked, b);
                    // A walk left early changes nothing the next one sees.
                    size_t part = expect.empty() ? 0 : r() % expect.size();
                    std::vector<const gpu_instr *> head(expect.begin(), expect.begin() + (long)part);
                    ASSERT_EQ(head, walk(&rank, g, b, part)) << "round " << round << " step " << step;
                    ASSERT_EQ(expect, walk(&rank, g, b, SIZE_MAX)) << "round " << round << " step " << step;
                    EXPECT_EQ(expect.size(), rank.groups[g].live);
                }
            }
            // The loop above sees only groups that exist. The sum also catches a ready instruction
            // that no group counts.
            ASSERT_EQ(ready.size(), live);
            // The sharers of a need are the members with that need.
            for (uint32_t need : needs)
                for (uint64_t value : need_values) {
                    // For need 0 the expected set stays empty, so asking for its sharers must give
                    // an empty list.
                    std::set<const gpu_instr *> expect, got;
                    for (const auto &p : ready)
                        if (need && p.first->ready_need == need && p.first->ready_need_value == value)
                            expect.insert(p.first);
                    for (const rank_sharer *l = ready_rank_sharers(&rank, need, value); l; l = l->next)
                        ASSERT_TRUE(got.insert(l->instr).second) << "a sharer twice, step " << step;
                    ASSERT_EQ(expect, got) << "round " << round << " step " << step << " need " << need;
                }
        }
    }
}

TEST_F(ReadyRank, AnInstructionThatLeftAndCameBackCountsOnceWithItsNewKeys)
{
    gpu_instr *a = gpu_instr_create(&pool, 0x18, 8, 40);
    gpu_instr *b = gpu_instr_create(&pool, 0x18, 8, 40);
    ready_set set;
    ready_set_init(&set, &pool);
    ready_rank rank;
    ready_rank_init(&rank, &pool);
    const int32_t high[RANK_BANDS] = {9, 9, 9, 9}, low[RANK_BANDS] = {1, 1, 1, 1}, mid[RANK_BANDS] = {5, 5, 5, 5};
    ASSERT_EQ(1, ready_set_insert(&set, a));
    ASSERT_EQ(1, ready_rank_put(&rank, a, high));
    ASSERT_EQ(1, ready_set_insert(&set, b));
    ASSERT_EQ(1, ready_rank_put(&rank, b, mid));
    ready_rank_left(&rank, a);
    ASSERT_EQ(1, ready_set_remove(&set, a));
    // Left twice, or left while not a member: no change.
    ready_rank_left(&rank, a);
    ASSERT_EQ(1, ready_set_insert(&set, a));
    // With its old key of 9, a would still come before b. Keys of 1 against 5 put it last, and it
    // must show up once.
    ASSERT_EQ(1, ready_rank_put(&rank, a, low));
    ASSERT_EQ(1u, rank.group_count);
    EXPECT_EQ(2u, rank.groups[0].live);
    std::vector<const gpu_instr *> expect = {b, a};
    EXPECT_EQ(expect, walk(&rank, 0, 2, SIZE_MAX));
    // A copy of a member's record is not a member.
    gpu_instr *copy = gpu_instr_create(&pool, 0x18, 8, 40);
    *copy = *b;
    ready_rank_left(&rank, copy);
    EXPECT_EQ(2u, rank.groups[0].live);
}

} // namespace
