// ASTC textures decoded on several threads at once, in a process whose lazy
// tables are not built yet: every thread gets what one thread alone gets,
// and the sanitizer sees no race on the tables or the decoder's scratch.
#include "gles/Astc.h"

#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

namespace {

// Footprints the threads build tables for side by side.
const GLenum FORMATS[] = {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_6x6_KHR,
                          GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, GL_COMPRESSED_RGBA_ASTC_12x10_KHR};
const int SIZE = 48; // texels a side: several blocks of every footprint

// Random blocks: most are error blocks, enough are not to reach every table.
std::vector<uint8_t> randomBlocks(unsigned seed, size_t count)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> data(count * 16);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>(rng());
    return data;
}

std::vector<float> decode(GLenum format, const std::vector<uint8_t>& data)
{
    _alg_decompressed_data* record = gles::_astc_decompress_texture(
        format, SIZE, SIZE, 1, static_cast<GLsizei>(data.size()), data.data(), GL_RGBA, GL_FLOAT);
    if (record == nullptr)
        return {};
    std::vector<float> texels(record->pixels_size / sizeof(float));
    std::memcpy(texels.data(), record->pixels, record->pixels_size);
    destroyTexture(record);
    return texels;
}

TEST(AstcThreads, ConcurrentFirstDecodesMatchOneThread)
{
    const int threads = 4;
    const std::vector<uint8_t> data = randomBlocks(7, 16 * 16); // enough for 4x4 over 48x48 (144 blocks)
    std::vector<std::vector<std::vector<float>>> results(threads);
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            ++ready;
            while (ready.load() < threads) {
            }
            // Each thread starts at another footprint, so first uses overlap.
            for (size_t i = 0; i < std::size(FORMATS); ++i)
                results[t].push_back(decode(FORMATS[(i + t) % std::size(FORMATS)], data));
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (int t = 0; t < threads; ++t) {
        for (size_t i = 0; i < std::size(FORMATS); ++i) {
            SCOPED_TRACE("thread " + std::to_string(t) + " format " + std::to_string(i));
            const std::vector<float> alone = decode(FORMATS[(i + t) % std::size(FORMATS)], data);
            ASSERT_FALSE(alone.empty());
            EXPECT_TRUE(results[t][i] == alone);
        }
    }
}

} // namespace
