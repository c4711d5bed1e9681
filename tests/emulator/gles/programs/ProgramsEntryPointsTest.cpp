// Shader, program and uniform entry points over a scripted desktop driver
// that keeps shader sources, compiles by a rule and links programs with a
// table of active uniforms; the offline judgement comes from the test
// compiler library, whose rule a test sets through the environment.
#include "gles3x_proxy/GLES32Api.h"

#include "../context/ContextTestSupport.h"

#include "gles/ErrorStack.h"
#include "gles/IProgramObject.h"
#include "gles/IShaderObject.h"
#include "gles/IProgramResources.h"
#include "gles/ISharedContext.h"
#include "gles/ShaderCompiler.h"
#include "gles/VornOfflineShaderCompilerIntegration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

// Hands back a plain C string, or null when no compiler can be loaded. The text lives on the
// library's side and outlasts the call, which the checker test relies on.
extern "C" const char* vorn_emulator__get_vorn_shader_compiler_name();

namespace gles {
// Yields 0 for empty text and the well-known CRC-32 check value for "123456789"; the link test
// pins both.
uint32_t _calculate_crc32(const std::string& text);
// Returns an offset into the text, not the version itself. In the link test it stops at the first
// white space at or after the keyword's end, or at the end of the text: 8 for "#version 300 es",
// 11 for "#version300\n" and 8 for a bare "#version".
size_t _find_version_number(const std::string& text, const std::string& keyword);
} // namespace gles

namespace {

using gles::ContextType;

// One row of the table the driver reports after a link. An array is a single row, named with its
// "[0]" suffix, with its element count in size and the location of its first element.
struct FakeUniform {
    std::string name;
    GLint size;
    GLenum type;
    GLint location;
};

// Shaders and programs as a desktop driver keeps them.
class ShaderDriver {
public:
    // The handlers capture this object's address, so it has to stay where it is and outlive every
    // GL call made through the scripted driver.
    explicit ShaderDriver(gles::test::ScriptedDriver& scripted) : gl(*scripted.gl)
    {
        // Shaders and programs draw names from the same counter, so a name never denotes both
        // kinds, and 0 is never handed out. Tests count on that when they pass a shader's name
        // where a program is wanted.
        gl.setHandler("glCreateShader", [this](const auto&) { gl.setResult("glCreateShader", next++); });
        gl.setHandler("glCreateProgram", [this](const auto&) { gl.setResult("glCreateProgram", next++); });
        // Keeps the first string, read up to its terminating null; the count and length arguments
        // are not looked at. What is stored is the text the emulator sends down, not the text the
        // test wrote.
        gl.setHandler("glShaderSource", [this](const gles::test::RecordedGLCall& c) {
            sources[GLuint(c.asInt(0))] = c.asPointer<const char* const>(2)[0];
        });
        gl.setHandler("glCompileShader", [this](const gles::test::RecordedGLCall& c) {
            const GLuint shader = GLuint(c.asInt(0));
            // The whole compile rule: a source that contains "desktop_error" anywhere, even in a
            // comment, fails. Status and log are both overwritten, so a recompile leaves nothing
            // of the earlier outcome.
            const bool ok = sources[shader].find("desktop_error") == std::string::npos;
            compiled[shader] = ok;
            logs[shader] = ok ? "" : "0:1: desktop compiler error";
        });
        gl.setHandler("glGetShaderiv", [this](const gles::test::RecordedGLCall& c) {
            const GLuint shader = GLuint(c.asInt(0));
            GLint* out = c.asPointer<GLint>(2);
            switch (GLenum(c.asInt(1))) {
            case GL_COMPILE_STATUS: *out = compiled[shader]; break;
            // Lengths count the terminating null, so an empty log is reported as 1 and a
            // ten-character source as 11.
            case GL_INFO_LOG_LENGTH: *out = GLint(logs[shader].size() + 1); break;
            case GL_SHADER_SOURCE_LENGTH: *out = GLint(sources[shader].size() + 1); break;
            default: break;
            }
        });
        // Serves the three text queries, which share one argument order: buffer size at 1, length
        // at 2, text at 3. One place is kept for the null, so a size of 4 over ten characters
        // copies 3 and terminates at out[3]. A size of 0 makes n -1, which the guard keeps from
        // becoming a huge copy count.
        auto copyText = [](const std::string& text, const gles::test::RecordedGLCall& c) {
            const GLsizei size = GLsizei(c.asInt(1));
            GLchar* out = c.asPointer<GLchar>(3);
            const GLsizei n = std::min<GLsizei>(GLsizei(text.size()), size - 1);
            if (n >= 0 && out) {
                text.copy(out, size_t(n));
                out[n] = 0;
            }
            if (GLsizei* length = c.asPointer<GLsizei>(2)) {
                *length = n;
            }
        };
        gl.setHandler("glGetShaderInfoLog", [=](const auto& c) { copyText(logs[GLuint(c.asInt(0))], c); });
        gl.setHandler("glGetShaderSource", [=](const auto& c) { copyText(sources[GLuint(c.asInt(0))], c); });
        gl.setHandler("glGetProgramInfoLog", [=](const auto& c) { copyText(programLog, c); });
        // The answers ignore the program's name: link status, log and uniform table are shared by
        // every program. Unlike the shader query, an unlisted pname writes 0 here.
        gl.setHandler("glGetProgramiv", [this](const gles::test::RecordedGLCall& c) {
            GLint* out = c.asPointer<GLint>(2);
            switch (GLenum(c.asInt(1))) {
            case GL_LINK_STATUS: *out = linkStatus; break;
            case GL_ACTIVE_UNIFORMS: *out = GLint(uniforms.size()); break;
            // A fixed bound for uniform names. Names in a test's table have to stay shorter than
            // this, because the copy in glGetActiveUniform does not look at the buffer size.
            case GL_ACTIVE_UNIFORM_MAX_LENGTH: *out = 64; break;
            case GL_INFO_LOG_LENGTH: *out = GLint(programLog.size() + 1); break;
            default: *out = 0; break;
            }
        });
        gl.setHandler("glGetActiveUniform", [this](const gles::test::RecordedGLCall& c) {
            // An index past the table throws from at() instead of reading a stray row.
            const FakeUniform& u = uniforms.at(size_t(c.asInt(1)));
            *c.asPointer<GLint>(4) = u.size;
            *c.asPointer<GLenum>(5) = u.type;
            u.name.copy(c.asPointer<GLchar>(6), u.name.size());
        });
        gl.setHandler("glGetUniformLocation", [this](const gles::test::RecordedGLCall& c) {
            const std::string name = c.asPointer<const GLchar>(1);
            GLint location = -1;
            // Compares whole names, so "tex" does not find a row called "tex[0]". The search runs
            // on to the end, so of two rows with the same name the later one wins.
            for (const FakeUniform& u : uniforms) {
                if (u.name == name) {
                    location = u.location;
                }
            }
            // Results travel as 64-bit values; a location of -1 goes out sign-extended and reads
            // back as -1 when narrowed to GLint.
            gl.setResult("glGetUniformLocation", uint64_t(int64_t(location)));
        });
    }

