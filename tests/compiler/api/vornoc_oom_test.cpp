// Every heap allocation of a compile fails in turn: whatever the result,
// the outputs can be released and nothing of the call stays allocated.
// The heap functions are wrapped at link time, so the library's own calls
// (its outputs and the compiler's pools) go through the counters.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "api/vornoc.h"

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void __real_free(void *p);

namespace {
bool armed;
long allocations;
long fail_at = -1;
long live;
} // namespace

void *__wrap_malloc(size_t size)
{
    if (!armed)
        return __real_malloc(size);
    if (allocations++ == fail_at)
        return nullptr;
    void *p = __real_malloc(size);
    live += p != nullptr;
    return p;
}

void *__wrap_calloc(size_t count, size_t size)
{
    if (!armed)
        return __real_calloc(count, size);
    if (allocations++ == fail_at)
        return nullptr;
    void *p = __real_calloc(count, size);
    live += p != nullptr;
    return p;
}

void __wrap_free(void *p)
{
    if (armed && p)
        --live;
    __real_free(p);
}
}

namespace {

TEST(VornocOutOfMemory, EveryFailedAllocationLeavesReleasableOutputs)
{
    const char *options[] = {"compiler_type", "openglessl", "shader_type", "fragment", "define", "N=4"};
    vornoc_inputs in = {"void main() { gl_FragColor = vec4(N); }\n", 6, options, nullptr, nullptr, 1};
    bool completed = false;
    long needed = 0;
    for (long n = 0; n < 100000 && !completed; ++n) {
        SCOPED_TRACE(n);
        vornoc_outputs out;
        allocations = 0;
        live = 0;
        fail_at = n;
        armed = true;
        uint32_t result = vornoc_compile(&in, &out);
        bool failed_an_allocation = allocations > n;
        vornoc_release_outputs(&out);
        // The thread keeps its pool blocks for the next compile; without
        // them the next one fails its allocations from the first again.
        release_spare_pool_blocks();
        armed = false;
        EXPECT_TRUE(result == VORNOC_OK || result == VORNOC_OUT_OF_MEMORY) << result;
        EXPECT_EQ(0, live) << "allocations left after the release";
        if (result == VORNOC_OUT_OF_MEMORY)
            EXPECT_TRUE(failed_an_allocation);
        completed = !failed_an_allocation;
        needed = allocations;
    }
    EXPECT_GT(needed, 3) << "the heap calls of the library are counted";
    EXPECT_TRUE(completed) << "the compile needs a bounded number of allocations";
}

// The pool blocks a thread keeps between its compiles go back to the heap
// when the thread ends, without release_spare_pool_blocks.
TEST(VornocSpareBlocks, AThreadsKeptBlocksGoBackWhenItEnds)
{
    const char *options[] = {"compiler_type", "openglessl", "shader_type", "fragment"};
    vornoc_inputs in = {"void main() { gl_FragColor = vec4(1.0); }\n", 4, options, vornoc_core_table[0].core,
                        vornoc_core_table[0].revision, 1};
    uint32_t result = ~0u;
    allocations = 0;
    live = 0;
    fail_at = -1;
    armed = true;
    std::thread([&] {
        vornoc_outputs out;
        result = vornoc_compile(&in, &out);
        vornoc_release_outputs(&out);
    }).join();
    armed = false;
    EXPECT_EQ(VORNOC_OK, result);
    EXPECT_GT(allocations, 1) << "the compile took pool blocks from the heap";
    EXPECT_EQ(0, live) << "blocks left on the heap after the thread ended";
}

} // namespace
