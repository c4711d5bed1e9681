// The rewriting in use against its first, plain version: the same bytes, the
// same version and the same validation verdicts and messages, on piglit's ES
// shaders and on hand-written texts, for every stage and on contexts of each
// type with and without the desktop extensions that change the output.
#include "../context/ContextTestSupport.h"
#include "ShaderRewritingReference.h"

#include "gles/GLExtensionStringParser.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IShaderSource.h"
#include "gles/ShaderSourceProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gles::IShaderSource;
using P = gles::ShaderSourceProcessor;
using R = gles::reference::Processor;

// Only the tests/spec and generated_tests/spec folders under this root are walked. When neither
// yields a text, OnPiglitShaders is skipped rather than failed.
const char* const PIGLIT = "/usr/lib/x86_64-linux-gnu/piglit";

const IShaderSource::ShaderType STAGES[] = {
    IShaderSource::VERTEX_SHADER,       IShaderSource::FRAGMENT_SHADER,     IShaderSource::COMPUTE_SHADER,
    IShaderSource::GEOMETRY_SHADER,     IShaderSource::TESS_CONTROL_SHADER, IShaderSource::TESS_EVALUATION_SHADER,
};

// One parameter of the suite: the context to build, and the extensions the scripted driver reports
// on top of GL_ARB_ES2_compatibility, which SetUp adds for every setup.
struct Setup {
    gles::ContextType type;
    std::vector<std::string> desktopExtensions;
};

// GoogleTest uses this to show the parameter of a failing test; without it the report would hold
// the raw bytes of the struct. The names are not printed, so two setups of one type with different
// non-empty lists look the same.
std::ostream& operator<<(std::ostream& os, const Setup& s)
{
    return os << int(s.type) << (s.desktopExtensions.empty() ? "" : "+extensions");
}

// Holds a context over a scripted driver and feeds the same input to the reference and to the code
// in use. The helpers use ASSERT macros, which return only from the function they stand in, so
// every caller that loops must test HasFatalFailure() to stop at the first difference.
class MatchesReference : public ::testing::TestWithParam<Setup> {
protected:
    void SetUp() override
    {
        // The driver reports its extensions in two forms, a set and a space-separated string, and
        // both must name the same ones. With one extra name the string becomes
        // "GL_ARB_ES2_compatibility GL_ARB_shading_language_packing".
        std::string list = "GL_ARB_ES2_compatibility";
        driver.gl->extensions = {"GL_ARB_ES2_compatibility"};
        for (const std::string& name : GetParam().desktopExtensions) {
            list += " " + name;
            driver.gl->extensions.insert(name);
        }
        driver.strings[GL_EXTENSIONS] = list;
        // The extensions have to be in the driver by now, because the context is built and made
        // current against them.
        context = gles::test::makeContext(egl, GetParam().type);
        context->doOnMakeCurrent();
        // Guards the setup itself: if the context had not picked up an extension, the test would
        // silently repeat the setup without it and still pass. A fatal failure here keeps the test
        // body from running.
        for (const std::string& name : GetParam().desktopExtensions) {
            ASSERT_TRUE(context->getImplementationDependentConstants().getGLExtensions().isExtensionSupported(name))
                << name;
        }
    }

