// The scheduler's ready set against the hash set it replaced: random
// insertions and removals, the whole set and each unit's array walked in
// the hash set's insertion order.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "TestHeap.h"
#include "codegen/cg_instr.h"
#include "codegen/sched_ready.h"
#include "support/hash_table.h"
#include "support/mem_pool.h"

namespace {

class ReadySet : public ::testing::Test, protected vornoc_test::TestRoot {
protected:
    mem_pool pool;
    void SetUp() override { ASSERT_EQ(1, pool_init(&pool, 0, &root)); }
    void TearDown() override { pool_release(&pool); }

    std::vector<gpu_instr *> make(uint32_t n, std::mt19937 &r)
    {
        std::vector<gpu_instr *> v;
        for (uint32_t i = 0; i < n; ++i) {
            gpu_instr *in = gpu_instr_create(&pool, 8, 16, 40);
            in->units = r() & 0x1FF;
            v.push_back(in);
        }
        return v;
    }
};

std::vector<const gpu_instr *> walk(const ready_array *a)
{
    std::vector<const gpu_instr *> out;
    ready_iter it = ready_iter_of(a);
    for (gpu_instr *c = ready_iter_next(&it); c; c = ready_iter_next(&it))
        out.push_back(c);
    return out;
}

// The hash set's order, of the instructions whose units at insertion had `unit`.
std::vector<const gpu_instr *> plain_walk(const ptr_set *set, uint32_t unit, const std::vector<uint32_t> &units_of,
                                          const std::vector<gpu_instr *> &instrs)
{
    std::vector<const gpu_instr *> out;
    ptr_set_iter it;
    ptr_set_iter_init(&it, set);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
        size_t k = 0;
        while (instrs[k] != p)
            ++k;
        if (!unit || (units_of[k] & unit))
            out.push_back((const gpu_instr *)p);
    }
    return out;
}

TEST_F(ReadySet, RandomInsertionsAndRemovalsKeepTheHashSetsOrder)
{
    std::mt19937 r(20261219);
    for (uint32_t round = 0; round < 40; ++round) {
        std::vector<gpu_instr *> instrs = make(20 + r() % 300, r);
        std::vector<uint32_t> units_of(instrs.size());
        ready_set set;
        ready_set_init(&set, &pool);
        ptr_set plain;
        ptr_set_init(&plain, &pool);
        // Long runs of removals let dead entries pile up and be compacted.
        uint32_t bias = 30 + r() % 60;
        for (uint32_t step = 0; step < 3000; ++step) {
            size_t k = r() % instrs.size();
            gpu_instr *in = instrs[k];
            if (r() % 100 < bias) {
                bool was = ptr_set_contains(&plain, in);
                ASSERT_EQ(was, ready_set_contains(&set, in));
                if (!was) {
                    // The units an instruction enters with can differ each time.
                    in->units = r() & 0x1FF;
                    units_of[k] = in->units;
                    ASSERT_EQ(1, ptr_set_insert(&plain, in));
                }
                ASSERT_EQ(1, ready_set_insert(&set, in));
            } else {
                ASSERT_EQ(ptr_set_remove(&plain, in), ready_set_remove(&set, in));
            }
            if (step % 50 == 0)
                bias = 30 + r() % 60;
            ASSERT_EQ(ptr_set_size(&plain), ready_set_size(&set));
            if (step % 7)
                continue;
            ASSERT_EQ(plain_walk(&plain, 0, units_of, instrs), walk(&set.all));
            for (uint32_t b = 0; b < READY_UNIT_BITS; ++b)
                ASSERT_EQ(plain_walk(&plain, 1u << b, units_of, instrs), walk(ready_set_unit(&set, 1u << b)))
                    << "unit bit " << b << " round " << round << " step " << step;
        }
    }
}

TEST_F(ReadySet, CopiesAndEarlierSetsAreNotMembers)
{
    std::mt19937 r(7);
    std::vector<gpu_instr *> instrs = make(3, r);
    ready_set first;
    ready_set_init(&first, &pool);
    ASSERT_EQ(1, ready_set_insert(&first, instrs[0]));
    ASSERT_EQ(1, ready_set_insert(&first, instrs[1]));
    // A record copied from a member is another instruction.
    gpu_instr *copy = gpu_instr_create(&pool, 8, 16, 40);
    *copy = *instrs[0];
    EXPECT_FALSE(ready_set_contains(&first, copy));
    ASSERT_EQ(1, ready_set_insert(&first, copy));
    EXPECT_EQ(3u, ready_set_size(&first));
    EXPECT_EQ(1, ready_set_remove(&first, instrs[0]));
    EXPECT_TRUE(ready_set_contains(&first, copy));
    // A run abandoned with members left: the next run's set starts empty.
    ready_set second;
    ready_set_init(&second, &pool);
    EXPECT_FALSE(ready_set_contains(&second, instrs[1]));
    EXPECT_EQ(0, ready_set_remove(&second, instrs[1]));
    ASSERT_EQ(1, ready_set_insert(&second, instrs[1]));
    EXPECT_EQ(1u, ready_set_size(&second));
    std::vector<const gpu_instr *> expect = {instrs[1]};
    EXPECT_EQ(expect, walk(&second.all));
}

} // namespace
