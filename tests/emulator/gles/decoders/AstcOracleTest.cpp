// The ASTC decoder against the reference command-line codec: images it
// encodes, and streams of random blocks, decoded by both and compared as
// 8-bit values, which the format defines exactly for LDR data. Which blocks
// are legal, and which hold HDR content, is the reference's judgement.
#include "gles/Astc.h"

#include "BlockBits.h"
#include "OracleFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using namespace decoder_test;

namespace {

struct RecordDeleter {
    void operator()(_alg_decompressed_data* r) const { destroyTexture(r); }
};
using Record = std::unique_ptr<_alg_decompressed_data, RecordDeleter>;

struct Footprint {
    int x, y;
};
const Footprint kFootprints[14] = {{4, 4}, {5, 4},  {5, 5},  {6, 5},  {6, 6},   {8, 5},   {8, 6},
                                   {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};

// 8-bit value of a decoded channel: sRGB data is interpolated at 8 bits and
// carries the byte in the top of its 16-bit value; linear data is rounded.
uint8_t toByte(float f, bool srgb) {
    if (srgb)
        return static_cast<uint8_t>(std::min(255L, std::lround(std::floor(f * 65536.0f)) >> 8));
    return static_cast<uint8_t>(std::lround(f * 255.0f));
}

// A header and the blocks of one .astc file.
std::vector<uint8_t> astcFile(int bx, int by, unsigned w, unsigned h, const std::vector<uint8_t>& blocks) {
    std::vector<uint8_t> v = {0x13, 0xAB, 0xA1, 0x5C, uint8_t(bx), uint8_t(by), 1};
    for (unsigned d : {w, h, 1u})
        v.insert(v.end(), {uint8_t(d), uint8_t(d >> 8), uint8_t(d >> 16)});
    v.insert(v.end(), blocks.begin(), blocks.end());
    return v;
}

// The reference codec's error colour, opaque magenta: what its LDR profile
// gives the texels of an illegal block (255, 0, 255, 255) and those of HDR
// content (254, 0, 254, 254).
bool referenceError(const uint8_t* p) { return p[0] >= 254 && p[1] == 0 && p[2] >= 254 && p[3] >= 254; }

struct Comparison {
    unsigned errorTexels = 0; // texels the reference decoded to its error colour
};

// Decodes with the reference codec and with ours and compares texel by
// texel. Where the reference gives its error colour, ours must give this
// decoder's error colours instead: opaque magenta in an sRGB format; in an
// RGBA format transparent black (illegal blocks, HDR void extents) or
// opaque white (HDR endpoints). Everywhere else the bytes must match.
Comparison compareWithReference(const TempDir& dir, bool srgb, const Footprint& fp, unsigned w, unsigned h,
                                const std::vector<uint8_t>& blocks) {
    Comparison result;
    writeFile(dir.file("in.astc"), astcFile(fp.x, fp.y, w, h, blocks));
    EXPECT_TRUE(run(std::string("astcenc ") + (srgb ? "-ds" : "-dl") + " " + dir.file("in.astc") + " " +
                    dir.file("ref.ktx") + " -silent"))
        << "astcenc failed to decode";
    unsigned rw = 0, rh = 0;
    const std::vector<uint8_t> ref = readKtxRgba8(dir.file("ref.ktx"), &rw, &rh);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    if (rw != w || rh != h)
        return result;
    const GLenum format = (srgb ? GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR : GL_COMPRESSED_RGBA_ASTC_4x4_KHR) +
                          static_cast<GLenum>(&fp - kFootprints);
    Record ours(gles::_astc_decompress_texture(format, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 1,
                                               static_cast<GLsizei>(blocks.size()), blocks.data(), 0, 0));
    EXPECT_NE(ours, nullptr);
    if (!ours)
        return result;
    EXPECT_EQ(ours->pixels_size, w * h * 16);
    const float* f = static_cast<const float*>(ours->pixels);
    unsigned mismatches = 0;
    for (unsigned t = 0; t < w * h; ++t) {
        const float* o = f + 4 * t;
        if (referenceError(&ref[4 * t])) {
            ++result.errorTexels;
            const bool magenta = o[0] == 1 && o[1] == 0 && o[2] == 1 && o[3] == 1;
            const bool black = o[0] == 0 && o[1] == 0 && o[2] == 0 && o[3] == 0;
            const bool white = o[0] == 1 && o[1] == 1 && o[2] == 1 && o[3] == 1;
            if (!(srgb ? magenta : black || white) && mismatches++ < 5)
                ADD_FAILURE() << "texel " << t % w << "," << t / w << " (error colour in the reference): ours " << o[0]
                              << " " << o[1] << " " << o[2] << " " << o[3];
            continue;
        }
        for (unsigned c = 0; c < 4; ++c)
            if (toByte(o[c], srgb) != ref[4 * t + c] && mismatches++ < 5)
                ADD_FAILURE() << "texel " << t % w << "," << t / w << " channel " << c << ": ours "
                              << int(toByte(o[c], srgb)) << " reference " << int(ref[4 * t + c]);
    }
    EXPECT_EQ(mismatches, 0u);
    return result;
}

std::vector<uint8_t> testImage(unsigned w, unsigned h, uint64_t seed) {
    Lcg rng(seed);
    std::vector<uint8_t> rgba(w * h * 4);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(y * w + x) * 4];
            const unsigned region = (x * 3 / w) + 3 * (y * 2 / h);
            switch (region) {
            case 0: // smooth gradient
                p[0] = uint8_t(x * 255 / w), p[1] = uint8_t(y * 255 / h), p[2] = 128, p[3] = 255;
                break;
            case 1: // flat colour
                p[0] = 200, p[1] = 30, p[2] = 90, p[3] = 255;
                break;
            case 2: // noise with alpha
                for (int c = 0; c < 4; ++c)
                    p[c] = uint8_t(rng.next());
                break;
            case 3: // grey ramp
                p[0] = p[1] = p[2] = uint8_t((x + y) * 7), p[3] = uint8_t(255 - y * 3);
                break;
            default: // sharp edges between a few colours
                p[0] = ((x / 3 + y / 2) & 1) ? 250 : 5, p[1] = (x & 4) ? 180 : 20, p[2] = uint8_t(rng.next() & 0xC0),
                p[3] = (y & 2) ? 255 : 64;
                break;
            }
        }
    return rgba;
}

