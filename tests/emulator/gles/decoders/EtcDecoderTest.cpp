// The ETC1/ETC2/EAC decoder: result shapes, size checks, decoded values of
// hand-built blocks, cropping and the float conversion of EAC data.
#include "gles/algorithms/decoders/AlgEngine.h"

#include "BlockBits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using decoder_test::Lcg;
using decoder_test::Word64;

namespace {

// Returns a record through destroyTexture when its owner goes out of scope or is assigned a new
// one.
struct RecordDeleter {
    void operator()(_alg_decompressed_data* r) const { destroyTexture(r); }
};
using Record = std::unique_ptr<_alg_decompressed_data, RecordDeleter>;

// The size passed is the vector's own length, so the data must hold exactly the blocks that the
// width and height call for, or the result is null.
Record decode(alg_compression_format f, unsigned w, unsigned h, const std::vector<uint8_t>& data) {
    return Record(decompressTexture(f, w, h, 0, static_cast<unsigned>(data.size()), data.data()));
}

// Runs one decode with standard output captured and returns the text. Nullness is passed out
// separately, because the record is destroyed before returning.
std::string decodeOutput(alg_compression_format f, unsigned w, unsigned h, unsigned size, const void* data,
                         bool* returnedNull) {
    testing::internal::CaptureStdout();
    _alg_decompressed_data* r = decompressTexture(f, w, h, 0, size, data);
    // Pushes buffered text out while standard output still points at the capture.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    *returnedNull = r == nullptr;
    // The refusal cases arrive here with a null record.
    destroyTexture(r);
    return out;
}

// Sizes are in bytes. A 5 x 5 R11 image takes 2 x 2 blocks of 8 bytes, 32 in all, and yields 25
// floats, 100 bytes.
struct ShapeCase {
    alg_compression_format format;
    unsigned width, height, imageSize;
    unsigned pixelsSize;
    GLenum outFormat, outType;
};

class DecodedShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(DecodedShape, HasRequestedSizeFormatAndType) {
    const ShapeCase& c = GetParam();
    std::vector<uint8_t> data = Lcg(c.imageSize + c.format).bytes(c.imageSize);
    // The 0 x 0 case needs this because a null data pointer is refused as an error. It must come
    // before the decode, since growing the vector may move its data and the address is compared
    // below.
    data.reserve(data.size() + 1); // a real pointer even for no bytes
    Record r = decode(c.format, c.width, c.height, data);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, c.width);
    EXPECT_EQ(r->height, c.height);
    EXPECT_EQ(r->pixels_size, c.pixelsSize);
    EXPECT_EQ(r->output_format, c.outFormat);
    EXPECT_EQ(r->output_type, c.outType);
    EXPECT_EQ(r->image_size, c.imageSize);
    EXPECT_EQ(r->compression_format, c.format);
    // Compares addresses, not contents: the record refers to the caller's buffer, so that buffer
    // has to outlive any use of this field.
    EXPECT_EQ(r->compressed_data, data.data());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DecodedShape,
    testing::Values(ShapeCase{ALG_COMPRESSED_RGB8_ETC2, 1, 1, 8, 3, GL_RGB, GL_UNSIGNED_BYTE},
                    ShapeCase{ALG_COMPRESSED_R11_EAC, 5, 5, 32, 100, GL_RED, GL_FLOAT},
                    ShapeCase{ALG_COMPRESSED_RGBA8_ETC2_EAC, 6, 3, 32, 72, GL_RGBA, GL_UNSIGNED_BYTE},
                    ShapeCase{ALG_COMPRESSED_SIGNED_RG11_EAC, 4, 4, 16, 128, GL_RG, GL_FLOAT},
                    ShapeCase{ALG_ETC1_RGB8_OES, 8, 8, 32, 192, GL_RGB, GL_UNSIGNED_BYTE},
                    ShapeCase{ALG_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 4, 8, 16, 128, GL_RGBA, GL_UNSIGNED_BYTE},
                    ShapeCase{ALG_COMPRESSED_RGB8_ETC2, 0, 0, 0, 0, GL_RGB, GL_UNSIGNED_BYTE}));

