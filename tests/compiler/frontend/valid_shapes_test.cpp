// Valid shaders of shapes that once ended in a refusal or an internal
// error, through the library's compile call on the end-to-end cores:
// arrays of matrices and arrays of arrays built with constructors (values,
// parameters, returns, assignments), implicitly sized constructors of
// arrays of arrays, unbraced control statements as loop bodies, literals
// that take their precision from where they are used, and vectors holding
// constants spread by a swizzle (conversions mixed with exponential
// built-ins among them), members and comparisons of constant structs,
// names the language leaves free, and the offsets of a gather on a shadow
// sampler array.
// glslangValidator is the oracle of the verdicts, the invalid neighbours
// included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DriverHarness.h"
#include "Skip.h"
#include "GlslangOracle.h"
#include "api/compiler_core.h"
#include "api/vornoc.h"
#include "core_list.h"

namespace {

// One shader of the tables below, which are read both by the oracle test and by the compile tests.
struct shape {
  // Appears in failure messages only, so it should tell the shaders apart.
  const char* name;
  const char* stage;  // "frag" or "vert"
  // A #version directive has to be on the first line, so the raw strings start right behind the
  // parenthesis. Sources without one are GLSL ES 1.00.
  const char* source;
};

const shape kValid[] = {
    {"matrix_array_value", "frag", R"(#version 300 es
precision mediump float;
uniform float u;
out vec4 o;
void main() {
  mat3 a[3] = mat3[3](mat3(1.0), mat3(u), mat3(2.0, 0.0, 0.0, 0.0, u, 0.0, 0.0, 0.0, 1.0));
  mat2 b[2] = mat2[](mat2(u), mat2(1.0, 2.0, 3.0, u));
  o = vec4(a[1][0] + a[2][1], b[1][1][0]);
}
)"},
    {"matrix_array_parameter", "frag", R"(#version 300 es
precision mediump float;
uniform float u;
uniform int k;
out vec4 o;
vec3 pick(mat3 m[3], int i) { return m[i][1]; }
void main() {
  o = vec4(pick(mat3[3](mat3(1.0), mat3(u), mat3(3.0)), k), 1.0);
}
)"},
    {"matrix_array_return_and_assign", "frag", R"(#version 300 es
precision mediump float;
uniform float u;
out vec4 o;
mat3[3] make(float s) { return mat3[3](mat3(s), mat3(2.0 * s), mat3(3.0 * s)); }
void main() {
  mat3 a[3];
  a = make(u);
  mat3 b[3] = a;
  b[0] = a[2];
  o = vec4(b[0][0] + a[1][2], 1.0);
}
)"},
    {"matrix_array_vertex", "vert", R"(#version 300 es
in vec4 p;
mat4 scale(mat4 m[2]) { return m[0] * m[1]; }
void main() {
  mat4 m[2] = mat4[2](mat4(2.0), mat4(p.x));
  gl_Position = scale(m) * p;
}
)"},
    {"int_array_of_arrays_value_parameter_return", "frag", R"(#version 310 es
precision mediump float;
uniform int u;
out vec4 o;
int sum(int x[2][2]) { return x[0][0] + x[0][1] + x[1][0] + x[1][1]; }
int[2][2] make(int v) { return int[2][2](int[2](v, 1), int[2](2, v)); }
void main() {
  int a[2][2] = int[2][2](int[2](1, 2), int[2](3, u));
  int s = sum(a);
  a = make(u);
  o = vec4(float(s), float(sum(a)), float(sum(int[2][2](int[2](u, u), int[2](1, 1)))), 1.0);
}
)"},
    {"matrix_array_of_arrays", "frag", R"(#version 310 es
precision mediump float;
uniform float u;
out vec4 o;
mat2[2][2] make() { return mat2[2][2](mat2[2](mat2(u), mat2(1.0)), mat2[2](mat2(2.0), mat2(u))); }
void main() {
  mat2 m[2][2] = make();
  o = vec4(m[1][1][0], m[0][1][1]);
}
)"},
    {"unsized_two_levels_assign_and_declare", "frag", R"(#version 310 es
precision mediump float;
uniform float a, b, c;
out vec4 o;
void main() {
  float[3][3] x;
  x = float[][](float[](a, b, c), float[](a, b, c), float[](c, b, a));
  float y[][] = float[][](float[](a, b, c), float[](c, b, a));
  float z[2][3] = float[][](float[](a, b, c), float[](c, b, a));
  o = vec4(x[2][0], y[1][0], z[0][2], float(y.length() * y[0].length()));
}
)"},
    {"unsized_two_levels_parameter_and_return", "frag", R"(#version 310 es
precision mediump float;
uniform float a, b, c;
out vec4 o;
float[2][3] make() { return float[][](float[](a, b, c), float[](c, b, a)); }
float last(float x[2][3]) { return x[1][2]; }
void main() {
  o = vec4(last(float[][](float[](a, b, c), float[](c, b, a))), make()[1][0], last(make()), 1.0);
}
)"},
    {"unsized_three_levels", "frag", R"(#version 310 es
precision mediump float;
uniform float a, b;
out vec4 o;
void main() {
  float x[][][] = float[][][](float[][](float[](a, b), float[](b, a)), float[][](float[](a, a), float[](b, b)));
  float[2][2][2] y;
  y = float[][][](float[][](float[](a, b), float[](b, a)), float[][](float[](a, a), float[](b, b)));
  o = vec4(x[1][0][1], y[0][1][0], float(x.length() + x[0].length() + x[0][0].length()), 1.0);
}
)"},
    {"unsized_struct_member_of_arrays", "frag", R"(#version 310 es
precision mediump float;
uniform float a, b;
out vec4 o;
struct S { float v[2][2]; };
void main() {
  S s = S(float[][](float[](a, b), float[](b, a)));
  o = vec4(s.v[1][0], s.v[0][1], 0.0, 1.0);
}
)"},
    {"loop_bodies_without_braces", "frag", R"(#version 300 es
precision mediump float;
uniform float u;
out vec4 o;
bool more() { return u > 0.5; }
void main() {
  float a = 0.0;
  int j = 0;
  for (int i = 0; i < 2; i++) if (u > 0.0) a += 1.0;
  int i = 3;
  for (int k = 0; k < 2; k++) if (u > 0.0) a += 1.0; else a -= 1.0;
  int k = 3;
  for (int m = 0; m < 2; m++) for (int n = 0; n < 2; n++) a += 1.0;
  int m = 1, n = 2;
  while (bool c = more()) if (c) { j++; break; }
  bool c = true;
  for (int p = 0; p < 2; p++) while (a > 10.0) a -= 1.0;
  int p = 1;
  while (j < 2) for (int q = 0; q < 2; q++) j++;
  int q = 2;
  for (int r = 0; r < 2; r++) if (u > 0.0) if (u > 1.0) a += 1.0; else a -= 2.0;
  int r = 4;
  o = vec4(a, float(i + k + m + n + p + q + r + j), c ? 1.0 : 0.0, 1.0);
}
)"},
    {"loop_bodies_without_braces_100", "frag", R"(precision mediump float;
uniform float u;
void main() {
  float a = 0.0;
  for (int i = 0; i < 2; i++) if (u > 0.0) a += 1.0;
  int i = 3;
  for (int k = 0; k < 2; k++) for (int n = 0; n < 2; n++) a += float(n);
  float k = 1.0;
  gl_FragColor = vec4(a, float(i), k, 1.0);
}
)"},
    {"precision_from_return_type", "frag", R"(mediump float compare(bool a, bool b) { return a == b ? 1.0 : 0.0; }
lowp float halve() { return 0.5; }
highp vec2 pair() { return vec2(1.0, 2.0) * 3.0; }
uniform bool x;
void main() {
  gl_FragColor = vec4(compare(x, true), halve(), pair());
}
)"},
    {"precision_from_qualified_variable", "frag", R"(uniform bool x;
void main() {
  mediump float v = 2.0;
  mediump float w;
  w = 3.0 * 2.0;
  highp vec2 h = vec2(1.0) + 0.5;
  lowp vec4 c;
  c = vec4(0.25);
  gl_FragColor = vec4(v, w, h.x, c.y);
}
)"},
    {"constant_struct_members_and_comparisons", "frag", R"(#version 300 es
precision mediump float;
struct S { float a; vec2 b; };
struct T { S s; int k[2]; };
const S s = S(1.0, vec2(2.0, 3.0));
const float x = s.a;
const vec2 y = s.b;
const float z = S(4.0, vec2(5.0)).b.y;
const T t = T(S(1.0, vec2(2.0, 3.0)), int[2](1, 2));
const bool e1 = s == S(1.0, vec2(2.0, 3.0));
const bool e2 = s != S(1.0, vec2(2.0, 3.0));
const bool e3 = t == T(s, int[2](1, 3));
const float w = t.s.b.x;
float f[int(x) + 1];
out vec4 o;
void main() { o = vec4(x + y.x + z + w, float(e1), float(e2) + float(e3), f[1]); }
)"},
    {"gather_offsets_on_a_shadow_array", "frag", R"(#version 310 es
#extension GL_EXT_gpu_shader5 : require
precision highp float;
uniform highp sampler2DArrayShadow s;
in vec3 p;
in float r;
out vec4 o;
void main() {
  o = textureGatherOffsets(s, p, r, ivec2[4](ivec2(-8, -8), ivec2(7, 7), ivec2(-8, 7), ivec2(7, -8)));
}
)"},
    {"image_shadow_names_300", "frag", R"(#version 300 es
precision mediump float;
out vec4 o;
void main() {
  float image1DShadow = 1.0, image2DShadow = 2.0, image1DArrayShadow = 3.0, image2DArrayShadow = 4.0;
  o = vec4(image1DShadow, image2DShadow, image1DArrayShadow, image2DArrayShadow);
}
)"},
    {"image_shadow_names_310", "vert", R"(#version 310 es
struct image2DShadow { float image1DArrayShadow; };
uniform image2DShadow image1DShadow;
void main() { float image2DArrayShadow = image1DShadow.image1DArrayShadow; gl_Position = vec4(image2DArrayShadow); }
)"},
};

// Vectors holding constants, spread by a swizzle that reads their lanes in
// another order or more than once: the swizzle folds into the vector's
// combine, whose parts must then fill every lane. The conversions shader
// reaches it through a square root whose equal constant lanes were merged.
const shape kSwizzledCombines[] = {
    {"conversions_and_exponentials", "frag", R"(precision mediump float;
int r = int(-8.5) * 1 * (int(1.0));
const bool b = (bvec4(false, 0.5, 0.0, 1)).b;
uniform mediump int c;
varying mediump float e;
varying mediump float g;
const int h = int((int(1.0)));
void main() {
    gl_FragColor = vec4(4 * int(h), int(r) + c, log2(float(g)), inversesqrt(e));
    gl_FragColor = vec4(int(0), c, b, false).garb;
    gl_FragColor = sqrt(exp(gl_FragColor));
}
)"},
    {"vec3_with_constants_xyyz", "frag", R"(precision mediump float;
uniform float u;
void main() { gl_FragColor = vec3(u * u, 1.0, 3.0).xyyz; }
)"},
    {"vec2_with_constant_xxyy", "frag", R"(precision mediump float;
uniform float u;
void main() { gl_FragColor = vec2(u * u, 2.0).xxyy; }
)"},
    {"vec4_with_constants_wzyx", "frag", R"(precision mediump float;
uniform float u;
void main() { gl_FragColor = vec4(u * u, 1.0, u + 2.0, 3.0).wzyx; }
)"},
    {"vec4_with_constants_wwxy", "frag", R"(precision mediump float;
uniform float u;
void main() { gl_FragColor = vec4(u * u, 1.0, 2.0, 3.0).wwxy; }
)"},
    {"square_root_of_equal_constant_lanes", "frag", R"(precision mediump float;
uniform float u;
void main() { gl_FragColor = sqrt(vec4(u, 1.0, 1.0, 9.0)); }
)"},
    {"vertex_output_spread_from_constants", "vert", R"(attribute float a;
varying vec4 v;
void main() {
  v = vec3(a * a, 0.5, 4.0).zyyx;
  gl_Position = vec4(a, 0.0, 0.0, 1.0).xyyw;
}
)"},
};

// Their invalid neighbours: the fixes must not open these.
const shape kInvalid[] = {
    {"reserved_image_name_300", "frag", R"(#version 300 es
precision mediump float;
out vec4 o;
void main() { float image1DArray = 1.0; o = vec4(image1DArray); }
)"},
    {"constant_struct_member_of_a_uniform", "frag", R"(#version 300 es
precision mediump float;
struct S { float a; };
uniform float u;
const float x = S(u).a;
out vec4 o;
void main() { o = vec4(x); }
)"},
    {"loop_variable_after_unbraced_if_body", "frag", R"(#version 300 es
precision mediump float;
uniform float u;
out vec4 o;
void main() {
  float a = 0.0;
  for (int i = 0; i < 2; i++) if (u > 0.0) a += 1.0;
  o = vec4(float(i));
}
)"},
    {"while_condition_variable_after_unbraced_body", "frag", R"(#version 300 es
precision mediump float;
uniform float u;
out vec4 o;
void main() {
  int j = 0;
  while (bool c = u > float(j)) if (c) j++;
  o = vec4(c ? 1.0 : 0.0);
}
)"},
    {"unsized_inner_sizes_differ", "frag", R"(#version 310 es
precision mediump float;
uniform float a, b;
out vec4 o;
void main() {
  float x[][] = float[][](float[](a, b), float[](a, b, a));
  o = vec4(x[0][0]);
}
)"},
    {"unsized_constructor_into_other_size", "frag", R"(#version 310 es
precision mediump float;
uniform float a, b;
out vec4 o;
void main() {
  float x[2][3] = float[][](float[](a, b), float[](b, a));
  o = vec4(x[0][0]);
}
)"},
    {"return_type_without_precision", "frag", R"(float one() { return 1.0; }
void main() { gl_FragColor = vec4(one()); }
)"},
    {"unqualified_local_without_precision", "frag", R"(void main() {
  float v = 2.0;
  gl_FragColor = vec4(v);
}
)"},
};

