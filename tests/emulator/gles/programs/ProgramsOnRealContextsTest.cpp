// Shaders and programs through the library's wrappers on real contexts over
// the desktop driver, with the test compiler library accepting every shader:
// the rewriting must give texts the desktop driver compiles, and the
// description refreshed after a link must match the driver's program.
#include "gles3x_proxy/gles3x_proxy.h"
#include "egl_proxy/egl_proxy.h"

#include "../api/FrameTestSupport.h"

#include "gles3x_proxy/GLES32Api.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "Skip.h"

namespace {

using frametest::RecordingContext;

class RealPrograms : public ::testing::Test {
protected:
    void SetUp() override { setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", VORN_TEST_COMPILER_MANAGER_DIR, 1); }
    void open(int major, int minor)
    {
        context.reset();
        context.reset(new RecordingContext(nullptr, major, minor));
        ASSERT_TRUE(context->ok());
        ASSERT_NE(nullptr, dynamic_cast<gles::GLES32Api*>(&RecordingContext::current().getGlesApi()));
    }
    // Compiles; an empty text when it compiled, else the info log.
    std::string compile(GLenum type, const std::string& text, GLuint* out = nullptr)
    {
        const GLuint shader = GLES::glCreateShader(type);
        const char* source = text.c_str();
        GLES::glShaderSource(shader, 1, &source, nullptr);
        GLES::glCompileShader(shader);
        GLint status = 0;
        GLES::glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
        char log[2048] = {};
        GLES::glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (out) {
            *out = shader;
        } else {
            GLES::glDeleteShader(shader);
        }
        return status ? std::string() : std::string("failed: ") + log;
    }

    // A linked ES 3.0 program in use, with a vec4 "tint" in the fragment
    // stage and a mat4 "mvp" in the vertex stage.
    struct TintProgram {
        GLuint vertex = 0, fragment = 0, program = 0;
        GLint tint = -1, mvp = -1;
    };
    void useTintProgram(TintProgram& p)
    {
        ASSERT_EQ("", compile(GL_VERTEX_SHADER,
                              "#version 300 es\nin vec4 position;\nuniform mat4 mvp;\n"
                              "void main() { gl_Position = mvp * position; }\n",
                              &p.vertex));
        ASSERT_EQ("", compile(GL_FRAGMENT_SHADER,
                              "#version 300 es\nprecision mediump float;\nuniform vec4 tint;\nout vec4 colour;\n"
                              "void main() { colour = tint; }\n",
                              &p.fragment));
        p.program = GLES::glCreateProgram();
        GLES::glAttachShader(p.program, p.vertex);
        GLES::glAttachShader(p.program, p.fragment);
        GLES::glLinkProgram(p.program);
        GLES::glUseProgram(p.program);
        p.tint = GLES::glGetUniformLocation(p.program, "tint");
        p.mvp = GLES::glGetUniformLocation(p.program, "mvp");
        ASSERT_NE(-1, p.tint);
        ASSERT_NE(-1, p.mvp);
    }
    void releaseTintProgram(const TintProgram& p)
    {
        GLES::glUseProgram(0);
        GLES::glDeleteProgram(p.program);
        GLES::glDeleteShader(p.vertex);
        GLES::glDeleteShader(p.fragment);
    }

    std::unique_ptr<RecordingContext> context;
};

// The ES shaders of the installed conformance suite that are meant to compile.
struct SuiteShader {
    std::string path;
    std::string text;
    GLenum type;
    int contextMajor;
    int contextMinor;
};

void collect(const std::string& dir, std::vector<SuiteShader>& out)
{
    DIR* listing = opendir(dir.c_str());
    if (!listing) {
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = dir + "/" + name;
        const bool vertex = name.size() > 5 && name.compare(name.size() - 5, 5, ".vert") == 0;
        const bool fragment = name.size() > 5 && name.compare(name.size() - 5, 5, ".frag") == 0;
        if (!vertex && !fragment) {
            collect(path, out);
            continue;
        }
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        const std::string body = text.str();
        // The emulator refuses a shader without an entry function of its own
        // accord, so texts without one are not the desktop driver's to judge.
        if (body.find("expect_result: pass") == std::string::npos || body.find("main") == std::string::npos) {
            continue;
        }
        const bool es31 = body.find("glsl_version: 3.10") != std::string::npos;
        out.push_back({path, body, vertex ? GLenum(GL_VERTEX_SHADER) : GLenum(GL_FRAGMENT_SHADER), 3,
                       es31 ? 1 : 0});
    }
    closedir(listing);
}

// Texts the fixed version mapping cannot carry: the desktop language of the
// mapped version rules them out.
const char* const desktopLanguageLimits[] = {
    "glsl-es-1.00/compiler/array-sized-by-sequence-in-parenthesis.vert", // GLSL 1.30: no comma in a constant size
    "glsl-es-1.00/compiler/structure-and-array-operations/sampler-array-index.frag", // GLSL 1.30 sampler indexing
};

bool isDesktopLanguageLimit(const std::string& path)
{
    for (const char* known : desktopLanguageLimits) {
        if (path.size() >= std::strlen(known) && path.compare(path.size() - std::strlen(known), std::string::npos, known) == 0) {
            return true;
        }
    }
    return false;
}

TEST_F(RealPrograms, AcceptedSuiteShadersCompileAfterRewriting)
{
    const std::string root = "/usr/lib/x86_64-linux-gnu/piglit/tests/spec";
    std::vector<SuiteShader> shaders;
    for (const char* dir : {"glsl-es-1.00", "glsl-es-3.00", "glsl-es-3.10"}) {
        collect(root + "/" + dir, shaders);
    }
    if (shaders.empty()) {
        VORN_SKIP_OR_FAIL("no conformance suite installed under " << root);
    }
    // Every shader is compiled once: it succeeds, or it is one of the known
    // limits and is refused.
    size_t succeeded = 0;
    size_t limits = 0;
    for (int minor : {0, 1}) {
        open(3, minor);
        for (const SuiteShader& s : shaders) {
            if (s.contextMinor == minor) {
                const std::string result = compile(s.type, s.text);
                if (isDesktopLanguageLimit(s.path)) {
                    EXPECT_NE("", result) << s.path << " now compiles: drop it from the known limits";
                    ++limits;
                } else {
                    EXPECT_EQ("", result) << s.path;
                    succeeded += result.empty();
                }
            }
        }
    }
    EXPECT_EQ(shaders.size(), succeeded + limits);
}

// Captured vertex outputs land in the bound buffer as the shader computed
// them, and the emulator's mapping reads back what the driver wrote.
TEST_F(RealPrograms, TransformFeedbackCapturesTheVertexOutputs)
{
    open(3, 0);
    GLuint vertex = 0, fragment = 0;
    ASSERT_EQ("", compile(GL_VERTEX_SHADER,
                          "#version 300 es\nin vec4 position;\nout vec4 doubled;\nflat out int index;\n"
                          "void main() { doubled = position * 2.0; index = gl_VertexID; gl_Position = position; }\n",
                          &vertex));
    ASSERT_EQ("", compile(GL_FRAGMENT_SHADER,
                          "#version 300 es\nprecision mediump float;\nin vec4 doubled;\nflat in int index;\n"
                          "out vec4 colour;\nvoid main() { colour = doubled + float(index); }\n",
                          &fragment));
    const GLuint program = GLES::glCreateProgram();
    GLES::glAttachShader(program, vertex);
    GLES::glAttachShader(program, fragment);
    const char* varyings[] = {"doubled", "index"};
    GLES::glTransformFeedbackVaryings(program, 2, varyings, GL_INTERLEAVED_ATTRIBS);
    GLES::glLinkProgram(program);
    GLint linked = 0;
    GLES::glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(1, linked);
    GLES::glUseProgram(program);

    const float positions[3][4] = {{0.5f, -0.25f, 0.0f, 1.0f}, {-1.0f, 0.75f, 0.5f, 1.0f}, {0.0f, 0.0f, -0.5f, 1.0f}};
    GLuint buffers[2] = {};
    GLES::glGenBuffers(2, buffers);
    GLES::glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    GLES::glBufferData(GL_ARRAY_BUFFER, sizeof positions, positions, GL_STATIC_DRAW);
    const GLint location = GLES::glGetAttribLocation(program, "position");
    ASSERT_GE(location, 0);
    GLES::glVertexAttribPointer(GLuint(location), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    GLES::glEnableVertexAttribArray(GLuint(location));

    struct Captured {
        float doubled[4];
        int32_t index;
    };
    GLES::glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffers[1]);
    GLES::glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, 3 * sizeof(Captured), nullptr, GL_STREAM_READ);
    GLES::glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffers[1]);
    GLuint query = 0;
    GLES::glGenQueries(1, &query);
    GLES::glEnable(GL_RASTERIZER_DISCARD);
    GLES::glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, query);
    GLES::glBeginTransformFeedback(GL_POINTS);
    GLES::glDrawArrays(GL_POINTS, 0, 3);
    GLES::glEndTransformFeedback();
    GLES::glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
    GLES::glDisable(GL_RASTERIZER_DISCARD);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    GLuint written = 0;
    GLES::glGetQueryObjectuiv(query, GL_QUERY_RESULT, &written);
    EXPECT_EQ(3u, written);

    const auto* captured = static_cast<const Captured*>(
        GLES::glMapBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 3 * sizeof(Captured), GL_MAP_READ_BIT));
    ASSERT_NE(nullptr, captured);
    for (int v = 0; v < 3; ++v) {
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(positions[v][c] * 2.0f, captured[v].doubled[c]) << v << "." << c;
        EXPECT_EQ(v, captured[v].index);
    }
    EXPECT_EQ(GLboolean(GL_TRUE), GLES::glUnmapBuffer(GL_TRANSFORM_FEEDBACK_BUFFER));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