// The size check has to work in 64 bits. In the wrapping cases a 32-bit product would come to 0,
// equal the given image_size of 0 and let the decode go ahead.
TEST(EtcDecoderErrors, ReportOnStandardOutputAndReturnNull) {
    const std::vector<uint8_t> data(64, 0);
    struct Case {
        const char* name;
        alg_compression_format format;
        unsigned width, height, size;
        const void* data;
        std::string lines;
    } cases[] = {
        {"null data", ALG_COMPRESSED_RGB8_ETC2, 4, 4, 8, nullptr, "ERROR Null pointer to compressed data !\n"},
        {"one byte short", ALG_COMPRESSED_RGB8_ETC2, 5, 4, 15, data.data(),
         "ERROR Image size corrupted: image_size = 15, calculated_image_size = 16\n"},
        // 65536 x 65536 x 16 / 16 wraps to 0 in 32 bits.
        {"wrapping product", ALG_COMPRESSED_RGBA8_ETC2_EAC, 65536, 65536, 0, data.data(),
         "ERROR Image size corrupted: image_size = 0, calculated_image_size = 4294967296\n"},
        {"sizes past 31 bits print unsigned", ALG_COMPRESSED_RGBA8_ETC2_EAC, 65536, 65536, 0x80000000u, data.data(),
         "ERROR Image size corrupted: image_size = 2147483648, calculated_image_size = 4294967296\n"},
        // Rounding 0xFFFFFFFF up to a multiple of 4 wraps to 0 in 32 bits.
        {"wrapping padding", ALG_COMPRESSED_R11_EAC, 0xFFFFFFFFu, 4, 0, data.data(),
         "ERROR Image size corrupted: image_size = 0, calculated_image_size = 8589934592\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool null = false;
        // The whole captured text is compared, so an extra message fails the case just as a
        // missing one does.
        EXPECT_EQ(decodeOutput(c.format, c.width, c.height, c.size, c.data, &null), c.lines);
        EXPECT_TRUE(null);
    }
}

TEST(EtcDecoderErrors, OversizedPixelBufferIsRefusedNotWrapped) {
    // 32768 x 32768 RGBA8 is 2^30 bytes of blocks, whose 4-byte pixels
    // would be 2^32 bytes: a wrapped 32-bit length would be 0.
    const unsigned side = 32768;
    // 2^30 still fits in 32 bits and matches 8192 x 8192 blocks of 16 bytes, so the image size
    // check passes and the refusal has to come from the pixel buffer.
    const unsigned size = side * side;
    bool null = false;
    testing::internal::CaptureStdout();
    // The data pointer is never read: the pixel buffer is refused first.
    static const uint8_t oneBlock[16] = {};
    _alg_decompressed_data* r = decompressTexture(ALG_COMPRESSED_RGBA8_ETC2_EAC, side, side, 0, size, oneBlock);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    null = r == nullptr;
    destroyTexture(r);
    EXPECT_TRUE(null);
    // Two lines are expected: one for the pixel buffer, then one for the decode as a whole.
    EXPECT_EQ(out, "ERROR Memory allocation for texture failed!\nERROR Decompression of texture failed !\n");
}

TEST(EtcDecoderLookups, UnknownFormatsThrowOrAnswerMinusOne) {
    // A value outside the known formats, used to reach the fallback of each lookup.
    const auto bad = static_cast<alg_compression_format>(0x1234);
    EXPECT_EQ(alg_getCompressedTexelSize(bad), -1);
    EXPECT_EQ(alg_getCompressedTexelSize(ALG_COMPRESSED_RG11_EAC), 16);
    struct {
        GLenum (*fn)(alg_compression_format);
        const char* text;
    } lookups[] = {{alg_get_output_texture_format, "Unknown internalformat in alg_engine: alg_get_output_texture_format"},
                   {alg_get_output_texture_type, "Unknown internalformat in alg_engine: alg_get_output_texture_type"}};
    for (const auto& l : lookups) {
        try {
            // The call is expected to throw, so the next line is reached just when it returned. An
            // exception of another type would escape the handler and fail the test through the
            // framework.
            l.fn(bad);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), l.text);
        }
    }
    EXPECT_THROW(alg_getFormatPixelSize(bad), std::runtime_error);
    // These lookups answer with 16-bit integer types, while DecodedShape expects GL_FLOAT in the
    // decoded record of R11_EAC. The lookup is therefore no substitute for the record's
    // output_type.
    EXPECT_EQ(alg_get_output_texture_type(ALG_COMPRESSED_SIGNED_R11_EAC), static_cast<GLenum>(GL_SHORT));
    EXPECT_EQ(alg_get_output_texture_type(ALG_COMPRESSED_R11_EAC), static_cast<GLenum>(GL_UNSIGNED_SHORT));
}