    // Every observable result of the rewriting of one text as one stage, and
    // of the later validation and extension scan that work on its results.
    void expectSame(const std::vector<std::string>& chunks, IShaderSource::ShaderType stage, const std::string& what)
    {
        // These pointers refer to the buffers of the strings in chunks, so chunks must stay
        // unchanged until both calls below are done.
        std::vector<const char*> strings;
        // The lengths alternate, starting with an exact one: three chunks of 3, 3 and 4 bytes give
        // 3, -1 and 4. A text passed as a single chunk therefore only takes the exact form; the
        // negative one needs the three-part call in expectSameOnEveryStage.
        std::vector<int> lengths;
        for (size_t i = 0; i < chunks.size(); ++i) {
            strings.push_back(chunks[i].c_str());
            // Whole strings by a negative length and by an exact one.
            lengths.push_back(i % 2 ? -1 : int(chunks[i].size()));
        }
        const int count = int(chunks.size());
        // Both sides get the same context, stage, pointers and lengths, so a difference in the
        // results can only come from the rewriting.
        const auto expected = gles::reference::rewrite(*context, count, stage, strings.data(), lengths.data());
        const auto actual = IShaderSource::create(*context, count, stage, strings.data(), lengths.data());
        // Comes first because the validations below run on the reference's text: once the two
        // texts are known to be equal, their verdict holds for the output of the code in use as
        // well.
        ASSERT_EQ(expected.processed, actual->getProcessedSource()) << what << " as stage " << int(stage);
        ASSERT_EQ(expected.version, actual->getESSLVersion()) << what;
        ASSERT_EQ(expected.original, actual->getOriginalSource()) << what;

        // As glCompileShader validates the processed text, and on the text as
        // the application wrote it, for the faults the rewriting leaves.
        const std::pair<const std::string*, bool> validations[] = {{&expected.processed, false},
                                                                   {&expected.original, true}};
        // Both validators are given the very same string, so a mismatch here points at the
        // validation and not at the rewriting before it. The text each one hands back is compared
        // too, not just the verdict and message.
        for (const auto& v : validations) {
            const auto want = R::validateSource(*context, *v.first, v.second);
            const auto got = P::validateSource(*context, *v.first, v.second);
            ASSERT_EQ(want.valid, got.valid) << what;
            ASSERT_EQ(want.message, got.message) << what;
            ASSERT_EQ(want.processedSource, got.processedSource) << what;
        }
    }

    void expectSameOnEveryStage(const std::string& text, const std::string& what)
    {
        for (IShaderSource::ShaderType stage : STAGES) {
            expectSame({text}, stage, what);
            // An ASSERT inside expectSame has only left that function, so without this check the
            // remaining stages would go on and bury the first difference under more reports.
            if (HasFatalFailure()) {
                return;
            }
        }
        // The same text in three strings, cut where a word or a line end
        // may be split.
        const size_t a = text.size() / 3, b = 2 * text.size() / 3;
        // For a text of 10 bytes a is 3 and b is 6, which gives chunks of 3, 3 and 4 bytes. Short
        // texts give empty chunks: "x" becomes "", "" and "x", and an empty text becomes three
        // empty strings, which substr allows since a start equal to the size is valid.
        expectSame({text.substr(0, a), text.substr(a, b - a), text.substr(b)}, IShaderSource::FRAGMENT_SHADER, what);
    }

    // The order of these members matters. The installation is initialised from the driver, so the
    // driver has to come before it, and the context, being last, is destroyed before the three
    // objects it was set up with.
    gles::test::UnusedEglContext egl;
    gles::test::ScriptedDriver driver;
    gles::test::DriverInstallation installation{driver};
    std::unique_ptr<gles::ContextImpl> context;
};

// Returns at most the first "most" bytes, and never more than 16 MiB (1 << 24), even with the
// default argument. A file that cannot be opened gives an empty string, not an error.
std::string readFile(const fs::path& path, size_t most = std::string::npos)
{
    // Binary mode keeps carriage returns and other bytes as they are in the file, which matters
    // because line ends are part of what the rewriting handles.
    std::ifstream in(path, std::ios::binary);
    std::string text(std::min<size_t>(most, 1 << 24), '\0');
    in.read(&text[0], std::streamsize(text.size()));
    // The buffer was created at the full limit and filled with zero bytes; cutting it to the count
    // really read removes the unused tail.
    text.resize(size_t(in.gcount()));
    return text;
}

