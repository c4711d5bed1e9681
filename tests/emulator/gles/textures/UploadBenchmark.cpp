// Compressed upload throughput through the library (decode on the CPU and the
// desktop upload) against the command-line ASTC codec's own decompression of
// the same data, in texels per second; run by hand, not a test. Prints the
// ratios at the end (goal: at least 1x).
#include "gles3x_proxy/gles3x_proxy.h"

#include "../api/FrameTestSupport.h"
#include "../decoders/OracleFiles.h"

#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// Divisible by both 4 and 8, so no format needs partial blocks at the edges: 128 x 128 blocks of
// 4x4 (262144 bytes) or 64 x 64 blocks of 8x8 (65536 bytes).
constexpr unsigned kSide = 512;

// Empty blocks make upload() skip the benchmark, and a codecRate of 0 makes main() leave out the
// row.
struct Image {
    std::vector<uint8_t> blocks;
    double codecRate = 0; // texels per second of the codec's own decoding, one thread
};

decoder_test::TempDir& temp()
{
    static decoder_test::TempDir dir;
    return dir;
}

std::string sourceImage()
{
    // Written once, on first use, so both block sizes are compressed from the same picture.
    static const std::string path = [] {
        std::vector<uint8_t> rgba(kSide * kSide * 4);
        for (unsigned y = 0; y < kSide; ++y)
            for (unsigned x = 0; x < kSide; ++x) {
                uint8_t* p = &rgba[(y * kSide + x) * 4];
                p[0] = static_cast<uint8_t>(x * 3 + y);
                p[1] = static_cast<uint8_t>(y * 5);
                p[2] = static_cast<uint8_t>(x ^ y);
                // Alpha falls from 255 to 0 across the width (x = 511 gives 255 - 255) and so
                // never wraps, unlike red and green.
                p[3] = static_cast<uint8_t>(255 - x / 2);
            }
        const std::string file = temp().file("source.tga");
        decoder_test::writeTga(file, kSide, kSide, rgba);
        return file;
    }();
    return path;
}

// Compresses the source with the codec and times the codec's own decoding.
const Image& astc(const std::string& block)
{
    // The library may enter a benchmark function several times while it settles on an iteration
    // count; the cache keeps the codec from running again. Map references stay valid as entries
    // are added.
    static std::map<std::string, Image> images;
    auto it = images.find(block);
    if (it != images.end())
        return it->second;
    // The entry exists before the codec runs, so a failure is remembered as an empty image and not
    // tried again.
    Image& image = images[block];
    const std::string compressed = temp().file(block + ".astc");
    if (!decoder_test::run("astcenc -cl '" + sourceImage() + "' '" + compressed + "' " + block + " -fast"))
        return image;
    const std::vector<uint8_t> file = decoder_test::readFile(compressed);
    // Skips the 16-byte .astc file header, since the GL takes bare blocks.
    if (file.size() > 16)
        image.blocks.assign(file.begin() + 16, file.end());
    const std::string report = temp().file(block + ".txt");
    std::system(("astcenc -dl '" + compressed + "' '" + temp().file(block + ".tga") + "' -j 1 > '" + report + "'")
                    .c_str());
    FILE* in = std::fopen(report.c_str(), "r");
    char text[256];
    while (in && std::fgets(text, sizeof text, in)) {
        double mt = 0;
        // MT/s counts millions of texels, so 25.5 becomes 2.55e7. Without a matching line the rate
        // stays 0.
        if (std::sscanf(text, " Decoding rate: %lf MT/s", &mt) == 1)
            image.codecRate = mt * 1e6;
    }
    if (in)
        std::fclose(in);
    return image;
}

std::vector<uint8_t> etc2Blocks()
{
    std::vector<uint8_t> out(kSide * kSide); // 16 bytes per 4x4 block
    uint32_t seed = 0x9278;
    for (auto& b : out) {
        // Wraps modulo 2^32. The top byte is used because the low bits of such a generator repeat
        // quickly; the fixed seed gives the same data in every run.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

void upload(benchmark::State& state, GLenum format, const std::vector<uint8_t>& data)
{
    static std::unique_ptr<frametest::RecordingContext> context(new frametest::RecordingContext(nullptr, 3, 0));
    if (!context->ok() || data.empty()) {
        state.SkipWithError("no context or no data (is astcenc installed?)");
        return;
    }
    static GLuint texture = 0;
    // 0 is never a generated name, so it marks the first call. The texture stays bound for the
    // later benchmarks.
    if (texture == 0) {
        GLES::glGenTextures(1, &texture);
        GLES::glBindTexture(GL_TEXTURE_2D, texture);
    }
    for (auto _ : state) {
        GLES::glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, kSide, kSide, 0, static_cast<GLsizei>(data.size()),
                                     data.data());
    }
    // Asked once, outside the timed loop: the GL keeps an error until it is read, so a refusal in
    // any iteration shows here.
    if (GLES::glGetError() != GL_NO_ERROR) {
        state.SkipWithError("upload refused");
        return;
    }
    // kIsRate divides by the elapsed time: 100 iterations are 26214400 texels, which in 0.5 s
    // gives about 52.4 million per second.
    state.counters["texels/s"] =
        benchmark::Counter(double(kSide) * kSide * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_UploadAstc4x4(benchmark::State& state) { upload(state, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, astc("4x4").blocks); }
void BM_UploadAstc8x8(benchmark::State& state) { upload(state, GL_COMPRESSED_RGBA_ASTC_8x8_KHR, astc("8x8").blocks); }
void BM_UploadEtc2Rgba8(benchmark::State& state)
{
    static const std::vector<uint8_t> data = etc2Blocks();
    upload(state, GL_COMPRESSED_RGBA8_ETC2_EAC, data);
}
// UseRealTime bases the rate on wall time and adds "/real_time" to the name, which the rows in
// main() must match.
BENCHMARK(BM_UploadAstc4x4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadAstc8x8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadEtc2Rgba8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reports each run's texel rate so the ratios can be printed after the runs.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("texels/s");
            if (it != run.counters.end())
                rates[run.benchmark_name()] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Normally answered from the cache; if a filter left the benchmark out, the codec runs now.
    const double codec4 = astc("4x4").codecRate;
    const double codec8 = astc("8x8").codecRate;
    std::printf("\n%-22s %14s %14s %8s\n", "upload", "texels/s", "codec texels/s", "ratio");
    const struct {
        const char* benchmark;
        double codec;
    } rows[] = {{"BM_UploadAstc4x4/real_time", codec4},
                {"BM_UploadAstc8x8/real_time", codec8},
                {"BM_UploadEtc2Rgba8/real_time", codec4}};
    for (const auto& row : rows) {
        auto it = reporter.rates.find(row.benchmark);
        // Leaves out benchmarks that did not run and avoids dividing by a missing codec rate.
        if (it == reporter.rates.end() || row.codec <= 0)
            continue;
        std::printf("%-22s %14.0f %14.0f %7.2fx\n", row.benchmark, it->second, row.codec, it->second / row.codec);
    }
    std::printf("(codec: the ASTC codec's single-thread decoding of the same ASTC data; ETC2 is set against the 4x4 "
                "ASTC figure)\n");
    return 0;
}
