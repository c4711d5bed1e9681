// Per-call cost of the OpenGL ES entry frame: one cheap state call through
// its export, against the same desktop call made directly, in one run.
//   FrameExportToEmptyEntryPoint: export -> wrapper (context lookup, trace
//     level test, version check) -> an API object whose entry point does nothing
//   FrameExportToLibraryObject: the same export on the library's own object
//   DesktopDirect: the desktop driver's glStencilMask through its pointer
//   ContextLookup, LoggerInPlace: the frame's two fixed costs on their own
//   LoggerFetch: the logger handed out by value, for comparison
#include <benchmark/benchmark.h>

#include "FrameTestSupport.h"

#include "egl/ApiProvider.h"
#include "egl/IApi.h"

#include <GL/glx.h>

#include <memory>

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
