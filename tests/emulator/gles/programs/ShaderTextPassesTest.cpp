// The shader text passes, the directive validation and the whole rewriting
// of an application's ES text into desktop GLSL, on contexts of each type.
#include "../context/ContextTestSupport.h"

#include "gles/ContextTables.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IShaderSource.h"
#include "gles/ShaderSourceProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gles::IShaderSource;
using P = gles::ShaderSourceProcessor;

// The `what` label names the row in failure output, while `in` is handed to a pass and `out` must
// match its result exactly. CleanText takes rows as googletest parameters; the invariance and
// smooth tests below loop over local arrays of the same type.
struct TextCase {
    const char* what;
    std::string in;
    std::string out;
};

// googletest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as TextCase. Without it a failing parameter would be printed as raw bytes instead of its label.
std::ostream& operator<<(std::ostream& os, const TextCase& c) { return os << c.what; }

class CleanText : public ::testing::TestWithParam<TextCase> {};

TEST_P(CleanText, RemovesCommentsAndExcessWhiteSpace)
{
    EXPECT_EQ(GetParam().out, P::removeCommentsAndExcessWhiteSpace(GetParam().in));
}

// Escapes make some rows hard to read. The "removed pair" row holds x, two backslashes, a newline
// and y: the second backslash goes with the newline, and the first stays without being looked at
// again, giving x, one backslash, y. A block comment is replaced by nothing, not by a space, so a
// and b on its two sides become the single word ab. A line comment keeps the blank before it and
// the newline after it, so the next line does not slide up into it.
INSTANTIATE_TEST_SUITE_P(
    Table, CleanText,
    ::testing::Values(
        TextCase{"line ends", "a\r\nb\rc\n", "a\nb\nc\n"},
        TextCase{"continuation joins lines", "#define A 1 \\\n+ 2\n", "#define A 1 + 2\n"},
        TextCase{"a backslash before a removed pair stays", "x\\\\\ny", "x\\y"},
        TextCase{"line comment up to its newline", "int a; // note\nint b;", "int a; \nint b;"},
        TextCase{"block comment leaves nothing", "a/* x */b /**/c", "ab c"},
        TextCase{"unterminated comment stops removal", "a /* open // x\nb // y", "a /* open // x\nb // y"},
        TextCase{"blank runs become one space", "a\t\t b\v\fc\nd", "a b c\nd"},
        TextCase{"division is not a comment", "a / b", "a / b"},
        TextCase{"nothing to do", "void main() {}\n", "void main() {}\n"}));

// `version` is what the pass must report through its reference parameter, and `out` is the whole
// text afterwards, including anything left over from in front of the directive.
struct VersionCase {
    std::string in;
    IShaderSource::ESSLVersion version;
    std::string out;
};

class VersionLine : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionLine, IsReplacedByTheDesktopVersion)
{
    // Starting from ESSL_INVALID makes the rows with a real version prove that the call wrote one.
    // The call has to come before the second check, since it fills the variable that check reads.
    IShaderSource::ESSLVersion version = IShaderSource::ESSL_INVALID;
    EXPECT_EQ(GetParam().out, P::replaceESSLWithGLSLVersion(GetParam().in, version));
    EXPECT_EQ(GetParam().version, version);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionLine,
    ::testing::Values(VersionCase{"void main(){}", IShaderSource::ESSL_100, "#version 130\nvoid main(){}"},
                      VersionCase{"#version 100\nx", IShaderSource::ESSL_100, "#version 130\nx"},
                      VersionCase{"#version 120\nx", IShaderSource::ESSL_120, "#version 130\nx"},
                      VersionCase{"#version 300 es\nx", IShaderSource::ESSL_300, "#version 330\nx"},
                      VersionCase{" \t#version  310   es \nx", IShaderSource::ESSL_310, "#version 430\n \tx"},
                      VersionCase{"#version 320 es", IShaderSource::ESSL_320, "#version 430\n"},
                      VersionCase{"#version 300\nx", IShaderSource::ESSL_INVALID, "#version 300\nx"},
                      VersionCase{"x #version 100\n", IShaderSource::ESSL_INVALID, "x #version 100\n"},
                      VersionCase{"#version\n100", IShaderSource::ESSL_INVALID, "#version\n100"}));

