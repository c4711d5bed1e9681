// Shaders through the whole library: front end, lowering, both pass
// pipelines, code generation with register allocation and the late passes,
// and the output container, on four hardware ids. The output must read
// back, hold code, and come out the same on a second run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Qtk2Support.h"
#include "core_list.h"
#include "e2e_compile.h"
#include "stream_decoder.h"
#include "api/compiler_core.h"
#include "support/qtk2.h"
#include "api/qtk2_builder.h"
#include "ir/ir_target.h"

namespace {

using vornoc_test::compiled;

compiled compile(uint32_t stage_index, const char *source, uint32_t hw_id)
{
    return vornoc_test::compile_shader(stage_index, source, hw_id);
}

struct EndToEnd : testing::TestWithParam<uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Cores, EndToEnd, testing::ValuesIn(vornoc_test::four_cores()));

TEST_P(EndToEnd, FragmentShadersCompileToAContainerWithCode)
{
    const char *sources[] = {
        // A constant colour.
        "#version 300 es\nprecision mediump float;\nout vec4 c;\n"
        "void main() { c = vec4(1.0, 0.5, 0.25, 1.0); }\n",
        // A branch and a loop whose bound is only known at run time.
        "#version 300 es\nprecision mediump float;\nuniform vec4 u;\nuniform int n;\nout vec4 c;\n"
        "void main() {\n  vec4 acc = vec4(0.0);\n  if (u.x > 0.5) acc = u; else acc = u * 2.0;\n"
        "  for (int i = 0; i < n; ++i) acc += u;\n  c = acc;\n}\n",
        // A loop carrying two values that trade places.
        "#version 300 es\nprecision highp float;\nuniform vec4 a;\nuniform vec4 b;\nuniform int n;\n"
        "out vec4 c;\nvoid main() {\n  vec4 x = a, y = b;\n"
        "  for (int i = 0; i < n; ++i) { vec4 t = x; x = y; y = t; }\n  c = x - y;\n}\n",
        // An if/else writing one of two colours.
        "#version 300 es\nprecision mediump float;\nuniform vec4 u;\nout vec4 c;\n"
        "void main() {\n  if (u.x > 0.5) c = vec4(1.0, 0.0, 0.0, 1.0);\n  else c = vec4(0.0, 1.0, 0.0, 1.0);\n}\n",
    };
    for (const char *source : sources) {
        SCOPED_TRACE(source);
        compiled first = compile(1, source, GetParam());
        ASSERT_EQ(COMPILER_OK, first.code) << first.log;
        ASSERT_FALSE(first.binary.empty());
        compiled second = compile(1, source, GetParam());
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

// Vertex shaders reach the scheduler only with the lanes each value uses
// marked on its node.
TEST_P(EndToEnd, APositionTransformCompiles)
{
    const char *source = "#version 300 es\nuniform mat4 m;\nin vec4 p;\nvoid main() { gl_Position = m * p; }\n";
    compiled out = compile(0, source, GetParam());
    ASSERT_EQ(COMPILER_OK, out.code) << out.log;
    ASSERT_FALSE(out.binary.empty());
    vornoc_test::Qtk2Harness reader;
    qtk2_stream s;
    reader.initReader(&s, out.binary);
    qtk2_block *root = nullptr;
    ASSERT_EQ(QTK2_OK, qtk2_read(&s, &root)) << reader.lastError();
    EXPECT_LT(qtk2_first_objc_word(out.binary.data(), (uint32_t)out.binary.size()), out.binary.size() / 4)
        << "the container holds code";
}

TEST_P(EndToEnd, AnIfElseWritingTwoColoursKeepsItsBranch)
{
    // Sides too costly to become a select.
    const char *source = "#version 300 es\nprecision mediump float;\nuniform vec4 u;\nout vec4 c;\n"
                         "void main() {\n  if (u.x > 0.5) c = vec4(sin(u.y), cos(u.z), exp2(u.w), 1.0) * inversesqrt(u.y + 2.0);\n"
                         "  else c = vec4(log2(u.z + 2.0), tan(u.w), sqrt(u.y + 2.0), 1.0) / (u.w + 3.0);\n}\n";
    compiled out = compile(1, source, GetParam());
    ASSERT_EQ(COMPILER_OK, out.code) << out.log;
    ASSERT_FALSE(out.binary.empty());
    uint32_t first = qtk2_first_objc_word(out.binary.data(), (uint32_t)out.binary.size());
    std::vector<uint32_t> words(out.binary.size() / 4);
    std::memcpy(words.data(), out.binary.data(), words.size() * 4);
    ASSERT_LT(first, words.size());
    // The first object code block: its size in bytes, then the code.
    ASSERT_LE(first + words[first - 1] / 4, words.size());
    std::vector<uint32_t> code(words.begin() + first, words.begin() + first + words[first - 1] / 4);
    std::vector<decoded_word> decoded;
    std::string error;
    ASSERT_TRUE(decode_stream(code, &decoded, &error)) << error;
    // Branch op 2 taken on a truth table that is not always true (op 1 is
    // the unconditional form).
    uint32_t conditional = 0;
    for (const decoded_word &w : decoded) {
        uint32_t truth = w.branch.compact ? (w.branch.truth & 3) * 0x5555u : w.branch.truth;
        if (w.kind == 1 && w.branch.present && w.branch.op == 2 && truth != 0xFFFFu)
            ++conditional;
    }
    EXPECT_EQ(1u, conditional) << "the if/else keeps one conditional branch";
}

struct EndToEndStatistics : EndToEnd {
    // The first render target's record of a fragment shader.
    shader_statistics statistics_of(const char *source)
    {
        int32_t length = int32_t(std::strlen(source));
        compiler_context *c = compiler_create(1, source, &length, 1, GetParam(), nullptr, 0,
                                              vornoc_test::e2e_heap_alloc, vornoc_test::e2e_heap_free);
        shader_statistics out = {};
        EXPECT_NE(nullptr, c);
        if (!c)
            return out;
        EXPECT_EQ(COMPILER_OK, compiler_compile(c));
        out = c->statistics[0];
        compiler_destroy(c);
        return out;
    }
};

INSTANTIATE_TEST_SUITE_P(Cores, EndToEndStatistics, testing::ValuesIn(vornoc_test::four_cores()));

// The statistics weight a loop's blocks by its trip count: 200 trips over
// one texture word count 200 texture cycles on both paths, while the words
// themselves count once. A loop bounded by a uniform cannot be counted: its
// blocks weigh 0 and the longest path is unknown (-1).
TEST_P(EndToEndStatistics, CountedLoopsWeighTheirBlocksByTheirTrips)
{
    const char *counted = "#version 300 es\nprecision highp float;\nuniform sampler2D s;\nout vec4 o;\n"
                          "void main() {\n  vec4 acc = vec4(0.0);\n"
                          "  for (int i = 0; i < 200; i++) acc += texture(s, vec2(float(i) / 200.0, 0.5));\n"
                          "  o = acc;\n}\n";
    std::string bounded = counted;
    bounded.replace(bounded.find("i < 200"), 7, "i < n");
    bounded.replace(bounded.find("out vec4"), 0, "uniform int n;\n");
    enum { TEXTURE_WORDS = 6, TEXTURE_SHORTEST = 7, TEXTURE_LONGEST = 8 };

    shader_statistics loop = statistics_of(counted);
    EXPECT_EQ(1.0f, loop.cycles[TEXTURE_WORDS]);
    EXPECT_EQ(200.0f, loop.cycles[TEXTURE_SHORTEST]);
    EXPECT_EQ(200.0f, loop.cycles[TEXTURE_LONGEST]);

    shader_statistics open = statistics_of(bounded.c_str());
    EXPECT_EQ(1.0f, open.cycles[TEXTURE_WORDS]);
    EXPECT_EQ(-1.0f, open.cycles[TEXTURE_LONGEST]);
}

} // namespace