class AstcReference : public testing::TestWithParam<int> {};

TEST_P(AstcReference, EncodedImagesDecodeLikeTheReference) {
    const Footprint& fp = kFootprints[GetParam()];
    TempDir dir;
    const unsigned w = 37, h = 29;
    writeTga(dir.file("in.tga"), w, h, testImage(w, h, 100 + GetParam()));
    for (bool srgb : {false, true}) {
        SCOPED_TRACE(srgb ? "sRGB" : "linear");
        const std::string size = std::to_string(fp.x) + "x" + std::to_string(fp.y);
        ASSERT_TRUE(run(std::string("astcenc ") + (srgb ? "-cs" : "-cl") + " " + dir.file("in.tga") + " " +
                        dir.file("enc.astc") + " " + size + " -fast -silent"))
            << "astcenc failed to encode";
        const std::vector<uint8_t> file = readFile(dir.file("enc.astc"));
        ASSERT_GT(file.size(), 16u);
        EXPECT_EQ(compareWithReference(dir, srgb, fp, w, h, std::vector<uint8_t>(file.begin() + 16, file.end()))
                      .errorTexels,
                  0u);
    }
}

// An HDR void extent, read from the block's own bits: 0x1FC in bits 0-8 and
// bit 9 set.
bool hdrVoidExtent(const uint8_t* block) {
    const unsigned low = block[0] | block[1] << 8;
    return (low & 0x1FF) == 0x1FC && (low >> 9 & 1);
}

