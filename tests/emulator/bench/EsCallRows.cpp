// The rows of the ES call table: one loop of ES calls each. To add a row,
// append it to kRows. A row's setup makes the bindings its loop needs (it
// runs before every round, untimed, so create objects once, in statics); a
// setup that returns a text marks the row n/a (for example while an entry
// point is not served yet) instead of timing it.
#include "EsCallRows.h"

#include <GLES3/gl3.h>

#include <cstdlib>
#include <dlfcn.h>

namespace vorn { namespace bench {

namespace {

GLuint compileShader(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

} // namespace

GLuint buildProgram(const char* vertexSource, const char* fragmentSource)
{
    const GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs)
        return 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok ? program : 0;
}

namespace {

GLint g_uniform = -1;

// The package side needs a compiler library: the build tree's test compiler
// unless one is configured.
void useTestCompiler()
{
#ifdef VORN_BENCH_COMPILER_MANAGER_DIR
    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", VORN_BENCH_COMPILER_MANAGER_DIR, 0);
#endif
}

const char* setupUniform()
{
    useTestCompiler();
    static const GLuint program = buildProgram("attribute vec4 p; void main() { gl_Position = p; }",
                                        "precision mediump float; uniform vec4 c;"
                                        " void main() { gl_FragColor = c; }");
    if (!program)
        return "no program";
    glUseProgram(program);
    g_uniform = glGetUniformLocation(program, "c");
    return g_uniform < 0 ? "no uniform location" : nullptr;
}

const char* setupBufferSubData()
{
    static GLuint buffer = 0;
    if (!buffer) {
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, 256, nullptr, GL_DYNAMIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    return glGetError() == GL_NO_ERROR ? nullptr : "no buffer";
}

// One small triangle from a buffer; nothing changes between draws.
const char* setupDraw()
{
    useTestCompiler();
    static const GLuint program = buildProgram("attribute vec4 p; void main() { gl_Position = p; }",
                                               "precision mediump float; void main() { gl_FragColor = vec4(1.0); }");
    if (!program)
        return "no program";
    static GLuint buffer = 0;
    if (!buffer) {
        const GLfloat triangle[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);
    }
    glUseProgram(program);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glFinish();
    return glGetError() == GL_NO_ERROR ? nullptr : "draw set-up refused";
}

// The same triangle from a program that samples a complete texture on unit
// 0, with a uniform set after each draw: the draw's sampler set-up and the
// next call's look at the units.
GLint g_samplingColour = -1;

const char* setupSamplingDraw()
{
    if (const char* refused = setupDraw())
        return refused;
    static const GLuint program =
        buildProgram("attribute vec4 p; void main() { gl_Position = p; }",
                     "precision mediump float; uniform vec4 c; uniform sampler2D s;"
                     " void main() { gl_FragColor = c * texture2D(s, vec2(0.5)); }");
    if (!program)
        return "no program";
    static GLuint texture = 0;
    if (texture == 0) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUseProgram(program);
    g_samplingColour = glGetUniformLocation(program, "c");
    glFinish();
    return g_samplingColour < 0 || glGetError() != GL_NO_ERROR ? "sampling draw set-up refused" : nullptr;
}

void (*g_desktopDrawArrays)(GLenum, GLint, GLsizei) = nullptr;

const char* setupDesktopDraw()
{
    if (!g_desktopDrawArrays) {
        void* library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
        g_desktopDrawArrays =
            library ? reinterpret_cast<void (*)(GLenum, GLint, GLsizei)>(dlsym(library, "glDrawArrays")) : nullptr;
    }
    return g_desktopDrawArrays ? setupDraw() : "no libGL";
}

// The floors: the desktop calls that the package cannot do without for a
// row (each desktop call and the error proxy's one read of the driver's
// error after it), made straight through libGL on whatever context is
// current.
// Only the package side's time means something: there the current context
// is the package's desktop one.
struct Desktop {
    void (*enable)(GLenum) = nullptr;
    void (*disable)(GLenum) = nullptr;
    GLenum (*getError)() = nullptr;
    void (*uniform4f)(GLint, GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*uniformMatrix4fv)(GLint, GLsizei, GLboolean, const GLfloat*) = nullptr;
    GLint (*getUniformLocation)(GLuint, const GLchar*) = nullptr;
    void (*getIntegerv)(GLenum, GLint*) = nullptr;
    void (*bindFramebuffer)(GLenum, GLuint) = nullptr;
    GLenum (*checkFramebufferStatus)(GLenum) = nullptr;
    void (*clear)(GLbitfield) = nullptr;
    void (*scissor)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (*texSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) = nullptr;
    void (*bufferSubData)(GLenum, GLintptr, GLsizeiptr, const void*) = nullptr;
    void (*useProgram)(GLuint) = nullptr;
    void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
    GLint uniform = -1;
    GLint matrix = -1;
    GLint framebuffer = 0;  // the desktop name behind the bound ES framebuffer
    GLint defaultFramebuffer = 0;
};
Desktop g_desktop;

template <typename Function>
void desktopEntry(void* library, Function& function, const char* name)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
}

const char* setupDesktopFloor()
{
    static void* const library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    if (!library)
        return "no libGL";
    Desktop& d = g_desktop;
    desktopEntry(library, d.enable, "glEnable");
    desktopEntry(library, d.disable, "glDisable");
    desktopEntry(library, d.getError, "glGetError");
    desktopEntry(library, d.uniform4f, "glUniform4f");
    desktopEntry(library, d.uniformMatrix4fv, "glUniformMatrix4fv");
    desktopEntry(library, d.getUniformLocation, "glGetUniformLocation");
    desktopEntry(library, d.getIntegerv, "glGetIntegerv");
    desktopEntry(library, d.bindFramebuffer, "glBindFramebuffer");
    desktopEntry(library, d.checkFramebufferStatus, "glCheckFramebufferStatus");
    desktopEntry(library, d.clear, "glClear");
    desktopEntry(library, d.scissor, "glScissor");
    desktopEntry(library, d.texSubImage2D, "glTexSubImage2D");
    desktopEntry(library, d.bufferSubData, "glBufferSubData");
    desktopEntry(library, d.useProgram, "glUseProgram");
    desktopEntry(library, d.readPixels, "glReadPixels");
    return d.enable && d.disable && d.getError && d.uniform4f && d.uniformMatrix4fv && d.getUniformLocation &&
                   d.getIntegerv && d.bindFramebuffer && d.checkFramebufferStatus && d.clear && d.scissor &&
                   d.texSubImage2D && d.bufferSubData && d.useProgram && d.readPixels
               ? nullptr
               : "libGL lacks an entry point";
}

// The desktop program in use and the desktop location of one of its
// uniforms, as the desktop driver numbers them.
GLint desktopLocation(const char* name)
{
    GLint program = 0;
    g_desktop.getIntegerv(GL_CURRENT_PROGRAM, &program);
    return program ? g_desktop.getUniformLocation(GLuint(program), name) : -1;
}

// Programs, shaders and uniforms.
struct ProgramRows {
    GLuint program = 0;
    GLuint other = 0;
    GLint sampler = -1;
    GLint matrix = -1;
};
ProgramRows g_programs;

const char* setupPrograms()
{
    useTestCompiler();
    static const char* const vertex = "attribute vec4 p; uniform mat4 m; void main() { gl_Position = m * p; }";
    static const char* const fragment = "precision mediump float; uniform sampler2D s;"
                                        " void main() { gl_FragColor = texture2D(s, vec2(0.5)); }";
    static const GLuint program = buildProgram(vertex, fragment);
    static const GLuint other = buildProgram(vertex, fragment);
    if (!program || !other)
        return "no program";
    g_programs = {program, other, glGetUniformLocation(program, "s"), glGetUniformLocation(program, "m")};
    glUseProgram(program);
    return g_programs.sampler < 0 || g_programs.matrix < 0 ? "no uniform location" : nullptr;
}

const char* const kCompiledSource = "precision mediump float; uniform vec4 c; void main() { gl_FragColor = c; }";

GLuint g_framebuffer = 0;

// A framebuffer with an RGBA8 renderbuffer, bound for drawing and reading.
const char* setupFramebuffer()
{
    static GLuint framebuffer = 0;
    if (framebuffer == 0) {
        GLuint renderbuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    g_framebuffer = framebuffer;
    // The rows before may leave rendering queued (the clear row thousands of
    // clears); a read would wait for it inside its round.
    glFinish();
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? nullptr : "framebuffer incomplete";
}

// A 16x16 RGBA texture bound on unit 0, and one sub-image of its size.
unsigned char g_subImage[16 * 16 * 4];

const char* setupTexture()
{
    static GLuint texture = 0;
    if (texture == 0) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    return glGetError() == GL_NO_ERROR ? nullptr : "no texture";
}

const char* setupUniformFloor()
{
    if (const char* refused = setupDesktopFloor())
        return refused;
    if (const char* refused = setupUniform())
        return refused;
    g_desktop.uniform = desktopLocation("c");
    return g_desktop.uniform < 0 ? "no desktop uniform location" : nullptr;
}

const char* setupProgramsFloor()
{
    if (const char* refused = setupDesktopFloor())
        return refused;
    return setupPrograms();
}

const char* setupMatrixFloor()
{
    if (const char* refused = setupDesktopFloor())
        return refused;
    if (const char* refused = setupPrograms())
        return refused;
    g_desktop.matrix = desktopLocation("m");
    return g_desktop.matrix < 0 ? "no desktop uniform location" : nullptr;
}

// The desktop framebuffers behind the ES framebuffer object and behind 0.
const char* setupFramebufferFloor()
{
    if (const char* refused = setupDesktopFloor())
        return refused;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g_desktop.getIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &g_desktop.defaultFramebuffer);
    if (const char* refused = setupFramebuffer())
        return refused;
    g_desktop.getIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &g_desktop.framebuffer);
    return g_desktop.framebuffer != g_desktop.defaultFramebuffer ? nullptr : "no desktop framebuffer";
}

// The desktop texture behind the ES one of setupTexture, bound on the
// desktop context once an ES upload has made the package bind it.
const char* setupTextureFloor()
{
    if (const char* refused = setupDesktopFloor())
        return refused;
    if (const char* refused = setupTexture())
        return refused;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, g_subImage);
    GLint bound = 0;
    g_desktop.getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return bound != 0 && glGetError() == GL_NO_ERROR ? nullptr : "no desktop texture";
}

// The desktop buffer behind the ES one of setupBufferSubData, which the
// package's bind leaves bound to the desktop GL_ARRAY_BUFFER.
const char* setupBufferSubDataFloor()
{
    if (const char* refused = setupDesktopFloor())
        return refused;
    if (const char* refused = setupBufferSubData())
        return refused;
    GLint bound = 0;
    g_desktop.getIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    return bound != 0 ? nullptr : "no desktop buffer";
}

// A hundred programs more in the share group: enabling or disabling an
// attribute array visits every program of the group here, natively nothing
// of the kind.
const char* setupManyPrograms()
{
    useTestCompiler();
    // Counted across rounds, so that a refused build retried later still
    // leaves a hundred, not more.
    static int made = 0;
    for (; made < 100; ++made)
        if (!buildProgram("attribute vec4 p; void main() { gl_Position = p; }",
                          "precision mediump float; void main() { gl_FragColor = vec4(0.5); }"))
            return "no program";
    return setupDraw();
}

const Row kRows[] = {
    {"glGetError", nullptr,
     [](long n) {
         for (long i = 0; i < n; ++i)
             glGetError();
     }},
    {"glEnable + glDisable (GL_BLEND)", nullptr,
     [](long n) {
         for (long i = 0; i < n; ++i) {
             glEnable(GL_BLEND);
             glDisable(GL_BLEND);
         }
     }},
    {"glIsEnabled", nullptr,
     [](long n) {
         for (long i = 0; i < n; ++i)
             glIsEnabled(GL_BLEND);
     }},
    {"glUniform4f", setupUniform,
     [](long n) {
         for (long i = 0; i < n; ++i)
             glUniform4f(g_uniform, 0.25f, 0.5f, 0.75f, static_cast<float>(i & 1));
     }},
    {"glBufferSubData (64 bytes)", setupBufferSubData,
     [](long n) {
         static const unsigned char bytes[64] = {1};
         for (long i = 0; i < n; ++i)
             glBufferSubData(GL_ARRAY_BUFFER, (i & 3) * 64, 64, bytes);
     }},
    {"glDrawArrays (small triangle)", setupDraw,
     [](long n) {
         for (long i = 0; i < n; ++i)
             glDrawArrays(GL_TRIANGLES, 0, 3);
     }},
    {"glDrawArrays + glUniform4f (sampling a texture)", setupSamplingDraw,
     [](long n) {
         for (long i = 0; i < n; ++i) {
             glDrawArrays(GL_TRIANGLES, 0, 3);
             glUniform4f(g_samplingColour, 1.0f, 0.5f, 0.25f, static_cast<float>(i & 1));
         }
     }},
    {"glUniform1i (sampler)", setupPrograms,
     [](long n) {
         for (long i = 0; i < n; ++i)
             glUniform1i(g_programs.sampler, static_cast<GLint>(i & 7));
     }},
    {"glUniformMatrix4fv", setupPrograms,
     [](long n) {
         static const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
         for (long i = 0; i < n; ++i)
             glUniformMatrix4fv(g_programs.matrix, 1, GL_FALSE, identity);
     }},
    {"glGetUniformLocation", setupPrograms,
     [](long n) {
         for (long i = 0; i < n; ++i)
             glGetUniformLocation(g_programs.program, "m");
     }},
    {"glGetProgramiv (GL_LINK_STATUS)", setupPrograms,
     [](long n) {
         GLint status = 0;
         for (long i = 0; i < n; ++i)
             glGetProgramiv(g_programs.program, GL_LINK_STATUS, &status);
     }},
    {"glUseProgram (two programs)", setupPrograms,
     [](long n) {
         for (long i = 0; i < n; ++i)
             glUseProgram((i & 1) ? g_programs.other : g_programs.program);
     }},
    {"glEnableVertexAttribArray + glDisableVertexAttribArray (100 programs)", setupManyPrograms,
     [](long n) {
         for (long i = 0; i < n; ++i) {
             glEnableVertexAttribArray(1);
             glDisableVertexAttribArray(1);
         }
     }},
    {"glShaderSource + glCompileShader", setupPrograms,
     [](long n) {
         static const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
         for (long i = 0; i < n; ++i) {
             glShaderSource(shader, 1, &kCompiledSource, nullptr);
             glCompileShader(shader);
         }
     }},
    {"glGetIntegerv (GL_VIEWPORT)", nullptr,
     [](long n) {
         GLint viewport[4];
         for (long i = 0; i < n; ++i)
             glGetIntegerv(GL_VIEWPORT, viewport);
     }},
    {"glGetFloatv (GL_COLOR_CLEAR_VALUE)", nullptr,
     [](long n) {
         GLfloat color[4];
         for (long i = 0; i < n; ++i)
             glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
     }},
    {"glScissor", nullptr,
     [](long n) {
         for (long i = 0; i < n; ++i)
             glScissor(0, 0, 8 + static_cast<GLsizei>(i & 1), 8);
     }},
    {"glBindFramebuffer (object, then 0)", setupFramebuffer,
     [](long n) {
         for (long i = 0; i < n; ++i) {
             glBindFramebuffer(GL_FRAMEBUFFER, g_framebuffer);
             glBindFramebuffer(GL_FRAMEBUFFER, 0);
         }
     }},
    {"glCheckFramebufferStatus", setupFramebuffer,
     [](long n) {
         for (long i = 0; i < n; ++i)
             glCheckFramebufferStatus(GL_FRAMEBUFFER);
     }},
    {"glClear (16x16 renderbuffer)", setupFramebuffer,
     [](long n) {
         for (long i = 0; i < n; ++i)
             glClear(GL_COLOR_BUFFER_BIT);
     }},
    {"glReadPixels (1x1 RGBA)", setupFramebuffer,
     [](long n) {
         GLubyte pixel[4];
         for (long i = 0; i < n; ++i)
             glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
     }},
    {"glTexSubImage2D 16x16 RGBA", setupTexture,
     [](long n) {
         for (long i = 0; i < n; ++i) {
             g_subImage[0] = static_cast<unsigned char>(i);
             glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, g_subImage);
         }
     }},
    // The desktop floor of the draw row: the same triangle drawn by libGL's
    // own glDrawArrays on whatever context is current, the emulator's
    // desktop context on the package side, the ES context on the native one.
    // The draw row's rounds are short (its sizing run compiles the shaders),
    // so compare the two with --ms small enough that both run 1000 draws.
    // The floors of the rows above whose calls must reach the desktop
    // driver: each desktop call and the one read of its error after it.
    {"floor: glEnable + glDisable (GL_BLEND), each + glGetError, libGL", setupDesktopFloor,
     [](long n) {
         const Desktop& d = g_desktop;
         for (long i = 0; i < n; ++i) {
             d.enable(GL_BLEND);
             d.getError();
             d.disable(GL_BLEND);
             d.getError();
         }
     }},
    {"floor: glUniform4f + glGetError, libGL", setupUniformFloor,
     [](long n) {
         const Desktop& d = g_desktop;
         for (long i = 0; i < n; ++i) {
             d.uniform4f(d.uniform, 0.25f, 0.5f, 0.75f, static_cast<float>(i & 1));
             d.getError();
         }
     }},
    {"floor: glUniformMatrix4fv + glGetError, libGL", setupMatrixFloor,
     [](long n) {
         static const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
         const Desktop& d = g_desktop;
         for (long i = 0; i < n; ++i) {
             d.uniformMatrix4fv(d.matrix, 1, GL_FALSE, identity);
             d.getError();
         }
     }},
    // A bind of a framebuffer for drawing also switches the desktop sRGB
    // conversion (on for an object, off for 0).
    {"floor: glBindFramebuffer + sRGB switch (object, then 0), each + glGetError, libGL", setupFramebufferFloor,
     [](long n) {
         const Desktop& d = g_desktop;
         for (long i = 0; i < n; ++i) {
             d.bindFramebuffer(GL_FRAMEBUFFER, GLuint(d.framebuffer));
             d.getError();
             d.enable(0x8DB9);
             d.getError();
             d.bindFramebuffer(GL_FRAMEBUFFER, GLuint(d.defaultFramebuffer));
             d.getError();
             d.disable(0x8DB9);
             d.getError();
         }
     }},
    {"floor: glReadPixels (1x1 RGBA) + glGetError, libGL", setupFramebufferFloor,
     [](long n) {
         const Desktop& d = g_desktop;
         GLubyte pixel[4];
         for (long i = 0; i < n; ++i) {
             d.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
             d.getError();
         }
     }},
    {"floor: glCheckFramebufferStatus + glGetError, libGL", setupFramebufferFloor,
     [](long n) {
         const Desktop& d = g_desktop;
         for (long i = 0; i < n; ++i) {
             d.checkFramebufferStatus(GL_FRAMEBUFFER);
             d.getError();
         }
     }},
    {"floor: glClear (16x16 renderbuffer) + glGetError, libGL", setupFramebufferFloor,
     [](long n) {
         const Desktop& d = g_desktop;
         for (long i = 0; i < n; ++i) {
             d.clear(GL_COLOR_BUFFER_BIT);
             d.getError();
         }
     }},
    // The program's ES name is its desktop name.
    {"floor: glGetUniformLocation + glGetError, libGL", setupMatrixFloor,
     [](long n) {
         const Desktop& d = g_desktop;
         for (long i = 0; i < n; ++i) {
             d.getUniformLocation(g_programs.program, "m");
             d.getError();
         }
     }},
    {"floor: glUseProgram (two programs) + glGetError, libGL", setupProgramsFloor,
     [](long n) {
         const Desktop& d = g_desktop;
         for (long i = 0; i < n; ++i) {
             d.useProgram((i & 1) ? g_programs.other : g_programs.program);
             d.getError();
         }
     }},
    {"floor: glTexSubImage2D 16x16 RGBA + glGetError, libGL", setupTextureFloor,
     [](long n) {
         const Desktop& d = g_desktop;
         for (long i = 0; i < n; ++i) {
             g_subImage[0] = static_cast<unsigned char>(i);
             d.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, g_subImage);
             d.getError();
         }
     }},
    {"floor: glScissor + glGetError, libGL", setupDesktopFloor,
     [](long n) {
         const Desktop& d = g_desktop;
         for (long i = 0; i < n; ++i) {
             d.scissor(0, 0, 8 + static_cast<GLsizei>(i & 1), 8);
             d.getError();
         }
     }},
    // The bytes also go to the buffer's CPU copy; that is no desktop call.
    {"floor: glBufferSubData (64 bytes) + glGetError, libGL", setupBufferSubDataFloor,
     [](long n) {
         static const unsigned char bytes[64] = {1};
         const Desktop& d = g_desktop;
         for (long i = 0; i < n; ++i) {
             d.bufferSubData(GL_ARRAY_BUFFER, (i & 3) * 64, 64, bytes);
             d.getError();
         }
     }},
    {"glDrawArrays (small triangle) straight through libGL", setupDesktopDraw,
     [](long n) {
         for (long i = 0; i < n; ++i)
             g_desktopDrawArrays(GL_TRIANGLES, 0, 3);
     }},
};

} // namespace

const Row* rows(int* count)
{
    *count = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));
    return kRows;
}

}} // namespace vorn::bench
