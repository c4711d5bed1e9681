// Costs of the reporting path and of the unpackers: a report with the debug
// output off must cost no formatting, and an unpack is one copy per row.
#include "ApiCoreTestSupport.h"

#include "gles/EntrypointsShared.h"
#include "gles/IPixelStoreProperties.h"
#include "gles/TexEntrypointsShared.h"
#include "gles/TextureUnpacker.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void errorReport(benchmark::State& state, bool debugOutput)
{
    LoggingManager::expectedLevel = 60000; // above ERROR: no log line
    gles::test::ApiContext ctx;
    if (!debugOutput) {
        ctx.context->filterControl().disable();
    }
    for (auto _ : state) {
        gles::glErrorAndLog(*ctx.context, GL_INVALID_VALUE, "Width is negative", "bench", 1);
        ctx.context->getErrorStack().popCallResult();
        while (!ctx.store().empty()) {
            ctx.store().popMessage();
        }
    }
}

void BM_ErrorReportDebugOutputOff(benchmark::State& state) { errorReport(state, false); }
void BM_ErrorReportDebugOutputOn(benchmark::State& state) { errorReport(state, true); }

void BM_UnpackRgbRows(benchmark::State& state)
{
    const unsigned side = unsigned(state.range(0));
    auto store = gles::IPixelStoreProperties::create();
    store->setUnpackAlignment(4);
    store->setUnpackSkipPixels(1);
    const auto& row = gles::getBytesPerPixelAndMinimumAlignmentForFormatAndType(GL_RGB, GL_UNSIGNED_BYTE);
    const gles::TextureUnpacker2d unpacker;
    std::vector<unsigned char> source(unpacker.getSourceSize(side, side, 1, row, *store));
    std::vector<unsigned char> out;
    for (auto _ : state) {
        unpacker.copyClientDataIntoContiguousBuffer(source.data(), side, side, 1, row, *store, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

} // namespace

BENCHMARK(BM_ErrorReportDebugOutputOff);
BENCHMARK(BM_ErrorReportDebugOutputOn);
BENCHMARK(BM_UnpackRgbRows)->Arg(64)->Arg(1024);

BENCHMARK_MAIN();
