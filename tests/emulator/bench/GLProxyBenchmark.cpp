// One cheap desktop call (glIsEnabled) made directly, through the native
// proxy and through a context's error proxy, with tracing off; plus the
// direct call followed by the glGetError the error proxy must add.
//   vorn_bench_gl_proxy [--benchmark_...]
// Starts a private Xvfb when DISPLAY is unset.
#include "gl_error_proxy/GLErrorProxy.h"
#include "gl_native_proxy/GLNativeProxy.h"
#include "gles/ErrorStack.h"
#include "gles/Imports.h"
#include "gles/LoggingManager.h"

#include "XDisplay.h"

#include <benchmark/benchmark.h>

#include <GL/glx.h>

#include <cstdio>
#include <dlfcn.h>
#include <memory>

namespace {

// Measures one cheap GL query by several routes, so that the differences between the results show
// what each layer costs. Main sets up logging, then creates a GLX context on a small pbuffer and
// makes it current, and only then registers and runs the benchmarks. They all depend on that
// current context, though none takes it as a parameter. Each one does its lookups and object
// creation before its loop, leaving only the measured calls inside.
struct Context {
    Display* display = nullptr;
    bool ready = false;

    Context()
    {
        const std::string name = vorn::test::ensureXDisplay();
        display = name.empty() ? nullptr : XOpenDisplay(name.c_str());
        if (!display)
            return;
        const int fbAttribs[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), fbAttribs, &count);
        if (!configs || !count)
            return;
        using Create = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
        // An extension function, so it is fetched at run time and tested for null before use.
        auto create = reinterpret_cast<Create>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
        const int attribs[] = {0x2091, 4, 0x2092, 5, 0x9126, 0x2, None};
        GLXContext ctx = create ? create(display, configs[0], nullptr, True, attribs) : nullptr;
        const int pb[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
        GLXPbuffer surface = glXCreatePbuffer(display, configs[0], pb);
        // Frees the array only after configs[0] has served for both the context and the pbuffer.
        XFree(configs);
        // Every early return above leaves `ready` false, so main has one flag to test.
        ready = ctx && glXMakeContextCurrent(display, surface, surface, ctx);
    }
};

// Built on the first call, which main makes. GLX makes a context current for the calling thread
// only, so the GL calls have to stay on that thread. With no destructor, the context stays current
// after that.
Context& context()
{
    static Context c;
    return c;
}

using IsEnabledFn = GLboolean (*)(GLenum);
using GetErrorFn = GLenum (*)();

// The library is opened once, on the first call, and the handle is kept for the life of the
// process. Returns null when the library or the symbol isn't found.
void* direct(const char* name)
{
    static void* lib = dlopen("libGL.so.1", RTLD_NOW);
    return lib ? dlsym(lib, name) : nullptr;
}

// The baseline: a call through a plain function pointer. DoNotOptimize keeps the result in use, so
// the compiler can't drop the call.
void BM_Direct(benchmark::State& state)
{
    auto isEnabled = reinterpret_cast<IsEnabledFn>(direct("glIsEnabled"));
    for (auto _ : state)
        benchmark::DoNotOptimize(isEnabled(GL_DEPTH_TEST));
}

// Subtracting BM_Direct from this gives the price of glGetError alone, and BM_ErrorProxy can be
// set against it to see what the proxy adds beyond that.
void BM_DirectWithGetError(benchmark::State& state)
{
    auto isEnabled = reinterpret_cast<IsEnabledFn>(direct("glIsEnabled"));
    auto getError = reinterpret_cast<GetErrorFn>(direct("glGetError"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(isEnabled(GL_DEPTH_TEST));
        benchmark::DoNotOptimize(getError());
    }
}

// What the native proxy must do before every call: fetch "GL-PROXY" anew
// and test TRACE.
void BM_LoggerLookup(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoggingManager::get(LOG_GL_PROXY).isEnabledFor(log4cplus::TRACE_LOG_LEVEL));
}

void BM_NativeProxy(benchmark::State& state)
{
    // The shared_ptr keeps the object alive while the loop uses the raw pointer, which leaves
    // smart pointer work out of the timing.
    std::shared_ptr<GLApiInterface> gl = gles::GLES30Imports::getNativeLibraryHandle();
    GLApiInterface* api = gl.get();
    // Makes the compiler treat the pointer's value as unknown, so it can't use what it knows of
    // the object to shorten the call.
    benchmark::DoNotOptimize(api);
    for (auto _ : state)
        benchmark::DoNotOptimize(api->glIsEnabled(GL_DEPTH_TEST));
}

void BM_ErrorProxy(benchmark::State& state)
{
    // Declared before the proxy that is given it, so it is destroyed after the proxy.
    gles::OneElementErrorStack slot;
    std::shared_ptr<GLApiInterface> proxy =
        std::make_shared<GLErrorProxy>(gles::GLES30Imports::getNativeLibraryHandle(), slot);
    GLApiInterface* api = proxy.get();
    benchmark::DoNotOptimize(api);
    for (auto _ : state)
        benchmark::DoNotOptimize(api->glIsEnabled(GL_DEPTH_TEST));
}

} // namespace

int main(int argc, char** argv)
{
    LoggingManager::initialize(); // thresholds from the environment: TRACE off unless asked
    // Without a current context the GL calls would have nothing to act on, so the program stops
    // before registering anything.
    if (!context().ready) {
        std::fprintf(stderr, "no GLX 4.5 compatibility context\n");
        return 1;
    }
    benchmark::RegisterBenchmark("glIsEnabled/direct", BM_Direct);
    benchmark::RegisterBenchmark("glIsEnabled/direct+glGetError", BM_DirectWithGetError);
    benchmark::RegisterBenchmark("logger_lookup", BM_LoggerLookup);
    benchmark::RegisterBenchmark("glIsEnabled/native_proxy", BM_NativeProxy);
    benchmark::RegisterBenchmark("glIsEnabled/error_proxy", BM_ErrorProxy);
    // Takes the --benchmark_ options out of argc and argv, and must run before the benchmarks for
    // a filter or a repetition count to apply.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
