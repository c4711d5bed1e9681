// What one ES call costs through the library's wrappers against the least
// that the emulation must do for it on the desktop side, in one process on
// a real context. glCheckFramebufferStatus must make the desktop call and
// read the driver's error after it, so its floor is those two desktop calls
// made directly through libGL; glGetError and glIsEnabled make no desktop
// call at all.
//   vorn_bench_call_floor [--benchmark_...]
// Starts a private Xvfb when DISPLAY is unset.
#include "gles3x_proxy/gles3x_proxy.h"

#include "InProcessContext.h"

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

namespace {

using frametest::RecordingContext;

struct Scene {
    std::unique_ptr<RecordingContext> surface;
    GLuint framebuffer = 0;
    GLenum (*checkFramebufferStatus)(GLenum) = nullptr;
    GLenum (*getError)() = nullptr;

    Scene()
    {
        if (!benchscene::openLibraryContext(surface))
            return;
        // The table's row: a complete framebuffer with one 16x16 colour
        // renderbuffer, so that the call reaches the desktop driver.
        GLuint renderbuffer = 0;
        GLES::glGenRenderbuffers(1, &renderbuffer);
        GLES::glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        GLES::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
        GLES::glGenFramebuffers(1, &framebuffer);
        GLES::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        GLES::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        if (GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            framebuffer = 0;

        checkFramebufferStatus =
            benchscene::desktopEntry<decltype(checkFramebufferStatus)>("glCheckFramebufferStatus");
        getError = benchscene::desktopEntry<decltype(getError)>("glGetError");
    }
    bool ready() const
    {
        return surface && surface->ok() && framebuffer != 0 && checkFramebufferStatus && getError;
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

void BM_CheckFramebufferStatusThroughTheEmulator(benchmark::State& state)
{
    if (!scene().ready())
        return state.SkipWithError("no context");
    for (auto _ : state)
        benchmark::DoNotOptimize(GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER));
}

// The floor: the desktop call and the one desktop glGetError after it.
void BM_CheckFramebufferStatusDesktopFloor(benchmark::State& state)
{
    if (!scene().ready())
        return state.SkipWithError("no context");
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene().checkFramebufferStatus(GL_FRAMEBUFFER));
        benchmark::DoNotOptimize(scene().getError());
    }
}

// The desktop call alone, the nearest in-process stand-in for a native ES
// library's own call.
void BM_CheckFramebufferStatusDesktopDirect(benchmark::State& state)
{
    if (!scene().ready())
        return state.SkipWithError("no context");
    for (auto _ : state)
        benchmark::DoNotOptimize(scene().checkFramebufferStatus(GL_FRAMEBUFFER));
}

void BM_GetErrorThroughTheEmulator(benchmark::State& state)
{
    if (!scene().ready())
        return state.SkipWithError("no context");
    for (auto _ : state)
        benchmark::DoNotOptimize(GLES::glGetError());
}

void BM_GetErrorDesktopDirect(benchmark::State& state)
{
    if (!scene().ready())
        return state.SkipWithError("no context");
    for (auto _ : state)
        benchmark::DoNotOptimize(scene().getError());
}

void BM_IsEnabledThroughTheEmulator(benchmark::State& state)
{
    if (!scene().ready())
        return state.SkipWithError("no context");
    for (auto _ : state)
        benchmark::DoNotOptimize(GLES::glIsEnabled(GL_BLEND));
}

BENCHMARK(BM_CheckFramebufferStatusThroughTheEmulator);
BENCHMARK(BM_CheckFramebufferStatusDesktopFloor);
BENCHMARK(BM_CheckFramebufferStatusDesktopDirect);
BENCHMARK(BM_GetErrorThroughTheEmulator);
BENCHMARK(BM_GetErrorDesktopDirect);
BENCHMARK(BM_IsEnabledThroughTheEmulator);

} // namespace

BENCHMARK_MAIN();
