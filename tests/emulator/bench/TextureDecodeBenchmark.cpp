// Decode throughput of the CPU texture decoders against the reference
// command-line codecs decoding the same data: astcenc for ASTC (its own
// reported single-thread decoding time), etc1tool for ETC1 (the whole
// process, PNG writing included, so an upper bound of its cost). ETC2 has no
// reference tool here; its rate is printed beside the ETC1 one.
#include "gles/Astc.h"
#include "gles/algorithms/decoders/AlgEngine.h"

#include "../gles/decoders/OracleFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace decoder_test;

namespace {

// Serves as both width and height. It is a multiple of 4 and of 8, so both footprints cover the
// image in whole blocks: 256 x 256 blocks of 4x4, or 128 x 128 of 8x8. One decode yields 1024 *
// 1024 = 1048576 texels.
constexpr unsigned kSize = 1024;

// Lets Record release a decoder's result through destroyTexture at the end of each loop pass, so
// the timed part includes the release as well as the decode.
struct RecordDeleter {
    void operator()(_alg_decompressed_data* r) const { destroyTexture(r); }
};
using Record = std::unique_ptr<_alg_decompressed_data, RecordDeleter>;

// Texels per second of each side, by name, for the ratios printed at the end.
std::map<std::string, double>& rates()
{
    // Built on first use and shared: RatioReporter fills it while the benchmarks run, and
    // printRatio reads it afterwards.
    static std::map<std::string, double> r;
    return r;
}

// Repeatable pseudo-random bytes: the same count and seed give the same data. Both ETC1 benchmarks
// pass seed 17 and 256 * 256 * 8 = 524288 bytes, so they decode identical blocks.
std::vector<uint8_t> noise(std::size_t count, uint32_t seed)
{
    std::vector<uint8_t> out(count);
    for (auto& b : out) {
        // The multiplication wraps modulo 2^32, which is well defined for unsigned values. The top
        // byte is taken because the low bits of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

// An image with edges and gradients, so the encoder uses varied blocks.
std::vector<uint8_t> picture()
{
    std::vector<uint8_t> rgba(std::size_t(kSize) * kSize * 4);
    for (unsigned y = 0; y < kSize; ++y) {
        for (unsigned x = 0; x < kSize; ++x) {
            uint8_t* p = &rgba[(std::size_t(y) * kSize + x) * 4];
            // The narrowing to a byte makes the edges: at y = 0, x = 36 gives 252 and x = 37 gives
            // 259, stored as 3.
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t(y * 3);
            p[2] = uint8_t(x ^ y);
            // Alpha falls from 255 at x = 0 to 0 at x = 1023, so the encoder meets varying alpha
            // too.
            p[3] = uint8_t(255 - (x / 4));
        }
    }
    return rgba;
}

struct AstcInput {
    // Includes the 16-byte header in front of the blocks; stays empty when encoding failed.
    std::vector<uint8_t> file;      // astcenc's .astc file
    // Stays 0 when no rate could be read, which printRatio turns into "n/a".
    double referenceRate = 0;       // texels per second astcenc reported
};

// Reads the number after the first occurrence of key, taken as millions per second: "Decoding
// rate: 50.0" gives 5e7. A missing key gives 0.
double parseRate(const std::string& log, const char* key)
{
    const std::size_t at = log.find(key);
    if (at == std::string::npos) {
        return 0;
    }
    return std::atof(log.c_str() + at + std::string(key).size()) * 1e6;
}

// Collects stdout and stderr together. Lines longer than the buffer arrive in pieces and are
// joined again by the appending. The exit status is dropped, so a failed command shows only in its
// text.
std::string capture(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out;
}

// Encodes and times the reference once per block size, since the library may call a benchmark
// function several times while it settles the iteration count. A failed attempt is cached as well
// and not repeated. The returned reference stays valid because std::map does not move its
// elements.
const AstcInput& astcInput(int block)
{
    static std::map<int, AstcInput> inputs;
    auto it = inputs.find(block);
    if (it != inputs.end()) {
        return it->second;
    }
    TempDir dir;
    writeTga(dir.file("in.tga"), kSize, kSize, picture());
    const std::string footprint = std::to_string(block) + "x" + std::to_string(block);
    AstcInput input;
    if (run("astcenc -cl " + dir.file("in.tga") + " " + dir.file("out.astc") + " " + footprint + " -fastest")) {
        input.file = readFile(dir.file("out.astc"));
        // Best of three single-thread runs.
        for (int i = 0; i < 3; ++i) {
            const std::string log =
                capture("astcenc -dl " + dir.file("out.astc") + " " + dir.file("back.tga") + " -j 1");
            // The highest rate is kept, as other load on the machine can only slow a run down.
            input.referenceRate = std::max(input.referenceRate, parseRate(log, "Decoding rate:"));
        }
    }
    return inputs.emplace(block, std::move(input)).first->second;
}

void BM_AstcDecode(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    const AstcInput& input = astcInput(block);
    // A file of 16 bytes or fewer holds no block data. Leaving before the loop keeps the
    // subtraction below from wrapping.
    if (input.file.size() <= 16) {
        state.SkipWithError("astcenc is not available");
        return;
    }
    // Each block size other than 4 is decoded as 8x8, so a further Arg needs its own format here.
    const GLenum format = block == 4 ? GL_COMPRESSED_RGBA_ASTC_4x4_KHR : GL_COMPRESSED_RGBA_ASTC_8x8_KHR;
    const uint8_t* blocks = input.file.data() + 16;
    const auto size = static_cast<GLsizei>(input.file.size() - 16);
    for (auto _ : state) {
        Record record(gles::_astc_decompress_texture(format, kSize, kSize, 1, size, blocks, 0, 0));
        benchmark::DoNotOptimize(record.get());
    }
    // Produces the items_per_second counter, here texels per second, that RatioReporter looks up.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
    state.counters["astcenc_rate"] = input.referenceRate;
}

void BM_EtcDecode(benchmark::State& state)
{
    const auto format = static_cast<alg_compression_format>(state.range(0));
    // Bytes per 4x4 block: 8 for ETC1, 16 for RGBA8 ETC2, whose input is therefore 1048576 bytes.
    const unsigned blockBytes = format == ALG_ETC1_RGB8_OES ? 8 : 16;
    const std::vector<uint8_t> blocks = noise(std::size_t(kSize / 4) * (kSize / 4) * blockBytes, 17);
    for (auto _ : state) {
        Record record(decompressTexture(format, kSize, kSize, 0, unsigned(blocks.size()), blocks.data()));
        benchmark::DoNotOptimize(record.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
}

// etc1tool decoding the same ETC1 blocks to PNG, timed from outside.
void BM_Etc1toolDecode(benchmark::State& state)
{
    TempDir dir;
    const std::vector<uint8_t> blocks = noise(std::size_t(kSize / 4) * (kSize / 4) * 8, 17);
    // The 16-byte PKM header: 8 bytes here, then two rounds of big-endian width and height, first
    // the padded size and then the real one. They are equal because 1024 is a multiple of 4; each
    // 1024 is stored as the bytes 4, 0.
    std::vector<uint8_t> pkm = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
    for (int i = 0; i < 2; ++i) {
        pkm.insert(pkm.end(), {uint8_t(kSize >> 8), uint8_t(kSize & 0xFF), uint8_t(kSize >> 8), uint8_t(kSize & 0xFF)});
    }
    pkm.resize(16);
    pkm.insert(pkm.end(), blocks.begin(), blocks.end());
    writeFile(dir.file("in.pkm"), pkm);
    const std::string command = "etc1tool " + dir.file("in.pkm") + " --decode -o " + dir.file("out.png");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!run(command)) {
            state.SkipWithError("etc1tool is not available");
            return;
        }
        // UseManualTime takes its time from this call, so each completed pass must make it. Wall
        // time is needed because the work happens in a child process.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
}

BENCHMARK(BM_AstcDecode)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EtcDecode)
    ->Arg(ALG_ETC1_RGB8_OES)
    ->Arg(ALG_COMPRESSED_RGBA8_ETC2_EAC)
    ->Unit(benchmark::kMillisecond);
// These settings become part of the benchmark's name, "/iterations:3/manual_time", which main uses
// as a key. Change both together.
BENCHMARK(BM_Etc1toolDecode)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Keeps each run's rate so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto items = run.counters.find("items_per_second");
            // A run without the counter leaves no entry, and its ratio is then printed as "n/a".
            if (items != run.counters.end()) {
                rates()[run.benchmark_name()] = items->second;
            }
            const auto reference = run.counters.find("astcenc_rate");
            if (reference != run.counters.end()) {
                rates()["astcenc:" + run.benchmark_name()] = reference->second;
            }
        }
    }
};

