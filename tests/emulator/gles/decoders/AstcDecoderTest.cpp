// The ASTC decoder: image layout, void-extent and error blocks, endpoint
// and weight decoding of hand-built blocks, and the float conversion.
#include "gles/Astc.h"
#include "gles/algorithms/decoders/ASTC/AstcBlockDecoder.h"

#include "BlockBits.h"
#include "XDisplay.h"
#include "gles/LoggingManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

using decoder_test::Block128;

namespace {

// Ownership through this deleter releases a record even when a failed ASSERT leaves the test
// early.
struct RecordDeleter {
    void operator()(_alg_decompressed_data* r) const { destroyTexture(r); }
};
using Record = std::unique_ptr<_alg_decompressed_data, RecordDeleter>;

constexpr GLenum RGBA_4x4 = GL_COMPRESSED_RGBA_ASTC_4x4_KHR;
constexpr GLenum SRGB_4x4 = GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR;

// The record keeps the address of the caller's block data, as OneBlockRecordFields checks, so the
// vector has to outlive any use of compressed_data.
Record decode(GLenum format, int w, int h, int d, const std::vector<uint8_t>& blocks) {
    return Record(gles::_astc_decompress_texture(format, w, h, d, static_cast<GLsizei>(blocks.size()), blocks.data(),
                                                 0x1908, 0x1406));
}

// Builds an LDR void-extent block: the marker in bits 0-8, bit 9 clear for LDR, bits 10-11 both
// set, then four 13-bit extents (S low, S high, T low, T high) filling bits 12-63. Extents of all
// ones mean that none are given, so the ordering rule does not apply to them. The colour takes the
// upper 64 bits, 16 per channel with red lowest.
Block128 voidExtent(uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
    Block128 blk;
    blk.set(0, 9, 0x1FC).set(9, 1, 0).set(10, 2, 3);
    blk.set(12, 13, 0x1FFF).set(25, 13, 0x1FFF).set(38, 13, 0x1FFF).set(51, 13, 0x1FFF);
    blk.set(64, 16, r).set(80, 16, g).set(96, 16, b).set(112, 16, a);
    return blk;
}

// A texel is four floats, 16 bytes, and values are compared exactly. A failed ASSERT returns only
// from this helper, so the calling test carries on. A record with pixels_size 0 would pass
// unnoticed, so sizes need their own checks.
void expectAll(const Record& r, const float rgba[4]) {
    const float* f = static_cast<const float*>(r->pixels);
    for (uint32_t i = 0; i < r->pixels_size / 16; ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(f[4 * i + c], rgba[c]) << "texel " << i << " channel " << c;
}

const float kMagenta[4] = {1, 0, 1, 1};
const float kZero[4] = {0, 0, 0, 0};
const float kWhite[4] = {1, 1, 1, 1};

TEST(AstcFootprints, ComeFromTheCompressedFormatTable) {
    int x = 0, y = 0, z = 0;
    EXPECT_TRUE(gles::_astc_get_blocksize(GL_COMPRESSED_RGBA_ASTC_10x6_KHR, &x, &y, &z));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(z, 1);
    EXPECT_TRUE(gles::_astc_get_blocksize(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x10_KHR, &x, &y, &z));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 10);
    // The sentinel shows that a failed lookup leaves the caller's variable untouched.
    x = y = z = -5;
    EXPECT_FALSE(gles::_astc_get_blocksize(GL_RGBA8, &x, &y, &z));
    EXPECT_EQ(x, -5);
}

TEST(AstcImage, OneBlockRecordFields) {
    std::vector<uint8_t> data;
    voidExtent(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF).appendTo(data);
    Record r = decode(RGBA_4x4, 4, 4, 1, data);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->pixels_size, 256u);
    EXPECT_EQ(r->width, 4u);
    EXPECT_EQ(r->height, 4u);
    EXPECT_EQ(r->image_size, 16u);
    EXPECT_EQ(r->output_format, 0x1908u);
    EXPECT_EQ(r->output_type, 0x1406u);
    EXPECT_EQ(r->compressed_data, data.data());
    expectAll(r, kWhite);
}

TEST(AstcImage, EdgeBlocksDropTexelsOutsideTheImage) {
    // 5x5 with 4x4 blocks: four blocks, each a distinct constant colour.
    std::vector<uint8_t> data;
    const uint16_t reds[4] = {0x0000, 0x4000, 0x8000, 0xFFFF};
    for (uint16_t red : reds)
        voidExtent(red, 0, 0, 0xFFFF).appendTo(data);
    Record r = decode(RGBA_4x4, 5, 5, 1, data);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->pixels_size, 25u * 16);
    const float* f = static_cast<const float*>(r->pixels);
    // There are two blocks per row, so a texel's block is (y / 4) * 2 + x / 4. Texel (4,4) lies in
    // block 3, which contributes only that one texel. Output rows are 5 texels long with no
    // padding for the dropped ones.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(f[4 * (y * 5 + x)], unorm16_to_float(reds[(y / 4) * 2 + x / 4])) << x << "," << y;
}

