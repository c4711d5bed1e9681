// Speed of the support code on its hot paths: arena bumps, pointer-map and
// dictionary traffic, priority-queue churn and container serialisation.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Qtk2Support.h"
#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "support/pqueue.h"

namespace {

void *heap_alloc(uint32_t n)
{
    return malloc(n);
}

void heap_free(void *p)
{
    free(p);
}

// A benchmark needs its own Root alive before any pool_init, since the pools take their memory
// through this root's malloc and free callbacks.
struct Root {
    mem_root root;
    Root() { mem_root_init(&root, heap_alloc, heap_free); }
};

void BM_PoolAllocSmall(benchmark::State &state)
{
    Root r;
    mem_pool pool;
    pool_init(&pool, 0, &r.root);
    uint64_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pool_alloc(&pool, 24));
        // 100000 allocations of 24 bytes ask for 2.4 million bytes, so the periodic reset keeps a
        // long run from growing the pool without bound. The timer is stopped around it to keep the
        // reset out of the per-allocation figure.
        if (++n % 100000 == 0) {
            state.PauseTiming();
            pool_reset(&pool);
            state.ResumeTiming();
        }
    }
    pool_release(&pool);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolAllocSmall);

void BM_PtrMapInsertFind(benchmark::State &state)
{
    Root r;
    // The keys are the addresses of these bytes, so neighbouring keys differ by one. The vector is
    // never resized, which keeps them distinct and valid.
    std::vector<char> items((size_t)state.range(0));
    for (auto _ : state) {
        // Pool and map start empty in each iteration, so their setup, growth and release are part
        // of the measured time.
        mem_pool pool;
        pool_init(&pool, 0, &r.root);
        ptr_map map;
        ptr_map_init(&map, &pool, ptr_map_pool_alloc, nullptr);
        for (char &c : items)
            ptr_map_insert(&map, &c, &c);
        void *v;
        for (char &c : items)
            benchmark::DoNotOptimize(ptr_map_find(&map, &c, &v));
        pool_release(&pool);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PtrMapInsertFind)->Arg(16)->Arg(1024)->Arg(30000);

void BM_DictInsertFind(benchmark::State &state)
{
    Root r;
    std::vector<std::string> keys;
    // All keys exist before the first insert, because a later push_back could move the strings
    // whose addresses and text go to the dictionary.
    for (int i = 0; i < state.range(0); ++i)
        keys.push_back("identifier_" + std::to_string(i));
    for (auto _ : state) {
        mem_pool pool;
        pool_init(&pool, 0, &r.root);
        string_dict dict;
        dict_init(&dict, &pool);
        for (std::string &k : keys)
            dict_insert(&dict, k.data(), (int32_t)k.size(), &k);
        for (std::string &k : keys)
            benchmark::DoNotOptimize(dict_find(&dict, k.data(), (int32_t)k.size()));
        pool_release(&pool);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DictInsertFind)->Arg(64)->Arg(4096);

void BM_PqueuePushPop(benchmark::State &state)
{
    Root r;
    std::vector<char> items((size_t)state.range(0));
    for (auto _ : state) {
        mem_pool pool;
        pool_init(&pool, 0, &r.root);
        pqueue q;
        pqueue_init(&q, &pool);
        int p = 0;
        for (char &c : items)
            pqueue_push(&q, (p = p * 1103515245 + 12345) >> 16, &c);
        // Draining the queue pairs each push with one pop, so an item in the reported rate is one
        // such pair.
        while (pqueue_size(&q))
            benchmark::DoNotOptimize(pqueue_pop(&q));
        pool_release(&pool);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PqueuePushPop)->Arg(1000);

void BM_ContainerWriteRead(benchmark::State &state)
{
    Root r;
    mem_pool pool;
    pool_init(&pool, 0, &r.root);
    vornoc_test::Qtk2Random gen(&pool, 11);
    qtk2_block *root = gen.root();
    std::vector<uint8_t> bytes;
    {
        // This untimed write produces the input for the timed reads and the length used for the
        // throughput.
        vornoc_test::Qtk2Harness h;
        qtk2_stream s;
        h.initWriter(&s);
        qtk2_write(&s, root);
        bytes = vornoc_test::streamBytes(s);
    }
    for (auto _ : state) {
        vornoc_test::Qtk2Harness h;
        qtk2_stream s;
        h.initWriter(&s);
        qtk2_write(&s, root);
        qtk2_stream in;
        h.initReader(&in, bytes);
        qtk2_block *back;
        benchmark::DoNotOptimize(qtk2_read(&in, &back));
    }
    // The factor 2 counts one write and one read per iteration: a 500-byte container adds 1000
    // bytes.
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size() * 2);
    pool_release(&pool);
}
BENCHMARK(BM_ContainerWriteRead);

} // namespace

BENCHMARK_MAIN();