TEST_F(RealPrograms, LinkedDescriptionMatchesTheDriversProgram)
{
    open(3, 0);
    GLuint vertex = 0, fragment = 0;
    ASSERT_EQ("", compile(GL_VERTEX_SHADER,
                          "#version 300 es\nin vec4 position;\nuniform mat4 mvp;\nout vec2 uv;\n"
                          "void main() { uv = position.xy; gl_Position = mvp * position; }\n",
                          &vertex));
    ASSERT_EQ("", compile(GL_FRAGMENT_SHADER,
                          "#version 300 es\nprecision mediump float;\nin vec2 uv;\nuniform sampler2D tex[2];\n"
                          "uniform vec4 tint;\nout vec4 colour;\n"
                          "void main() { colour = tint * texture(tex[0], uv) + texture(tex[1], uv); }\n",
                          &fragment));
    const GLuint program = GLES::glCreateProgram();
    GLES::glAttachShader(program, vertex);
    GLES::glAttachShader(program, fragment);
    GLES::glLinkProgram(program);
    GLint linked = 0;
    GLES::glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(1, linked);
    GLint uniforms = 0;
    GLES::glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    EXPECT_EQ(3, uniforms);
    EXPECT_EQ(0, GLES::glGetAttribLocation(program, "position"));

    GLES::glUseProgram(program);
    const GLint tint = GLES::glGetUniformLocation(program, "tint");
    const GLint tex1 = GLES::glGetUniformLocation(program, "tex[1]");
    ASSERT_NE(-1, tint);
    ASSERT_NE(-1, tex1);
    GLES::glUniform4f(tint, 0.25f, 0.5f, 0.75f, 1.0f);
    GLES::glUniform1i(tex1, 3);
    const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLES::glUniformMatrix4fv(GLES::glGetUniformLocation(program, "mvp"), 1, GL_FALSE, identity);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    GLfloat readBack[4] = {};
    GLES::glGetUniformfv(program, tint, readBack);
    EXPECT_EQ(0.75f, readBack[2]);
    GLint unit = -1;
    GLES::glGetUniformiv(program, tex1, &unit);
    EXPECT_EQ(3, unit);
    GLES::glUniform1i(tex1, 1000);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError()) << "beyond the combined texture units";
    // Setters that the desktop driver turns away (by the GL rules, a setter
    // whose type or size does not match the uniform): the driver's error is
    // what the application reads, the first one sticks, and the setter that
    // follows still takes effect.
    GLES::glUniformMatrix3fv(GLES::glGetUniformLocation(program, "mvp"), 1, GL_FALSE, identity);
    GLES::glUniform4f(tint, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "a mat3 setter on a mat4";
    GLES::glUniform1f(tint, 0.5f);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "a float setter on a vec4";
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    GLES::glGetUniformfv(program, tint, readBack);
    EXPECT_EQ(1.0f, readBack[2]);

    bool sawSamplerArray = false;
    for (GLuint i = 0; i < GLuint(uniforms); ++i) {
        char name[64] = {};
        GLint size = 0;
        GLenum type = 0;
        GLES::glGetActiveUniform(program, i, sizeof name, nullptr, &size, &type, name);
        if (std::string(name) == "tex[0]") {
            sawSamplerArray = true;
            EXPECT_EQ(2, size);
            EXPECT_EQ(GLenum(GL_SAMPLER_2D), type);
        }
    }
    EXPECT_TRUE(sawSamplerArray);
    GLES::glUseProgram(0);
    GLES::glDeleteProgram(program);
    EXPECT_EQ(GL_FALSE, GLES::glIsProgram(program));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

// The desktop interface's trace switched on after the uniform setters' calls
// filled the wrappers' cache and the group's recent programs: the next calls
// still go through the traced desktop interface, and still set the values.
TEST_F(RealPrograms, UniformSettersTraceTheDesktopCallOnceItsTraceIsOn)
{
    open(3, 0);
    TintProgram tinted;
    ASSERT_NO_FATAL_FAILURE(useTintProgram(tinted));
    const GLuint program = tinted.program;
    const GLint tint = tinted.tint;
    const GLint mvp = tinted.mvp;
    GLfloat matrix[16] = {};
    const int32_t quiet = 50000; // FATAL
    struct Setter {
        const char* name;
        void (*call)(GLint location, const GLfloat* values);
        GLint location;
        int size;
    };
    const Setter setters[] = {
        {"glUniform4f", [](GLint l, const GLfloat* v) { GLES::glUniform4f(l, v[0], v[1], v[2], v[3]); }, tint, 4},
        {"glUniformMatrix4fv", [](GLint l, const GLfloat* v) { GLES::glUniformMatrix4fv(l, 1, GL_FALSE, v); }, mvp,
         16},
    };
    float next = 1.0f;
    for (const Setter& s : setters) {
        SCOPED_TRACE(s.name);
        LoggingManager::setThresholds(quiet, quiet);
        for (int i = 0; i < 3; ++i)
            s.call(s.location, matrix);
        frametest::CaptureAppender* desktop = new frametest::CaptureAppender;
        log4cplus::Logger logger = LoggingManager::get(LOG_GL_PROXY);
        logger.setAdditivity(false);
        logger.addAppender(log4cplus::SharedAppenderPtr(desktop));
        for (int i = 0; i < s.size; ++i)
            matrix[i] = next++;
        LoggingManager::setThresholds(quiet, 0);
        s.call(s.location, matrix);
        LoggingManager::setThresholds(quiet, quiet);
        bool traced = false;
        for (const frametest::LogRecord& r : desktop->records)
            traced = traced || r.message.find(std::string("NATIVE CALL GL::") + s.name) != std::string::npos;
        logger.removeAppender(log4cplus::SharedAppenderPtr(desktop));
        logger.setAdditivity(true);
        EXPECT_TRUE(traced);
        EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        GLfloat readBack[16] = {};
        GLES::glGetUniformfv(program, s.location, readBack);
        for (int i = 0; i < s.size; ++i)
            EXPECT_EQ(matrix[i], readBack[i]) << "element " << i;
    }
    releaseTintProgram(tinted);
}

// Setters that pass the first checks and are refused only once the share
// group's lock is held (a count of two on a matrix that is no array, a
// location where the program has nothing) must give the lock back: a
// context of the same group on another thread then looks up a location.
// Were the lock kept, that thread would wait for good.
TEST_F(RealPrograms, UniformSettersRefusedUnderTheGroupsLockGiveItBack)
{
    open(3, 0);
    TintProgram tinted;
    ASSERT_NO_FATAL_FAILURE(useTintProgram(tinted));
    const GLuint program = tinted.program;
    const GLint tint = tinted.tint;
    const GLint mvp = tinted.mvp;
    const GLfloat matrices[32] = {};
    // Twice each: the first call may still fill what the quick path reads.
    for (int i = 0; i < 2; ++i) {
        GLES::glUniformMatrix4fv(mvp, 2, GL_FALSE, matrices);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "two matrices for one";
        GLES::glUniform4f(1000, 1.0f, 2.0f, 3.0f, 4.0f);
        GLES::glGetError();
    }

    const EGLDisplay display = EGL::eglGetCurrentDisplay();
    const EGLContext shared = EGL::eglGetCurrentContext();
    EGLint configId = 0;
    ASSERT_TRUE(EGL::eglQueryContext(display, shared, EGL_CONFIG_ID, &configId));
    const EGLint byId[] = {EGL_CONFIG_ID, configId, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    ASSERT_TRUE(EGL::eglChooseConfig(display, byId, &config, 1, &count));
    ASSERT_EQ(1, count);
    const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    const EGLContext other = EGL::eglCreateContext(display, config, shared, version);
    ASSERT_NE(EGL_NO_CONTEXT, other);
    const EGLint size[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
    const EGLSurface surface = EGL::eglCreatePbufferSurface(display, config, size);
    ASSERT_NE(EGL_NO_SURFACE, surface);
    GLint seen = -2;
    std::thread([&] {
        if (EGL::eglMakeCurrent(display, surface, surface, other) != EGL_TRUE)
            return;
        seen = GLES::glGetUniformLocation(program, "tint");
        EGL::eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        EGL::eglReleaseThread();
    }).join();
    EXPECT_EQ(tint, seen);
    EGL::eglDestroyContext(display, other);
    EGL::eglDestroySurface(display, surface);
    releaseTintProgram(tinted);
}

} // namespace
