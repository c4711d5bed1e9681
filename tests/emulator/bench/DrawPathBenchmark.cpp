// The draw and buffer-write paths in one process on a real context: each
// call through the library's wrappers, and the same desktop call made
// directly on the same context, so their ratio is the emulator's own cost.
// The program is made on the desktop side, as the ES program calls are not
// served by this path.
//   vorn_bench_draw_path [--benchmark_...]
// Starts a private Xvfb when DISPLAY is unset.
#include "gles3x_proxy/gles3x_proxy.h"

#include "InProcessContext.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/IProgramObject.h"
#include "gles/ISharedContext.h"

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>

namespace {

using frametest::RecordingContext;

// Built once, on the one context that the benchmarks here share. The desktop pointers are set
// last, so a constructor that returns early leaves them null, ready() is false and each benchmark
// is skipped with an error.
struct Scene {
    std::unique_ptr<RecordingContext> surface;
    GLuint buffer = 0;
    void (*drawArrays)(GLenum, GLint, GLsizei) = nullptr;
    void (*bufferSubData)(GLenum, GLintptr, GLsizeiptr, const void*) = nullptr;

    Scene()
    {
        if (!benchscene::openLibraryContext(surface))
            return;
        gles::IGlesContext& context = RecordingContext::current();
        auto gl = context.getGLFunctionProxy();
        const char* vertex = "#version 330\nlayout(location = 0) in vec4 p; void main() { gl_Position = p; }";
        const char* fragment = "#version 330\nout vec4 c; void main() { c = vec4(1.0); }";
        const GLuint program = gl->glCreateProgram();
        // One string per shader; the null length array tells GL that it ends at its NUL.
        for (auto stage :
             {std::make_pair(GLenum(GL_VERTEX_SHADER), vertex), std::make_pair(GLenum(GL_FRAGMENT_SHADER), fragment)}) {
            const GLuint shader = gl->glCreateShader(stage.first);
            gl->glShaderSource(shader, 1, &stage.second, nullptr);
            gl->glCompileShader(shader);
            gl->glAttachShader(program, shader);
        }
        gl->glLinkProgram(program);
        gl->glUseProgram(program);
        // No GLES:: call made this program, so the context's records are filled in by hand: first
        // the object under the program's name, then that name as the one in use.
        context.getSharedContext()->setProgramObject(program, gles::IProgramObject::create(program));
        context.setUsedProgramObjectID(program);

        const GLfloat triangle[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
        GLES::glGenBuffers(1, &buffer);
        GLES::glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // The triangle takes bytes 0 to 23 (six floats). The upload benchmarks write from 64 up to
        // 192, so they leave the vertices alone and stay inside the 256 bytes.
        GLES::glBufferData(GL_ARRAY_BUFFER, 256, nullptr, GL_DYNAMIC_DRAW);
        GLES::glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof triangle, triangle);
        // Attribute 0 matches the shader's layout location. Stride 0 means packed pairs, 8 bytes a
        // vertex, and the null pointer is offset 0 in the bound buffer.
        GLES::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        GLES::glEnableVertexAttribArray(0);

        drawArrays = benchscene::desktopEntry<decltype(drawArrays)>("glDrawArrays");
        bufferSubData = benchscene::desktopEntry<decltype(bufferSubData)>("glBufferSubData");
    }
    bool ready() const { return surface && surface->ok() && buffer != 0 && drawArrays && bufferSubData; }
};

// The first call builds the Scene. Each benchmark makes that call in its ready() check, before the
// timed loop, so set-up is not measured.
Scene& scene()
{
    static Scene s;
    return s;
}

void BM_DrawArraysThroughTheEmulator(benchmark::State& state)
{
    if (!scene().ready())
        return state.SkipWithError("no context");
    for (auto _ : state)
        GLES::glDrawArrays(GL_TRIANGLES, 0, 3);
    // Waits, outside the timed loop, for the queued draws, so that they don't slow the next
    // benchmark.
    RecordingContext::current().getGLFunctionProxy()->glFinish();
}

// Sets no state of its own: it draws with what the context already holds.
void BM_DrawArraysDesktopDirect(benchmark::State& state)
{
    if (!scene().ready())
        return state.SkipWithError("no context");
    for (auto _ : state)
        scene().drawArrays(GL_TRIANGLES, 0, 3);
    RecordingContext::current().getGLFunctionProxy()->glFinish();
}

void BM_BufferSubData64ThroughTheEmulator(benchmark::State& state)
{
    if (!scene().ready())
        return state.SkipWithError("no context");
    static const unsigned char bytes[64] = {1};
    long i = 0;
    // The offset alternates: i = 0 writes at 64, i = 1 at 128, i = 2 at 64 again.
    for (auto _ : state)
        GLES::glBufferSubData(GL_ARRAY_BUFFER, 64 + (i++ & 1) * 64, 64, bytes);
}

void BM_BufferSubData64DesktopDirect(benchmark::State& state)
{
    if (!scene().ready())
        return state.SkipWithError("no context");
    static const unsigned char bytes[64] = {1};
    long i = 0;
    // Same offsets and bytes as through the wrappers, so the two times compare.
    for (auto _ : state)
        scene().bufferSubData(GL_ARRAY_BUFFER, 64 + (i++ & 1) * 64, 64, bytes);
}

// Benchmarks run in the order registered by default, which puts each pair side by side in the
// output.
BENCHMARK(BM_DrawArraysThroughTheEmulator);
BENCHMARK(BM_DrawArraysDesktopDirect);
BENCHMARK(BM_BufferSubData64ThroughTheEmulator);
BENCHMARK(BM_BufferSubData64DesktopDirect);

} // namespace

BENCHMARK_MAIN();
