#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "TestHeap.h"
#include "support/mem_pool.h"

using vornoc_test::TestHeap;
using vornoc_test::TestRoot;

namespace {

bool inBlock(const mem_block *block, const void *p)
{
    const unsigned char *c = (const unsigned char *)p;
    return c >= block->payload && c <= block->payload + block->capacity;
}

struct PlacementCase {
    const char *name;
    uint64_t prefill;      // bytes used in the first block before the request
    uint64_t request;
    bool expectSameBlock;  // served from the first block
    bool expectDedicated;  // own block linked after the current one
    uint64_t newCapacity;  // capacity of the block made for the request
};

const PlacementCase PLACEMENT_CASES[] = {
    {"zero_bytes", 0, 0, true, false, 0},
    {"fits_exactly", 4000, 96, true, false, 0},
    {"larger_than_block", 0, 5000, false, true, 5000},
    {"larger_than_used", 2104, 2500, false, true, 2500},
    {"smaller_than_used", 2104, 2000, false, false, 4096},
    {"one_over_the_end", 4000, 97, false, false, 4096},
};

void PrintTo(const PlacementCase &c, std::ostream *os) { *os << c.name; }

class ArenaPlacement : public ::testing::TestWithParam<PlacementCase>, protected TestRoot {};

TEST_P(ArenaPlacement, PlacesRequestInTheExpectedBlock)
{
    const PlacementCase &c = GetParam();
    mem_pool pool;
    ASSERT_EQ(1, pool_init(&pool, 0, &root));
    EXPECT_EQ(4096u, pool.block_size);
    mem_block *first = pool.current;
    if (c.prefill)
        ASSERT_NE(nullptr, pool_alloc(&pool, c.prefill));
    ASSERT_EQ(c.prefill, first->used);

    void *p = pool_alloc(&pool, c.request);
    ASSERT_NE(nullptr, p);
    if (c.expectSameBlock) {
        EXPECT_EQ(first, pool.current);
        EXPECT_EQ(first->payload + c.prefill, p);
        EXPECT_EQ(c.prefill + ((c.request + 7) & ~7ull), first->used);
        EXPECT_EQ(1, root.block_count);
    } else if (c.expectDedicated) {
        EXPECT_EQ(first, pool.current) << "the current block stays";
        ASSERT_NE(nullptr, first->next);
        EXPECT_EQ(c.newCapacity, first->next->capacity);
        EXPECT_EQ(first->next->payload, p);
        // The next small request still comes from the first block.
        void *small = pool_alloc(&pool, 8);
        EXPECT_TRUE(inBlock(first, small));
        EXPECT_EQ(first->payload + c.prefill, small);
    } else {
        EXPECT_NE(first, pool.current) << "a fresh block becomes current";
        EXPECT_EQ(first, pool.current->next);
        EXPECT_EQ(c.newCapacity, pool.current->capacity);
        EXPECT_EQ(pool.current->payload, p);
    }
    pool_release(&pool);
    EXPECT_EQ(0, root.block_count);
    EXPECT_EQ(0u, root.bytes_held);
    EXPECT_EQ(0, TestHeap::get().live);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArenaPlacement, ::testing::ValuesIn(PLACEMENT_CASES),
                         [](const ::testing::TestParamInfo<PlacementCase> &info) { return info.param.name; });

class Arena : public ::testing::Test, protected TestRoot {};

TEST_F(Arena, AllocationsAreZeroedAndEightByteAligned)
{
    mem_pool pool;
    ASSERT_EQ(1, pool_init(&pool, 256, &root));
    // Odd sizes, some larger than the block, over several blocks of garbage.
    for (uint64_t size : {1u, 3u, 7u, 8u, 13u, 100u, 255u, 300u, 17u, 1000u, 5u, 64u, 200u, 9u}) {
        SCOPED_TRACE(size);
        unsigned char *p = (unsigned char *)pool_alloc(&pool, size);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, (uintptr_t)p % 8);
        for (uint64_t i = 0; i < size; ++i)
            ASSERT_EQ(0, p[i]) << "byte " << i;
        memset(p, 0xCD, size);
    }
    pool_release(&pool);
}