TEST(EacValues, ChannelFormulas) {
    // The 11-bit value is base * 8 + 4 + modifier * multiplier * 8, clamped to 0..2047; a
    // multiplier of 0 adds the bare modifier. It is widened by repeating its top bits. Base 128,
    // multiplier 1, modifier 2 gives 1028 + 16 = 1044. Base 0, multiplier 0, modifier -3 gives 1,
    // widened to 32.
    struct {
        int base, multiplier, modifier;
        uint16_t value;
    } unsignedCases[] = {{0, 0, -3, 32}, {255, 15, 14, 0xFFFF}, {128, 1, 2, (1044 << 5) | (1044 >> 6)}, {0, 15, -15, 0}};
    for (const auto& c : unsignedCases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(get_r11_color(static_cast<unsigned char>(c.base), static_cast<unsigned char>(c.multiplier),
                                static_cast<short>(c.modifier)),
                  c.value);
    }
    // Signed values have no + 4 and clamp to -1023..1023; the magnitude is widened and the sign
    // put back. Base 10, multiplier 1, modifier 5 gives 80 + 40 = 120, then 120 * 32 + 3 = 3843.
    // Base -128 counts as -127.
    struct {
        int base, multiplier, modifier;
        int16_t value;
    } signedCases[] = {{0, 0, -3, -96}, {127, 15, 14, 32767}, {-128, 15, -15, -32767}, {10, 1, 5, 3843},
                       {-128, 0, 0, -127 * 8 * 32 - ((127 * 8) >> 5)}};
    for (const auto& c : signedCases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(get_r11_signed_color(static_cast<signed char>(c.base), static_cast<unsigned char>(c.multiplier),
                                       static_cast<short>(c.modifier)),
                  c.value);
    }
}

// Base 0 contributes 4, and the zero multiplier adds the bare modifier of row 0, index 0, which is
// -3. That leaves 1 out of 2047.
TEST(EacValues, ZeroR11BlockIsOneOver2047Everywhere) {
    Record r = decode(ALG_COMPRESSED_R11_EAC, 4, 4, std::vector<uint8_t>(8, 0));
    ASSERT_NE(r, nullptr);
    const float* f = static_cast<const float*>(r->pixels);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(f[i], 1.0f / 2047.0f);
}

TEST(EacValues, SignedBaseMinus128DecodesLikeMinus127) {
    for (uint64_t seed = 1; seed < 20; ++seed) {
        std::vector<uint8_t> a = Lcg(seed).bytes(8), b;
        // The first byte is the signed base: 0x80 is -128 and 0x81 is -127. The other seven bytes
        // stay equal, so any difference in the 16 floats would come from the base.
        a[0] = 0x80;
        b = a;
        b[0] = 0x81;
        Record ra = decode(ALG_COMPRESSED_SIGNED_R11_EAC, 4, 4, a), rb = decode(ALG_COMPRESSED_SIGNED_R11_EAC, 4, 4, b);
        ASSERT_TRUE(ra && rb);
        EXPECT_EQ(std::memcmp(ra->pixels, rb->pixels, 64), 0);
    }
}

