// Per-call cost of the OpenGL ES entry frame: one cheap state call through
// its export, against the same desktop call made directly, in one run.
//   FrameExportToEmptyEntryPoint: export -> wrapper (context lookup, trace
//     level test, version check) -> an API object whose entry point does nothing
//   FrameExportToLibraryObject: the same export on the library's own object
//   FrameOnSeveralThreads: the first, on threads side by side, each with its
//     own context (the frame must not make them wait for each other)
//   DesktopDirect: the desktop driver's glStencilMask through its pointer
//   ContextLookup, LoggerInPlace: the frame's two fixed costs on their own
//   LoggerFetch: the logger handed out by value, for comparison
#include <benchmark/benchmark.h>

#include "FrameTestSupport.h"

#include "egl/ApiProvider.h"
#include "egl/IApi.h"

#include <GL/glx.h>

#include <memory>
#include <mutex>

extern "C" void emulGLESv2_glStencilMask(GLuint mask);

namespace {

// Admits every version and does nothing, so only the frame is measured.
class EmptyStencilMask : public gles::test::RecordingGlesApi {
public:
    bool checkAndThrowInUnsupportedAPIVersion(const std::vector<unsigned int>& versions) override
    {
        return !versions.empty();
    }
    void glStencilMask(GLuint) override {}
};

void FrameExportToEmptyEntryPoint(benchmark::State& state)
{
    EmptyStencilMask api;
    frametest::RecordingContext context(&api, 2, 0);
    if (!context.ok()) {
        state.SkipWithError("no context");
        return;
    }
    GLuint mask = 0;
    for (auto _ : state)
        emulGLESv2_glStencilMask(++mask);
}
BENCHMARK(FrameExportToEmptyEntryPoint);

void FrameExportToLibraryObject(benchmark::State& state)
{
    frametest::RecordingContext context(nullptr, 2, 0);
    if (!context.ok()) {
        state.SkipWithError("no context");
        return;
    }
    GLuint mask = 0;
    for (auto _ : state)
        emulGLESv2_glStencilMask(++mask);
}
BENCHMARK(FrameExportToLibraryObject);

void FrameOnSeveralThreads(benchmark::State& state)
{
    // Contexts are made, and their API objects created by a first call, one
    // at a time: the API factory is process-wide.
    static std::mutex setup;
    EmptyStencilMask api;
    std::unique_ptr<frametest::RecordingContext> context;
    {
        std::lock_guard<std::mutex> lock(setup);
        context.reset(new frametest::RecordingContext(&api, 2, 0));
        if (context->ok())
            emulGLESv2_glStencilMask(0);
    }
    if (!context->ok()) {
        state.SkipWithError("no context");
        return;
    }
    GLuint mask = 0;
    for (auto _ : state)
        emulGLESv2_glStencilMask(++mask);
    std::lock_guard<std::mutex> lock(setup);
    context.reset();
}
BENCHMARK(FrameOnSeveralThreads)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

void DesktopDirect(benchmark::State& state)
{
    // The emulator's context makes a desktop context current on this thread.
    EmptyStencilMask api;
    frametest::RecordingContext context(&api, 2, 0);
    using StencilMask = void (*)(GLuint);
    auto desktop = reinterpret_cast<StencilMask>(
        glXGetProcAddressARB(reinterpret_cast<const unsigned char*>("glStencilMask")));
    if (!context.ok() || desktop == nullptr) {
        state.SkipWithError("no desktop context");
        return;
    }
    GLuint mask = 0;
    for (auto _ : state)
        desktop(++mask);
}
BENCHMARK(DesktopDirect);

void ContextLookup(benchmark::State& state)
{
    EmptyStencilMask api;
    frametest::RecordingContext context(&api, 2, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(egl::ApiProvider::instance()->getCurrentContext());
}
BENCHMARK(ContextLookup);

void LoggerFetch(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoggingManager::get(LOG_GLES).isEnabledFor(log4cplus::TRACE_LOG_LEVEL));
}
BENCHMARK(LoggerFetch);

void LoggerInPlace(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoggingManager::prepared(LOG_GLES).isEnabledFor(log4cplus::TRACE_LOG_LEVEL));
}
BENCHMARK(LoggerInPlace);

} // namespace

BENCHMARK_MAIN();