// The end-to-end cores plus the compiler's default one. The default is added only if it is absent,
// so the result has one entry more than four_cores() or just the same ones. A repeated id would
// also give two test instances the same name, which googletest does not accept.
std::vector<uint32_t> five_cores() {
  std::vector<uint32_t> out = vornoc_test::four_cores();
  if (std::find(out.begin(), out.end(), compiler_default_hw_id()) == out.end()) out.push_back(compiler_default_hw_id());
  return out;
}

// Finds the table row that holds the core name and revision for a hardware id. An unknown id gives
// null, which the caller has to check.
const vornoc_core_row* core_row(uint32_t hw_id) {
  // The loop variable must stay a reference: the address returned is that of the table's row,
  // which outlives the call, while a copy would be gone on return.
  for (const vornoc_core_row& row : vornoc_core_table)
    if (row.hw_id == hw_id) return &row;
  return nullptr;
}

// Whatever is not exactly "vert" counts as a fragment shader, so a new stage needs a branch here
// before a table can use it.
uint32_t stage_kind(const char* stage) {
  return std::strcmp(stage, "vert") == 0 ? STAGE_KIND_VERTEX : STAGE_KIND_FRAGMENT;
}

// Guards the tables themselves: a shader filed as valid that the reference compiler refuses, or
// the other way round, fails here without this compiler taking part.
TEST(ValidShapes, TheOracleAgreesWithTheTable) {
  if (!vorn::test::glslang_installed()) VORN_SKIP_OR_FAIL("glslangValidator is not installed");
  // One run: with a single file the oracle does not name it.
  std::vector<std::pair<const shape*, int>> cases;
  // The number is the verdict expected: 1 for accepted, 0 for refused.
  for (const shape& s : kValid) cases.push_back({&s, 1});
  for (const shape& s : kSwizzledCombines) cases.push_back({&s, 1});
  // These stay close to valid shapes. The oracle has to refuse float[][](float[](a, b), float[](a,
  // b, a)) because its inner sizes are 2 and 3, and S(u).a as a constant because u is a uniform.
  // It also has to refuse a fragment shader's float without a precision, since the language gives
  // that stage no default for it.
  for (const shape& s : kInvalid) cases.push_back({&s, 0});
  // Jobs are built in the order of cases, and the loop below pairs verdicts with cases by index,
  // so neither list may be filtered or sorted on its own.
  std::vector<vorn::test::glslang_job> jobs;
  for (const auto& c : cases) jobs.push_back({c.first->source, c.first->stage});
  std::vector<vorn::test::glslang_verdict> verdicts = vorn::test::glslang_run(jobs);
  for (size_t i = 0; i < cases.size(); ++i) {
    // Checked apart from the verdict, since an oracle that did not run has said nothing about the
    // shader.
    EXPECT_TRUE(verdicts[i].ran) << cases[i].first->name;
    // failed is turned round to match the table, where 1 means accepted.
    EXPECT_EQ(cases[i].second, verdicts[i].failed ? 0 : 1) << cases[i].first->name;
  }
}