TEST(AstcImage, SlicesFollowEachOther) {
    std::vector<uint8_t> data;
    const uint16_t greens[3] = {0x1000, 0x2000, 0x3000};
    for (uint16_t g : greens)
        voidExtent(0, g, 0, 0).appendTo(data);
    // The footprint is one texel deep, so each of the three slices has its own block.
    Record r = decode(GL_COMPRESSED_RGBA_ASTC_6x5_KHR, 6, 5, 3, data);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->pixels_size, 6u * 5 * 3 * 16);
    const float* f = static_cast<const float*>(r->pixels);
    // A slice holds 30 texels, so z * 30 + 29 is its last one and + 1 picks green. For z = 1 that
    // is texel 59, float 237.
    for (int z = 0; z < 3; ++z)
        EXPECT_EQ(f[4 * (z * 30 + 29) + 1], unorm16_to_float(greens[z])) << z;
}

TEST(AstcImage, RefusesInputsThatWouldReadPastTheDataOrWrap) {
    std::vector<uint8_t> one(16, 0);
    // 8x4 needs two blocks, 32 bytes, but only 16 are declared. For 65536x65536 the pixels take
    // 2^36 bytes, and the 16384 x 16384 blocks take 2^32 bytes, which is 0 when kept in 32 bits
    // and so equals the size passed.
    struct {
        const char* name;
        GLenum format;
        int w, h, d, size;
    } cases[] = {
        {"more blocks than bytes", RGBA_4x4, 8, 4, 1, 16},
        {"negative width", RGBA_4x4, -4, 4, 1, 16},
        {"not an ASTC format", GL_RGBA8, 4, 4, 1, 16},
        {"pixel bytes past 32 bits", RGBA_4x4, 65536, 65536, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gles::_astc_decompress_texture(c.format, c.w, c.h, c.d, c.size, one.data(), 0, 0), nullptr);
    }
}

// Runs in a child process, so that the logger is initialised there and its output can be collected
// by the parent. A nonzero result means that the oversized decode returned a record.
int logDecoderFailures(void*) {
    LoggingManager::initialize();
    std::vector<uint8_t> one(16, 0);
    // Pixel bytes past 32 bits: no buffer, logged as out of memory.
    if (gles::_astc_decompress_texture(RGBA_4x4, 65536, 65536, 1, 0, one.data(), 0, 0) != nullptr)
        return 1;
    int rgbHdr = 0, alphaHdr = 0;
    // Endpoint modes are stored in four bits, 0 to 15, so 16 can only come from a direct call. It
    // takes the internal-error path, which logs and then returns.
    vtype4<unsigned short> e0{}, e1{};
    const int values[8] = {};
    unpack_color_endpoints(DECODE_LDR, 16, QUANT_256, values, &rgbHdr, &alphaHdr, &e0, &e1);
    return 0;
}

TEST(AstcFailures, AreLoggedAtFatalOnTheGlesLogger) {
    std::string out;
    // Only fragments are matched: what stands between a function's name and the closing
    // parenthesis, or after the source file's name, is left open.
    ASSERT_EQ(vorn::test::runInChild(logDecoderFailures, nullptr, &out), 0) << out;
    EXPECT_NE(out.find("GLES: (_astc_decompress_texture "), std::string::npos) << out;
    EXPECT_NE(out.find(") Out of memory"), std::string::npos) << out;
    EXPECT_NE(out.find("GLES: (astc_codec_internal_error "), std::string::npos) << out;
    EXPECT_NE(out.find(") ASTC internal error:["), std::string::npos) << out;
    EXPECT_NE(out.find("AstcBlockDecoder.cpp:"), std::string::npos) << out;
}

