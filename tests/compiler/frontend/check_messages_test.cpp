// The type checker over whole shaders: each snippet yields exactly the
// quoted message lines (or none), through parse, walk, call binding and the
// whole-program rules.
#include <gtest/gtest.h>

#include <string>

#include "CheckerHarness.h"

namespace vorn::test {
namespace {

// Runs the type checker over a table of small complete shaders and compares the whole log, and the
// verdict, with what the row states. A row holds only the part that differs; source_of puts the
// version line and a default float precision in front of it, and the test hands the result to a
// fresh harness. Because the text is assembled, the line numbers inside the expected messages
// count the added lines too, so a change to the header that source_of writes shifts the numbers
// throughout the table. Nothing carries over from one row to the next, so rows can be added or
// moved freely.
struct Snippet {
  // Kept as text because it is pasted into the header, where "100" also drops the "es" suffix. It
  // changes verdicts: two identical prototypes of f are a redeclaration error under 100 and
  // accepted under 300, while a user function named sin is accepted under 100 and refused under
  // 300.
  const char* version;  // the #version line's number
  // One of the STAGE_KIND values below. It reaches the checker as an argument and cannot be seen
  // in the source text, so a wrong value tests a different rule: the discard row is refused only
  // because it runs as V. For TC and G it also makes the test install every_feature.
  uint32_t stage;
  const char* body;      // starts on line 3 (an #extension line first: line 2, the rest on line 4)
  // Compared character for character, so the closing newline belongs to it and an additional
  // message fails the row. Emptiness carries meaning too: it is what makes the test expect
  // acceptance.
  const char* expected;  // the whole log; empty when accepted
};

// Answers yes whatever the two arguments are. As the harness's features_ callback it lets the
// tessellation control and geometry rows get as far as the rule they are about, independent of
// what the harness would report by default.
int every_feature(uint32_t, uint32_t) { return 1; }

// Puts the parts in the order the language demands: version, extension directives, precision
// statement, remaining body. The precision statement is needed because fragment shaders have no
// default precision for float; without it a plain float declaration in an F row would be an error
// of its own and spoil the expected log.
std::string source_of(const Snippet& s) {
  // The std::string makes the comparison with "100" below one of characters; on the bare const
  // char* it would compare addresses.
  std::string v = s.version;
  // ESSL 1.00 is selected by a bare "#version 100", the later versions only with the suffix, so
  // "310" becomes "#version 310 es". The directive has to open the shader, which is why the
  // extension lines go after this header and not before it.
  std::string header = "#version " + v + (v == "100" ? "\n" : " es\n");
  // As a std::string the body can be tested with rfind at position 0, which matches at the very
  // start or not at all. An #extension further down would therefore not count as a leading
  // directive.
  std::string body = s.body;
  // Extension directives must come first; the first takes the precision's line.
  if (body.rfind("#extension", 0) == 0) {
    // Index of the first character after the leading directives. The loop moves it past one
    // directive line at a time, so each of those lines must end in a newline: find would otherwise
    // return npos, and npos + 1 is 0 again. A body made of directives alone is fine, since
    // comparing at the end of the string sees an empty text and stops.
    size_t end = 0;
    while (body.compare(end, 10, "#extension") == 0) end = body.find('\n', end) + 1;
    return header + body.substr(0, end) + "precision mediump float;\n" + body.substr(end);
  }
  return header + "precision mediump float;\n" + body;
}

// One-letter names keep the table rows short. TC has a second role besides selecting the stage:
// the test compares against it to decide whether the harness needs every_feature. C rows run with
// the harness's default features.
const uint32_t V = STAGE_KIND_VERTEX, F = STAGE_KIND_FRAGMENT, C = STAGE_KIND_COMPUTE, TC = STAGE_KIND_TESS_CONTROL;

#define TESS "#extension GL_OES_tessellation_shader : require\n"
#define GEOM "#extension GL_OES_geometry_shader : require\n"
// Treated like TC in the test. One of its rows places layout(triangles) after main to show that
// order counts: v has no length until the input primitive is declared.
const uint32_t G = STAGE_KIND_GEOMETRY;

// Many rows sit right at a limit, so their numbers should not be rounded. Uniform block binding 71
// passes and 72 fails; a storage array b[3] at 68 also needs 69 and 70, and 70 is above the
// maximum of 69. Atomic counters take 4 bytes each: a[9] needs 36, more than the 32 allowed, and
// after a at offset 0 the counter b gets offset 4 by itself, so c asking for 4 collides. Where a
// pair of rows differs in one detail, the accepted one shows that the refusal comes from that
// detail.
const Snippet kSnippets[] = {
    // calls and overloads
    {"300", F, "float f(float x) { return x; }\nvoid main() { f(1); }\n",
     "0:4: S0001: No matching overload for function 'f' found\n"},
    {"300", F, "float f(float x) { return x; }\nfloat f(int x) { return 1.0; }\nvoid main() { f(1); f(1.0); }\n", ""},
    {"300", F, "void main() { sin(1); }\n", "0:3: S0001: No matching overload for function 'sin' found\n"},
    {"300", F, "void main() { float s = sin(1.0); vec2 m = max(vec2(1.0), 2.0); }\n", ""},
    {"300", F, "int sin(int x) { return x; }\nvoid main() {}\n",
     "0:3: S0054: Overloading built-in function 'sin' not allowed\n"},
    {"100", F, "int sin(int x) { return x; }\nvoid main() {}\n", ""},
    {"300", F, "float f(float x);\nvoid main() { f(1.0); }\n", "0:4: L0002: Function 'f' not defined\n"},
    {"300", F, "float f(float x);\nvoid main() { f(1.0); }\nfloat f(float x) { return x; }\n", ""},
    {"300", F, "void f(in float x);\nvoid f(out float x) { x = 1.0; }\nvoid main() {}\n",
     "0:4: S0043: Parameter qualifiers of function definition do not match parameter qualifiers of function "
     "declaration for function 'f'.\n"},
    {"300", F, "void f(float x);\nvoid f(inout float x);\nvoid main() {}\n",
     "0:4: S0023: Function 'f' redeclared with different parameter qualifier(s)\n"},
    {"300", F, "void f(float x) {}\nvoid f(float x) {}\nvoid main() {}\n", "0:4: S0023: Function 'f' redefined\n"},
    {"300", F, "void f(float x);\nint f(float x);\nvoid main() {}\n",
     "0:4: S0023: Function 'f' redeclared with different return type\n"},
    {"100", F, "void f(float x);\nvoid f(float x);\nvoid main() {}\n", "0:4: S0023: Function 'f' redeclared\n"},
    {"300", F, "void f(float x);\nvoid f(float x);\nvoid main() {}\n", ""},
    {"300", F, "void f(out float x) { x = 1.0; }\nvoid main() { f(1.0); }\n", "0:4: S0027: L-value is constant.\n"},
    {"300", F, "uniform float u;\nvoid f(inout float x) {}\nvoid main() { f(u); }\n",
     "0:5: S0027: Cannot modify a uniform variable\n"},
    {"300", F, "void f(const out float s) {}\nvoid main() { float x; f(x); }\n",
     "0:4: L0001: In function 'f', parameter 1 has both 'const' and 'out' qualifiers.\n"},
    {"300", F, "void f(out sampler2D s) {}\nvoid main() {}\n",
     "0:3: L0001: Samplers cannot have out or inout parameter qualifier.\n"},
    {"300", F, "void f(uniform float s) {}\nvoid main() {}\n",
     "0:3: S0045: Uniform qualifier used on function parameter\n"},
    {"300", F, "const float f() { return 1.0; }\nvoid main() {}\n", "0:3: S0042: Const qualifier used on return type\n"},
    {"100", F, "struct S { float a[2]; };\nS f() { S s; return s; }\nvoid main() {}\n",
     "0:4: S0041: Function returns an array.\n"},
    // returns
    {"300", F, "void f() { return 1.0; }\nvoid main() {}\n",
     "0:3: S0039: Function is declared void but return statement has an argument.\n"},
    {"300", F, "float f() { return; }\nvoid main() {}\n",
     "0:3: S0038: Function is declared with a return value but return statement has no argument.\n"},
    {"300", F, "float f() { return 1; }\nvoid main() {}\n",
     "0:3: S0042: Type mismatch, cannot convert from 'int' to 'float'\n"},
    {"300", F, "float f() { }\nvoid main() {}\n",
     "0:3: S0040: Function 'f' has non-void return type but no return statement.\n"},
    // constructors
    {"300", F, "void main() { vec4 v; vec3 a = vec3(v); mat3 m; mat2 b = mat2(m); mat2 c = mat2(1.0); }\n", ""},
    {"300", F, "void main() { vec2 a, b; vec4 v = vec4(a, b, 1.0); }\n",
     "0:3: S0008: Argument unused in constructor\n"},
    {"300", F, "void main() { mat2 m; vec2 v; mat4 r = mat4(m, v); }\n",
     "0:3: S0010: Cannot construct a matrix from more than one matrix\n"},
    {"300", F, "void main() { vec4 v = vec4(1.0, 2.0); }\n", "0:3: S0009: Too few arguments for constructor\n"},
    {"300", F, "void main() { float a[2] = float[2](1.0, 2.0, 3.0); }\n",
     "0:3: L0001: Too many elements in the array initializer\n"},
    {"300", F, "void main() { float a[2] = float[2](1, 2); }\n",
     "0:3: S0001: Array constructor argument (#1) type doesn't match the element type of the array (float).\n"},
    {"300", F, "struct S { float a; int b; };\nvoid main() { S s = S(2, 1.0); }\n",
     "0:4: S0011: Arguments in wrong order for structure constructor\n"},
    {"300", F, "struct S { float a; int b; };\nvoid main() { S s = S(1, 1); }\n",
     "0:4: S0007: Type mismatch, cannot convert argument #1 from 'int' to 'float'\n"},
    {"300", F, "struct S { float a; int b; };\nvoid main() { S s = S(1.0); }\n",
     "0:4: S0009: Too few arguments for struct constructor\n"},
    {"300", F, "struct S { float a; int b; };\nvoid main() { S s = S(1.0, 1, 2); }\n",
     "0:4: S0008: Too many arguments for struct constructor\n"},
    {"300", F, "struct S { float a; };\nvoid main() { S s; vec2 v = vec2(s, 1.0); }\n",
     "0:4: S0001: Cannot use arguments of type 'struct S' for built-in constructors\n"},
    {"300", F, "void main() { float a[] = float[](1.0, 2.0); float b[2] = a; }\n", ""},
    // The initializer's element lengths size the inner unsized levels.
    {"310", F,
     "void main() { float a[][2] = float[][2](float[2](1.0, 2.0), float[2](3.0, 4.0));\n"
     "  float x = a[1][1]; float y = a[2][0]; }\n",
     "0:4: S0020: Array subscript too big\n"},
    // declarations
    {"300", F, "void main() { float a[]; }\n", "0:3: S0018: Array size must be defined.\n"},
    {"300", F, "void main() { float a[0]; }\n", "0:3: S0017: Array size must be greater than zero.\n"},
    {"300", F, "void main() { float f = 1; }\n", "0:3: S0001: Type mismatch, cannot convert from 'int' to 'float'\n"},
    {"300", F, "uniform float u = 1.0;\nvoid main() {}\n",
     "0:3: S0052: Uniform or storage buffer variable 'u' with initializer\n"},
    {"300", F, "uniform float u;\nfloat g = u;\nvoid main() {}\n",
     "0:4: S0012: Global variable initializer must be a constant expression\n"},
    {"300", F, "in int i;\nout vec4 c;\nvoid main() {}\n",
     "0:3: S0056: Integer fragment input variable 'i' must be qualified with 'flat' qualifier.\n"},
    {"300", F, "flat in int i;\nout vec4 c;\nvoid main() {}\n", ""},
    {"300", F, "struct S { int i; float f; };\nin S s;\nvoid main() {}\n",
     "0:4: L0001: Integer member 'i' of struct variable 's' must be qualified with 'flat' qualifier\n"},
    {"300", V, "struct S { int i; float f; };\nflat out S s;\nvoid main() {}\n", ""},
    {"300", F, "in bool b;\nvoid main() {}\n", "0:3: S0048: Illegal type for input variable 'b'\n"},
    {"300", V, "out int o;\nvoid main() {}\n",
     "0:3: S0055: Integer vertex output variable 'o' must be qualified with 'flat' qualifier.\n"},
    {"300", V, "in vec4 a[2];\nvoid main() {}\n", "0:3: S0049: Illegal type for input variable 'a'\n"},
    // More inputs than the 16 attribute slots: the application may bind several
    // to one location, and only linking knows which are active.
    {"100", V, "attribute vec4 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16;\nvoid main() { gl_Position = a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + a15 + a16; }\n", ""},
    {"300", V, "in vec4 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16;\nvoid main() { gl_Position = a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + a15 + a16; }\n", ""},
    {"100", F, "attribute vec4 a;\nvoid main() {}\n", "0:3: S0044: Attribute qualifier only allowed in vertex shaders\n"},
    {"100", V, "varying bool v;\nvoid main() {}\n", "0:3: S0048: Illegal type for varying variable 'v'\n"},
    // atomic counters and bindings (ESSL 3.10)
    {"310", F,
     "layout(binding = 0) uniform atomic_uint a;\nlayout(binding = 0) uniform atomic_uint b;\n"
     "layout(binding = 0, offset = 4) uniform atomic_uint c;\nvoid main() {}\n",
     "0:5: S0060: 'offset' qualifier (4) has to be unique for a given binding (0), found in variable 'c'\n"},
    {"310", F, "layout(binding = 0) uniform atomic_uint a[9];\nvoid main() {}\n",
     "0:3: S0060: 'offset' qualifier has to be less than the maximum allowed buffer size (32) for a given binding (0), "
     "found in variable 'a'\n"},
    {"310", F, "layout(binding = 1, offset = 128) uniform atomic_uint a;\nvoid main() {}\n",
     "0:3: S0060: 'offset' qualifier has to be less than the maximum allowed buffer size (32) for a given binding (1), "
     "found in variable 'a'\n"},
    {"310", F, "layout(binding = 0, offset = 2) uniform atomic_uint a;\nvoid main() {}\n",
     "0:3: S0060: 'offset' qualifier (2) has to be a multiple of 4, found in variable 'a'\n"},
    {"310", F, "layout(binding = 71) uniform B { vec4 x; } b;\nvoid main() {}\n", ""},
    {"310", F, "layout(binding = 72) uniform B { vec4 x; } b;\nvoid main() {}\n",
     "0:3: S0059: Binding point for variable 'b' (binding = 72) exceeds the number of uniform buffer bindings "
     "(maximum allowed is 71).\n"},
    {"310", F, "layout(binding = 68) buffer B { vec4 x; } b[3];\nvoid main() {}\n",
     "0:3: S0059: Binding point for variable 'b' (binding = 68) exceeds the number of storage buffer bindings "
     "(maximum allowed is 69).\n"},
    {"310", F, "layout(std430) uniform B { vec4 x; } b;\nvoid main() {}\n",
     "0:3: S0060: std430 layout is allowed for storage blocks only.\n"},
    {"310", F, "layout(binding = 1) uniform float u;\nvoid main() {}\n",
     "0:3: L0001: 'binding' qualifier can be used only for interface blocks, samplers, atomic_uint and image variables, "
     "found for 'u'\n"},
    // expressions and statements reached through the whole walk
    {"300", F, "void main() { float a[4]; int n = a.length(); }\n", ""},
    {"300", F, "void main() { float a; int n = a.length(); }\n",
     "0:3: S0004: .length() operator can be used only on an array object.\n"},
    {"300", V, "void main() { discard; }\n", "0:3: L0001: 'discard' can only be used in fragment shaders.\n"},
    {"300", F, "void main() { uint u; switch (u) { case 1u: break; } }\n", ""},
    {"300", F, "void main() { switch (sin(1.0)) { default: break; } }\n",
     "0:3: S0057: switch() condition must be a scalar integer.\n"},
    {"300", F, "const float k = 1.0;\nvoid main() { k = 2.0; }\n", "0:4: S0027: L-value is constant.\n"},
    {"300", F, "in vec4 v;\nvoid main() { v = vec4(1.0); }\n", "0:4: S0027: Cannot modify an input variable\n"},
    {"300", F, "struct S { float a; };\nS make() { return S(1.0); }\nvoid main() { make().b; }\n",
     "0:5: S0026: Struct \"struct S\" has no member named \"b\".\n"},
    {"300", F, "void main() { ivec3 a, b; bvec3 r = lessThan(a, b); bool n = any(not(r)); }\n", ""},
    // whole-program totals only log, after the walk
    {"300", F, "uniform vec4 u[10241];\nout vec4 c;\nvoid main() { c = u[0]; }\n", "0:1: L0005: Too many uniforms\n"},
    {"300", F, "in vec4 v[151];\nout vec4 c;\nvoid main() { c = v[0]; }\n",
     "0:1: L0004: Too many fragment input variables\n"},
    // 2^64 components: the count saturates instead of wrapping to zero.
    {"310", F, "uniform float u[65536][65536][65536][65536];\nout vec4 o;\nvoid main() { o = vec4(u[0][0][0][1]); }\n",
     "0:1: L0005: Too many uniforms\n"},
    {"100", F, "varying vec4 v[151];\nvoid main() { gl_FragColor = v[0]; }\n", "0:1: L0006: Too many varyings\n"},
    // compute shaders, shared variables, atomics, images and buffers (ESSL 3.10)
    {"310", C, "layout(local_size_x = 4) in;\nvoid main() { uvec3 g = gl_GlobalInvocationID; }\n", ""},
    {"310", C, "void main() { uvec3 g = gl_GlobalInvocationID; }\nlayout(local_size_x = 4) in;\n",
     "0:3: L0001: Variable 'gl_GlobalInvocationID' is used before fixed local workgroup size is declared.\n"},
    {"310", C, "layout(local_size_x = 4000) in;\nvoid main() {}\n",
     "0:3: S0059: 'local_size_x' qualifier value (4000) exceeds the maximum supported size (128).\n"},
    {"310", F, "shared float s;\nvoid main() {}\n",
     "0:3: L0001: Shared variables can be used only in compute shaders ('s').\n"},
    {"310", C, "layout(local_size_x = 4) in;\nshared uint s;\nuint t;\nvoid main() { atomicAdd(s, 1u); atomicAdd(t, 1u); }\n",
     "0:6: L0001: In function 'atomicAdd' parameter 1 must be either a buffer or a shared variable.\n"},
    {"310", F, "layout(rgba8) readonly uniform highp image2D img;\nvoid main() { imageStore(img, ivec2(0), vec4(0)); }\n",
     "0:4: S0001: Function call discards 'readonly' access qualifier.\n"},
    // image atomics on buffer and cube-map array images, each type with its extension
    {"310", C,
     "#extension GL_OES_shader_image_atomic : require\n#extension GL_OES_texture_buffer : require\n"
     "#extension GL_OES_texture_cube_map_array : require\nlayout(local_size_x = 1) in;\n"
     "layout(r32ui, binding = 0) uniform highp uimageBuffer ub;\nlayout(r32i, binding = 1) uniform highp iimageBuffer ib;\n"
     "layout(r32f, binding = 2) uniform highp imageBuffer fb;\n"
     "layout(r32ui, binding = 3) uniform highp uimageCubeArray uc;\n"
     "void main() { uint a = imageAtomicAdd(ub, 1, 2u) + imageAtomicMax(ub, 0, 3u) + imageAtomicCompSwap(ub, 0, 1u, 2u);\n"
     "  int b = imageAtomicXor(ib, 2, 1) + imageAtomicCompSwap(ib, 0, 1, 2) + imageAtomicExchange(ib, 1, 5);\n"
     "  float f = imageAtomicExchange(fb, 0, 1.0); uint c = imageAtomicOr(uc, ivec3(0, 0, 5), 1u); }\n",
     ""},
    {"310", F, "readonly uniform float u;\nvoid main() {}\n",
     "0:3: L0001: Memory access qualifiers are allowed only for image variables and buffer variables.\n"},
    {"310", F, "layout(binding = 0) buffer B { writeonly float w; } b;\nout vec4 o;\nvoid main() { o = vec4(b.w); }\n",
     "0:5: S0027: Cannot read from a writeonly variable\n"},
    {"310", F, "layout(binding = 0) buffer B { readonly float r; } b;\nvoid main() { b.r = 1.0; }\n",
     "0:4: S0027: Cannot modify a readonly variable\n"},
    {"310", F, "layout(binding = 0) buffer B { float r[]; } b;\nvoid main() { int n = b.r.length(); }\n", ""},
    {"310", F, "uniform sampler2D s[2];\nuniform int i;\nout vec4 o;\nvoid main() { o = texture(s[i], vec2(0)); }\n",
     "0:6: S0015: Arrays of samplers may only be indexed by a constant integral expression.\n"},
    {"300", F, "uniform B { vec4 x; } b[2];\nuniform int i;\nout vec4 o;\nvoid main() { o = b[i].x; }\n",
     "0:6: S0015: Arrays of uniform blocks may only be indexed by a constant integral expression.\n"},
    // stages
    {"300", C, "void main() {}\n", "0:1: L0001: Compute shaders are supported starting from language version '310 es'.\n"},
    {"310", TC, TESS "layout(vertices = 3) out;\nout vec4 o[];\nvoid main() { o[0] = vec4(1.0); }\n",
     "0:6: S0027: Per-vertex output used as L-value should be indexed by gl_InvocationID.\n"},
    {"310", TC,
     TESS "layout(vertices = 3) out;\nout vec4 o[];\nvoid main() { o[gl_InvocationID] = vec4(1.0); int n = o.length(); }\n",
     ""},
    {"310", TC, TESS "layout(vertices = 3) out;\nout vec4 o[4];\nvoid main() {}\n",
     "0:5: S0001: Explicitly declared array size for 'o' should be equal to 3.\n"},
    {"310", G,
     GEOM "layout(triangles) in;\nlayout(points, max_vertices = 1) out;\nin vec4 v[];\n"
          "void main() { int n = v.length(); gl_Position = v[3]; EmitVertex(); }\n",
     "0:7: S0020: Array subscript too big\n"},
    {"310", G,
     GEOM "layout(points, max_vertices = 1) out;\nin vec4 v[];\nvoid main() { int n = v.length(); }\nlayout(triangles) in;\n",
     "0:6: S0004: .length() operator cannot be used before input primitive mode layout declaration\n"},
};

// One test covers the whole table. A wrong log or verdict is reported and the loop goes on, but a
// source the harness cannot get through ends the test at that row, leaving the later rows
// unchecked.
TEST(CheckMessages, SnippetTable) {
  for (const Snippet& s : kSnippets) {
    // Built once and used twice, for the trace and for the check, so the text printed on failure
    // is exactly the text that was checked.
    std::string source = source_of(s);
    // Rows have no names, so the generated source identifies the failing one. Its lines can be
    // counted directly against the number in the message.
    SCOPED_TRACE(source);
    // A new harness for each row keeps log text and declared symbols from leaking into the next
    // one, and drops the features_ override again.
    CheckerHarness h;
    // Has to be set before check runs, since that is where the stage and its extension are judged.
    if (s.stage == TC || s.stage == G) h.features_ = every_feature;  // these stages need a core that has them
    // True here means that the checker got to work, not that the shader is legal: rows that expect
    // an error pass this line as well. The verdict comes from accepted() below. The log is printed
    // on failure because it names the syntax error.
    ASSERT_TRUE(h.check(source, s.stage)) << "the snippet must parse: " << h.log_text();
    EXPECT_EQ(s.expected, h.log_text());
    // Log and verdict must agree. This catches an error that is written to the log without
    // refusing the shader, and a refusal that gives no message; the whole-program totals, such as
    // too many uniforms, are held to it too.
    EXPECT_EQ(std::string(s.expected).empty(), h.accepted());
  }
}

}  // namespace
}  // namespace vorn::test