// The parameter is a hardware id from five_cores(); it is mapped to a core name and revision
// inside the test.
class ValidShapesOnCore : public testing::TestWithParam<uint32_t> {};

// Compiles count shaders for one core and expects a binary and no messages from each. It returns
// void because the ASSERT macros leave a function with a plain return. Such a failure ends this
// helper only, not the test that called it.
void expect_binaries(const shape* shapes, size_t count, uint32_t hw_id) {
  const vornoc_core_row* row = core_row(hw_id);
  // The row is read in the loop below, so an id missing from the table has to stop here.
  ASSERT_NE(nullptr, row);
  for (size_t k = 0; k < count; ++k) {
    const shape& s = shapes[k];
    // Names and values alternate in one flat list. option_count counts strings, not pairs, so one
    // more option raises it by 2.
    const char* options[] = {"compiler_type", "openglessl", "shader_type",
                             stage_kind(s.stage) == STAGE_KIND_VERTEX ? "vertex" : "fragment"};
    // Zeroed for each shader, so that fields not set below hold zero and nothing carries over from
    // the shader before.
    vornoc_inputs in{};
    in.source = s.source;
    in.option_count = 4;
    in.options = options;
    in.core = row->core;
    in.revision = row->revision;
    in.binary_output = 1;
    vornoc_outputs out{};
    // A status other than OK ends the run for this core. Errors reported in the outputs and an
    // empty binary are only noted, and the loop goes on to the next shader.
    ASSERT_EQ((uint32_t)VORNOC_OK, vornoc_compile(&in, &out)) << s.name;
    // The messages are copied into a string of their own, so a failure shows their text and not
    // just how many there were.
    std::string errors;
    for (uint32_t i = 0; i < out.error_count; ++i) errors += std::string(out.errors[i]) + "\n";
    EXPECT_EQ(0u, out.error_count) << s.name << " on " << row->core << "\n" << errors;
    EXPECT_GT(out.binary_size, 0u) << s.name << " on " << row->core;
    // Comes last in the pass, because the error texts and the binary size are read from out before
    // this.
    vornoc_release_outputs(&out);
  }
}

