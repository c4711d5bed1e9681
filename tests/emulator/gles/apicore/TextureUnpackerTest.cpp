// The unpackers against a naive per-pixel reference over a grid of formats,
// sizes and unpack states. Built a second time with AddressSanitizer: every
// source region is allocated at exactly getSourceSize bytes, so a read past
// it fails that build.
#include "gles/IPixelStoreProperties.h"
#include "gles/TextureUnpacker.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

namespace {

// Pixel-store state the tests set by writing the fields directly. The defaults are GL's initial
// values: 4-byte alignment, nothing skipped, and a zero rowLength or imageHeight meaning that the
// image's own width or height is used.
struct Unpack : gles::IPixelStoreProperties {
    int32_t alignment = 4, rowLength = 0, imageHeight = 0, skipPixels = 0, skipRows = 0, skipImages = 0;

    // The pack side is fixed at GL's initial values, since the tests here only unpack.
    int32_t getPackAlignment() const override { return 4; }
    int32_t getPackRowLength() const override { return 0; }
    int32_t getPackSkipPixels() const override { return 0; }
    int32_t getPackSkipRows() const override { return 0; }
    int32_t getUnpackAlignment() const override { return alignment; }
    int32_t getUnpackImageHeight() const override { return imageHeight; }
    int32_t getUnpackRowLength() const override { return rowLength; }
    int32_t getUnpackSkipImages() const override { return skipImages; }
    int32_t getUnpackSkipPixels() const override { return skipPixels; }
    int32_t getUnpackSkipRows() const override { return skipRows; }
    // The setters exist to complete the interface and drop their argument; a test that called one
    // instead of assigning the field would still run with the old value.
    void setPackAlignment(uint32_t) override {}
    void setPackRowLength(uint32_t) override {}
    void setPackSkipPixels(uint32_t) override {}
    void setPackSkipRows(uint32_t) override {}
    void setUnpackAlignment(uint32_t) override {}
    void setUnpackImageHeight(uint32_t) override {}
    void setUnpackRowLength(uint32_t) override {}
    void setUnpackSkipImages(uint32_t) override {}
    void setUnpackSkipPixels(uint32_t) override {}
    void setUnpackSkipRows(uint32_t) override {}
};

// Row stride as the ES rule states it: in elements of s bytes, padded to
// the alignment for 1, 2, 4 and 8 byte elements; packed pixels (s = 0)
// padded by bytes.
uint64_t referenceStride(uint64_t pixelBytes, uint64_t components, uint64_t rowLength, uint64_t alignment)
{
    // Integer division is what detects packed pixels: a 5_6_5 pixel has 2 bytes for 3 components,
    // and 2 / 3 gives 0.
    const uint64_t s = pixelBytes / components;
    if (s == 0) {
        return (pixelBytes * rowLength + alignment - 1) / alignment * alignment;
    }
    // The s < alignment test also guards the formula below: with s = 4 and alignment 2, alignment
    // / s would be 0 and so would the stride.
    if ((s == 1 || s == 2 || s == 4 || s == 8) && s < alignment) {
        const uint64_t elements = rowLength * components;
        // Three RGB float components (s = 4) at alignment 8: 8 / 4 * ((12 + 7) / 8) * 4 = 2 * 2 *
        // 4 = 16 bytes.
        return alignment / s * ((s * elements + alignment - 1) / alignment) * s;
    }
    // Elements at least as large as the alignment need no padding, because both are powers of two
    // and the row is a whole number of elements.
    return pixelBytes * rowLength;
}

struct Format {
    GLenum format, type;
    // Divisor in referenceStride, so it must not be zero for a format that goes there. It is
    // stated by hand, which keeps the reference independent of the table under test.
    unsigned components;
};

const Format FORMATS[] = {
    {GL_RGBA, GL_UNSIGNED_BYTE, 4},        {GL_RGB, GL_UNSIGNED_BYTE, 3},
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 3},  {GL_RGBA, GL_FLOAT, 4},
    {GL_RGB, GL_FLOAT, 3},                 {GL_RG, GL_HALF_FLOAT, 2},
    {GL_RED, GL_UNSIGNED_BYTE, 1},         {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2},
    {GL_RGB_INTEGER, GL_SHORT, 3},         {GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 2},
};