TEST(EacValues, RgChannelsComeFromTheirHalvesAndIndicesRunColumnByColumn) {
    // R: base 100, multiplier 1, row 0, texel k's index = k % 8; G: all zero.
    Word64 red;
    red.set(63, 8, 100).set(55, 4, 1).set(51, 4, 0);
    // Indices run down from bit 47 in threes: texel 0 uses bits 47 to 45, texel 15 bits 2 to 0.
    for (unsigned k = 0; k < 16; ++k)
        red.set(47 - 3 * k, 3, k % 8);
    std::vector<uint8_t> data;
    red.appendTo(data);
    Word64().appendTo(data);
    Record r = decode(ALG_COMPRESSED_RG11_EAC, 4, 4, data);
    ASSERT_NE(r, nullptr);
    static const int row0[8] = {-3, -6, -9, -15, 2, 5, 8, 14};
    const float* f = static_cast<const float*>(r->pixels);
    for (unsigned k = 0; k < 16; ++k) {
        // Texels are numbered down the columns while pixels are stored by rows, so k = 6 lands at
        // x = 1, y = 2.
        const unsigned x = k / 4, y = k % 4;
        SCOPED_TRACE(k);
        // Red and green alternate in the output. For k = 7 red is (800 + 4 + 14 * 8) / 2047 = 916
        // / 2047.
        EXPECT_FLOAT_EQ(f[(y * 4 + x) * 2], (100 * 8 + 4 + row0[k % 8] * 8) / 2047.0f);
        EXPECT_FLOAT_EQ(f[(y * 4 + x) * 2 + 1], 1.0f / 2047.0f);
    }
}

// Sets red alone; green and blue stay 0. Bit 33 is cleared to choose individual mode and bit 32 is
// the flip. The two masks hold the high and low index bits, one bit per texel.
std::vector<uint8_t> individualBlock(unsigned r1, unsigned r2, unsigned cw1, unsigned cw2, bool flip,
                                     unsigned msbMask, unsigned lsbMask) {
    Word64 w;
    w.set(63, 4, r1).set(59, 4, r2).set(39, 3, cw1).set(36, 3, cw2).set(33, 1, 0).set(32, 1, flip ? 1 : 0);
    w.set(31, 16, msbMask).set(15, 16, lsbMask);
    std::vector<uint8_t> out;
    w.appendTo(out);
    return out;
}

TEST(EtcColour, IndividualModeSubBlocksAndFlip) {
    // Sub-block 1 red 0xFF, sub-block 2 red 0x00, green 0; codeword 0 (a = 2,
    // b = 8); every texel has the same pixel index.
    struct Case {
        bool flip;
        unsigned msb, lsb;
        // Expected offset for the index formed by the two masks: 00 gives +2, 01 gives +8, 10
        // gives -2 and 11 gives -8.
        int modifier;
    } cases[] = {{false, 0, 0, 2}, {true, 0, 0, 2}, {false, 0, 0xFFFF, 8}, {true, 0xFFFF, 0, -2}, {false, 0xFFFF, 0xFFFF, -8}};
    const auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flip << " " << c.msb << " " << c.lsb);
        Record r = decode(ALG_COMPRESSED_RGB8_ETC2, 4, 4, individualBlock(15, 0, 0, 0, c.flip, c.msb, c.lsb));
        ASSERT_NE(r, nullptr);
        const uint8_t* p = static_cast<const uint8_t*>(r->pixels);
        for (unsigned y = 0; y < 4; ++y)
            for (unsigned x = 0; x < 4; ++x) {
                // Without the flip the sub-blocks are the left and right halves; with it they are
                // the top and bottom halves.
                const bool second = c.flip ? y >= 2 : x >= 2;
                EXPECT_EQ(p[(y * 4 + x) * 3], clamp((second ? 0 : 255) + c.modifier)) << x << "," << y;
                EXPECT_EQ(p[(y * 4 + x) * 3 + 1], clamp(c.modifier)) << x << "," << y;
            }
    }
}