    gles::test::RecordingGLApi& gl;
    GLuint next = 1;
    std::map<GLuint, std::string> sources;
    std::map<GLuint, bool> compiled;
    std::map<GLuint, std::string> logs;
    // Describes every program at once and stays 1 unless a test changes it. A program that reports
    // a failed link while this is 1 was therefore failed by the emulator.
    GLint linkStatus = 1;
    std::string programLog;
    // Has to be filled before the link that is meant to see it; the emulator takes its uniform
    // records from this table when it links.
    std::vector<FakeUniform> uniforms;
};

// This source and the next one pass both the offline rule and the desktop rule as long as no
// reject or warn pattern is set. Each needs a main, since the emulator refuses a shader without
// one.
const char* const VERTEX = "#version 300 es\nin vec4 p;\nvoid main() { gl_Position = p; }\n";
const char* const FRAGMENT = "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

// Gives each test a GLES30 context over a fresh scripted driver. The environment variables and the
// compiler held in gles::Services belong to the whole process, so a test that changes them affects
// later tests unless the change is undone.
class ProgramsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set again for every test, overwriting any earlier value, because some tests leave the
        // path pointing to a directory that does not exist.
        setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", VORN_TEST_COMPILER_MANAGER_DIR, 1);
        unsetenv("VORN_TEST_COMPILER_REJECT");
        unsetenv("VORN_TEST_COMPILER_WARN");
        use(gles::CONTEXT_TYPE_GLES30);
    }
    void TearDown() override
    {
        unsetenv("VORN_TEST_COMPILER_REJECT");
        unsetenv("VORN_TEST_COMPILER_WARN");
    }
    // Replaces the context, and with it the api pointer, so shader and program names made before
    // the call belong to the old context. The driver is kept: its call counts and uniform table
    // carry over. Errors and messages raised while the context is set up are thrown away, so a
    // test starts from an empty state.
    void use(ContextType type)
    {
        context = gles::test::makeContext(egl, type);
        context->doOnMakeCurrent();
        api = dynamic_cast<gles::GLES32Api*>(&context->getGlesApi());
        context->getErrorStack().popCallResult();
        gles::test::drainMessages(*context);
    }
    // Reading removes the error, so each call reports what happened since the previous read. A
    // test that skips a read lets one step's error show up in the next step's expectation.
    GLenum error() { return context->getErrorStack().popCallResult(); }
    // Empties the message queue as it reads, so it can also be called just to discard earlier
    // messages.
    std::vector<khrdebug::MessageId> messageIds()
    {
        std::vector<khrdebug::MessageId> ids;
        for (const auto& m : gles::test::drainMessages(*context)) {
            ids.push_back(m.id);
        }
        return ids;
    }
    // Creates a shader and gives it a null-terminated source, but does not compile it.
    GLuint shader(GLenum type, const char* source)
    {
        const GLuint name = api->glCreateShader(type);
        api->glShaderSource(name, 1, &source, nullptr);
        return name;
    }
    GLint shaderParam(GLuint name, GLenum pname)
    {
        // No query in these tests answers -7, so finding it afterwards means that the call wrote
        // nothing.
        GLint value = -7;
        api->glGetShaderiv(name, pname, &value);
        return value;
    }
    GLint programParam(GLuint name, GLenum pname)
    {
        GLint value = -7;
        api->glGetProgramiv(name, pname, &value);
        return value;
    }
    std::string infoLog(GLuint name)
    {
        char text[256] = {};
        api->glGetShaderInfoLog(name, sizeof text, nullptr, text);
        return text;
    }
    // Builds a program from the two stock shaders and returns it without looking at the link
    // status. Any uniforms a test needs must be in the driver's table beforehand.
    GLuint linkedProgram()
    {
        const GLuint program = api->glCreateProgram();
        for (auto stage : {std::make_pair(GL_VERTEX_SHADER, VERTEX), std::make_pair(GL_FRAGMENT_SHADER, FRAGMENT)}) {
            const GLuint name = shader(stage.first, stage.second);
            api->glCompileShader(name);
            api->glAttachShader(program, name);
        }
        api->glLinkProgram(program);
        return program;
    }
    std::shared_ptr<gles::IProgramObject> programObject(GLuint name)
    {
        return context->getSharedContext()->getProgramObject(name);
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the context goes first, while the driver and its handlers can still answer the
    // calls its destruction may make.
    gles::test::UnusedEglContext egl;
    gles::test::ScriptedDriver scripted;
    gles::test::DriverInstallation installation{scripted};
    ShaderDriver driver{scripted};
    std::unique_ptr<gles::ContextImpl> context;
    // Points into the context and is refreshed by use(); a copy taken earlier dangles after the
    // next use().
    gles::GLES32Api* api = nullptr;
};

// ------------------------------------------------------------------ shaders

TEST_F(ProgramsTest, ShaderTypesByContextVersion)
{
    // Stages accepted only by the GLES31 context. The context types are numbered like the
    // versions, 20, 30 and 31, so comparing with 30 picks out the last one.
    const GLenum later[] = {GL_COMPUTE_SHADER, GL_GEOMETRY_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER};
    for (ContextType type : {gles::CONTEXT_TYPE_GLES20, gles::CONTEXT_TYPE_GLES30, gles::CONTEXT_TYPE_GLES31}) {
        use(type);
        EXPECT_NE(0u, api->glCreateShader(GL_VERTEX_SHADER));
        EXPECT_NE(0u, api->glCreateShader(GL_FRAGMENT_SHADER));
        for (GLenum kind : later) {
            const size_t before = driver.gl.count("glCreateShader");
            const GLuint name = api->glCreateShader(kind);
            EXPECT_EQ(type > 30, name != 0) << type << " " << kind;
            EXPECT_EQ(GLenum(type > 30 ? GL_NO_ERROR : GL_INVALID_ENUM), error());
            // The comparison adds 1 when the type is accepted and 0 when it is refused.
            EXPECT_EQ(before + (type > 30), driver.gl.count("glCreateShader")) << "refused types never reach the driver";
        }
    }
}