// The shader texts of piglit's ES tests: whole parser-test files and each
// shader section of the shader_test files.
std::vector<std::pair<std::string, std::string>> piglitTexts()
{
    std::vector<std::pair<std::string, std::string>> texts;
    for (const char* root : {"tests/spec", "generated_tests/spec"}) {
        std::error_code error;
        const fs::path top = fs::path(PIGLIT) / root;
        // A root that is absent is passed over, so an installation with only one of the two
        // folders still supplies texts.
        if (!fs::is_directory(top, error)) {
            continue;
        }
        // The error_code forms keep the walk from throwing. If opening or advancing fails, the
        // iterator becomes the end iterator, so the loop finishes with the texts found so far.
        for (auto it = fs::recursive_directory_iterator(top, error); it != fs::recursive_directory_iterator();
             it.increment(error)) {
            const fs::path& path = it->path();
            const std::string ext = path.extension().string();
            const bool parserTest = ext == ".vert" || ext == ".frag" || ext == ".geom" || ext == ".tesc"
                                    || ext == ".tese" || ext == ".comp";
            if (!parserTest && ext != ".shader_test") {
                continue;
            }
            // The version or the requirements stand at the top.
            const std::string head = readFile(path, 2048);
            // A file counts as ES when any one mark occurs in the first 2048 bytes; a mark further
            // down does not count. The last mark matches the end of a line such as "#version 300
            // es".
            bool es = false;
            for (const char* mark : {"GLSL ES", "glsl_version: 1.00", "glsl_version: 3.00", "glsl_version: 3.10",
                                     "glsl_version: 3.20", " es\n"}) {
                es = es || head.find(mark) != std::string::npos;
            }
            if (!es) {
                continue;
            }
            const std::string text = readFile(path);
            if (parserTest) {
                texts.emplace_back(path.string(), text);
                continue;
            }
            std::istringstream lines(text);
            std::string line, section, body;
            // Stores the section gathered so far, if it is a shader with some text, and empties
            // the body in either case. "[vertex shader]" contains "shader]" and is kept, while
            // "[require]" and "[test]" are dropped. Lines before the first header have an empty
            // section name and are dropped as well.
            auto flush = [&] {
                if (section.find("shader]") != std::string::npos && !body.empty()) {
                    texts.emplace_back(path.string() + " " + section, body);
                }
                body.clear();
            };
            while (std::getline(lines, line)) {
                if (!line.empty() && line[0] == '[') {
                    // Must run before section is overwritten, since the body collected up to here
                    // belongs to the previous header.
                    flush();
                    section = line;
                } else {
                    // getline removes the newline, so it is put back; a last line that had none
                    // gains one.
                    body += line + "\n";
                }
            }
            // No header follows the last section, so it has to be stored here or it would be lost.
            flush();
        }
    }
    return texts;
}

