// How long the context's own work takes, over the scripted desktop driver:
// the first make-current (alignment, limits, per-context objects) and the
// buffer-name translations that walk the share group under its lock.
#include "ContextTestSupport.h"

#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FirstMakeCurrent(benchmark::State& state)
{
    gles::test::ScriptedDriver driver;
    gles::test::DriverInstallation use(driver);
    gles::test::UnusedEglContext egl;
    const auto type = gles::ContextType(state.range(0));
    for (auto _ : state) {
        auto context = std::make_unique<gles::ContextImpl>(egl, nullptr, type);
        context->doOnMakeCurrent();
        benchmark::DoNotOptimize(context.get());
        state.PauseTiming();
        context.reset();
        driver.gl->calls.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstMakeCurrent)->Arg(20)->Arg(31);

void BM_BufferNameLookup(benchmark::State& state)
{
    gles::test::ScriptedDriver driver;
    gles::test::DriverInstallation use(driver);
    gles::test::UnusedEglContext egl;
    auto context = std::make_unique<gles::ContextImpl>(egl, nullptr, gles::CONTEXT_TYPE_GLES30);
    const GLuint buffers = GLuint(state.range(0));
    for (GLuint name = 1; name <= buffers; ++name) {
        context->getSharedContext()->setBufferObject(
            name, gles::IBufferObject::create(name, name + 1000, 0, GL_STATIC_DRAW, nullptr));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(context->getBufferObjectGLId(buffers));
        benchmark::DoNotOptimize(context->getBufferObjectGLESId(buffers + 1000));
    }
}
BENCHMARK(BM_BufferNameLookup)->Arg(16)->Arg(1024);

} // namespace

BENCHMARK_MAIN();
