// The ETC1 path of the ETC decoder against an independent ETC1 codec:
// random legal ETC1 blocks and the codec's own encodings of test images,
// decoded by both; ETC1 decoding is exact, so every byte must match.
#include "gles/algorithms/decoders/AlgEngine.h"

#include "BlockBits.h"
#include "OracleFiles.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <memory>

using namespace decoder_test;

namespace {

// Ties the record's lifetime to scope, so a failed ASSERT that returns early still hands it back
// through destroyTexture.
struct RecordDeleter {
    void operator()(_alg_decompressed_data* r) const { destroyTexture(r); }
};
using Record = std::unique_ptr<_alg_decompressed_data, RecordDeleter>;

// Appends the high byte first, so 0x0124 becomes 01 24. Bits above the low 16 are dropped.
void put16be(std::vector<uint8_t>& v, unsigned x) {
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
}

// Builds a 16-byte header in front of the blocks: six magic characters, a zero type, the size
// rounded up to whole blocks, then the real size. For 29 x 13 the last four fields are 32, 16, 29
// and 13.
std::vector<uint8_t> pkmFile(unsigned w, unsigned h, const std::vector<uint8_t>& blocks) {
    std::vector<uint8_t> v = {'P', 'K', 'M', ' ', '1', '0'};
    put16be(v, 0);
    put16be(v, (w + 3) & ~3u);
    put16be(v, (h + 3) & ~3u);
    put16be(v, w);
    put16be(v, h);
    v.insert(v.end(), blocks.begin(), blocks.end());
    return v;
}

std::vector<uint8_t> readPngRgb(const std::string& path, unsigned* w, unsigned* h) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("cannot read " + path);
    // The format must be set before PNG_IMAGE_SIZE is evaluated, since the macro computes the
    // buffer length from it. A row stride of 0 below means tightly packed rows.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        throw std::runtime_error("cannot decode " + path);
    *w = image.width;
    *h = image.height;
    return pixels;
}

void writePngRgb(const std::string& path, unsigned w, unsigned h, const std::vector<uint8_t>& rgb) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
        throw std::runtime_error("cannot write " + path);
}

// The ASSERTs here return from this helper alone, so a caller's loop carries on with its next
// size. Calls that share a directory overwrite the same two files.
void compareWithReference(const TempDir& dir, unsigned w, unsigned h, const std::vector<uint8_t>& blocks) {
    writeFile(dir.file("in.pkm"), pkmFile(w, h, blocks));
    ASSERT_TRUE(run("etc1tool " + dir.file("in.pkm") + " --decode -o " + dir.file("ref.png")));
    unsigned rw = 0, rh = 0;
    const std::vector<uint8_t> ref = readPngRgb(dir.file("ref.png"), &rw, &rh);
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    Record ours(decompressTexture(ALG_ETC1_RGB8_OES, w, h, 0, static_cast<unsigned>(blocks.size()), blocks.data()));
    ASSERT_NE(ours, nullptr);
    // Equal lengths are required before the loop, which indexes our pixels up to the reference's
    // size.
    ASSERT_EQ(ours->pixels_size, ref.size());
    const uint8_t* p = static_cast<const uint8_t*>(ours->pixels);
    unsigned mismatches = 0;
    // The counter rises on each differing byte, but just the first five are printed; the final
    // check still reports the total.
    for (size_t i = 0; i < ref.size(); ++i)
        if (p[i] != ref[i] && mismatches++ < 5)
            ADD_FAILURE() << "texel " << (i / 3) % w << "," << (i / 3) / w << " channel " << i % 3 << ": ours "
                          << int(p[i]) << " reference " << int(ref[i]);
    EXPECT_EQ(mismatches, 0u);
}

// Whether a block (its 64 bits, first byte highest) is ETC1 data, read
// from the format itself rather than from the decoder under test: in the
// differential mode (bit 33) each 5-bit base colour plus its 3-bit signed
// offset must stay within 0..31; those that overflow are other modes in ETC2.
bool isEtc1Block(uint64_t word) {
    if (!(word >> 33 & 1))
        return true;
    // Each shift is the lowest bit of a 5-bit base, red first, and the offset sits in the three
    // bits below it. An offset field of 7 means -1. Base 31 with offset 1 gives 32, so that block
    // is rejected.
    for (int shift : {59, 51, 43}) {
        const int base = static_cast<int>(word >> shift & 31);
        int offset = static_cast<int>(word >> (shift - 3) & 7);
        if (offset >= 4)
            offset -= 8;
        if (base + offset < 0 || base + offset > 31)
            return false;
    }
    return true;
}

TEST(Etc1Reference, RandomLegalBlocksDecodeLikeTheReference) {
    Lcg rng(0xE7C1);
    const unsigned w = 64, h = 36;
    std::vector<uint8_t> blocks;
    // Draws until 16 x 9 legal blocks, 1152 bytes, are collected. Rejected blocks still advance
    // the generator, and the fixed seed keeps the sequence repeatable.
    while (blocks.size() < (w / 4) * (h / 4) * 8) {
        std::vector<uint8_t> b = rng.bytes(8);
        uint64_t word = 0;
        for (uint8_t byte : b)
            word = word << 8 | byte;
        if (!isEtc1Block(word))
            continue;
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    TempDir dir;
    compareWithReference(dir, w, h, blocks);
}

TEST(Etc1Reference, EncodedImagesDecodeLikeTheReference) {
    // Odd sizes also check the cropping of padded edge blocks.
    const struct {
        unsigned w, h;
    } sizes[] = {{32, 32}, {29, 13}, {3, 7}};
    TempDir dir;
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        Lcg rng(s.w * 131 + s.h);
        std::vector<uint8_t> rgb(s.w * s.h * 3);
        for (unsigned y = 0; y < s.h; ++y)
            for (unsigned x = 0; x < s.w; ++x) {
                uint8_t* p = &rgb[(y * s.w + x) * 3];
                // Red is a smooth ramp, green a pattern that wraps past 255, and blue mixes a ramp
                // with noise on every fifth diagonal, so the encoder meets both flat and busy
                // blocks.
                p[0] = static_cast<uint8_t>(x * 8);
                p[1] = static_cast<uint8_t>((x ^ y) * 16);
                p[2] = static_cast<uint8_t>((x + y) % 5 == 0 ? rng.next() : y * 9);
            }
        writePngRgb(dir.file("img.png"), s.w, s.h, rgb);
        ASSERT_TRUE(run("etc1tool " + dir.file("img.png") + " --encode -o " + dir.file("img.pkm")));
        const std::vector<uint8_t> pkm = readFile(dir.file("img.pkm"));
        // Guards the iterator arithmetic below, which skips the 16 header bytes and passes on just
        // the blocks.
        ASSERT_GT(pkm.size(), 16u);
        compareWithReference(dir, s.w, s.h, std::vector<uint8_t>(pkm.begin() + 16, pkm.end()));
    }
}

} // namespace