// Divides our rate by the reference's: 120e6 against 60e6 prints 2.00x. A side that was skipped,
// filtered out or has a zero rate gives "n/a" instead of a division by zero.
void printRatio(const char* label, const std::string& ours, const std::string& theirs)
{
    const auto a = rates().find(ours);
    const auto b = rates().find(theirs);
    if (a == rates().end() || b == rates().end() || b->second <= 0) {
        std::printf("%-34s n/a\n", label);
        return;
    }
    std::printf("%-34s %.2fx (%.1f vs %.1f Mtexel/s; goal >= 1x)\n", label, a->second / b->second, a->second / 1e6,
                b->second / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nDecode rate, ours against the reference codec:\n");
    // The keys must match the registered names exactly, argument suffix included; a mismatch shows
    // only as "n/a".
    printRatio("ASTC 4x4 vs astcenc (1 thread)", "BM_AstcDecode/4", "astcenc:BM_AstcDecode/4");
    printRatio("ASTC 8x8 vs astcenc (1 thread)", "BM_AstcDecode/8", "astcenc:BM_AstcDecode/8");
    printRatio("ETC1 vs etc1tool (whole process)", "BM_EtcDecode/" + std::to_string(ALG_ETC1_RGB8_OES),
               "BM_Etc1toolDecode/iterations:3/manual_time");
    printRatio("ETC2 RGBA8 vs etc1tool's ETC1", "BM_EtcDecode/" + std::to_string(ALG_COMPRESSED_RGBA8_ETC2_EAC),
               "BM_Etc1toolDecode/iterations:3/manual_time");
    benchmark::Shutdown();
    return 0;
}