TEST(AstcBlocks, VoidExtentColourAndErrorColourDependOnTheFormat) {
    // In an sRGB format only the top byte of a void-extent channel counts: 0xFFFF becomes 0xFF00,
    // and 0xFF00 / 65536 = 0.99609375. The RGBA format gives exactly 1.0 for the same block.
    const float srgbWhite[4] = {0.99609375f, 0.99609375f, 0.99609375f, 0.99609375f};
    Block128 badCorner = voidExtent(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    badCorner.set(10, 2, 1);
    // Here S low and S high are both 5, and equal values already break the rule that low must be
    // below high; T, with 0 and 9, is in order. The next block has 0 < 4 and 1 < 7 and is
    // accepted.
    Block128 badS = voidExtent(1, 2, 3, 4);
    badS.set(12, 13, 5).set(25, 13, 5).set(38, 13, 0).set(51, 13, 9);
    Block128 goodExtent = voidExtent(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    goodExtent.set(12, 13, 0).set(25, 13, 4).set(38, 13, 1).set(51, 13, 7);
    Block128 hdrExtent = voidExtent(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    hdrExtent.set(9, 1, 1);
    Block128 reserved; // block mode 0 is a reserved layout
    struct {
        const char* name;
        Block128 block;
        const float* rgba;
        const float* srgb;
    } cases[] = {
        {"LDR void extent", voidExtent(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF), kWhite, srgbWhite},
        {"void extent with ordered extents", goodExtent, kWhite, srgbWhite},
        {"void extent with bits 10-11 not both set", badCorner, kZero, kMagenta},
        {"void extent whose S low is not below S high", badS, kZero, kMagenta},
        {"HDR void extent", hdrExtent, kZero, kMagenta},
        {"reserved block mode", reserved, kZero, kMagenta},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data;
        c.block.appendTo(data);
        // The same bytes go through both formats, since an error block has no single colour:
        // transparent black in RGBA, opaque magenta in sRGB.
        Record rgba = decode(RGBA_4x4, 4, 4, 1, data), srgb = decode(SRGB_4x4, 4, 4, 1, data);
        ASSERT_TRUE(rgba && srgb);
        expectAll(rgba, c.rgba);
        expectAll(srgb, c.srgb);
    }
}

// One partition, 4x4 weight grid at 2 bits (block mode 0x042), weights at the
// top of the block.
Block128 singlePartition(int endpointMode, int weightValue) {
    // Bits 11-12 hold the partition count minus one and bits 13-16 the endpoint mode, so endpoint
    // integers start at bit 17. The sixteen weights fill bits 96-127 from the top down, each with
    // its low bit uppermost: a value of 2 for weight 0 sets bit 126 and leaves 127 clear.
    Block128 blk;
    blk.set(0, 11, 0x042).set(11, 2, 0).set(13, 4, static_cast<uint64_t>(endpointMode));
    for (int i = 0; i < 16; ++i) // weight i at reversed bit 2i: block bits 127-2i (low), 126-2i
        blk.set(126 - 2 * i, 1, (weightValue >> 1) & 1).set(127 - 2 * i, 1, weightValue & 1);
    return blk;
}

TEST(AstcBlocks, LuminanceEndpointsWithFullAndZeroWeight) {
    // Mode 0 at 8 bits per integer: v0 = 0 at bits 17-24, v1 = 255 at 25-32.
    for (int weight : {0, 3}) {
        SCOPED_TRACE(weight);
        Block128 blk = singlePartition(0, weight);
        blk.set(17, 8, 0).set(25, 8, 255);
        std::vector<uint8_t> data;
        blk.appendTo(data);
        Record r = decode(RGBA_4x4, 4, 4, 1, data);
        ASSERT_NE(r, nullptr);
        const float full[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
        expectAll(r, weight == 3 ? full : none);
        Record s = decode(SRGB_4x4, 4, 4, 1, data);
        ASSERT_NE(s, nullptr);
        // The 8-bit interpolation repeats the byte, so 255 stays exactly 1.0.
        expectAll(s, weight == 3 ? full : none);
    }
}

TEST(AstcBlocks, HdrEndpointModesGiveFixedColours) {
    // These modes describe HDR endpoints, whose integers are left at zero here because the result
    // does not depend on them. In RGBA the texels become opaque white, unlike an HDR void extent,
    // which gives transparent black.
    for (int mode : {2, 3, 7, 11, 14, 15}) {
        SCOPED_TRACE(mode);
        std::vector<uint8_t> data;
        singlePartition(mode, 1).appendTo(data);
        Record rgba = decode(RGBA_4x4, 4, 4, 1, data), srgb = decode(SRGB_4x4, 4, 4, 1, data);
        ASSERT_TRUE(rgba && srgb);
        expectAll(rgba, kWhite);
        expectAll(srgb, kMagenta);
    }
}

TEST(AstcBlocks, IllegalEncodingsAreErrorBlocks) {
    // 0x442 is the 0x042 layout with bit 10, the dual-plane bit, set. The 3 in bits 11-12 means
    // four partitions.
    Block128 dualFour; // dual plane (0x442) with four partitions
    dualFour.set(0, 11, 0x442).set(11, 2, 3);
    // With several partitions the endpoint mode moves up to bit 25, and the zero in bits 23-24
    // says that all partitions share it. Four times 8 integers is 32, over the limit of 18.
    Block128 tooMany; // four partitions of RGBA (8 integers each)
    tooMany.set(0, 11, 0x042).set(11, 2, 3).set(23, 2, 0).set(25, 4, 12);
    // Of 128 bits, 96 go to weights, 17 to the header and 2 to the plane selector, which leaves
    // 13. Eight integers at 6 levels would need 21.
    Block128 tooFewLevels; // dual plane, 96 weight bits, 8 integers in 13 bits
    tooFewLevels.set(0, 11, 0x453).set(11, 2, 0).set(13, 4, 12);
    struct {
        const char* name;
        Block128 block;
    } cases[] = {{"dual plane with four partitions", dualFour},
                 {"more than 18 endpoint integers", tooMany},
                 {"endpoints below 6 levels", tooFewLevels}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The block is first unpacked directly, to show that the error is found at this stage, and
        // then run through the whole decoder to check the colour.
        symbolic_compressed_block scb;
        physical_compressed_block pb;
        std::memcpy(pb.data, c.block.bytes, 16);
        physical_to_symbolic(4, 4, 1, pb, &scb);
        EXPECT_NE(scb.is_error_block, 0);
        std::vector<uint8_t> data;
        c.block.appendTo(data);
        Record srgb = decode(SRGB_4x4, 4, 4, 1, data);
        ASSERT_NE(srgb, nullptr);
        expectAll(srgb, kMagenta);
    }
}

TEST(AstcValues, Unorm16ToFloatTruncatesToHalfPrecision) {
    // Results keep 11 significant bits and drop the rest without rounding: 0x1235 has 13 bits and
    // loses two, giving 0x1234, while 0xFFFE has 16 and loses five, giving 0xFFE0. Only 0xFFFF is
    // mapped to exactly 1.0.
    struct {
        unsigned short v;
        float f;
    } cases[] = {{0xFFFF, 1.0f},        {0xFF00, 0.99609375f},       {0x8000, 0.5f},
                 {0, 0.0f},             {3, 3.0f / 65536},           {4, 4.0f / 65536},
                 {0x1235, 0x1234 / 65536.0f}, {0xFFFE, 0xFFE0 / 65536.0f}, {0x0401, 0x0401 / 65536.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(unorm16_to_float(c.v), c.f) << std::hex << c.v;
}

TEST(AstcValues, InterpolationPerDecodeMode) {
    const vtype4<unsigned short> e0{0, 0x1234, 0xFFFF, 0x8080}, e1{0xFFFF, 0x5678, 0, 0x8080};
    // The 16 and 48 are both weights of e1, out of 64, one for each weight plane; the final 1
    // names the channel that uses the second plane. So x takes 16 parts of e1 and y takes 48.
    // Adding 32 before the shift rounds to nearest: x is 1048592 >> 6 = 16384.
    const vtype4<unsigned short> linear = lerp_color_int(DECODE_LDR, e0, e1, 16, 48, 1);
    EXPECT_EQ(linear.x, (0 * 48 + 0xFFFF * 16 + 32) >> 6);
    EXPECT_EQ(linear.y, (0x1234 * 16 + 0x5678 * 48 + 32) >> 6);
    // The sRGB mode cuts each endpoint to its top byte before blending, then multiplies by 257 to
    // repeat the byte in both halves. For x that is 4112 >> 6 = 64, giving 64 * 257 = 16448.
    const vtype4<unsigned short> srgb = lerp_color_int(DECODE_LDR_SRGB, e0, e1, 16, 48, 1);
    EXPECT_EQ(srgb.x, ((0xFF * 16 + 32) >> 6) * 257);
    EXPECT_EQ(srgb.y, ((0x12 * 16 + 0x56 * 48 + 32) >> 6) * 257);
    EXPECT_EQ(srgb.w, 0x8080);
}

TEST(AstcValues, IntegerSequenceTablesMatchTheEncodings) {
    // Trit and quint blocks decode to every combination exactly once.
    std::vector<int> seen(243, 0);
    for (int t = 0; t < 256; ++t) {
        uint8_t bits[16] = {};
        // Five values of 0 bits: the 8 trit bits are the first 8 of the stream.
        bits[0] = static_cast<uint8_t>(t);
        uint8_t out[5];
        decode_ise(QUANT_3, 5, bits, out, 0);
        int code = 0;
        // Reads the five trits as a base-3 number with out[4] as the top digit: 2, 0, 0, 0, 1
        // gives 81 + 2 = 83. The range check must come first, as it keeps code within seen.
        for (int i = 4; i >= 0; --i) {
            ASSERT_LT(out[i], 3);
            code = code * 3 + out[i];
        }
        ++seen[code];
    }
    // There are 256 codes for 3^5 = 243 combinations, so some codes repeat one and the test asks
    // for at least one hit.
    for (int c = 0; c < 243; ++c)
        EXPECT_GE(seen[c], 1) << c;
    std::vector<int> quintSeen(125, 0);
    // Three quints of 0 extra bits take 7 bits, so 128 codes cover 5^3 = 125 combinations, again
    // with repeats.
    for (int q = 0; q < 128; ++q) {
        uint8_t bits[16] = {};
        bits[0] = static_cast<uint8_t>(q);
        uint8_t out[3];
        decode_ise(QUANT_5, 3, bits, out, 0);
        ASSERT_TRUE(out[0] < 5 && out[1] < 5 && out[2] < 5);
        ++quintSeen[out[0] + 5 * out[1] + 25 * out[2]];
    }
    for (int c = 0; c < 125; ++c)
        EXPECT_GE(quintSeen[c], 1) << c;
    // Every range unquantises to distinct values spanning 0..255 (endpoints)
    // and 0..64 (weights); the trit and quint orders are not monotonic.
    for (int level = QUANT_2; level <= QUANT_256; ++level) {
        int bits, trits, quints;
        find_number_of_bits_trits_quints(level, &bits, &trits, &quints);
        // A level has at most one of trits or quints, multiplied by its plain bits: QUANT_6 is 3
        // << 1 and QUANT_160 is 5 << 5. A set as large as the range proves that no two codes share
        // a value.
        const int range = (trits ? 3 : quints ? 5 : 1) << bits;
        std::set<int> colours, weights;
        for (int v = 0; v < range; ++v) {
            colours.insert(color_unquantize(level, v));
            if (level <= QUANT_32)
                weights.insert(weight_unquantize(level, v));
        }
        EXPECT_EQ(static_cast<int>(colours.size()), range) << level;
        EXPECT_EQ(*colours.begin(), 0);
        EXPECT_EQ(*colours.rbegin(), 255);
        if (level <= QUANT_32) {
            EXPECT_EQ(static_cast<int>(weights.size()), range) << level;
            EXPECT_EQ(*weights.begin(), 0);
            EXPECT_EQ(*weights.rbegin(), 64);
        }
    }
    // Code 2 in QUANT_6 is trit 1 with a clear low bit. It unquantises to 51, the second lowest of
    // the six levels, which shows that code order is not value order.
    EXPECT_EQ(color_unquantize(QUANT_6, 2), 51);
    EXPECT_EQ(weight_unquantize(QUANT_6, 2), 12);
    // Value 1 (only the low bit set) is the top of every trit/quint range.
    EXPECT_EQ(color_unquantize(QUANT_160, 1), 255);
    EXPECT_EQ(weight_unquantize(QUANT_20, 1), 64);
}

TEST(AstcValues, QuantizationModeTableHoldsTheHighestFittingLevel) {
    // The table has to be built before it is read. Its first index is half the number of integers,
    // its second the bits available.
    build_quantization_mode_table();
    EXPECT_EQ(quantization_mode_table[1][16], QUANT_256); // 2 integers in 16 bits
    EXPECT_EQ(quantization_mode_table[1][15], QUANT_160); // 2 x 5 bits + 5 quint bits
    EXPECT_EQ(quantization_mode_table[4][20], QUANT_5);   // 8 quints in 19 bits
    // Eight quints need 19 bits, so at 18 the best fit falls back to 4 levels, which take 16.
    EXPECT_EQ(quantization_mode_table[4][18], QUANT_4);
    EXPECT_EQ(quantization_mode_table[4][21], QUANT_6);
    // Even two levels need one bit per integer, 8 in all, so nothing fits in 7 and the entry is
    // -1.
    EXPECT_EQ(quantization_mode_table[4][7], -1);
    // Eight trits take 8 * 8 / 5 bits, rounded up to 13, plus one plain bit each: 21.
    EXPECT_EQ(compute_ise_bitcount(8, QUANT_6), 21);
    EXPECT_EQ(compute_ise_bitcount(3, QUANT_5), 7);
    EXPECT_EQ(compute_ise_bitcount(16, QUANT_4), 32);
}

} // namespace
