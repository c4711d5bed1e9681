// Compute and vertex shaders through the whole library on four cores: the
// work-item reads, storage buffers, shared memory with a barrier and
// atomics, images; vertex shaders that need more than one register
// configuration.
// The output must read back, hold code and come out the same on a second
// run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Qtk2Support.h"
#include "core_list.h"
#include "e2e_compile.h"
#include "api/compiler_core.h"
#include "support/qtk2.h"
#include "api/qtk2_builder.h"
#include "Skip.h"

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

// Images on cores whose image unit addresses texels and on cores where the
// shader reads the image records: the image reaches selection as its unit
// number, never as a memory read at the image's address.
TEST_P(StagesEndToEnd, ImageLoadsStoresSizesAndAtomicsCompile)
{
    const char *sources[] = {
        // Loads, stores and sizes of float images, one of them an array element.
        "#version 310 es\nlayout(local_size_x = 4, local_size_y = 4) in;\n"
        "layout(rgba8, binding = 0) readonly uniform highp image2D src[2];\n"
        "layout(rgba32f, binding = 2) writeonly uniform highp image2D dst;\n"
        "void main() {\n  ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
        "  if (any(greaterThanEqual(p, imageSize(dst)))) return;\n"
        "  imageStore(dst, p, imageLoad(src[0], p) + imageLoad(src[1], p.yx));\n}\n",
        // Atomics and integer loads on two unsigned images.
        "#version 310 es\n#extension GL_OES_shader_image_atomic : require\nlayout(local_size_x = 8) in;\n"
        "layout(r32ui, binding = 0) coherent uniform highp uimage2D counts;\n"
        "layout(r32ui, binding = 1) uniform highp uimage2D seen;\n"
        "void main() {\n  ivec2 p = ivec2(int(gl_GlobalInvocationID.x) % 4, 0);\n"
        "  uint before = imageAtomicAdd(counts, p, 1u);\n"
        "  uint old = imageAtomicCompSwap(seen, p, 0u, before + 1u);\n"
        "  if (old != 0u) imageAtomicMax(counts, p, imageLoad(seen, p).x);\n}\n",
    };
    for (const char *source : sources)
        expect_compiles(2, source, GetParam());
}

// The suite's compute shaders, which all use images, on the four cores and
// on the cores whose selection once met a memory read at an image address.
TEST(StagesEndToEndSuite, TheSuitesImageComputeShadersCompile)
{
    const std::string dir = "/usr/lib/x86_64-linux-gnu/piglit/tests/spec/glsl-es-3.10/execution/";
    const char *files[] = {"cs-image-atomic-if-else-2.shader_test", "cs-image-atomic-if-else.shader_test",
                           "cs-image-load-if-else.shader_test"};
    std::vector<uint32_t> cores = vornoc_test::four_cores();
    for (uint32_t hw : {0x80200u, 0x20000u, 0x2ffffu})
        if (std::find(cores.begin(), cores.end(), hw) == cores.end())
            cores.push_back(hw);
    for (const char *file : files) {
        std::ifstream in(dir + file, std::ios::binary);
        if (!in)
            VORN_SKIP_OR_FAIL("the suite is not installed");
        std::ostringstream text;
        text << in.rdbuf();
        std::string all = text.str();
        size_t begin = all.find("[compute shader]\n");
        ASSERT_NE(std::string::npos, begin) << file;
        begin += std::strlen("[compute shader]\n");
        std::string source = all.substr(begin, all.find("\n[", begin) + 1 - begin);
        for (uint32_t hw : cores) {
            SCOPED_TRACE(std::string(file) + " on " + std::to_string(hw));
            expect_compiles(2, source.c_str(), hw);
        }
    }
}

} // namespace
