// Compute and vertex shaders through the whole library on four cores: the
// work-item reads, storage buffers, shared memory with a barrier and
// atomics; vertex shaders that need more than one register configuration.
// The output must read back, hold code and come out the same on a second
// run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Qtk2Support.h"
#include "core_list.h"
#include "e2e_compile.h"
#include "api/compiler_core.h"
#include "api/qtk2.h"
#include "api/qtk2_builder.h"

namespace {

using vornoc_test::compiled;

void expect_compiles(uint32_t stage_index, const char *source, uint32_t hw_id)
{
    SCOPED_TRACE(source);
    compiled first = vornoc_test::compile_shader(stage_index, source, hw_id);
    ASSERT_EQ(COMPILER_OK, first.code) << first.log;
    ASSERT_FALSE(first.binary.empty());
    compiled second = vornoc_test::compile_shader(stage_index, source, hw_id);
    EXPECT_TRUE(first.binary == second.binary) << "the same bytes on every run";
    vornoc_test::Qtk2Harness reader;
    qtk2_stream s;
    reader.initReader(&s, first.binary);
    qtk2_block *root = nullptr;
    ASSERT_EQ(QTK2_OK, qtk2_read(&s, &root)) << reader.lastError();
    EXPECT_LT(qtk2_first_objc_word(first.binary.data(), (uint32_t)first.binary.size()), first.binary.size() / 4)
        << "the container holds code";
}

struct StagesEndToEnd : testing::TestWithParam<uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Cores, StagesEndToEnd, testing::ValuesIn(vornoc_test::four_cores()));

TEST_P(StagesEndToEnd, WorkItemReadsBuffersSharedMemoryAndAtomicsCompile)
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
    for (const char *source : sources)
        expect_compiles(2, source, GetParam());
}

// Values shared by readers that fold them are cloned during selection;
// these shaders do not fit the first configuration, so selection runs again
// after the driver's reset.
TEST_P(StagesEndToEnd, VertexShadersRetriedInALargerConfigurationCompile)
{
    const char *sources[] = {
        "#version 300 es\nuniform transform_data {\n  mat4 mvp;\n  mat3 mv_for_normals;\n} camera;\n"
        "in vec4 position;\nin vec3 normal;\nout vec3 normal_cs;\n"
        "void main() {\n  gl_Position = camera.mvp * position;\n  normal_cs = camera.mv_for_normals * normal;\n}\n",
    };
    for (const char *source : sources)
        expect_compiles(0, source, GetParam());
}

} // namespace