// A heap whose blocks carry guard bytes behind the size asked for, so that
// a store past a block's end shows without a memory checker.
constexpr uint32_t GUARD_BYTES = 128;
constexpr unsigned char GUARD = 0x5A;

void *guardedAlloc(uint32_t size)
{
    unsigned char *p = (unsigned char *)malloc((size_t)size + GUARD_BYTES);
    if (p) {
        memset(p, 0xAB, size);
        memset(p + size, GUARD, GUARD_BYTES);
    }
    return p;
}

void guardedFree(void *p) { free(p); }

// Small zeroed requests at every distance from the block's end: the request
// is zero, what was handed out before it keeps its bytes, nothing past the
// block changes, and the counters hold the request's own rounded size.
TEST(ArenaTail, SmallZeroedRequestsStayInsideTheirBlock)
{
    const uint64_t BLOCK = 256;
    for (uint64_t room : {0u, 1u, 7u, 8u, 16u, 40u, 56u, 63u, 64u, 65u, 72u, 128u}) {
        for (uint64_t size : {1u, 7u, 8u, 24u, 57u, 64u}) {
            SCOPED_TRACE(::testing::Message() << "room " << room << " size " << size);
            mem_root root;
            mem_root_init(&root, guardedAlloc, guardedFree);
            mem_pool pool;
            ASSERT_EQ(1, pool_init(&pool, BLOCK, &root));
            mem_block *first = pool.current;
            const uint64_t before = BLOCK - room;
            if (before) {
                unsigned char *fill = (unsigned char *)pool_alloc_uninit(&pool, before);
                ASSERT_EQ(first->payload, fill);
                memset(fill, 0xCD, before);
            }
            const uint64_t usedBefore = first->used;
            unsigned char *p = (unsigned char *)pool_alloc(&pool, size);
            ASSERT_NE(nullptr, p);
            for (uint64_t i = 0; i < size; ++i)
                ASSERT_EQ(0, p[i]) << "byte " << i;
            for (uint64_t i = 0; i < before; ++i)
                ASSERT_EQ(0xCD, first->payload[i]) << "earlier byte " << i;
            for (uint32_t i = 0; i < GUARD_BYTES; ++i)
                ASSERT_EQ(GUARD, first->payload[BLOCK + i]) << "guard byte " << i;
            const uint64_t rounded = (size + 7) & ~7ull;
            if (size <= BLOCK - usedBefore) {
                EXPECT_EQ(first->payload + usedBefore, p);
                EXPECT_EQ(usedBefore + rounded, first->used);
            } else {
                EXPECT_NE(first, pool.current);
                EXPECT_EQ(usedBefore, first->used);
            }
            EXPECT_EQ(usedBefore + rounded, root.bytes_handed_out);
            pool_release(&pool);
        }
    }
}

