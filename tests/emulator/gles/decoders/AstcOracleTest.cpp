// The ASTC decoder against the reference command-line codec: images it
// encodes, and streams of random legal blocks, decoded by both and compared
// as 8-bit values, which the format defines exactly for LDR data.
#include "gles/Astc.h"
#include "gles/algorithms/decoders/ASTC/AstcBlockDecoder.h"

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

// Decodes with the reference codec and with ours; counts differing bytes.
void compareWithReference(const TempDir& dir, bool srgb, const Footprint& fp, unsigned w, unsigned h,
                          const std::vector<uint8_t>& blocks) {
    writeFile(dir.file("in.astc"), astcFile(fp.x, fp.y, w, h, blocks));
    ASSERT_TRUE(run(std::string("astcenc ") + (srgb ? "-ds" : "-dl") + " " + dir.file("in.astc") + " " +
                    dir.file("ref.ktx") + " -silent"))
        << "astcenc failed to decode";
    unsigned rw = 0, rh = 0;
    const std::vector<uint8_t> ref = readKtxRgba8(dir.file("ref.ktx"), &rw, &rh);
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    const GLenum format = (srgb ? GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR : GL_COMPRESSED_RGBA_ASTC_4x4_KHR) +
                          static_cast<GLenum>(&fp - kFootprints);
    Record ours(gles::_astc_decompress_texture(format, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 1,
                                               static_cast<GLsizei>(blocks.size()), blocks.data(), 0, 0));
    ASSERT_NE(ours, nullptr);
    ASSERT_EQ(ours->pixels_size, w * h * 16);
    const float* f = static_cast<const float*>(ours->pixels);
    unsigned mismatches = 0;
    for (unsigned i = 0; i < w * h * 4; ++i) {
        if (toByte(f[i], srgb) != ref[i] && mismatches++ < 5)
            ADD_FAILURE() << "texel " << (i / 4) % w << "," << (i / 4) / w << " channel " << i % 4 << ": ours "
                          << int(toByte(f[i], srgb)) << " reference " << int(ref[i]);
    }
    EXPECT_EQ(mismatches, 0u);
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
        compareWithReference(dir, srgb, fp, w, h, std::vector<uint8_t>(file.begin() + 16, file.end()));
    }
}

// Random 128-bit blocks that are legal LDR encodings: every block mode,
// partition pattern, endpoint mode and dual-plane layout the bits select.
TEST_P(AstcReference, RandomLegalBlocksDecodeLikeTheReference) {
    const Footprint& fp = kFootprints[GetParam()];
    build_quantization_mode_table();
    Lcg rng(0xA57C + GetParam());
    const unsigned across = 16, down = 8;
    std::vector<uint8_t> blocks;
    unsigned kept = 0;
    while (kept < across * down) {
        physical_compressed_block pb;
        for (auto& b : pb.data)
            b = static_cast<uint8_t>(rng.next());
        if (kept % 7 == 0) { // some LDR void extents too
            pb.data[0] = 0xFC;
            pb.data[1] = 0xFD;
        }
        symbolic_compressed_block scb;
        physical_to_symbolic(fp.x, fp.y, 1, pb, &scb);
        if (scb.is_error_block || scb.block_mode == -1)
            continue;
        bool hdr = false;
        for (int p = 0; p < scb.partition_count; ++p) {
            const int m = scb.endpoint_modes[p];
            hdr = hdr || m == 2 || m == 3 || m == 7 || m == 11 || m == 14 || m == 15;
        }
        if (hdr)
            continue;
        blocks.insert(blocks.end(), pb.data, pb.data + 16);
        ++kept;
    }
    TempDir dir;
    for (bool srgb : {false, true}) {
        SCOPED_TRACE(srgb ? "sRGB" : "linear");
        compareWithReference(dir, srgb, fp, across * fp.x, down * fp.y, blocks);
    }
}

bool usesHdrEndpoints(const symbolic_compressed_block& scb) {
    for (int p = 0; p < scb.partition_count; ++p) {
        const int m = scb.endpoint_modes[p];
        if (m == 2 || m == 3 || m == 7 || m == 11 || m == 14 || m == 15)
            return true;
    }
    return false;
}

// Data encoded for the HDR profile: blocks with HDR endpoint modes decode to
// opaque white and HDR void extents to zero (LDR formats only); every other
// block decodes like the reference's LDR decoding.
TEST_P(AstcReference, HdrProfileDataFollowsTheLdrRules) {
    const Footprint& fp = kFootprints[GetParam()];
    build_quantization_mode_table();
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
    unsigned hdrBlocks = 0, mismatches = 0;
    for (size_t b = 0; b * 16 < blocks.size(); ++b) {
        physical_compressed_block pb;
        std::memcpy(pb.data, &blocks[b * 16], 16);
        symbolic_compressed_block scb;
        physical_to_symbolic(fp.x, fp.y, 1, pb, &scb);
        const bool hdrEndpoints = !scb.is_error_block && scb.block_mode >= 0 && usesHdrEndpoints(scb);
        const bool hdrVoidExtent = !scb.is_error_block && scb.block_mode == -1;
        hdrBlocks += hdrEndpoints || hdrVoidExtent;
        for (int j = 0; j < fp.y; ++j)
            for (int i = 0; i < fp.x; ++i) {
                const unsigned x = static_cast<unsigned>(b % across) * fp.x + i, y = static_cast<unsigned>(b / across) * fp.y + j;
                if (x >= w || y >= h)
                    continue;
                for (int c = 0; c < 4; ++c) {
                    const size_t k = (static_cast<size_t>(y) * w + x) * 4 + c;
                    const int expected = hdrEndpoints ? 255 : hdrVoidExtent ? 0 : ref[k];
                    if (toByte(f[k], false) != expected && mismatches++ < 5)
                        ADD_FAILURE() << "block " << b << " texel " << x << "," << y << " channel " << c << ": ours "
                                      << int(toByte(f[k], false)) << " expected " << expected;
                }
            }
    }
    EXPECT_GT(hdrBlocks, 0u) << "the HDR encoding used no HDR endpoints";
    EXPECT_EQ(mismatches, 0u);
}

INSTANTIATE_TEST_SUITE_P(Footprints, AstcReference, testing::Range(0, 14), [](const testing::TestParamInfo<int>& i) {
    return std::to_string(kFootprints[i.param].x) + "x" + std::to_string(kFootprints[i.param].y);
});

} // namespace