TEST(ShaderTextPasses, DetectReportsPositionAndLengthOfTheLine)
{
    // Both start at 7, which neither result below equals, so the checks show that the call really
    // wrote them. A position of npos with length 0 means that there is no version line, although
    // the version returned is still ESSL 1.00.
    size_t position = 7, length = 7;
    EXPECT_EQ(IShaderSource::ESSL_100, P::detectESSLVersion("x", &position, &length));
    EXPECT_EQ(std::string::npos, position);
    EXPECT_EQ(0u, length);
    // The leading newline puts the directive at index 1. Its length counts the line end too: 15
    // characters for `#version 300 es` and one for the newline make 16, so erasing that many
    // characters removes the whole line.
    EXPECT_EQ(IShaderSource::ESSL_300, P::detectESSLVersion("\n#version 300 es\nx", &position, &length));
    EXPECT_EQ(1u, position);
    EXPECT_EQ(16u, length);
    // The values are set anew because the call before left 1 and 16 in them; 5 can then only
    // survive if the invalid line leaves the position alone.
    position = length = 5;
    EXPECT_EQ(IShaderSource::ESSL_INVALID, P::detectESSLVersion("#version 999\n", &position, &length));
    EXPECT_EQ(5u, position) << "an invalid line writes nothing";
}

TEST(ShaderTextPasses, MergeTakesLengthsAboveZeroAndWholeStringsOtherwise)
{
    const char* strings[] = {"abcdef", "gh", "ij"};
    // One length of each kind: 3 takes `abc` from the first string, while 0 and -1 both mean
    // reading up to the terminating zero, which adds `gh` and `ij` whole. A null array treats each
    // string in that last way.
    const int lengths[] = {3, 0, -1};
    EXPECT_EQ("abcghij", P::mergeShaderSourceStrings(3, strings, lengths));
    EXPECT_EQ("abcdefghij", P::mergeShaderSourceStrings(3, strings, nullptr));
    EXPECT_EQ("", P::mergeShaderSourceStrings(0, strings, nullptr));
    // This array has no terminator of its own, so it may only be passed together with a length.
    // With 3 given, the bytes are copied by count and the zero in the middle survives. The
    // expected string is built with an explicit count for the same reason, as the plain
    // constructor would stop after the a.
    const char withNul[] = {'a', '\0', 'b'};
    const char* binary[] = {withNul};
    const int three[] = {3};
    EXPECT_EQ(std::string(withNul, 3), P::mergeShaderSourceStrings(1, binary, three));
}

TEST(ShaderTextPasses, PrecisionStatementsAreRemovedOnlyWithAQualifier)
{
    // Each statement goes up to and including its semicolon, but the newlines stay, so the lines
    // of the text keep their numbers for compiler messages.
    EXPECT_EQ("\n\nvoid main(){}", P::removePrecisionDirective("precision mediump float;\nprecision highp int;\nvoid main(){}"));
    EXPECT_EQ("float precisionValue;", P::removePrecisionDirective("float precisionValue;"));
    EXPECT_EQ("precision float x; ", P::removePrecisionDirective("precision float x; precision lowp int;"))
        << "a qualifier past the semicolon does not count";
    EXPECT_EQ("precision lowp int;", P::removePrecisionDirective("precision lowp float;precision lowp int;"))
        << "a statement directly after a removed one is not seen";
}

TEST(ShaderTextPasses, MacroReplacementIsByWholeWordWithOneDefineAfterTheVersionLine)
{
    // The define carries the prefixed name and each replaced use is changed to match, so GL_ES
    // itself is not defined. Underscores, letters and digits count as part of a word, which is why
    // MY_GL_ES and GL_ES2 are left as they are. The define goes behind the version line because
    // GLSL allows nothing but comments and blanks before that one.
    EXPECT_EQ("#version 330\n#define VORN_EMULATOR_REPLACEMENTGL_ES 1\n#if (VORN_EMULATOR_REPLACEMENTGL_ES)\n"
              "MY_GL_ES GL_ES2\n",
              P::replaceMacro("#version 330\n#if (GL_ES)\nMY_GL_ES GL_ES2\n", "GL_ES", "1"));
    // With no whole-word use there is nothing to define either, so the text comes back without an
    // added line.
    EXPECT_EQ("MY_GL_ES GL_ES2", P::replaceMacro("MY_GL_ES GL_ES2", "GL_ES", "1")) << "partial matches only";
    EXPECT_EQ("#version 300 es\nvoid main() {}\n", P::replaceMacro("#version 300 es\nvoid main() {}\n", "GL_ES", "1"))
        << "a text without the name";
    // Without a version line to stay behind, the define becomes the first line.
    EXPECT_EQ("#define VORN_EMULATOR_REPLACEMENTx 2\nVORN_EMULATOR_REPLACEMENTx", P::replaceMacro("x", "x", "2"));
}