TEST_F(Arena, CountersFollowCategoriesAndRelease)
{
    mem_pool a, b;
    ASSERT_EQ(1, pool_init(&a, 0, &root));
    ASSERT_EQ(1, pool_init(&b, 128, &root));
    EXPECT_EQ(4096u + 64 + 128 + 64, root.bytes_held);
    EXPECT_EQ(4096u + 128, root.block_payload_bytes);
    ASSERT_NE(nullptr, pool_alloc(&a, 10));                           // 16
    ASSERT_NE(nullptr, pool_alloc_table(&a, 24));                     // 24
    ASSERT_NE(nullptr, pool_alloc_category(&b, 3, MEM_CATEGORY_CODEGEN)); // 8
    ASSERT_NE(nullptr, pool_alloc(&b, 500));                          // own block
    EXPECT_EQ(16u + 24 + 8 + 504, root.bytes_handed_out);
    EXPECT_EQ(16u + 504, root.bytes_by_category[MEM_CATEGORY_GENERAL]);
    EXPECT_EQ(24u, root.bytes_by_category[MEM_CATEGORY_TABLE]);
    EXPECT_EQ(8u, root.bytes_by_category[MEM_CATEGORY_CODEGEN]);
    EXPECT_EQ(4, root.request_count);
    EXPECT_EQ(3, root.block_count);
    uint64_t peak = root.peak_bytes_held;
    EXPECT_EQ(root.bytes_held, peak);

    pool_release(&b);
    EXPECT_EQ(40u, root.bytes_handed_out);
    EXPECT_EQ(16u, root.bytes_by_category[MEM_CATEGORY_GENERAL]);
    EXPECT_EQ(0u, root.bytes_by_category[MEM_CATEGORY_CODEGEN]);
    EXPECT_EQ(4096u + 64, root.bytes_held);
    EXPECT_EQ(1, root.block_count);

    // Releasing again changes nothing; the released pool answers null
    // without marking the root.
    pool_release(&b);
    EXPECT_EQ(4096u + 64, root.bytes_held);
    EXPECT_EQ(1, root.block_count);
    EXPECT_EQ(nullptr, pool_alloc(&b, 8));
    EXPECT_EQ(0, root.failed);
    EXPECT_EQ(peak, root.peak_bytes_held);

    // A reset pool serves again with its old block size.
    ASSERT_EQ(1, pool_reset(&b));
    EXPECT_EQ(128u, b.current->capacity);
    EXPECT_NE(nullptr, pool_alloc(&b, 8));
    pool_release(&a);
    pool_release(&b);
    EXPECT_EQ(0u, root.bytes_held);
    EXPECT_EQ(0u, root.bytes_handed_out);
    EXPECT_EQ(0, TestHeap::get().live);
}

// After any mix of small, block-filling and dedicated requests, a rewound
// pool holds one block of its size, the counters read as after pool_init,
// and what it hands out again is zeroed; a released pool rewinds into a
// fresh one.
TEST_F(Arena, RewoundPoolIsLikeAFreshOne)
{
    const std::vector<std::vector<uint64_t>> mixes = {
        {}, {8}, {5000}, {4096}, {4000, 200}, {2104, 2500, 8}, {100, 9000, 3000, 3000, 3000, 16}, {5000, 5000, 8},
    };
    for (const std::vector<uint64_t> &mix : mixes) {
        SCOPED_TRACE(::testing::PrintToString(mix));
        mem_pool other;
        ASSERT_EQ(1, pool_init(&other, 128, &root));
        ASSERT_NE(nullptr, pool_alloc_table(&other, 40));
        const uint64_t held = root.bytes_held, handed = root.bytes_handed_out;
        mem_pool pool;
        ASSERT_EQ(1, pool_init(&pool, 0, &root));
        for (int round = 0; round < 2; ++round) {
            for (uint64_t size : mix) {
                unsigned char *p = (unsigned char *)pool_alloc_category(&pool, size, MEM_CATEGORY_GRAPH);
                ASSERT_NE(nullptr, p);
                for (uint64_t i = 0; i < size; ++i)
                    ASSERT_EQ(0, p[i]) << "byte " << i << " of round " << round;
                memset(p, 0xCD, size);
            }
            ASSERT_EQ(1, pool_rewind(&pool));
            ASSERT_NE(nullptr, pool.current);
            EXPECT_EQ(nullptr, pool.current->next);
            EXPECT_EQ(4096u, pool.current->capacity);
            EXPECT_EQ(0u, pool.current->used);
            EXPECT_EQ(held + 4096 + 64, root.bytes_held);
            EXPECT_EQ(128u + 4096, root.block_payload_bytes);
            EXPECT_EQ(handed, root.bytes_handed_out);
            EXPECT_EQ(0u, root.bytes_by_category[MEM_CATEGORY_GRAPH]);
            EXPECT_EQ(2, root.block_count);
        }
        pool_release(&pool);
        ASSERT_EQ(1, pool_rewind(&pool));
        EXPECT_EQ(4096u, pool.current->capacity);
        EXPECT_EQ(2, root.block_count);
        pool_release(&pool);
        pool_release(&other);
        EXPECT_EQ(0u, root.bytes_held);
        EXPECT_EQ(0u, root.bytes_handed_out);
        EXPECT_EQ(0, TestHeap::get().live);
    }
}

