// Every heap allocation of a compile fails in turn: whatever the result,
// the outputs can be released and nothing of the call stays allocated.
// The heap functions are wrapped at link time, so the library's own calls
// (its outputs and the compiler's pools) go through the counters.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

} // namespace