// Random 128-bit blocks, most of them illegal, with LDR and HDR void extents
// among them. Which are legal is the reference's judgement, not the decoder
// under test's: legal texels decode alike, the others to the error colours.
TEST_P(AstcReference, RandomBlocksDecodeLikeTheReferenceOrToTheErrorColours) {
    const Footprint& fp = kFootprints[GetParam()];
    Lcg rng(0xA57C + GetParam());
    const unsigned across = 32, down = 32;
    std::vector<uint8_t> blocks;
    for (unsigned k = 0; k < across * down; ++k) {
        std::vector<uint8_t> b(16);
        for (auto& byte : b)
            byte = static_cast<uint8_t>(rng.next());
        if (k % 7 == 0) { // void extents, every other one HDR
            b[0] = 0xFC;
            b[1] = static_cast<uint8_t>(0xFD | (k % 14 == 0 ? 0x02 : 0));
        }
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    TempDir dir;
    for (bool srgb : {false, true}) {
        SCOPED_TRACE(srgb ? "sRGB" : "linear");
        const Comparison c = compareWithReference(dir, srgb, fp, across * fp.x, down * fp.y, blocks);
        const unsigned texels = across * down * fp.x * fp.y;
        EXPECT_GT(c.errorTexels, 0u);
        EXPECT_LT(c.errorTexels, texels - texels / 50) << "too few legal blocks to compare";
    }
}

// Data encoded for the HDR profile, in an RGBA format: where the
// reference's LDR decoding gives its error colour (HDR content), ours gives
// opaque white, or transparent black for an HDR void extent (told by its
// bits); everywhere else the bytes of the reference.
TEST_P(AstcReference, HdrProfileDataFollowsTheLdrRules) {
    const Footprint& fp = kFootprints[GetParam()];
    TempDir dir;
    const unsigned w = 37, h = 29;
    writeTga(dir.file("in.tga"), w, h, testImage(w, h, 300 + GetParam()));
    const std::string size = std::to_string(fp.x) + "x" + std::to_string(fp.y);
    ASSERT_TRUE(run("astcenc -ch " + dir.file("in.tga") + " " + dir.file("enc.astc") + " " + size + " -fast -silent"));
    const std::vector<uint8_t> file = readFile(dir.file("enc.astc"));
    ASSERT_GT(file.size(), 16u);
    const std::vector<uint8_t> blocks(file.begin() + 16, file.end());
    ASSERT_TRUE(run("astcenc -dl " + dir.file("enc.astc") + " " + dir.file("ref.ktx") + " -silent"));
    unsigned rw = 0, rh = 0;
    const std::vector<uint8_t> ref = readKtxRgba8(dir.file("ref.ktx"), &rw, &rh);
    ASSERT_EQ(rw * rh, w * h);
    const GLenum format = GL_COMPRESSED_RGBA_ASTC_4x4_KHR + static_cast<GLenum>(GetParam());
    Record ours(gles::_astc_decompress_texture(format, w, h, 1, static_cast<GLsizei>(blocks.size()), blocks.data(), 0, 0));
    ASSERT_NE(ours, nullptr);
    const float* f = static_cast<const float*>(ours->pixels);
    const unsigned across = (w + fp.x - 1) / fp.x;
    unsigned hdrTexels = 0, mismatches = 0;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const size_t t = size_t(y) * w + x;
            const size_t block = size_t(y / fp.y) * across + x / fp.x;
            const bool hdr = referenceError(&ref[4 * t]);
            hdrTexels += hdr;
            for (int c = 0; c < 4; ++c) {
                const int expected = hdr ? (hdrVoidExtent(&blocks[block * 16]) ? 0 : 255) : ref[4 * t + c];
                if (toByte(f[4 * t + c], false) != expected && mismatches++ < 5)
                    ADD_FAILURE() << "block " << block << " texel " << x << "," << y << " channel " << c << ": ours "
                                  << int(toByte(f[4 * t + c], false)) << " expected " << expected;
            }
        }
    EXPECT_GT(hdrTexels, 0u) << "the HDR encoding used no HDR content";
    EXPECT_EQ(mismatches, 0u);
}

INSTANTIATE_TEST_SUITE_P(Footprints, AstcReference, testing::Range(0, 14), [](const testing::TestParamInfo<int>& i) {
    return std::to_string(kFootprints[i.param].x) + "x" + std::to_string(kFootprints[i.param].y);
});

} // namespace