TEST_F(ProgramsTest, DeletingShadersGivesUpOneUsage)
{
    const GLuint attached = shader(GL_VERTEX_SHADER, VERTEX);
    const GLuint loose = shader(GL_FRAGMENT_SHADER, FRAGMENT);
    const GLuint program = api->glCreateProgram();
    api->glAttachShader(program, attached);
    api->glDeleteShader(attached);
    // The second delete finds the shader already marked and must not take another usage. If it
    // did, the program's hold would be lost and the shader would vanish while still attached.
    api->glDeleteShader(attached);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(GL_TRUE, api->glIsShader(attached)) << "still held by the program";
    EXPECT_EQ(1, shaderParam(attached, GL_DELETE_STATUS));
    api->glDeleteShader(loose);
    // Nothing held this shader, so the first delete destroyed it and the second meets an unknown
    // name. That is an error, unlike the repeated delete of the attached shader.
    api->glDeleteShader(loose);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    api->glDetachShader(program, attached);
    EXPECT_EQ(GL_FALSE, api->glIsShader(attached)) << "the detach took the last usage";
    // Name 0 is ignored silently, as the final error check confirms.
    api->glDeleteShader(0);
    EXPECT_EQ(GL_FALSE, api->glIsShader(program));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

TEST_F(ProgramsTest, ShaderSourceArgumentsAndTheTextReadBack)
{
    const GLuint program = api->glCreateProgram();
    const char* text = "0123456789";
    api->glShaderSource(12345, -1, &text, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "the count comes before the name";
    // A name that exists but denotes a program gives GL_INVALID_OPERATION, while a name that
    // denotes nothing gives GL_INVALID_VALUE.
    api->glShaderSource(program, 1, &text, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glShaderSource(12345, 1, &text, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());

    const GLuint name = shader(GL_VERTEX_SHADER, text);
    // The text has no #version line, so the one found here was added by the emulator. The driver's
    // copy therefore differs from what the application must read back below.
    EXPECT_NE(std::string::npos, driver.sources[name].find("#version 130\n")) << "the driver gets the rewriting";
    // Filled with 'x' so that a missing terminator would show up in the string comparison.
    char out[4] = {'x', 'x', 'x', 'x'};
    GLsizei length = -1;
    api->glGetShaderSource(name, 4, &length, out);
    EXPECT_STREQ("012", out);
    EXPECT_EQ(3, length) << "the characters written, not the text's length";
    // With a buffer size of 0 the length means something else: the size needed, ten characters
    // plus the null.
    api->glGetShaderSource(name, 0, &length, nullptr);
    EXPECT_EQ(11, length);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    api->glGetShaderSource(name, -1, &length, out);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    // Again the application's own ten characters plus the null; the longer rewritten text must not
    // show through.
    EXPECT_EQ(11, shaderParam(name, GL_SHADER_SOURCE_LENGTH));
    api->glShaderBinary(0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
}

TEST_F(ProgramsTest, TheDriversTextIsReadBackOnlyForItsDebugMessage)
{
    // A driver whose copy differs from what it was given shows which text
    // the message carries.
    driver.gl.setHandler("glGetShaderSource", [](const gles::test::RecordedGLCall& c) {
        const std::string copy = "the driver's own copy";
        const GLsizei n = std::min<GLsizei>(GLsizei(copy.size()), GLsizei(c.asInt(1)) - 1);
        copy.copy(c.asPointer<GLchar>(3), size_t(n));
        c.asPointer<GLchar>(3)[n] = 0;
        *c.asPointer<GLsizei>(2) = n;
    });
    // The read-back happens only for a notification message, so that severity is let through
    // first.
    context->filterControl().setSeverityFiltering(khrdebug::NOTIFICATION, true);
    // Counted as a difference, so reads made earlier do not matter.
    const size_t before = driver.gl.count("glGetShaderSource");
    shader(GL_VERTEX_SHADER, VERTEX);
    EXPECT_EQ(before + 1, driver.gl.count("glGetShaderSource")) << "debug output is on";
    bool shown = false;
    for (const auto& m : gles::test::drainMessages(*context)) {
        shown = shown || (m.id == 8784 && m.text.find("GL RETURNED SOURCE: \n=====\nthe driver's own copy\n====\n") !=
                                              std::string::npos);
    }
    EXPECT_TRUE(shown);

    context->filterControl().disable();
    const GLuint name = shader(GL_VERTEX_SHADER, VERTEX);
    EXPECT_EQ(before + 1, driver.gl.count("glGetShaderSource")) << "no message, no read-back";
    // The length matches VERTEX and not the copy that the replaced handler hands out, so the
    // emulator answers from the text it was given.
    EXPECT_EQ(GLint(std::string(VERTEX).size() + 1), shaderParam(name, GL_SHADER_SOURCE_LENGTH));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

// ------------------------------------------------------------ compilation

struct CompileCase {
    const char* what;
    const char* source;
    // Null clears the variable, so no offline rule applies to the case.
    const char* reject; // offline rule
    const char* warn;
    GLint status;
    // Compared in full, including the "Error: " or "Warning: " prefix and the final line break
    // that offline messages carry.
    const char* log;
    // Tells whether glCompileShader reached the driver, which separates a failure found by the
    // emulator from one found by the desktop.
    bool desktopCompile;
};

TEST_F(ProgramsTest, CompileOutcomes)
{
    // The rows follow the order of judgement. A missing main, a local validation error or an
    // offline rejection each stops before the desktop; otherwise the desktop decides the status.
    // The search for main is plain text: in "// main\nvoid start()..." the comment satisfies it,
    // so that source gets as far as the desktop and fails there.
    const CompileCase cases[] = {
        {"accepted", VERTEX, nullptr, nullptr, 1, "", true},
        {"offline rejection stops before the desktop", "void main() { offline_error; }", "offline_error", nullptr, 0,
         "Error: 0:1: S0001: rejected by rule\n", false},
        {"warnings win over the desktop log", "void main() { note; }", nullptr, "note", 1,
         "Warning: 0:1: W0001: warned by rule\n", true},
        {"desktop failure", "void main() { desktop_error; }", nullptr, nullptr, 0, "0:1: desktop compiler error", true},
        {"no main", "void start() {}", nullptr, nullptr, 0, "EMUL01: missing 'main'function in the shader.", false},
        {"main in a comment counts", "// main\nvoid start() { desktop_error; }", nullptr, nullptr, 0,
         "0:1: desktop compiler error", true},
        {"local validation", "#define __X 1\nvoid main() {}", nullptr, nullptr, 0,
         "Defining symbol starting with __ '#define __X 1'", false},
    };
    for (const CompileCase& c : cases) {
        // Both variables are set or cleared for every row, so the rule of one row cannot reach the
        // next.
        c.reject ? setenv("VORN_TEST_COMPILER_REJECT", c.reject, 1) : unsetenv("VORN_TEST_COMPILER_REJECT");
        c.warn ? setenv("VORN_TEST_COMPILER_WARN", c.warn, 1) : unsetenv("VORN_TEST_COMPILER_WARN");
        const GLuint name = shader(GL_VERTEX_SHADER, c.source);
        const size_t before = driver.gl.count("glCompileShader");
        api->glCompileShader(name);
        EXPECT_EQ(c.status, shaderParam(name, GL_COMPILE_STATUS)) << c.what;
        EXPECT_EQ(c.log, infoLog(name)) << c.what;
        // An empty log still reports 1, for the terminating null.
        EXPECT_EQ(GLint(std::string(c.log).size() + 1), shaderParam(name, GL_INFO_LOG_LENGTH)) << c.what;
        EXPECT_EQ(c.desktopCompile, driver.gl.count("glCompileShader") > before) << c.what;
        EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << c.what;
    }
}

// The rejected source never gets as far as the desktop compile, so the driver still holds success
// from the first one. Taking the status from there would report 1 for a shader that was just
// refused.
TEST_F(ProgramsTest, ARejectedRecompileDoesNotKeepTheEarlierStatus)
{
    const GLuint name = shader(GL_FRAGMENT_SHADER, FRAGMENT);
    api->glCompileShader(name);
    ASSERT_EQ(1, shaderParam(name, GL_COMPILE_STATUS));
    const char* broken = "void main() { offline_error; }";
    api->glShaderSource(name, 1, &broken, nullptr);
    setenv("VORN_TEST_COMPILER_REJECT", "offline_error", 1);
    api->glCompileShader(name);
    EXPECT_EQ(0, shaderParam(name, GL_COMPILE_STATUS));
    EXPECT_EQ("Error: 0:1: S0001: rejected by rule\n", infoLog(name));
}

TEST_F(ProgramsTest, WithoutACompilerLibraryEveryCompileFailsAndTheNextTriesAgain)
{
    // The integration works on the compiler it was built over, so it is released before the
    // compiler. Both have to go, or the next compile would use the one already loaded and never
    // look at the path.
    gles::Services::compilerIntegrationInstance.reset();
    gles::Services::compilerIntf.reset();
    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", "/nonexistent", 1);
    const GLuint name = shader(GL_VERTEX_SHADER, VERTEX);
    // Keeps the loader's complaint out of the test output. Each capture must be ended before
    // another starts, so nothing in between may return early; that is why EXPECT is used here and
    // not ASSERT.
    testing::internal::CaptureStderr();
    EXPECT_THROW(api->glCompileShader(name), gles::glessl::NoCompilerFound);
    testing::internal::GetCapturedStderr();
    // The failure reaches the caller as an exception and a status of 0, not as a GL error.
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(0, shaderParam(name, GL_COMPILE_STATUS));
    // Staying null after the failure is what makes the next compile try to load the library again.
    EXPECT_FALSE(gles::Services::compilerIntf);

    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", VORN_TEST_COMPILER_MANAGER_DIR, 1);
    api->glCompileShader(name);
    EXPECT_EQ(1, shaderParam(name, GL_COMPILE_STATUS));
    EXPECT_EQ("Vorn Compiler Manager v3.1.0", gles::Services::compilerIntf->name());
}

TEST_F(ProgramsTest, InfoLogCopiesAndPrecisionFormats)
{
    setenv("VORN_TEST_COMPILER_REJECT", "offline_error", 1);
    const GLuint name = shader(GL_VERTEX_SHADER, "void main() { offline_error; }");
    api->glCompileShader(name);
    // Eight bytes hold the seven characters of "Error: " and the null, so the log is cut right
    // before its "0:1:".
    char text[8];
    GLsizei length = -1;
    api->glGetShaderInfoLog(name, 8, &length, text);
    EXPECT_STREQ("Error: ", text);
    EXPECT_EQ(7, length);
    // A size of 0 reports 0 characters written, unlike glGetShaderSource, which reports the size
    // needed.
    api->glGetShaderInfoLog(name, 0, &length, text);
    EXPECT_EQ(0, length);
    api->glGetShaderInfoLog(9999, -5, &length, text);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());

    GLint range[2] = {};
    GLint precision = -1;
    api->glGetShaderPrecisionFormat(GL_GEOMETRY_SHADER, GL_HIGH_FLOAT, range, &precision);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    // Compute is accepted here although this GLES30 context refuses to create a compute shader.
    // The single driver call counted below is this one; the geometry query was refused before it.
    api->glGetShaderPrecisionFormat(GL_COMPUTE_SHADER, GL_HIGH_INT, range, &precision);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(1u, driver.gl.count("glGetShaderPrecisionFormat")) << "the driver offers ES2 compatibility";
}

TEST_F(ProgramsTest, CompilerDirectoryIsTheConfiguredOneElseTheLibrarysNeverTheCurrent)
{
    gles::Settings settings;
    EXPECT_EQ(VORN_TEST_COMPILER_MANAGER_DIR, settings.getVornCompilerManagerInstallDir());

    // A current directory that would qualify is not searched.
    char saved[4096] = {};
    // The current directory belongs to the whole process, so it is saved first and restored before
    // anything about the result is checked; a failed expectation then cannot leave later tests in
    // the wrong place.
    ASSERT_NE(nullptr, getcwd(saved, sizeof saved));
    ASSERT_EQ(0, chdir(VORN_TEST_COMPILER_MANAGER_DIR));
    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", "/nonexistent", 1);
    const std::string fallback = settings.getVornCompilerManagerInstallDir();
    ASSERT_EQ(0, chdir(saved));
    EXPECT_NE(".", fallback);
    EXPECT_NE(std::string::npos, fallback.find("/")) << "the directory of the emulator code's own file";
    // The compiler manager is one per process: let the shared compiler go
    // before a compiler of the test's own replaces the manager.
    gles::Services::compilerIntegrationInstance.reset();
    gles::Services::compilerIntf.reset();
    testing::internal::CaptureStderr();
    // The braces matter: with parentheses the statement would declare a variable named settings
    // instead of constructing a compiler from the existing one.
    EXPECT_THROW(gles::glessl::VornShaderCompiler{settings}, gles::glessl::NoCompilerFound);
    testing::internal::GetCapturedStderr();
}

// A compiler that fails every source containing "bad" and lists the given
// extensions as supported.
class FakeCompiler : public gles::glessl::IShaderCompiler {
public:
    std::string name() const override { return "fake"; }
    // The shader type is ignored, so the outcome depends on the source alone. The counter shows
    // whether the integration asked for a compile at all.
    gles::glessl::CompilationResult compileShader(const std::string& source, gles::glessl::ShaderType) override
    {
        ++compiles;
        const bool bad = source.find("bad") != std::string::npos;
        return {!bad, bad ? "Error: bad\n" : ""};
    }
    std::list<std::string> supportedExtensions() override
    {
        // Counted separately from compiles, because a test has to tell when the list is fetched
        // and when the integration manages without it.
        ++asked;
        return supported;
    }
    std::list<std::string> supported = {"GL_OES_standard_derivatives"};
    int compiles = 0;
    int asked = 0;
};

TEST_F(ProgramsTest, OfflineJudgementByShaderTypeSourceAndExtensions)
{
    // One source with what the integration should answer, what it should leave on the shader and
    // how much it may ask of the compiler.
    struct Case {
        GLenum type;
        const char* source;
        bool result;
        // Can differ from result: for a geometry shader the check answers true without compiling,
        // yet the shader's own flag stays false.
        bool verdict; // after a false start
        int compiles;
        int asked; // for the compiler's extension list, which may probe the compiler
    };
    // An empty source is accepted without a compile. A source that enables an extension missing
    // from the compiler's list is let through unjudged, which is why "bad" passes in the third
    // row. GL_OES_standard_derivatives is recognised without asking for the list, so the fourth
    // row is compiled and rejected.
    const Case cases[] = {
        {GL_GEOMETRY_SHADER, "bad", true, false, 0, 0},
        {GL_VERTEX_SHADER, "", true, true, 0, 0},
        {GL_FRAGMENT_SHADER, "#extension GL_EXT_geometry_shader : enable\nbad", true, true, 0, 1},
        {GL_FRAGMENT_SHADER, "#extension GL_OES_standard_derivatives : enable\nbad", false, false, 1, 0},
        {GL_COMPUTE_SHADER, "fine", true, true, 1, 0},
    };
    for (const Case& c : cases) {
        // A fresh compiler for each row starts both counters at 0. It is declared before the
        // integration, so it outlives the object that uses it.
        FakeCompiler compiler;
        gles::VornOfflineShaderCompilerIntegration integration(compiler);
        auto shader = gles::IShaderObject::create(5, c.type);
        shader->setShaderSourceFromGles(c.source);
        // A leftover log that every outcome must replace, including the rows where nothing is
        // compiled; an accepted shader ends with an empty one.
        shader->setShaderInfoLogFromVornOsc("earlier");
        EXPECT_EQ(c.result, integration.vorn_check_shader(shader, *context)) << c.source;
        EXPECT_EQ(c.verdict, shader->isAcceptedByVornOfflineShaderCompiler()) << c.source;
        EXPECT_EQ(c.result ? "" : "Error: bad\n", shader->getShaderInfoLogFromVornOsc()) << c.source;
        EXPECT_EQ(c.compiles, compiler.compiles) << c.source;
        EXPECT_EQ(c.asked, compiler.asked) << c.source;
    }
}

TEST_F(ProgramsTest, CheckerExportNamesTheCompilerOrNothing)
{
    // Without a live compiler the export has to load one by itself, so the first answer does not
    // depend on what earlier tests left behind.
    gles::Services::compilerIntegrationInstance.reset();
    gles::Services::compilerIntf.reset();
    const char* name = vorn_emulator__get_vorn_shader_compiler_name();
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("Vorn Compiler Manager v3.1.0", name);
    // A copy of the text, so that the pointer's contents can be compared after the failing call.
    const std::string first = name;

    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", "/nonexistent", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, vorn_emulator__get_vorn_shader_compiler_name());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, name) << "the text of the last successful call stays";

    // With a live compiler the export asks it rather than replacing the
    // process-wide manager under it.
    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", VORN_TEST_COMPILER_MANAGER_DIR, 1);
    // Compiling brings the shared compiler back to life, so the next call to the export runs
    // beside it.
    const GLuint vertex = shader(GL_VERTEX_SHADER, VERTEX);
    api->glCompileShader(vertex);
    EXPECT_STREQ("Vorn Compiler Manager v3.1.0", vorn_emulator__get_vorn_shader_compiler_name());
    const GLuint fragment = shader(GL_FRAGMENT_SHADER, FRAGMENT);
    // A second compile after the export shows that the shared compiler still works.
    api->glCompileShader(fragment);
    EXPECT_EQ(1, shaderParam(fragment, GL_COMPILE_STATUS));
}

// --------------------------------------------------------------- programs

TEST_F(ProgramsTest, AttachmentRulesAndTheAttachedList)
{
    const GLuint program = api->glCreateProgram();
    const GLuint vertex = shader(GL_VERTEX_SHADER, VERTEX);
    const GLuint fragment = shader(GL_FRAGMENT_SHADER, FRAGMENT);
    api->glAttachShader(vertex, program);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "names swapped";
    api->glAttachShader(program, vertex);
    api->glAttachShader(program, vertex);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "stage occupied";
    api->glAttachShader(program, fragment);
    GLuint names[2] = {};
    GLsizei count = -1;
    // With room for one name the fragment shader is returned, although the vertex shader was
    // attached first; the list does not follow the order of attachment.
    api->glGetAttachedShaders(program, 1, &count, names);
    EXPECT_EQ(fragment, names[0]);
    EXPECT_EQ(1, count) << "the names written, not the names there are";
    api->glGetAttachedShaders(program, 2, &count, names);
    EXPECT_EQ(2, count);
    EXPECT_EQ(2, programParam(program, GL_ATTACHED_SHADERS));
    const GLuint other = api->glCreateProgram();
    // The shader exists but is attached to a different program, so this is a wrong operation and
    // not a bad name.
    api->glDetachShader(other, vertex);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    // Valid locations run from 0 to 15, so 16 is the first one refused.
    api->glBindAttribLocation(program, 16, "p");
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "16 attributes";
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

TEST_F(ProgramsTest, ADeletedCurrentProgramLivesUntilReplaced)
{
    const GLuint program = linkedProgram();
    ASSERT_EQ(1, programParam(program, GL_LINK_STATUS));
    api->glUseProgram(program);
    // The program is in use, so deleting only marks it; the name stays valid and the driver is not
    // told yet.
    api->glDeleteProgram(program);
    EXPECT_EQ(GL_TRUE, api->glIsProgram(program));
    EXPECT_EQ(1, programParam(program, GL_DELETE_STATUS));
    // Two usages exist for a moment, the new and the old, and then the old one is dropped. In the
    // other order the count would reach 0 and destroy the program that is being made current.
    api->glUseProgram(program);
    EXPECT_EQ(GL_TRUE, api->glIsProgram(program)) << "re-using it takes the new usage first";
    EXPECT_EQ(0u, driver.gl.count("glDeleteProgram"));
    // Gives up the last usage, and only now does the delete reach the driver, exactly once.
    api->glUseProgram(0);
    EXPECT_EQ(GL_FALSE, api->glIsProgram(program));
    EXPECT_EQ(1u, driver.gl.count("glDeleteProgram"));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

// Three refusals with two error codes: an unlinked program and a shader's name are wrong
// operations, while an unknown name is a wrong value. None of them may reach the driver.
TEST_F(ProgramsTest, UseProgramRefusals)
{
    const GLuint unlinked = api->glCreateProgram();
    const GLuint vertex = shader(GL_VERTEX_SHADER, VERTEX);
    api->glUseProgram(unlinked);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glUseProgram(vertex);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glUseProgram(4242);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_EQ(0u, driver.gl.count("glUseProgram"));
}

TEST_F(ProgramsTest, LinkRefusalsAndChecks)
{
    setenv("VORN_TEST_COMPILER_REJECT", "offline_error", 1);
    const GLuint program = api->glCreateProgram();
    api->glAttachShader(program, shader(GL_VERTEX_SHADER, "#version 300 es\nvoid main() { offline_error; }"));
    api->glAttachShader(program, shader(GL_FRAGMENT_SHADER, FRAGMENT));
    // Neither shader was compiled explicitly. That alone does not stop a link, as the uncompiled
    // shader of the lonely program below does reach the driver, so the refusal comes from the
    // offline judgement of the vertex source.
    api->glLinkProgram(program);
    EXPECT_EQ(0, programParam(program, GL_LINK_STATUS));
    char log[128] = {};
    api->glGetProgramInfoLog(program, sizeof log, nullptr, log);
    EXPECT_STREQ("L0001: Linking failed. At least one of the attached shaders is not valid", log);
    EXPECT_EQ(0u, driver.gl.count("glLinkProgram"));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    api->glLinkProgram(4242);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());

    // A vertex shader with no fragment shader. The driver is asked and reports success, as its
    // link status is still 1, but the emulator records a failure over it.
    const GLuint lonely = api->glCreateProgram();
    api->glAttachShader(lonely, shader(GL_VERTEX_SHADER, VERTEX));
    api->glLinkProgram(lonely);
    EXPECT_EQ(1u, driver.gl.count("glLinkProgram"));
    EXPECT_EQ(0, programParam(lonely, GL_LINK_STATUS)) << "the emulator's own rule after the desktop link";

    EXPECT_EQ(0u, gles::_calculate_crc32(""));
    EXPECT_EQ(0xcbf43926u, gles::_calculate_crc32("123456789"));
    EXPECT_EQ(8u, gles::_find_version_number("#version 300 es", "#version"));
    EXPECT_EQ(11u, gles::_find_version_number("#version300\n", "#version"));
    EXPECT_EQ(8u, gles::_find_version_number("#version", "#version"));
}

TEST_F(ProgramsTest, RelinkRefreshesUniformsWithoutStaleLocations)
{
    // The array covers locations 3 to 6, and the other two sit at 9 and 10, so a lookup that
    // ignored the array size would miss 4, 5 and 6.
    driver.uniforms = {{"tex[0]", 4, GL_SAMPLER_2D, 3}, {"ext", 1, GL_SAMPLER_EXTERNAL_OES, 9},
                       {"counts", 1, GL_INT_SAMPLER_2D, 10}};
    const GLuint program = linkedProgram();
    // Held across the relink on purpose: the same object has to show the new uniforms.
    auto object = programObject(program);
    for (GLint location = 3; location <= 6; ++location) {
        // All four elements lead to the one record of the array, which is also the record at index
        // 0.
        EXPECT_EQ(object->getUniformPropertiesIndex(0), object->getUniformPropertiesLocation(location));
    }
    // Four elements of the 2D array and the external sampler make 5; the integer sampler at 10 is
    // not part of this set.
    EXPECT_EQ(5u, object->textureSamplerLocations()->count());
    EXPECT_EQ(4u, object->textureSamplerLocations2d()->count());
    EXPECT_EQ(1u, object->externalTextureSamplerLocations()->count());

    driver.uniforms = {{"color", 1, GL_FLOAT_VEC4, 0}};
    api->glLinkProgram(program);
    EXPECT_EQ(GL_FLOAT_VEC4, object->getUniformPropertiesLocation(0)->getType());
    EXPECT_FALSE(object->getUniformPropertiesLocation(3)) << "records of the previous link are gone";
    EXPECT_FALSE(object->getUniformPropertiesIndex(1));
    EXPECT_EQ(0u, object->textureSamplerLocations()->count());
}

TEST_F(ProgramsTest, ProgramQueriesByContextVersion)
{
    struct Row {
        GLenum pname;
        // Compared directly with the context type, whose values are 20, 30 and 31.
        int minimumType; // accepted from this context type on
    };
    const Row rows[] = {{GL_DELETE_STATUS, 20},          {GL_INFO_LOG_LENGTH, 20},
                        {GL_ACTIVE_UNIFORM_BLOCKS, 30},  {GL_TRANSFORM_FEEDBACK_BUFFER_MODE, 30},
                        {GL_PROGRAM_SEPARABLE, 31},      {GL_ACTIVE_ATOMIC_COUNTER_BUFFERS, 31},
                        {GL_GEOMETRY_VERTICES_OUT, 31},  {GL_PROGRAM_BINARY_LENGTH, 30}};
    for (ContextType type : {gles::CONTEXT_TYPE_GLES20, gles::CONTEXT_TYPE_GLES30, gles::CONTEXT_TYPE_GLES31}) {
        use(type);
        const GLuint program = api->glCreateProgram();
        for (const Row& row : rows) {
            const GLint value = programParam(program, row.pname);
            const bool accepted = type >= row.minimumType;
            EXPECT_EQ(GLenum(accepted ? GL_NO_ERROR : GL_INVALID_ENUM), error()) << type << " " << row.pname;
            // programParam leaves -7 in place when nothing is written, so any other value means
            // that the query was answered.
            EXPECT_EQ(accepted, value != -7) << "a refused pname writes nothing";
        }
        EXPECT_EQ(1, programParam(program, GL_INFO_LOG_LENGTH)) << "never linked";
        EXPECT_EQ(type > 30 ? 1u : 0u, driver.gl.count("glGetProgramiv")) << "only geometry queries ask the driver";
        // The driver is shared by all three contexts, so its record is cleared to let the next
        // round count from 0.
        driver.gl.calls.clear();
        // The null pointer shows that an unknown pname is refused before anything is written.
        api->glGetProgramiv(program, 0x1234, nullptr);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    }

    // The context is still the GLES31 one from the last round, which the separable parameter below
    // needs.
    const GLuint program = api->glCreateProgram();
    api->glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, 1);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // Setting the hint is accepted, yet the query still answers 0 for this program, which has
    // never been linked.
    EXPECT_EQ(0, programParam(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT));
    api->glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, -1);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    api->glProgramParameteri(program, GL_PROGRAM_SEPARABLE, 1);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(1, programParam(program, GL_PROGRAM_SEPARABLE));
    api->glProgramBinary(program, 0, nullptr, 0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    // The format is the same as in the call above, so the different error shows that the program's
    // name is examined before the format.
    api->glProgramBinary(4242, 0, nullptr, 0);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    char log[4] = {'x', 'x', 'x', 'x'};
    GLsizei length = -1;
    api->glGetProgramInfoLog(4242, 0, &length, log);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << "bufsize 0 is checked before the name";
    // The early return leaves the length as it was; it does not write 0.
    EXPECT_EQ(-1, length);
}

TEST_F(ProgramsTest, TransformFeedbackVaryingsAreRecordedBeforeTheLink)
{
    const GLuint program = api->glCreateProgram();
    const char* names[] = {"abc", "positions"};
    api->glTransformFeedbackVaryings(program, 2, names, GL_INTERLEAVED_ATTRIBS);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(2, programParam(program, GL_TRANSFORM_FEEDBACK_VARYINGS));
    // The longest name, "positions", has nine characters, and the null makes it 10.
    EXPECT_EQ(10, programParam(program, GL_TRANSFORM_FEEDBACK_VARYING_MAX_LENGTH));
    EXPECT_EQ(GLint(GL_INTERLEAVED_ATTRIBS), programParam(program, GL_TRANSFORM_FEEDBACK_BUFFER_MODE));
    EXPECT_EQ(program, context->getTransformFeedbackOwnerProgramId());

    const char* five[] = {"a", "b", "c", "d", "e"};
    api->glTransformFeedbackVaryings(program, 4, five, GL_SEPARATE_ATTRIBS);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << "4 separate attributes is the limit";
    api->glTransformFeedbackVaryings(program, 5, five, GL_SEPARATE_ATTRIBS);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    // The interleaved call and the one with four separate attributes; the refused call with five
    // never got through.
    EXPECT_EQ(2u, driver.gl.count("glTransformFeedbackVaryings"));

    const GLuint vertex = shader(GL_VERTEX_SHADER, VERTEX);
    api->glTransformFeedbackVaryings(vertex, 1, names, GL_INTERLEAVED_ATTRIBS);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    // Nothing holds the shader, so its name is gone at once and the same call now fails as an
    // unknown name, no longer as a name of the wrong kind.
    api->glDeleteShader(vertex);
    api->glTransformFeedbackVaryings(vertex, 1, names, GL_INTERLEAVED_ATTRIBS);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());

    GLsizei size = 0;
    GLenum type = 0;
    // The count is 4, from the last accepted call. Had the refused call with five names been
    // recorded, index 4 would be valid here.
    api->glGetTransformFeedbackVarying(program, 4, 0, nullptr, &size, &type, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "index equal to the count";
    api->glGetTransformFeedbackVarying(program, 0, 0, nullptr, &size, &type, nullptr);
    EXPECT_EQ(1u, driver.gl.count("glGetTransformFeedbackVarying"));

    // The function exists in the table of a GLES20 context too, but calling it there is a wrong
    // operation.
    use(gles::CONTEXT_TYPE_GLES20);
    api->glTransformFeedbackVaryings(program, 1, names, GL_INTERLEAVED_ATTRIBS);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
}

TEST_F(ProgramsTest, UniformBlockBindingChecksAndRecords)
{
    // Replaces the fixture's handler for this test so that a linked program has two uniform
    // blocks. Every other count is 0, so the program has no plain uniforms.
    scripted.gl->setHandler("glGetProgramiv", [this](const gles::test::RecordedGLCall& c) {
        GLint* out = c.asPointer<GLint>(2);
        switch (GLenum(c.asInt(1))) {
        case GL_LINK_STATUS: *out = 1; break;
        case GL_ACTIVE_UNIFORM_BLOCKS: *out = 2; break;
        default: *out = 0; break;
        }
    });
    const GLuint program = linkedProgram();
    ASSERT_EQ(2, programParam(program, GL_ACTIVE_UNIFORM_BLOCKS));
    api->glUniformBlockBinding(4242, 0, 36);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "the binding limit is tested before the program";
    // With two blocks the valid indices are 0 and 1, so the count itself is the first one refused.
    api->glUniformBlockBinding(program, 2, 1);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    api->glUniformBlockBinding(program, 1, 7);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // Binding a block also creates the context's record for that binding point, besides the number
    // kept on the program and read back below.
    EXPECT_TRUE(context->getUniformBlockBindingPoint(7));
    GLint binding = -1;
    api->glGetActiveUniformBlockiv(program, 1, GL_UNIFORM_BLOCK_BINDING, &binding);
    EXPECT_EQ(7, binding);
    api->glGetActiveUniformBlockiv(program, 1, 0x8A45, &binding);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    // A null result pointer is tolerated without an error.
    api->glGetActiveUniformBlockiv(program, 1, GL_UNIFORM_BLOCK_BINDING, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // Leaves an error waiting, so that the next failing call has something to replace.
    context->getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
    EXPECT_EQ(GL_INVALID_INDEX, api->glGetUniformBlockIndex(4242, "b"));
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "replaces the waiting error";
}

// --------------------------------------------------------------- uniforms

TEST_F(ProgramsTest, UniformSetterChecks)
{
    api->glUniform1f(-1, 1.0f);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "no program in use";
    // One uniform for each rule: a sampler takes a texture unit, an image refuses the float setter
    // and a float shows the count check.
    driver.uniforms = {{"tex", 1, GL_SAMPLER_2D, 0}, {"img", 1, GL_IMAGE_2D, 1}, {"f", 1, GL_FLOAT, 2}};
    const GLuint program = linkedProgram();
    api->glUseProgram(program);
    auto tex = programObject(program)->getUniformPropertiesLocation(0);

    // The same call as at the top of the test, now silent: with a program in use, location -1 is
    // no error.
    api->glUniform1f(-1, 1.0f);
    api->glUniform1f(77, 1.0f);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << "unknown locations are ignored";
    // With 48 units the valid values are 0 to 47, so this is the last one accepted and 48 the
    // first one refused.
    api->glUniform1i(0, 47);
    EXPECT_EQ(47, tex->getSamplerAssignedTextureUnit());
    api->glUniform1i(0, 48);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "48 combined units";
    const GLint bad[] = {-1, 0};
    api->glUniform1iv(0, 2, bad);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    // The refused array call must leave the earlier assignment alone.
    EXPECT_EQ(47, tex->getSamplerAssignedTextureUnit());
    api->glUniform1f(1, 1.0f);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "image uniform";
    api->glUniform4fv(2, -1, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    // Only the assignment of 47 gets through. The zero below also covers the ignored locations -1
    // and 77, which are dropped before the driver.
    EXPECT_EQ(1u, driver.gl.count("glUniform1i"));
    EXPECT_EQ(0u, driver.gl.count("glUniform1iv") + driver.gl.count("glUniform4fv") + driver.gl.count("glUniform1f"));
}

// A name that starts with "gl_" is refused before the driver is asked, with
// a message and no GL error; a name that only comes close is the driver's.
TEST_F(ProgramsTest, UniformLocationOfAReservedNameIsNotAskedOfTheDriver)
{
    // The driver knows real locations for the reserved names as well, so a -1 for "gl_x" can only
    // come from the emulator's refusal.
    driver.uniforms = {{"gl_", 1, GL_FLOAT, 1}, {"gl_x", 1, GL_FLOAT, 2}, {"gl", 1, GL_FLOAT, 3},
                       {"g", 1, GL_FLOAT, 4},   {"glx", 1, GL_FLOAT, 5},  {"GL_x", 1, GL_FLOAT, 6},
                       {"gl x", 1, GL_FLOAT, 7}};
    const GLuint program = linkedProgram();
    api->glEnable(GL_DEBUG_OUTPUT);
    // Discards what linking and enabling the output may have queued, so each row sees only its own
    // messages.
    messageIds();
    const struct {
        const char* name;
        GLint location; // -1 with message 9745 when refused
        bool refused;
    } cases[] = {{"gl_", -1, true}, {"gl_x", -1, true}, {"gl", 3, false},   {"g", 4, false},
                 {"glx", 5, false}, {"GL_x", 6, false}, {"gl x", 7, false}, {"", -1, false}};
    for (const auto& c : cases) {
        const size_t asked = driver.gl.count("glGetUniformLocation");
        EXPECT_EQ(c.location, api->glGetUniformLocation(program, c.name)) << '"' << c.name << '"';
        EXPECT_EQ(c.refused ? 0u : 1u, driver.gl.count("glGetUniformLocation") - asked) << '"' << c.name << '"';
        EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << '"' << c.name << '"';
        EXPECT_EQ(c.refused ? std::vector<khrdebug::MessageId>{9745} : std::vector<khrdebug::MessageId>{},
                  messageIds())
            << '"' << c.name << '"';
    }
}

TEST_F(ProgramsTest, MatrixSetterChecksByShape)
{
    use(gles::CONTEXT_TYPE_GLES20);
    const GLfloat m[16] = {};
    api->glUniformMatrix4fv(-1, 1, GL_TRUE, m);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "no program in use comes first";
    driver.uniforms = {{"m", 1, GL_FLOAT_MAT4, 0}, {"ms", 3, GL_FLOAT_MAT4, 1}};
    api->glUseProgram(linkedProgram());
    api->glUniformMatrix4fv(-1, 1, GL_TRUE, m);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "transposition first";
    // Transposition is requested here too, but the 3x3 setter looks at the location first and
    // returns silently, where the 4x4 setter above reported an error. Merging the two shapes into
    // one order of checks would break one of these expectations.
    api->glUniformMatrix3fv(-1, 1, GL_TRUE, m);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << "location -1 first for the 3x3 setter";
    api->glUniformMatrix4fv(0, 2, GL_FALSE, m);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "count 2 on a single matrix";
    // Location 2 is the second of three elements, so only two are left, yet a count of 5 is
    // accepted and passed on; an excess count is refused only for a uniform that is not an array.
    // A count of 0 is passed on as well, which makes the two driver calls.
    api->glUniformMatrix4fv(2, 5, GL_FALSE, m);
    api->glUniformMatrix4fv(0, 0, GL_FALSE, m);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(2u, driver.gl.count("glUniformMatrix4fv"));
    // No uniform lives at location 5, so the error comes from the negative count.
    api->glUniformMatrix4fv(5, -1, GL_FALSE, m);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "the square shape checks the count before the lookup";
}

TEST_F(ProgramsTest, UniformQueriesNeedALinkedProgramAndALocation)
{
    GLfloat value[4] = {};
    const GLuint vertex = shader(GL_VERTEX_SHADER, VERTEX);
    api->glGetUniformfv(vertex, 0, value);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glGetUniformfv(4242, 0, value);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    const GLuint program = linkedProgram();
    // Unlike the setters, which ignore location -1, a query for it is an error.
    api->glGetUniformfv(program, -1, value);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    // The uniform table is empty, so location 0 is unknown to the emulator as well, yet the query
    // still goes to the driver, under the ARB name of the function.
    api->glGetnUniformfvKHR(program, 0, -4, value);
    EXPECT_EQ(1u, driver.gl.count("glGetnUniformfvARB")) << "a bad size is the driver's to judge";
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

} // namespace