TEST_P(MatchesReference, OnPiglitShaders)
{
    // Static, so that the file tree is read once and shared by all the setups this test runs with.
    static const auto texts = piglitTexts();
    if (texts.empty()) {
        GTEST_SKIP() << "no piglit tests at " << PIGLIT;
    }
    for (const auto& text : texts) {
        expectSameOnEveryStage(text.second, text.first);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The compiler's shape files: ES texts of every stage, with extensions,
// limits and layouts that piglit's ES tests seldom use.
TEST_P(MatchesReference, OnShapeFiles)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (auto it = fs::directory_iterator(VORN_SHAPES_DIR, error); it != fs::directory_iterator();
         it.increment(error)) {
        files.push_back(it->path());
    }
    // Unlike the piglit texts, these files are required: a missing or empty directory fails the
    // test instead of skipping it. A directory that cannot be opened also ends up here, because
    // the iterator is then the end iterator at once.
    ASSERT_FALSE(files.empty()) << VORN_SHAPES_DIR;
    // Directory order is unspecified; sorting makes the test stop at the same file first on every
    // run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        expectSameOnEveryStage(readFile(file), file.string());
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The edges of the passes, each in texts of several versions.
TEST_P(MatchesReference, OnTheEdgesOfThePasses)
{
    // Many of these are not valid GLSL on purpose, as broken input must be treated alike too. In
    // the literals "\\\n" is a backslash before a line end, that is, a line continuation, so
    // "#exten\\\nsion" is one directive split over two lines.
    const char* const bodies[] = {
        // comments
        "/* a /* nested */ b */ void main() {}\n",
        "// #extension GL_OES_texture_3D : enable\nvoid main() {}\n",
        "#extension GL_OES_standard_derivatives /* c */ : enable\n#define S \"a // b\" /* c */\nvoid main() {}\n",
        "#define A 1 // c \\\n continued comment\nint x = A;\n",
        "int a; /* unterminated\n#extension GL_X : enable\n",
        "a/**/b /* */ c//\n/",
        // line ends and continuations
        "precision mediump float;\r\nvoid main()\r{\r\n gl_FragColor = vec4(1.0);\r\n}\r\n",
        "#exten\\\nsion GL_OES_texture_3D : require\n#def\\\r\nine __X 1\n",
        "#define M(a) \\\n  max(a, \\\n  0.0)\nvoid main() { float m = M(1.0); }\n",
        "x\\\\\ny\\",
        // #extension placement and behaviours
        "void main() {}\n#extension GL_OES_standard_derivatives : enable\n",
        "#extension GL_FOO_bar : enable\n#ifdef GL_FOO_bar\n#if GL_FOO_bar && defined(GL_FOO_bar)\n#endif\n#endif\n"
        "#elif GL_FOO_barx\nint GL_FOO_bar;\n",
        "#extension GL_FOO_bar : require\n#extension GL_BAR_foo : warn\n#ifndef GL_BAR_foo\n#endif\nx",
        "  #extension   GL_OES_texture_3D:enable  \n#extension GL_EXT_texture_array : disable\n",
        "#extension GL_KHR_blend_equation_advanced : enable\n#extension GL_NV_blend_equation_advanced : warn\n",
        "#extension GL_EXT_geometry_shader : require\n#extension GL_EXT_tessellation_shader : enable\n"
        "#extension GL_OES_sample_variables : enable\n#extension GL_OES_shader_multisample_interpolation : warn\n"
        "#extension GL_EXT_primitive_bounding_box : require\n#extension GL_OES_shader_image_atomic : enable\n",
        "#ifdef GL_ES\n#extension GL_OES_standard_derivatives : enable\n#endif\n#if 1\n#extension GL_A : enable\n#endif\nx",
        "#extension all : warn\n#extension all : disable\n",
        "#extension GL_FOO_bar : enable\n#extension GL_BAR_foo : enable\n#if GL_FOO_bar\n#endif\n\n\n\n\n",
        "#extension #name : enable\n#ifdef #name #name\n#extension ifname : enable\n#if ifname ifname\n",
        "#extension all : require\n",
        "#extension GL_A\n",
        "#extension GL_A :\n",
        "#extension GL_A : maybe\n",
        "int a; #extension GL_A : enable\n#extension GL_OES_texture_3D : enable",
        // other directives
        "#define __X 1\n",
        "#define _X 1\n#undef __X\n#  define   __Y\n",
        "#include \"a.h\"\n",
        "int a; #include x\n",
        "#pragma STDGL invariant(all)\n  # pragma   STDGL x\n#pragma optimize(on)\nvoid main() {}\n",
        "#line 10\n#extension GL_OES_texture_3D : enable\n#line X\n#extension GL_A : enable\nx\n",
        // macros named like keywords and built-in names
        "#define precision 1\n#define GL_ES 2\n#ifdef GL_ES\n#endif\nint GL_ES_x = __VERSION__ + GL_ES;\n",
        "#define max(a, b) a\n#define smooth\n#define invariant\nsmooth out vec4 v; invariant v;\n",
        "int a = gl_MaxVertexUniformVectors + gl_MaxFragmentUniformVectors + gl_MaxVaryingVectors + gl_MaxDrawBuffers\n"
        " + gl_MaxVertexOutputVectors + gl_MaxFragmentInputVectors + gl_MinProgramTexelOffset\n"
        " + gl_MaxProgramTexelOffset + gl_MaxCombinedShaderOutputResources + gl_MaxVertexImageUniforms\n"
        " + gl_MaxFragmentImageUniforms + gl_MaxCombinedImageUniforms + gl_MaxSamples + xgl_MaxDrawBuffers;\n"
        "ivec3 s = gl_MaxComputeWorkGroupSize; int u = gl_MaxComputeUniformComponents + gl_MaxCombinedAtomicCounters;\n",
        "uniform samplerExternalOES s; void main() { shadow2DEXT(t, c); shadow2DProjEXT(t, c); }\n",
        "#if defined(GL_OES_standard_derivatives) && GL_EXT_shadow_samplers\n#endif\n",
        // qualifiers and blocks the passes rewrite
        "precision highp float; precision float x; precision lowp int;precision mediump sampler2D;\nprecisionx;",
        "invariant out vec4 a; invariant flat out int b;\ninvariant a, gl_Position , b,gl_PointSize;\ninvariant c;\n"
        "invariant gl_Position;\ninvariants out;\ninvariant\n",
        "smooth out vec4 a; smooth centroid in vec4 b; smoothstep(a, b, c); my_smooth;\nsmooth",
        "out gl_PerVertex { highp float gl_PointSize; };\nin gl_PerVertex { vec4 gl_Position; } gl_in[];\n"
        "x = gl_PerVertex; inout gl_PerVertex\n",
        "gl_BoundingBoxEXT[0] = gl_BoundingBoxOES[1]; gl_BoundingBox[0] = vec4(0); gl_BoundingBoxEXTx;\n",
        "void main() { gl_HelperInvocation; imageAtomicExchange(i, c, 1.0); }\n",
        "void main() { gl_Position = vec4(0.0); }\n",
        "void main() { }\n",
        "#define M(a, b) a##b\nvoid main() { M(ma, x)(1.0, 2.0); }\n",
        // degenerate texts
        "",
        "\n",
        " \t\v\f",
        "#",
        "x",
    };
    // Each is put directly in front of every body. The last one has no line end, so the body runs
    // on from it: with the body "x" the text is "#version 320 esx", and a body starting with "\n"
    // completes the line.
    const char* const versions[] = {
        "",
        "#version 100\n",
        "#version 120\n",
        "#version 300 es\n",
        "#version 310 es\n",
        "#version 320 es\n",
        "  #version \t 310   es  \n",
        "\n\n#version 300 es\n",
        "// lead\n#version 300 es\r\n",
        "#version 300\n",
        "#version 430\n",
        "x #version 100\n",
        "#version\n",
        "#version 320 es",
    };
    for (const char* version : versions) {
        for (const char* body : bodies) {
            // The whole text serves as its own label, so a failure message shows the exact input.
            expectSameOnEveryStage(std::string(version) + body, std::string(version) + body);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
    // Directives glued to the version line, and a second version line.
    for (const char* text : {"#version 300 es\n#version 310 es\nx", "#version 310 es\n#extension GL_A : enable",
                             "#version 310 es #extension GL_A : enable\n", "#version 300 es\n#line 5\nx"}) {
        expectSameOnEveryStage(text, text);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// These functions take nothing but the text, so the context plays no part here. The inputs try
// directives split by comments or by continuations, and comments that are left open.
TEST_P(MatchesReference, UsedExtensionsAndCleaning)
{
    for (const char* text :
         {"#extension GL_A : enable\n// #extension GL_X : enable\n  #extension   GL_B:require\n#extension GL_A : warn\n",
          "#ext/* x */ension GL_B : enable\n", "#exten\\\nsion GL_C : enable\n", "#exten\\\r\nsion GL_D : enable\n",
          "/* #extension GL_E : enable */ void main() {}", "#ext// x\nension GL_F : enable\n",
          "# extension GL_G : enable\n", "#extension\n#extension    \n#extension GL_H", "void main() {}",
          "a\r\nb\rc\n\\", "a /* open // x\nb // y", "a\t\t b\v\fc\nd /**/ e"}) {
        const auto want = R::getUsedExtensions(text);
        const auto got = P::getUsedExtensions(text);
        // Copying both results into vectors allows a comparison even if the two functions return
        // different containers, and it compares the order of the names as well. EXPECT is used so
        // that the remaining texts are still checked after a mismatch.
        EXPECT_EQ(std::vector<std::string>(want.begin(), want.end()), std::vector<std::string>(got.begin(), got.end()))
            << text;
        EXPECT_EQ(R::removeCommentsAndExcessWhiteSpace(text), P::removeCommentsAndExcessWhiteSpace(text)) << text;
    }
}

// Every TEST_P above runs once for each of these setups. The types GLES30 and GLES32 appear both
// with and without extra extensions, so that output depending on an extension is compared in both
// states.
INSTANTIATE_TEST_SUITE_P(
    Contexts, MatchesReference,
    ::testing::Values(Setup{gles::CONTEXT_TYPE_GLES20, {}}, Setup{gles::CONTEXT_TYPE_GLES30, {}},
                      Setup{gles::CONTEXT_TYPE_GLES30, {"GL_ARB_shading_language_packing"}},
                      Setup{gles::CONTEXT_TYPE_GLES31, {"GL_ARB_shading_language_packing", "GL_ARB_ES3_1_compatibility"}},
                      Setup{gles::CONTEXT_TYPE_GLES32, {}},
                      Setup{gles::CONTEXT_TYPE_GLES32, {"GL_ARB_ES3_1_compatibility"}}));

} // namespace