TEST(ShaderTextPasses, PerVertexBlockAndConstantsAndFunctions)
{
    // The block belongs to 4.30 texts; a 3.30 one passes through even though it names gl_Position.
    // The type is left out here and defaults to a vertex shader.
    EXPECT_EQ("#version 330\ngl_Position", P::insertGlPerVertexBlock("#version 330\ngl_Position"));
    EXPECT_EQ("int s = 4;", P::replaceMissingConstants("int s = gl_MaxSamples;"));
    // The three sizes are written out as one ivec3 constructor. The last two arguments follow in
    // the order uniform components, then combined atomic counters, so 512 and 8 must not be
    // swapped.
    const int size[] = {1024, 1024, 64};
    EXPECT_EQ("512 ivec3(1024,1024,64) 8",
              P::replaceIconrrectlyReportedConstants(
                  "gl_MaxComputeUniformComponents gl_MaxComputeWorkGroupSize gl_MaxCombinedAtomicCounters", size, 512, 8));
    // Without a version line the functions go to the very front. With one they go right behind its
    // newline, and a text that ends in the version line without a newline is returned as it came.
    EXPECT_EQ("F;x", P::insertAdditionalFunctions(";x", "F"));
    EXPECT_EQ("#version 430\nFy", P::insertAdditionalFunctions("#version 430\ny", "F"));
    EXPECT_EQ("#version 430", P::insertAdditionalFunctions("#version 430", "F"));
    // GLSL wants #extension directives before any ordinary code, so functions placed ahead of such
    // a line would make it an error.
    EXPECT_EQ("#version 430\n#extension GL_A : enable\nFy", P::insertAdditionalFunctions("#version 430\n#extension GL_A : enable\ny", "F"))
        << "code goes behind the #extension lines";
    // Landing inside the #ifdef would make the functions depend on A, so the insertion point is
    // after the matching #endif. The F here has no newline and therefore runs into `#define B`;
    // real function text has to end in one, because a directive must begin its line.
    EXPECT_EQ("#version 430\n#define A 1\n#ifdef A\n #extension GL_A : enable\n#endif\nF#define B\ny",
              P::insertAdditionalFunctions("#version 430\n#define A 1\n#ifdef A\n #extension GL_A : enable\n#endif\n#define B\ny", "F"))
        << "behind the conditional block around them, before the directives after";
    EXPECT_EQ("#version 330\n#extension GL_ARB_shading_language_packing : require\nx",
              P::insertExtension("#version 330\nx", "GL_ARB_shading_language_packing", P::REQUIRE));
}