// Finds the table entry by format and type only; components is not read. The result refers to the
// table and not to the argument, so passing a temporary Format is fine. A missing entry throws,
// which fails the test that asked for it.
const gles::GLESTexFormatTypeBytes& rowOf(const Format& f)
{
    for (const auto& row : gles::formatTypetoBytesPerPixelMappings) {
        if (row.format == f.format && row.type == f.type) {
            return row;
        }
    }
    throw std::logic_error("no row");
}

} // namespace

TEST(TextureUnpacker, MatchesPerPixelReferenceAndReadsOnlyTheCountedRegion)
{
    const gles::TextureUnpacker2d unpacker2d;
    const gles::TextureUnpacker3d unpacker3d;
    std::vector<unsigned char> out;
    for (const Format& f : FORMATS) {
        const auto& row = rowOf(f);
        for (unsigned width : {0u, 1u, 3u, 5u}) {
            for (unsigned height : {1u, 2u, 3u}) {
                for (unsigned depth : {1u, 2u}) {
                    for (int alignment : {1, 2, 4, 8}) {
                        for (int rowLength : {0, 1, 7}) {
                            for (int skip : {0, 1, 2}) {
                                for (int imageHeight : {0, 4}) {
                                    for (bool threeD : {false, true}) {
                                        Unpack u;
                                        u.alignment = alignment;
                                        u.rowLength = rowLength;
                                        u.imageHeight = imageHeight;
                                        u.skipPixels = skip;
                                        // Skip 1 moves the start by pixels and images alone, skip
                                        // 2 by rows as well, so an error in one kind of skip is
                                        // not always mixed with the others.
                                        u.skipRows = skip == 2 ? 1 : 0;
                                        // Set for the 2D unpacker too, as is imageHeight: it has
                                        // to ignore both, and the reference offset below leaves
                                        // them out for 2D.
                                        u.skipImages = skip;
                                        const unsigned d = threeD ? depth : 1;
                                        std::ostringstream trace;
                                        trace << std::hex << f.format << "/" << f.type << std::dec << " " << width
                                              << "x" << height << "x" << d << " align " << alignment << " rowlen "
                                              << rowLength << " skip " << skip << " imgh " << imageHeight
                                              << (threeD ? " 3D" : " 2D");
                                        SCOPED_TRACE(trace.str());
                                        // The two unpackers are sibling types, so one arm is cast
                                        // to the base to give the conditional a common type.
                                        const gles::TextureUnpacker& unpacker =
                                            threeD ? static_cast<const gles::TextureUnpacker&>(unpacker3d)
                                                   : unpacker2d;
                                        const uint64_t size = unpacker.getSourceSize(width, height, d, row, u);
                                        // Exactly 'size' bytes on the heap: a read past them trips ASan.
                                        std::unique_ptr<unsigned char[]> source(new unsigned char[size ? size : 1]);
                                        for (uint64_t i = 0; i < size; ++i) {
                                            // 7 is odd, so the pattern takes all 256 byte values
                                            // before it repeats; a copy that is off by fewer than
                                            // 256 bytes reads a different value.
                                            source[i] = static_cast<unsigned char>(i * 7 + 3);
                                        }
                                        // Stale content of a wrong size: the unpacker must replace
                                        // it, not append to it, even when the image is empty.
                                        out.assign(3, 0xEE);
                                        unpacker.copyClientDataIntoContiguousBuffer(source.get(), width, height, d,
                                                                                    row, u, out);
                                        const uint64_t P = row.bytesPerPixel;
                                        // The output is tightly packed, with no row padding or
                                        // skipped data. This also bounds k in the comparison
                                        // below.
                                        ASSERT_EQ(uint64_t(width) * height * d * P, out.size());
                                        if (width == 0) {
                                            EXPECT_EQ(0u, size);
                                            continue;
                                        }
                                        const uint64_t L = rowLength ? rowLength : width;
                                        const uint64_t S = referenceStride(P, f.components, L, alignment);
                                        // The grid's imageHeight of 4 is larger than every height,
                                        // so in 3D it leaves unused rows between images.
                                        const uint64_t I = S * (threeD && imageHeight ? imageHeight : height);
                                        // Without skips and with full rows the count is the padded image.
                                        if (skip == 0 && rowLength != 1) {
                                            // The count includes the padding after the last row
                                            // and, in 3D, the unused rows of the last image. A
                                            // rowLength of 1 is left out because wider rows then
                                            // run past their stride.
                                            EXPECT_EQ((threeD ? I * d : S * height), size);
                                        }
                                        uint64_t k = 0;
                                        for (uint64_t i = 0; i < d; ++i) {
                                            for (uint64_t r = 0; r < height; ++r) {
                                                for (uint64_t x = 0; x < width; ++x) {
                                                    for (uint64_t b = 0; b < P; ++b, ++k) {
                                                        const uint64_t at =
                                                            (threeD ? (u.skipImages + i) * I : 0) +
                                                            (u.skipRows + r) * S + (u.skipPixels + x) * P + b;
                                                        // Checked first, so that an undersized count fails
                                                        // here instead of the test itself reading past the
                                                        // source.
                                                        ASSERT_LT(at, size);
                                                        ASSERT_EQ(source[at], out[k]);
                                                    }
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(TextureUnpacker, StridesOfTheStatedCases)
{
    struct Case {
        GLenum format, type;
        unsigned width, height;
        int alignment;
        uint64_t stride, size;
    };
    // Expected values are written out, not taken from referenceStride, so both tests cannot share
    // one mistake. Nine bytes of RGB pad to 12 at alignment 4, 6 bytes of 5_6_5 to 8, and 12 bytes
    // of RGB float to 16 at alignment 8; 48 bytes of RGBA float already fit.
    const Case cases[] = {
        {GL_RGB, GL_UNSIGNED_BYTE, 3, 2, 4, 12, 24},
        {GL_RGB, GL_UNSIGNED_BYTE, 3, 2, 1, 9, 18},
        {GL_RGBA, GL_FLOAT, 3, 1, 4, 48, 48},
        {GL_RGBA, GL_FLOAT, 3, 1, 8, 48, 48},
        {GL_RGB, GL_FLOAT, 1, 1, 8, 16, 16},
        {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 3, 1, 4, 8, 8},
    };
    const gles::TextureUnpacker2d unpacker;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.alignment));
        Unpack u;
        u.alignment = c.alignment;
        // Zero components will do here, as rowOf matches on format and type alone.
        const auto& row = rowOf({c.format, c.type, 0});
        EXPECT_EQ(c.stride, gles::unpackRowStride(c.width, row, u));
        EXPECT_EQ(c.size, unpacker.getSourceSize(c.width, c.height, 1, row, u));
    }
}

TEST(TextureUnpacker, SourceSizeCoversSkipsAndShortRowLengths)
{
    const gles::TextureUnpacker2d unpacker2d;
    const gles::TextureUnpacker3d unpacker3d;
    const auto& rgb = rowOf({GL_RGB, GL_UNSIGNED_BYTE, 3});
    // The skipped pixel uses up the 3 padding bytes of the last row, so the end falls exactly on
    // four strides of 12.
    Unpack u;
    u.skipPixels = 1;
    u.skipRows = 2;
    // Rows of 12 bytes; reads end at 2*12 + 3 + 12 + 9.
    EXPECT_EQ(48u, unpacker2d.getSourceSize(3, 2, 1, rgb, u));
    // Rows overlap in the source here, and stride times height would give only 6 bytes.
    Unpack shortRows;
    shortRows.alignment = 1;
    shortRows.rowLength = 1;
    // Stride 3, but each row copies 9 bytes: the last row ends at 3 + 9.
    EXPECT_EQ(12u, unpacker2d.getSourceSize(3, 2, 1, rgb, shortRows));
    // The second image starts at 4 * 12 = 48 although only two rows of each are copied, and the
    // last image is counted with all four rows.
    Unpack images;
    images.imageHeight = 4;
    EXPECT_EQ(2u * 4u * 12u, unpacker3d.getSourceSize(3, 2, 2, rgb, images));
}