TEST(EtcColour, DifferentialModeAddsTheSignedDelta) {
    Word64 w;
    // The second sub-block's colour is base plus delta: red 16 - 1 = 15, green 0 + 3 = 3, blue 31
    // + 0 = 31.
    w.set(63, 5, 16).set(58, 3, 7 /* -1 */).set(55, 5, 0).set(50, 3, 3).set(47, 5, 31).set(42, 3, 0);
    w.set(39, 3, 0).set(36, 3, 0).set(33, 1, 1);
    std::vector<uint8_t> data;
    w.appendTo(data);
    EXPECT_EQ(rgb8_etc2_getCompressionMode(w.value, ALG_COMPRESSED_RGB8_ETC2), 1);
    Record r = decode(ALG_ETC1_RGB8_OES, 4, 4, data);
    ASSERT_NE(r, nullptr);
    const uint8_t* p = static_cast<const uint8_t*>(r->pixels);
    // Widens 5 bits to 8 by repeating the top bits: 16 becomes 132, 15 becomes 123 and 3 becomes
    // 24. The index bits are zero, so the + 2 below is codeword 0's small offset; on blue it
    // clamps at 255.
    const auto e5 = [](int v) { return (v << 3) | (v >> 2); };
    EXPECT_EQ(p[0], e5(16) + 2);
    EXPECT_EQ(p[1], e5(0) + 2);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3 * 3 + 0], e5(15) + 2); // texel (3,0) lies in sub-block 2
    EXPECT_EQ(p[3 * 3 + 1], e5(3) + 2);
}

TEST(EtcColour, ModeSelectionByOverflowingChannel) {
    // Modes are 0 individual, 1 differential, then 2, 3 and 4 for red, green or blue leaving
    // 0..31. No case has two channels out of range, so the order in which they are tested is not
    // pinned here.
    struct {
        unsigned r, dr, g, dg, b, db;
        bool diff;
        alg_compression_format format;
        int mode;
    } cases[] = {
        {31, 1, 0, 0, 0, 0, false, ALG_COMPRESSED_RGB8_ETC2, 0},
        {31, 1, 0, 0, 0, 0, true, ALG_COMPRESSED_RGB8_ETC2, 2},
        {0, 4 /* -4 */, 0, 0, 0, 0, true, ALG_ETC1_RGB8_OES, 2},
        {10, 0, 31, 2, 0, 0, true, ALG_COMPRESSED_RGB8_ETC2, 3},
        {10, 0, 10, 0, 1, 6 /* -2 */, true, ALG_COMPRESSED_RGB8_ETC2, 4},
        {10, 0, 10, 0, 10, 0, true, ALG_COMPRESSED_RGB8_ETC2, 1},
        // Punch-through has no individual mode: bit 33 is the opaque bit.
        {10, 0, 10, 0, 10, 0, false, ALG_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 1},
    };
    for (const auto& c : cases) {
        Word64 w;
        w.set(63, 5, c.r).set(58, 3, c.dr).set(55, 5, c.g).set(50, 3, c.dg).set(47, 5, c.b).set(42, 3, c.db);
        w.set(33, 1, c.diff ? 1 : 0);
        EXPECT_EQ(rgb8_etc2_getCompressionMode(w.value, c.format), c.mode) << c.r << " " << c.g << " " << c.b;
    }
}

TEST(EtcColour, PlanarBlockInterpolatesOriginHorizontalAndVertical) {
    // Red: O = 0, H = 63 (255), V = 0; green and blue 0; blue's field forced
    // out of range so the block is planar.
    Word64 w;
    w.set(62, 6, 0).set(56, 1, 0).set(54, 6, 0).set(48, 1, 0).set(44, 2, 0).set(41, 3, 0);
    w.set(38, 5, 31).set(32, 1, 1).set(31, 7, 0).set(24, 6, 0).set(18, 6, 0).set(12, 7, 0).set(5, 6, 0);
    // The delta's top bit, 42, lies outside the planar fields set above, so it forces the mode
    // without disturbing blue's origin.
    w.set(33, 1, 1).set(47, 5, 0).set(42, 3, 4); // blue 0 + (-4) overflows; red and green stay in range
    ASSERT_EQ(rgb8_etc2_getCompressionMode(w.value, ALG_COMPRESSED_RGB8_ETC2), 4);
    std::vector<uint8_t> data;
    w.appendTo(data);
    Record r = decode(ALG_COMPRESSED_RGB8_ETC2, 4, 4, data);
    ASSERT_NE(r, nullptr);
    const uint8_t* p = static_cast<const uint8_t*>(r->pixels);
    // Fields decoded back from the word as the decoder reads them.
    const int ro = static_cast<int>((w.value >> 57) & 63);
    const int rh = static_cast<int>(((w.value >> 34) & 31) << 1 | ((w.value >> 32) & 1));
    const int rv = static_cast<int>((w.value >> 13) & 63);
    const auto e6 = [](int v) { return (v << 2) | (v >> 4); };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // With O and V at 0 and H at 255, the value depends on x alone: (255x + 2) >> 2 gives
            // 0, 64, 128 and 191 across each row. Adding 2 rounds to nearest.
            int expect = (x * (e6(rh) - e6(ro)) + y * (e6(rv) - e6(ro)) + 4 * e6(ro) + 2) >> 2;
            expect = expect < 0 ? 0 : expect > 255 ? 255 : expect;
            EXPECT_EQ(p[(y * 4 + x) * 3], expect) << x << "," << y;
        }
}