TEST_F(Arena, FailureMarkIsStickyAcrossPoolsOfOneRoot)
{
    mem_pool a, b;
    ASSERT_EQ(1, pool_init(&a, 64, &root));
    ASSERT_EQ(1, pool_init(&b, 4096, &root));
    TestHeap::failNow();
    EXPECT_EQ(nullptr, pool_alloc(&a, 200)) << "needs a block the heap refuses";
    EXPECT_EQ(1, root.failed);
    // b's current block has room, yet the root's mark refuses it.
    EXPECT_EQ(nullptr, pool_alloc(&b, 1));
    EXPECT_EQ(nullptr, pool_alloc(&a, 0));
    TestHeap::get().failFromCall = -1;
    EXPECT_EQ(nullptr, pool_alloc(&b, 1)) << "the mark is never cleared";
    mem_pool c;
    EXPECT_EQ(1, pool_init(&c, 0, &root));
    EXPECT_EQ(nullptr, pool_alloc(&c, 1));
    pool_release(&a);
    pool_release(&b);
    pool_release(&c);
    EXPECT_EQ(0, TestHeap::get().live);
}

TEST_F(Arena, FailedFirstBlockFailsInit)
{
    TestHeap::failNow();
    mem_pool pool;
    EXPECT_EQ(0, pool_init(&pool, 0, &root));
    EXPECT_EQ(nullptr, pool.current);
    EXPECT_EQ(1, root.failed);
}

// The heap callback takes a 32-bit count: a request that does not fit with
// the block header must be refused, never wrapped into a small block. Nor
// may a huge request wrap the used bytes of the current block into an
// apparent fit.
TEST_F(Arena, RequestsBeyondThirtyTwoBitsAreRefusedNotWrapped)
{
    struct Row {
        uint64_t size;
        uint64_t prefill; // bytes used in the current block first
    };
    const Row rows[] = {
        {UINT32_MAX - 63ull, 0},   // + 64 header = 2^32: wraps to 0
        {UINT32_MAX, 0},           // wraps to 63
        {0x100000000ull, 0},
        {0x100000010ull, 0},       // wraps to a 80-byte block
        {UINT64_MAX - 3, 0},       // wraps when rounded to 8
        {UINT64_MAX - 15, 24},     // used + size wraps to 8
        {UINT64_MAX - 8, 16},      // used + size wraps to 7
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.size);
        TestRoot fresh;
        mem_pool pool;
        ASSERT_EQ(1, pool_init(&pool, 0, &fresh.root));
        if (r.prefill)
            ASSERT_NE(nullptr, pool_alloc(&pool, r.prefill));
        size_t before = TestHeap::get().requests.size();
        EXPECT_EQ(nullptr, pool_alloc(&pool, r.size));
        EXPECT_EQ(1, fresh.root.failed);
        EXPECT_EQ(r.prefill, pool.current->used) << "the current block is untouched";
        EXPECT_EQ(before, TestHeap::get().requests.size()) << "no heap call for a size that cannot be expressed";
        pool_release(&pool);
    }
}

TEST_F(Arena, LargestExpressibleBlockReachesTheHeapWhole)
{
    mem_pool pool;
    ASSERT_EQ(1, pool_init(&pool, 0, &root));
    // The test heap refuses it, but the size it sees must be the true one.
    EXPECT_EQ(nullptr, pool_alloc(&pool, UINT32_MAX - 64ull));
    ASSERT_EQ(2u, TestHeap::get().requests.size());
    EXPECT_EQ(UINT32_MAX, TestHeap::get().requests.back());
    pool_release(&pool);
}

} // namespace
