// Decode throughput per format, in compressed bytes per second; run by hand.
#include "gles/Astc.h"
#include "gles/algorithms/decoders/AlgEngine.h"

#include "BlockBits.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr unsigned kSide = 256;

void runDecode(benchmark::State& state, alg_compression_format format, unsigned size) {
    const std::vector<uint8_t> data = decoder_test::Lcg(format).bytes(size);
    for (auto _ : state) {
        _alg_decompressed_data* r = decompressTexture(format, kSide, kSide, 0, size, data.data());
        benchmark::DoNotOptimize(r);
        destroyTexture(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void BM_BlockFormat(benchmark::State& state) {
    const auto format = static_cast<alg_compression_format>(state.range(0));
    runDecode(state, format, kSide * kSide / 16 * static_cast<unsigned>(alg_getCompressedTexelSize(format)));
}
BENCHMARK(BM_BlockFormat)
    ->ArgName("format")
    ->Arg(ALG_ETC1_RGB8_OES)
    ->Arg(ALG_COMPRESSED_RGB8_ETC2)
    ->Arg(ALG_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2)
    ->Arg(ALG_COMPRESSED_RGBA8_ETC2_EAC)
    ->Arg(ALG_COMPRESSED_R11_EAC)
    ->Arg(ALG_COMPRESSED_SIGNED_RG11_EAC);

void BM_Paletted(benchmark::State& state) {
    const auto format = static_cast<alg_compression_format>(state.range(0));
    runDecode(state, format, alg_paletted_texture_get_compressed_data_size(format, kSide, kSide));
}
BENCHMARK(BM_Paletted)->ArgName("format")->Arg(ALG_PALETTE4_RGB8_OES)->Arg(ALG_PALETTE8_RGBA4_OES);

// ASTC: a stream of legal blocks would need an encoder; void extents and
// random blocks (mostly error blocks) bound the parse cost, and random
// blocks of a valid 4x4 layout exercise endpoint and weight decoding.
void BM_AstcRandomLegalLayout(benchmark::State& state) {
    const GLenum format = GL_COMPRESSED_RGBA_ASTC_4x4_KHR + static_cast<GLenum>(state.range(0));
    int xdim, ydim, zdim;
    gles::_astc_get_blocksize(format, &xdim, &ydim, &zdim);
    const unsigned blocks = ((kSide + xdim - 1) / xdim) * ((kSide + ydim - 1) / ydim);
    decoder_test::Lcg rng(format);
    std::vector<uint8_t> data;
    for (unsigned b = 0; b < blocks; ++b) {
        decoder_test::Block128 blk;
        for (auto& byte : blk.bytes)
            byte = static_cast<uint8_t>(rng.next());
        // One or two partitions, 4x4 weight grid at 2 bits, LDR endpoint modes.
        blk.set(0, 11, 0x042).set(11, 2, b & 1).set(13, 4, 8 + (b & 4));
        if (b & 1)
            blk.set(23, 2, 0).set(25, 4, 8);
        blk.appendTo(data);
    }
    for (auto _ : state) {
        _alg_decompressed_data* r = gles::_astc_decompress_texture(format, kSide, kSide, 1,
                                                                   static_cast<GLsizei>(data.size()), data.data(), 0, 0);
        benchmark::DoNotOptimize(r);
        destroyTexture(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_AstcRandomLegalLayout)->ArgName("footprint")->Arg(0)->Arg(4)->Arg(7)->Arg(13);

} // namespace

BENCHMARK_MAIN();