TEST(EtcAlpha, PunchThroughTransparentTexelsAndOpaquePlanar) {
    // Differential, opaque bit clear; texels alternate index 2 (1,0) and 3.
    Word64 w;
    w.set(63, 5, 20).set(55, 5, 20).set(47, 5, 20).set(39, 3, 1).set(36, 3, 1).set(33, 1, 0);
    // The high bits are all 1 and the low bits are set for odd k, so even texels get index 2 and
    // odd ones index 3.
    w.set(31, 16, 0xFFFF).set(15, 16, 0xAAAA); // odd texels lsb 1
    std::vector<uint8_t> data;
    w.appendTo(data);
    Record r = decode(ALG_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 4, 4, data);
    ASSERT_NE(r, nullptr);
    const uint8_t* p = static_cast<const uint8_t*>(r->pixels);
    const int base = (20 << 3) | (20 >> 2);
    for (unsigned k = 0; k < 16; ++k) {
        // k counts down the columns, so its row is k % 4 and its column k / 4; each pixel takes
        // four bytes.
        const uint8_t* px = p + ((k % 4) * 4 + k / 4) * 4;
        if (k % 2 == 0) {
            // The OR is zero just when all four bytes are, so a transparent texel must have black
            // colour as well as zero alpha.
            EXPECT_EQ(px[0] | px[1] | px[2] | px[3], 0) << k;
        } else {
            EXPECT_EQ(px[3], 255) << k;
            EXPECT_EQ(px[0], base - 17) << k; // index 3: -b of row 1
        }
    }
    // With the opaque bit set, index 2 is -a and alpha stays 255.
    w.set(33, 1, 1);
    data.clear();
    w.appendTo(data);
    // Assigning the new record destroys the old one, so p has to be fetched again before it is
    // used.
    r = decode(ALG_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 4, 4, data);
    ASSERT_NE(r, nullptr);
    p = static_cast<const uint8_t*>(r->pixels);
    EXPECT_EQ(p[0], base - 5);
    EXPECT_EQ(p[3], 255);
    // Planar blocks stay opaque even with index bits 1, 0.
    Word64 planar;
    // Blue 0 with delta -4 overflows and selects planar mode. The opaque bit is clear and the
    // index bits would mean transparent in a differential block, so alpha 255 shows that planar
    // ignores both.
    planar.set(47, 5, 0).set(42, 3, 4).set(33, 1, 0).set(31, 16, 0xFFFF).set(15, 16, 0);
    ASSERT_EQ(rgb8_etc2_getCompressionMode(planar.value, ALG_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2), 4);
    data.clear();
    planar.appendTo(data);
    r = decode(ALG_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 4, 4, data);
    ASSERT_NE(r, nullptr);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<const uint8_t*>(r->pixels)[i * 4 + 3], 255);
}