TEST_P(ValidShapesOnCore, CompileToABinaryWithoutMessages) { expect_binaries(kValid, std::size(kValid), GetParam()); }

// Kept apart from the other valid shaders so that a failure points at swizzle folding. In vec4(u *
// u, 1.0, u + 2.0, 3.0).wzyx the parts must land as 3.0, u + 2.0, 1.0, u * u. In the conversions
// shader, .garb turns (0, c, b, false) into (c, 0, 0, 0), since b is false. exp makes the three
// zeros 1.0, and the square root then sees three equal constant lanes.
TEST_P(ValidShapesOnCore, SwizzledCombinesCompileToABinaryWithoutMessages) {
  expect_binaries(kSwizzledCombines, std::size(kSwizzledCombines), GetParam());
}

// One instance per core, so a failure names the core it belongs to.
INSTANTIATE_TEST_SUITE_P(Cores, ValidShapesOnCore, testing::ValuesIn(five_cores()),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           // Large enough for any id: "hw", at most eight hex digits and the
                           // terminator make 11 characters.
                           char name[16];
                           // Pads to at least five digits, so 0x4a becomes hw0004a. googletest
                           // allows only letters, digits and underscores in these names.
                           std::snprintf(name, sizeof name, "hw%05x", info.param);
                           return std::string(name);
                         });

// The invalid neighbours are refused by the front end with a message of
// their own, never an internal error.
TEST(ValidShapes, InvalidNeighboursAreRefused) {
  // Runs once and not per core, as the verdict is expected from the front end.
  for (const shape& s : kInvalid) {
    // A new driver for each shader, so the counts checked below belong to this source alone.
    vorn::test::Driver d;
    // A null result is the refusal. By itself it would not show why, so the log is checked as
    // well.
    EXPECT_EQ(nullptr, d.run(s.source, stage_kind(s.stage))) << s.name;
    EXPECT_GT(d.log_.errors, 0) << s.name;
    // An internal error would also stop the compile, so without this check a breakdown could pass
    // for a proper refusal.
    EXPECT_EQ(0, d.log_.internal_errors) << s.name << "\n" << d.log();
  }
}

}  // namespace
