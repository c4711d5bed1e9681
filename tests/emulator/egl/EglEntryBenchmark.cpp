// Speed of the EGL entry frame and of the calls applications make per
// frame or per set-up. Run by hand; not a test.
#include <benchmark/benchmark.h>

#include "egl_proxy/egl_proxy.h"

#include "XDisplay.h"

#include <cstdio>

namespace {

// Measures the cost of single EGL calls, from a plain error read up to a full configuration
// search. All benchmarks but the error read share one lazily built set of display, config, pbuffer
// and ES 3 context. Those that bind the context unbind it again after their loop, so none leaves
// it current for the next. Preparation stays outside the state loop and so isn't timed.
struct Setup {
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;

    Setup()
    {
        // With no X display the handles keep their null defaults and no EGL call is made here.
        if (vorn::test::ensureXDisplay().empty())
            return;
        dpy = EGL::eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGL::eglInitialize(dpy, nullptr, nullptr);
        const EGLint request[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        EGLint count = 0;
        // Room for a single config, so the first one in EGL's sort order is used.
        EGL::eglChooseConfig(dpy, request, &config, 1, &count);
        const EGLint size[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        surface = EGL::eglCreatePbufferSurface(dpy, config, size);
        const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
        context = EGL::eglCreateContext(dpy, config, EGL_NO_CONTEXT, version);
    }
};

// A function-local static is built on the first call and kept for the rest of the process, however
// often the library reruns a benchmark.
Setup& setup()
{
    static Setup s;
    return s;
}

// The frame's ordinary path: find the implementation, one virtual call.
void BM_GetError(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(EGL::eglGetError());
}
BENCHMARK(BM_GetError);

void BM_GetCurrentContext(benchmark::State& state)
{
    Setup& s = setup();
    // Bound before the loop, so that the timed call has a real context to return.
    EGL::eglMakeCurrent(s.dpy, s.surface, s.surface, s.context);
    for (auto _ : state)
        benchmark::DoNotOptimize(EGL::eglGetCurrentContext());
    EGL::eglMakeCurrent(s.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}
BENCHMARK(BM_GetCurrentContext);

// Only the first iteration changes the binding; the others bind what is already current, so the
// result is the cost of a repeated call.
void BM_MakeCurrentAgain(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(EGL::eglMakeCurrent(s.dpy, s.surface, s.surface, s.context));
    EGL::eglMakeCurrent(s.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}
BENCHMARK(BM_MakeCurrentAgain);

// Filtering and sorting every configuration of the display.
void BM_ChooseConfigSorted(benchmark::State& state)
{
    Setup& s = setup();
    const EGLint request[] = {EGL_RED_SIZE, 1, EGL_DEPTH_SIZE, 16, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig configs[1024];
    EGLint count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(EGL::eglChooseConfig(s.dpy, request, configs, 1024, &count));
    // Reports how many configs the last call returned, at most 1024, since the time depends on the
    // number that is filtered and sorted.
    state.counters["configs"] = count;
}
BENCHMARK(BM_ChooseConfigSorted);

} // namespace

BENCHMARK_MAIN();