// The desktop linker wants one gl_PerVertex between stages: every stage
// that passes it on declares the same members, in place of its own.
TEST(ShaderTextPasses, EveryStageRedeclaresTheSamePerVertexBlocks)
{
    // The semicolon is left off because the instance name comes between the brace and it: gl_in[],
    // gl_out[] or none, depending on stage and direction.
    const std::string block = "gl_PerVertex { vec4 gl_Position; float gl_PointSize; }";
    // The application's own blocks are cut out whatever members they list, and the full two-member
    // form goes in behind the version and #extension lines. In the geometry row both cuts leave
    // their line ends behind, hence the three newlines before x. Vertex texts get an output block
    // alone; geometry and tessellation texts get an input array as well, sized by
    // gl_MaxPatchVertices for tessellation and unsized for geometry. Fragment and compute texts,
    // and any version below 4.30 such as the last row, stay as they are.
    const struct {
        IShaderSource::ShaderType type;
        std::string in;
        std::string out;
    } cases[] = {
        {IShaderSource::VERTEX_SHADER, "#version 430\nvoid main(){}", "#version 430\nout " + block + ";\nvoid main(){}"},
        {IShaderSource::VERTEX_SHADER, "#version 430\nout gl_PerVertex { highp float gl_PointSize; };\nvoid main(){}",
         "#version 430\nout " + block + ";\n\nvoid main(){}"},
        {IShaderSource::GEOMETRY_SHADER,
         "#version 430\n#extension GL_EXT_geometry_shader : require\nlayout(points) in;\n"
         "in gl_PerVertex { highp vec4 gl_Position; } gl_in[];\nout gl_PerVertex {\nvec4 gl_Position;\n};\nx",
         "#version 430\n#extension GL_EXT_geometry_shader : require\nin " + block + " gl_in[];\nout " + block
             + ";\nlayout(points) in;\n\n\nx"},
        {IShaderSource::TESS_CONTROL_SHADER, "#version 430\nout gl_PerVertex { vec4 gl_Position; } gl_out[];x",
         "#version 430\nin " + block + " gl_in[gl_MaxPatchVertices];\nout " + block + " gl_out[];\nx"},
        {IShaderSource::TESS_EVALUATION_SHADER, "#version 430\nx",
         "#version 430\nin " + block + " gl_in[gl_MaxPatchVertices];\nout " + block + ";\nx"},
        {IShaderSource::FRAGMENT_SHADER, "#version 430\nx", "#version 430\nx"},
        {IShaderSource::COMPUTE_SHADER, "#version 430\nx", "#version 430\nx"},
        {IShaderSource::GEOMETRY_SHADER, "#version 330\nx", "#version 330\nx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, P::insertGlPerVertexBlock(c.in, c.type)) << c.in;
    }
    EXPECT_EQ("#version 430\nout " + block + ";\nx = gl_PerVertex;", P::insertGlPerVertexBlock("#version 430\nx = gl_PerVertex;"))
        << "a use that is no redeclaration stays";
}

TEST(ShaderTextPasses, BoundingBoxBecomesAPatchOutput)
{
    // The EXT and OES spellings both map to one array, so a text mixing them still writes a single
    // output. Its declaration goes behind the #extension line, which this pass leaves in place. A
    // longer name such as gl_BoundingBoxEXTx is another word and stays.
    EXPECT_EQ("#version 430\n#extension GL_EXT_primitive_bounding_box : require\n"
              "patch out vec4 VORN_EMULATOR_REPLACEMENT_BoundingBox[2];\n"
              "VORN_EMULATOR_REPLACEMENT_BoundingBox[0] = VORN_EMULATOR_REPLACEMENT_BoundingBox[1]; gl_BoundingBoxEXTx;",
              P::declareBoundingBoxOutput("#version 430\n#extension GL_EXT_primitive_bounding_box : require\n"
                                          "gl_BoundingBoxEXT[0] = gl_BoundingBoxOES[1]; gl_BoundingBoxEXTx;"));
    // A text that does not use the output gets no declaration.
    EXPECT_EQ("#version 430\nx", P::declareBoundingBoxOutput("#version 430\nx"));
}

TEST(ShaderTextPasses, VertexOutputsLoseInvarianceButBuiltInsKeepIt)
{
    // In front of a declaration the qualifier goes together with the blank after it. A statement
    // listing names is filtered: `a, gl_Position , b,gl_PointSize` keeps the two built-ins, joined
    // again with a comma and one space. If no built-in is left, the whole statement goes with its
    // semicolon, and just its line end remains.
    const TextCase cases[] = {
        {"declaration", "invariant out vec4 a;", "out vec4 a;"},
        {"interpolated declaration", "invariant flat out int b; invariant centroid out vec4 c;",
         "flat out int b; centroid out vec4 c;"},
        {"statement", "out vec4 a;\ninvariant a;\nx", "out vec4 a;\n\nx"},
        {"statement with built-ins", "invariant a, gl_Position , b,gl_PointSize;", "invariant gl_Position, gl_PointSize;"},
        {"built-in alone", "invariant gl_Position;", "invariant gl_Position;"},
        {"longer names", "invariants out; xinvariant out;", "invariants out; xinvariant out;"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(c.out, P::removeOutputInvariance(c.in)) << c.what;
    }
}

TEST(ShaderTextPasses, SmoothQualifiersGoAndOtherWordsStay)
{
    // Here the word alone is removed and what follows it stays, so a result can begin with a
    // blank. Keeping the newline in the line-end row also keeps the line numbering.
    const TextCase cases[] = {
        {"output", "smooth out vec4 a;", " out vec4 a;"},
        {"input with centroid", "smooth centroid in vec4 a;\nin vec4 b;", " centroid in vec4 a;\nin vec4 b;"},
        {"at a line end", "smooth\nout vec4 a;", "\nout vec4 a;"},
        {"other qualifiers", "flat out int b; centroid out vec4 c; invariant out vec4 d;",
         "flat out int b; centroid out vec4 c; invariant out vec4 d;"},
        {"longer names", "smoothstep(a, b, c); smooth_value; my_smooth;", "smoothstep(a, b, c); smooth_value; my_smooth;"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(c.out, P::removeSmoothQualifier(c.in)) << c.what;
    }
}

TEST(ShaderTextPasses, UsedExtensionsInLineOrder)
{
    // The commented-out line must not count, and GL_A is reported twice because duplicates are
    // kept. The pass returns a list, which is copied to a vector for the comparison.
    const auto names = P::getUsedExtensions("#extension GL_A : enable\n// #extension GL_X : enable\n"
                                            "  #extension   GL_B:require\n#extension GL_A : warn\n");
    EXPECT_EQ((std::vector<std::string>{"GL_A", "GL_B:require", "GL_A"}),
              std::vector<std::string>(names.begin(), names.end()));
}

// Names come only from directives the cleaned text shows, however the text
// spells them: joined across a block comment or a continuation, or not at all.
TEST(ShaderTextPasses, UsedExtensionsOfTextsWithAndWithoutDirectives)
{
    struct Case {
        const char* what;
        const char* in;
        std::vector<std::string> names;
    };
    // The three joined rows show `#extension` only after cleaning, so a shortcut that searches the
    // raw text for that word would miss them. In the carriage return row the line end has to be
    // normalised before the continuation can be joined. A line comment leaves its newline, so
    // `#ext` and `ension` stay on separate lines and form no directive. An empty list is the
    // expected answer when nothing is found.
    const Case cases[] = {
        {"no directive", "precision mediump float; void main() { gl_FragColor = vec4(1.0); }", {}},
        {"a version only", "#version 300 es\nvoid main() {}\n", {}},
        {"the word without the sign", "// extension GL_X : enable\nvoid main() {}\n", {}},
        {"plain", "#extension GL_A : enable\nvoid main() {}\n", {"GL_A"}},
        {"joined by a block comment", "#ext/* x */ension GL_B : enable\n", {"GL_B"}},
        {"joined by a continuation", "#exten\\\nsion GL_C : enable\n", {"GL_C"}},
        {"joined across a carriage return continuation", "#exten\\\r\nsion GL_D : enable\n", {"GL_D"}},
        {"inside a block comment", "/* #extension GL_E : enable */ void main() {}", {}},
        {"split by a line comment", "#ext// x\nension GL_F : enable\n", {}},
        {"spaced", "# extension GL_G : enable\n", {}},
    };
    for (const Case& c : cases) {
        const auto names = P::getUsedExtensions(c.in);
        EXPECT_EQ(c.names, std::vector<std::string>(names.begin(), names.end())) << c.what;
    }
}

// ----------------------------------------------------------- on a context

class OnContext : public ::testing::TestWithParam<gles::ContextType> {
protected:
    // googletest calls this after the fixture's members are constructed, so the driver is already
    // installed when the context is made.
    void SetUp() override
    {
        context = gles::test::makeContext(egl, GetParam());
        context->doOnMakeCurrent();
    }
    // By default this takes the path used inside the rewriting; pass false for the glCompileShader
    // run, which can treat the same extension line differently.
    P::ValidationResult validate(const std::string& text, bool atSourceTime = true)
    {
        return P::validateSource(*context, text, atSourceTime);
    }
    // Runs the complete rewriting on a single zero-terminated string. The source object is a
    // temporary that dies with the statement, so the text is returned by value. The type defaults
    // to a fragment shader, so a test of vertex rewrites has to name its stage.
    std::string rewrite(const std::string& text, IShaderSource::ShaderType type = IShaderSource::FRAGMENT_SHADER)
    {
        const char* strings[] = {text.c_str()};
        return IShaderSource::create(*context, 1, type, strings, nullptr)->getProcessedSource();
    }
    // The tests compare this with version numbers times ten: 20 is ES 2.0, `> 29` means 3.0 and
    // later, and `> 30` means 3.1 and later.
    gles::ContextType type() const { return GetParam(); }

    gles::test::UnusedEglContext egl;
    gles::test::ScriptedDriver driver;
    gles::test::DriverInstallation installation{driver};
    std::unique_ptr<gles::ContextImpl> context;
};

struct FaultCase {
    const char* text;
    const char* message;
};

TEST_P(OnContext, DirectiveFaultsQuoteTheLine)
{
    // The message quotes the faulty line alone, without its leading blanks and without the text
    // after it. An #extension line needs a name, a colon and a known behaviour; the three GL_A
    // rows each break this at a later point and share one message.
    const FaultCase faults[] = {
        {"#define __X 1\nx", "Defining symbol starting with __ '#define __X 1'"},
        {"  #include \"a.h\"\n", "Unexpected # directive '#include \"a.h\"'"},
        {"#extension GL_A\n", "Invalid #expression directive '#extension GL_A'"},
        {"#extension GL_A :\n", "Invalid #expression directive '#extension GL_A :'"},
        {"#extension GL_A : maybe\n", "Invalid #expression directive '#extension GL_A : maybe'"},
        {"#extension all : require\n", "Using 'all' with 'enable'/'require' is not supported for #extension in "
                                       "'#extension all : require'"},
    };
    for (const FaultCase& c : faults) {
        const auto result = validate(c.text);
        EXPECT_FALSE(result.valid) << c.text;
        EXPECT_EQ(c.message, result.message);
    }
    // Near misses of the faults above: a single leading underscore, #undef in place of #define, a
    // # that does not begin its line, and `all` with a behaviour other than enable or require.
    for (const char* fine : {"#define _X 1\n", "#undef __X\n", "int a; #include x\n", "#extension all : warn\n"}) {
        EXPECT_TRUE(validate(fine).valid) << fine;
    }
}

TEST_P(OnContext, ExtensionLinesAreKeptRewrittenOrDisabled)
{
    if (type() == 20) {
        EXPECT_EQ("void main(){}\n",
                  validate("#extension GL_OES_standard_derivatives : enable\nvoid main(){}\n").processedSource)
            << "an embedded extension's line goes";
        EXPECT_EQ("#extension GL_OES_texture_3D : enable\n", validate("#extension GL_OES_texture_3D:enable\n").processedSource)
            << "an embedded table key is written again";
    } else {
        EXPECT_EQ("", validate("#extension GL_OES_texture_3D : enable\n").processedSource)
            << "not embedded in 3.0: unsupported at source time";
    }
    // The same line run as glCompileShader does. From 3.0 on it now comes back under a desktop
    // extension name, where the source-time run gave an empty text.
    const std::string atCompile = validate("#extension GL_OES_texture_3D : enable\n", false).processedSource;
    if (type() == 20) {
        EXPECT_EQ("#extension GL_OES_texture_3D : enable\n", atCompile);
    } else {
        EXPECT_EQ("#extension GL_EXT_texture3D : enable\n", atCompile);
    }
    // GLSL makes `require` of an unknown extension a compile error, but `enable` merely a warning.
    // So a required name is swapped for an invalid one and the line stays, while an enabled one
    // can simply be dropped.
    EXPECT_EQ("#extension GL_VORN_EMULATOR_Invalid_Extension_Name : require\nx",
              validate("#extension GL_FOO_bar : require\nx\n").processedSource)
        << "rewriting the tests of an unsupported name drops the final newline";
    // Tests of the unsupported name are made to fail, so the shader takes its fallback branch:
    // #ifdef gets a symbol meant to be undefined, and #if gets (0).
    EXPECT_EQ("#ifdef VORN_EMULATOR____UNDEFINED_SYMBOL\n#if (0)\n#endif",
              validate("#extension GL_FOO_bar : enable\n#ifdef GL_FOO_bar\n#if GL_FOO_bar\n#endif\n").processedSource);
    EXPECT_EQ("#ifdef OTHER\nint GL_FOO_bar;\n#if defined((0)) || GL_FOO_bar",
              validate("#extension GL_FOO_bar : enable\n#ifdef OTHER\nint GL_FOO_bar;\n#if defined(GL_FOO_bar) || GL_FOO_bar\n")
                  .processedSource)
        << "only the first use in a directive line of the test's kind is rewritten, never one in another line";
    // Without an #extension line nothing is rewritten, and the final newline survives as well.
    const std::string untouched = "#version 330\nvoid main(){}\n";
    EXPECT_EQ(untouched, validate(untouched).processedSource);
}

TEST_P(OnContext, RewritingDefinesConstantsAndAddsFunctions)
{
    const std::string out = rewrite("#version 300 es\n// a comment\nprecision mediump float;\n"
                                    "int a = gl_MaxVaryingVectors + gl_MaxVaryingVectors;\n"
                                    "#if __VERSION__ == 300\nvoid main(){ float m = max(1.0, 2.0); }\n#endif\n");
    EXPECT_EQ(0u, out.find("#version 330\n"));
    // Read from the context instead of written as a literal, so the expectation follows whatever
    // value the context type reports.
    const int varyings = context->getImplementationDependentConstants().getMaxVaryingVectors();
    EXPECT_NE(std::string::npos,
              out.find("#define VORN_EMULATOR_REPLACEMENTgl_MaxVaryingVectors " + std::to_string(varyings) + "\n"));
    // Both uses are renamed and share the one define.
    EXPECT_NE(std::string::npos,
              out.find("int a = VORN_EMULATOR_REPLACEMENTgl_MaxVaryingVectors + VORN_EMULATOR_REPLACEMENTgl_MaxVaryingVectors;"));
    // The application must still see its own language version. The desktop compiler would report
    // 330 for this text, and the shader's `#if __VERSION__ == 300` would then drop its main.
    EXPECT_NE(std::string::npos, out.find("#define VORN_EMULATOR_REPLACEMENT__VERSION__ 300\n"));
    // This and the next check search the whole output, so the function text added by the rewriting
    // must not contain either word.
    EXPECT_EQ(std::string::npos, out.find("precision"));
    EXPECT_EQ(std::string::npos, out.find("comment"));
    EXPECT_EQ(std::string::npos, out.find("gl_MaxFragmentUniformVectors")) << "an unused name gets no define";
    // The scripted driver offers no packing extension: 3.0 and later get the
    // functions instead of the #extension line.
    EXPECT_EQ(std::string::npos, out.find("GL_ARB_shading_language_packing"));
    EXPECT_EQ(type() > 29, out.find("uint packHalf2x16(vec2 v)") != std::string::npos);
    // The max functions are the last thing appended, which is why the end of the output is
    // compared.
    EXPECT_EQ(gles::ESSL_PRECISION_FUNCTIONS_SELECT,
              out.substr(out.size() - gles::ESSL_PRECISION_FUNCTIONS_SELECT.size()));
}

// The max functions stand in for the built-in only where a text can call it;
// the desktop compiler pays for every function of a text, called or not.
TEST_P(OnContext, MaxFunctionsOnlyForATextThatNamesMax)
{
    // The search is for the letters `max`, case-sensitive and not by whole word: gl_MaxDrawBuffers
    // does not count, but `maximum` does. The last row never spells the name, as `a##b` builds it
    // from `ma` and `x`, yet it still has to get the functions. Erring this way costs compile
    // time, whereas a missing function would leave the call to the built-in.
    const struct {
        const char* text;
        IShaderSource::ShaderType type;
        bool functions;
    } cases[] = {
        {"void main(){ gl_FragColor = vec4(1.0); }", IShaderSource::FRAGMENT_SHADER, false},
        {"#version 300 es\nout vec4 c;\nvoid main(){ c = vec4(gl_MaxDrawBuffers); }", IShaderSource::FRAGMENT_SHADER,
         false},
        {"void main(){ gl_Position = vec4(1.0); }", IShaderSource::VERTEX_SHADER, false},
        {"#version 300\nvoid main(){}", IShaderSource::FRAGMENT_SHADER, false},
        {"void main(){ gl_FragColor = vec4(max(1.0, 0.5)); }", IShaderSource::FRAGMENT_SHADER, true},
        {"#version 300 es\nuniform float maximum;\nvoid main(){ gl_Position = vec4(maximum); }",
         IShaderSource::VERTEX_SHADER, true},
        {"#define M(a) max(a, 0.0)\nvoid main(){ gl_FragColor = vec4(M(1.0)); }", IShaderSource::FRAGMENT_SHADER, true},
        {"#define M(a, b) a##b(1.0, 0.5)\nvoid main(){ gl_FragColor = vec4(M(ma, x)); }", IShaderSource::FRAGMENT_SHADER,
         true},
    };
    for (const auto& c : cases) {
        const std::string out = rewrite(c.text, c.type);
        // The scalar and the vec4 overload are checked separately, so a set that is only partly
        // added shows up.
        EXPECT_EQ(c.functions, out.find("float max(float a, float b)") != std::string::npos) << c.text;
        EXPECT_EQ(c.functions, out.find("vec4 max(vec4 a, vec4 b)") != std::string::npos) << c.text;
    }
}

TEST_P(OnContext, VersionSpecificRewrites)
{
    const std::string es310 = rewrite("#version 310 es\nvoid main(){ gl_Position = vec4(0.0); }\n",
                                      IShaderSource::VERTEX_SHADER);
    EXPECT_EQ(0u, es310.find("#version 430\n"));
    EXPECT_NE(std::string::npos, es310.find("out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };"));
    EXPECT_EQ(type() > 30, es310.find("bvec4 mix(bvec4") != std::string::npos);
    EXPECT_EQ(std::string::npos, rewrite("#version 310 es\nvoid main(){ gl_Position; }\n").find("gl_PerVertex"))
        << "fragment shaders get no block";

    // The replacement depends on the text's version as well as the context: shadow2D for an ESSL
    // 1.00 text, the overloaded texture for a 3.00 one. A 2.0 context leaves the name alone.
    const std::string shadow100 = rewrite("void main(){ shadow2DEXT(s, c); }");
    const std::string shadow300 = rewrite("#version 300 es\nvoid main(){ shadow2DEXT(s, c); }");
    if (type() >= 30) {
        EXPECT_NE(std::string::npos, shadow100.find("#define VORN_EMULATOR_REPLACEMENTshadow2DEXT shadow2D\n"));
        EXPECT_NE(std::string::npos, shadow300.find("#define VORN_EMULATOR_REPLACEMENTshadow2DEXT texture\n"));
    } else {
        EXPECT_EQ(std::string::npos, shadow100.find("REPLACEMENTshadow2DEXT"));
    }
    // An invalid version line stays in place and __VERSION__ gets no define, but the max functions
    // are still added, since the text names max.
    const std::string invalid = rewrite("#version 300\nvoid main(){ max(1.0, 2.0); }");
    EXPECT_EQ(0u, invalid.find("#version 300\n"));
    EXPECT_EQ(std::string::npos, invalid.find("__VERSION__"));
    // Its language is unknown: the max functions use nothing newer than
    // GLSL 1.10.
    EXPECT_EQ(gles::ESSL_PRECISION_FUNCTIONS, invalid.substr(invalid.size() - gles::ESSL_PRECISION_FUNCTIONS.size()));
}

// ES leaves gl_Position undefined where a vertex shader does not write it;
// the desktop language of ESSL 1.00 texts refuses to link such a shader.
TEST_P(OnContext, Essl100VertexShaderWithoutPositionRunsInsideAMainThatWritesIt)
{
    // The define turns the application's main into an ordinary function, and a new main behind it
    // writes gl_Position and then calls it. The #undef has to come before that new main, or it
    // would be renamed too.
    const std::string wrapped = rewrite("void main(){ max(1.0, 2.0); }", IShaderSource::VERTEX_SHADER);
    EXPECT_EQ(0u, wrapped.find("#version 130\n#define main VORN_EMULATOR_REPLACEMENT_main\n")) << wrapped;
    // The leading newline matters: this text ends without one, and #undef has to begin its own
    // line.
    const std::string tail = "\n#undef main\nvoid main() { gl_Position = vec4(0.0); VORN_EMULATOR_REPLACEMENT_main(); }\n"
                             + gles::ESSL_PRECISION_FUNCTIONS_SELECT;
    // Stops the test if the output is shorter than the tail; otherwise the unsigned subtraction
    // below would wrap and substr would throw.
    ASSERT_GE(wrapped.size(), tail.size());
    EXPECT_EQ(tail, wrapped.substr(wrapped.size() - tail.size())) << "the wrapper comes before the max functions";

    // Each row breaks one condition of the wrapper: the first names gl_Position, the second is not
    // ESSL 1.00, and the third is not a vertex shader.
    const struct {
        const char* text;
        IShaderSource::ShaderType type;
    } untouched[] = {
        {"void main(){ gl_Position = vec4(1.0); }", IShaderSource::VERTEX_SHADER},
        {"#version 300 es\nvoid main(){ }", IShaderSource::VERTEX_SHADER},
        {"void main(){ gl_FragColor = vec4(1.0); }", IShaderSource::FRAGMENT_SHADER},
    };
    for (const auto& c : untouched) {
        EXPECT_EQ(std::string::npos, rewrite(c.text, c.type).find("REPLACEMENT_main")) << c.text;
    }
}

TEST_P(OnContext, OriginalSourceIsTheMergedInputByteForByte)
{
    // This text would be cleaned, given a version line and wrapped, so it shows that none of the
    // rewriting reaches the stored original: the comment and the carriage return are still there.
    const char* strings[] = {"// c\r\n", "void main(){}"};
    auto source = IShaderSource::create(*context, 2, IShaderSource::VERTEX_SHADER, strings, nullptr);
    EXPECT_EQ("// c\r\nvoid main(){}", source->getOriginalSource());
    EXPECT_EQ(IShaderSource::ESSL_100, source->getESSLVersion());
}

INSTANTIATE_TEST_SUITE_P(Types, OnContext,
                         ::testing::Values(gles::CONTEXT_TYPE_GLES20, gles::CONTEXT_TYPE_GLES30,
                                           gles::CONTEXT_TYPE_GLES31, gles::CONTEXT_TYPE_GLES32));

} // namespace
