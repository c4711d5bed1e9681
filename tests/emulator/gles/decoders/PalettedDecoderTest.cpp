// The paletted decoder: entry expansion per palette type, the index stream
// and the size function.
#include "gles/algorithms/decoders/AlgEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct RecordDeleter {
    void operator()(_alg_decompressed_data* r) const { destroyTexture(r); }
};
using Record = std::unique_ptr<_alg_decompressed_data, RecordDeleter>;

TEST(PaletteEntries, ExpandToRgbaBytes) {
    struct Case {
        alg_compression_format format;
        std::vector<uint8_t> entry;
        uint8_t rgba[4];
    } cases[] = {
        {ALG_PALETTE4_R5_G6_B5_OES, {0xFF, 0xFF}, {255, 255, 255, 255}},
        {ALG_PALETTE8_R5_G6_B5_OES, {0x00, 0x08}, {8, 0, 0, 255}},         // red 1 of 31: 255 / 31 = 8
        {ALG_PALETTE8_RGB5_A1_OES, {0xFE, 0xFF}, {255, 255, 255, 0}},      // bit 0 clear: alpha 0
        {ALG_PALETTE4_RGB5_A1_OES, {0x41, 0x00}, {0, 8, 0, 255}},          // green 1 at shift 6
        {ALG_PALETTE4_RGBA4_OES, {0x21, 0x43}, {68, 51, 34, 17}},          // value 0x4321
        {ALG_PALETTE8_RGB8_OES, {1, 2, 3}, {1, 2, 3, 255}},
        {ALG_PALETTE4_RGBA8_OES, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format);
        uint8_t out[4] = {9, 9, 9, 9};
        create_RGBA_from_palette_color(c.format, c.entry.data(), out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(c.rgba, c.rgba + 4));
    }
}

TEST(PalettedSizes, PaletteAndIndexBytes) {
    struct {
        alg_compression_format format;
        unsigned width, height, size;
    } cases[] = {{ALG_PALETTE4_RGB8_OES, 4, 4, 16 * 3 + 8},     {ALG_PALETTE4_RGBA8_OES, 3, 1, 64 + 1},
                 {ALG_PALETTE4_R5_G6_B5_OES, 1, 1, 32},         {ALG_PALETTE8_RGBA4_OES, 2, 3, 512 + 6},
                 {ALG_PALETTE8_RGB8_OES, 1, 1, 768 + 1},         {ALG_PALETTE8_RGBA8_OES, 0, 0, 1024},
                 // Saturates instead of wrapping past 32 bits.
                 {ALG_PALETTE8_RGB5_A1_OES, 0x10000, 0x10000, 0xFFFFFFFFu}};
    for (const auto& c : cases)
        EXPECT_EQ(alg_paletted_texture_get_compressed_data_size(c.format, c.width, c.height), c.size)
            << std::hex << c.format << std::dec << " " << c.width << "x" << c.height;
}

TEST(PalettedDecode, FourBitStreamPutsTheEvenTexelInTheHighNibble) {
    // 16 RGB8 entries: entry i = (i, 2i, 3i); then indices 0x12 0x3F for a
    // 2x2 image: texels 1, 2, 3, 15 in row order without row gaps.
    std::vector<uint8_t> data;
    for (int i = 0; i < 16; ++i)
        data.insert(data.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
    data.insert(data.end(), {0x12, 0x3F});
    Record r(decompressTexture(ALG_PALETTE4_RGB8_OES, 2, 2, 0, 0, data.data()));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->output_format, static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(r->output_type, static_cast<GLenum>(GL_UNSIGNED_BYTE));
    ASSERT_EQ(r->pixels_size, 16u);
    const uint8_t expect[16] = {1, 2, 3, 255, 2, 4, 6, 255, 3, 6, 9, 255, 15, 30, 45, 255};
    EXPECT_EQ(std::memcmp(r->pixels, expect, 16), 0);
}

TEST(PalettedDecode, OddFourBitStreamStopsAtTheCountedBytes) {
    // A 3x1 image: the size function counts one index byte; the last texel
    // takes entry 0 instead of reading the byte after the data. The buffer
    // is exactly that long, so a read past it shows under the sanitizer.
    const unsigned size = alg_paletted_texture_get_compressed_data_size(ALG_PALETTE4_RGBA8_OES, 3, 1);
    std::unique_ptr<uint8_t[]> data(new uint8_t[size]);
    for (unsigned i = 0; i < 64; ++i)
        data[i] = static_cast<uint8_t>(i);
    data[64] = 0x21;
    Record r(decompressTexture(ALG_PALETTE4_RGBA8_OES, 3, 1, 0, size, data.get()));
    ASSERT_NE(r, nullptr);
    const uint8_t expect[12] = {8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3};
    EXPECT_EQ(std::memcmp(r->pixels, expect, 12), 0);
}

TEST(PalettedDecode, EightBitIndicesAndRefusedInputs) {
    std::vector<uint8_t> data(256 * 2, 0);
    data[2 * 7] = 0xFF; // entry 7 of RGB5_A1: all ones except red's top bit set too
    data[2 * 7 + 1] = 0xFF;
    data.insert(data.end(), {7, 0, 0, 7});
    Record r(decompressTexture(ALG_PALETTE8_RGB5_A1_OES, 2, 2, 0, 0, data.data()));
    ASSERT_NE(r, nullptr);
    const uint8_t* p = static_cast<const uint8_t*>(r->pixels);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(p[4 + 3], 0);
    EXPECT_EQ(p[12], 255);
    EXPECT_EQ(alg_paletted_texture_decompress(nullptr, ALG_PALETTE8_RGB8_OES, 1, 1), nullptr);
    // Sizes above 16 bits would come back cut; they are refused.
    EXPECT_EQ(decompressTexture(ALG_PALETTE8_RGB8_OES, 0x10001, 1, 0, 0, data.data()), nullptr);
    // 65535 x 65535 RGBA bytes exceed the 32-bit length; refused before any read.
    EXPECT_EQ(alg_paletted_texture_decompress(data.data(), ALG_PALETTE8_RGB8_OES, 0xFFFF, 0xFFFF), nullptr);
}

} // namespace