TEST(EtcAlpha, Rgba8AlphaIsBasePlusModifierTimesMultiplierClamped) {
    // Row 0 holds 14 at index 7 and -15 at index 3, so base 100 with multiplier 2 gives 128 and
    // 70. The next two cases clamp at 255 and 0. Unlike in R11 data, a multiplier of 0 leaves the
    // base unchanged.
    struct {
        unsigned base, multiplier, row, index;
        int alpha;
    } cases[] = {{100, 2, 0, 7, 128}, {100, 2, 0, 3, 70}, {250, 15, 0, 7, 255}, {5, 15, 0, 3, 0}, {77, 0, 5, 2, 77}};
    for (const auto& c : cases) {
        Word64 a;
        a.set(63, 8, c.base).set(55, 4, c.multiplier).set(51, 4, c.row);
        for (unsigned k = 0; k < 16; ++k)
            a.set(47 - 3 * k, 3, c.index);
        std::vector<uint8_t> data;
        a.appendTo(data);
        // The alpha word comes first in the 16-byte block; the colour word after it is left at
        // zero because just alpha is checked.
        Word64().appendTo(data);
        Record r = decode(ALG_COMPRESSED_RGBA8_ETC2_EAC, 4, 4, data);
        ASSERT_NE(r, nullptr);
        for (unsigned i = 0; i < 16; ++i)
            EXPECT_EQ(static_cast<const uint8_t*>(r->pixels)[i * 4 + 3], c.alpha) << c.base << " " << c.index;
    }
}

TEST(EtcLayout, BlocksFollowRowMajorAndCroppingKeepsTheTopLeft) {
    // 12x8 image of 6 blocks; each block a flat individual-mode colour.
    std::vector<uint8_t> data;
    for (unsigned b = 0; b < 6; ++b) {
        Word64 w;
        // Both sub-blocks get the same colour, so the block is flat, and red carries the block's
        // number so that a misplaced block shows up.
        w.set(63, 4, b).set(59, 4, b).set(55, 4, 15 - b).set(51, 4, 15 - b);
        w.appendTo(data);
    }
    Record full = decode(ALG_COMPRESSED_RGB8_ETC2, 12, 8, data);
    ASSERT_NE(full, nullptr);
    const uint8_t* p = static_cast<const uint8_t*>(full->pixels);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 12; ++x) {
            const unsigned b = (y / 4) * 3 + x / 4;
            // Widening 4 bits repeats them, and the zero index and codeword add 2. Block 5 gives
            // 85 + 2 = 87.
            EXPECT_EQ(p[(y * 12 + x) * 3], ((b << 4) | b) + 2) << x << "," << y;
        }
    // 10 x 7 still rounds up to 3 x 2 blocks, so the same data is valid for both sizes.
    Record cropped = decode(ALG_COMPRESSED_RGB8_ETC2, 10, 7, data);
    ASSERT_NE(cropped, nullptr);
    ASSERT_EQ(cropped->pixels_size, 10u * 7 * 3);
    // Cropped rows are 10 * 3 = 30 bytes and full rows 12 * 3 = 36, so each row is compared at its
    // own stride.
    for (unsigned y = 0; y < 7; ++y)
        EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(cropped->pixels) + y * 30, p + y * 36, 30), 0) << y;
}

TEST(EtcLayout, SrgbFormatsDecodeLikeTheirLinearTwins) {
    const std::pair<alg_compression_format, alg_compression_format> pairs[] = {
        {ALG_COMPRESSED_RGB8_ETC2, ALG_COMPRESSED_SRGB8_ETC2},
        {ALG_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, ALG_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2},
        {ALG_COMPRESSED_RGBA8_ETC2_EAC, ALG_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC}};
    for (const auto& pair : pairs) {
        // An 8 x 8 image is four blocks.
        const unsigned bytes = 4 * static_cast<unsigned>(alg_getCompressedTexelSize(pair.first));
        std::vector<uint8_t> data = Lcg(pair.second).bytes(bytes);
        Record a = decode(pair.first, 8, 8, data), b = decode(pair.second, 8, 8, data);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->pixels_size, b->pixels_size);
        // Equal bytes mean that the decoder leaves sRGB values encoded; a caller that needs linear
        // colour has to convert them.
        EXPECT_EQ(std::memcmp(a->pixels, b->pixels, a->pixels_size), 0) << std::hex << pair.second;
    }
}

} // namespace
