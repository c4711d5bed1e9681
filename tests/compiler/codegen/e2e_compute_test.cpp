// Compute shaders through the whole library on four cores: the work-item
// reads, storage buffers, shared memory with a barrier and atomics. The
// output must read back, hold code and come out the same on a second run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Qtk2Support.h"
#include "core_list.h"
#include "api/compiler_core.h"
#include "api/qtk2.h"
#include "api/qtk2_builder.h"

namespace {

void *heap_alloc(uint32_t size) { return std::malloc(size); }
void heap_free(void *p) { std::free(p); }

struct compiled {
    int32_t code = COMPILER_OUT_OF_MEMORY;
    std::string log;
    std::vector<uint8_t> binary;
};

compiled compile_compute(const char *source, uint32_t hw_id)
{
    compiled out;
    int32_t length = int32_t(std::strlen(source));
    compiler_context *c = compiler_create(2, source, &length, 1, hw_id, nullptr, 0, heap_alloc, heap_free);
    if (!c)
        return out;
    out.code = compiler_compile(c);
    out.log.resize(compiler_message_text_size(c));
    compiler_copy_message_text(c, &out.log[0], out.log.size());
    out.binary.resize(compiler_binary_size(c));
    if (!out.binary.empty())
        compiler_copy_binary(c, out.binary.data(), (uint32_t)out.binary.size());
    compiler_destroy(c);
    return out;
}

struct ComputeEndToEnd : testing::TestWithParam<uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Cores, ComputeEndToEnd, testing::ValuesIn(vornoc_test::four_cores()));

TEST_P(ComputeEndToEnd, WorkItemReadsBuffersSharedMemoryAndAtomicsCompile)
{
    const char *sources[] = {
        // Group and global ids feeding buffer addresses and arithmetic.
        "#version 310 es\nlayout(local_size_x = 8) in;\nlayout(std430, binding = 0) buffer B { uint a[]; };\n"
        "layout(std430, binding = 1) buffer C { uint b[]; };\n"
        "void main() { b[gl_GlobalInvocationID.x] = a[gl_GlobalInvocationID.x] * 2u + gl_WorkGroupID.x; }\n",
        // The local index, shared memory, a barrier and two atomics.
        "#version 310 es\nlayout(local_size_x = 16) in;\n"
        "layout(std430, binding = 0) buffer B { uint count; uint last[]; };\nshared uint hits;\n"
        "void main() {\n  if (gl_LocalInvocationIndex == 0u) hits = 0u;\n  barrier();\n  atomicAdd(hits, 1u);\n"
        "  uint old = atomicAdd(count, 1u);\n  last[gl_LocalInvocationIndex] = old;\n}\n",
    };
    for (const char *source : sources) {
        SCOPED_TRACE(source);
        compiled first = compile_compute(source, GetParam());
        ASSERT_EQ(COMPILER_OK, first.code) << first.log;
        ASSERT_FALSE(first.binary.empty());
        compiled second = compile_compute(source, GetParam());
        EXPECT_TRUE(first.binary == second.binary) << "the same bytes on every run";
        vornoc_test::Qtk2Harness reader;
        qtk2_stream s;
        reader.initReader(&s, first.binary);
        qtk2_block *root = nullptr;
        ASSERT_EQ(QTK2_OK, qtk2_read(&s, &root)) << reader.lastError();
        EXPECT_LT(qtk2_first_objc_word(first.binary.data(), (uint32_t)first.binary.size()),
                  first.binary.size() / 4) << "the container holds code";
    }
}

} // namespace
