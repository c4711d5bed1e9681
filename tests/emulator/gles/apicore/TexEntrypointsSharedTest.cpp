// The checks the texture entry points share: byte counts under the unpack
// state, the pixel-unpack buffer checks, compressed sizes, format
// predicates and the valid-combination walkers.
#include "ApiCoreTestSupport.h"

#include "gles/IBufferObject.h"
#include "gles/IPixelStoreProperties.h"
#include "gles/TexEntrypointsShared.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using gles::test::ApiContext;

namespace {

// Calls the shared texture checks directly and compares their verdicts, the GL error they record
// and the exact message text. The buffer tests use a fixture with an ES 3.0 context: they set the
// unpack state, bind a buffer of a chosen size and pass an offset where a data pointer would go,
// with expected sizes coming from a separate byte-by-byte count. The remaining tests need no
// context, since the size check, the predicates and the table walkers work on their arguments
// alone. A walker reports through the TexTupleValidator it is given, and the last test holds the
// storage format list against those same walks.
const char* const BEYOND = "There is a buffer bound to GL_PIXEL_UNPACK_BUFFER and storing texture data would access "
                           "memory beyond the end of the buffer";

// Each test gets a fresh context, so unpack state and errors do not carry over from one test to
// the next. Until bind is called, no unpack buffer is bound.
struct UnpackBuffer : ::testing::Test {
    ApiContext ctx{gles::CONTEXT_TYPE_GLES30};
    // Held here as well as bound to the context, so that a test can map and unmap the buffer that
    // the checks look at.
    std::shared_ptr<gles::IBufferObject> buffer;

    // Replaces the bound buffer with a new one of exactly size bytes. No contents are supplied,
    // because the checks compare sizes and offsets and do not depend on the data.
    void bind(size_t size)
    {
        buffer = gles::IBufferObject::create(1, 1, size, GL_STATIC_DRAW, nullptr);
        ctx.context->setBufferObjectTargetBinding(GL_PIXEL_UNPACK_BUFFER, buffer);
    }
    // Returns the context's own state by reference, so a setter called on it affects the next
    // check and stays in force until it is set again.
    gles::IPixelStoreProperties& unpack() { return ctx.context->getPixelStoreProperties(); }
    // With an unpack buffer bound, GL takes the data pointer as a byte offset into that buffer;
    // this turns a number into such a pointer.
    const void* offset(uintptr_t value) { return reinterpret_cast<const void*>(value); }

    // Pops until the store is empty and returns the newest text, or an empty string if there was
    // none. Older messages are discarded, so a later call sees only what was recorded in between.
    std::string lastMessage()
    {
        std::string text;
        while (!ctx.store().empty()) {
            text = ctx.store().popMessage().text;
        }
        return text;
    }
};

// Bytes a 2D upload reads, counted row by row as the rule states it: each
// row padded to the larger of the two alignments, skips not counted.
uint64_t referenceCount(unsigned P, unsigned minAlign, unsigned width, unsigned height, unsigned alignment,
                        unsigned rowLength)
{
    // The stricter of the two rules wins: an unpack alignment of 1 with a type that needs 4 still
    // pads rows to 4.
    const uint64_t a = std::max(alignment, minAlign);
    // A row length of 0 means the rows are as long as the image is wide.
    const uint64_t L = rowLength ? rowLength : width;
    uint64_t total = 0;
    for (unsigned r = 0; r < height; ++r) {
        uint64_t row = 0;
        for (uint64_t x = 0; x < L; ++x) {
            row += P;
        }
        // Rounds up one byte at a time. Three RGB byte pixels make 9 bytes, which grow to 12 at
        // alignment 4, so four such rows count 48. The last row is padded like the others.
        while (row % a != 0) {
            ++row;
        }
        total += row;
    }
    return total;
}

} // namespace

TEST_F(UnpackBuffer, NoBoundBufferAcceptsAnything)
{
    // The format pair has no valid meaning to the check, the size is huge and the offset is odd,
    // yet the call succeeds without an error: with no buffer bound, none of them matters.
    EXPECT_TRUE(gles::isValidBoundPixelUnpackBufferForFormatAndType2D(*ctx.context, 0x1234, 0x5678, 1u << 30, 1u << 30,
                                                                      offset(3), "caller", 1));
    EXPECT_TRUE(gles::isValidBoundPixelUnpackBufferForCompressedImageSize(*ctx.context, 1 << 30, offset(3), "caller", 1));
    EXPECT_EQ(0u, ctx.error());
}

TEST_F(UnpackBuffer, ExactFitPassesAndOneByteShortIsRefusedOverAGrid)
{
    struct Format {
        GLenum format, type;
    };
    // The pairs differ in pixel size and in the alignment their type needs, and include a packed
    // type and a combined depth and stencil type.
    for (Format f : {Format{GL_RGBA, GL_UNSIGNED_BYTE}, Format{GL_RGB, GL_UNSIGNED_BYTE}, Format{GL_RGB, GL_FLOAT},
                     Format{GL_RG, GL_HALF_FLOAT}, Format{GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
                     Format{GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV}}) {
        // Pixel size and minimum alignment are taken from the library's own table, so the grid
        // tests the arithmetic built on them and not the table values.
        const auto& row = gles::getBytesPerPixelAndMinimumAlignmentForFormatAndType(f.format, f.type);
        for (unsigned width : {1u, 3u, 7u}) {
            for (unsigned height : {1u, 4u}) {
                for (unsigned alignment : {1u, 2u, 4u, 8u}) {
                    // 5 is longer than the widths 1 and 3 but shorter than 7, so the row length is
                    // tried on both sides of the width.
                    for (unsigned rowLength : {0u, 5u}) {
                        // The skips are set in the state but are not passed to the reference
                        // count, so the expected size must be the same for 0 and 3.
                        for (unsigned skip : {0u, 3u}) {
                            SCOPED_TRACE(std::to_string(f.format) + "/" + std::to_string(f.type) + " " +
                                         std::to_string(width) + "x" + std::to_string(height) + " a" +
                                         std::to_string(alignment) + " rl" + std::to_string(rowLength) + " s" +
                                         std::to_string(skip));
                            unpack().setUnpackAlignment(alignment);
                            unpack().setUnpackRowLength(rowLength);
                            unpack().setUnpackSkipPixels(skip);
                            unpack().setUnpackSkipRows(skip);
                            const uint64_t n = referenceCount(row.bytesPerPixel, row.minimumAlignment, width, height,
                                                              alignment, rowLength);
                            // Fatal on a mismatch, because the buffers below are sized from n and
                            // their results would mean nothing.
                            ASSERT_EQ(n, gles::getNumberOfBytesRequiredToRead2DTextureData(
                                             unpack(), row.bytesPerPixel, row.minimumAlignment, width, height));
                            // A nonzero multiple of the required alignment, so a refusal below can
                            // only come from the size. For one RGBA byte pixel at alignment 4,
                            // data is 32 and n is 4: a buffer of 36 bytes fits and one of 35 does
                            // not.
                            const uintptr_t data = 8 * std::max(alignment, row.minimumAlignment);
                            bind(data + n);
                            EXPECT_TRUE(gles::isValidBoundPixelUnpackBufferForFormatAndType2D(
                                *ctx.context, f.format, f.type, width, height, offset(data), "caller", 1));
                            // Reading the error also clears it. Without that, the
                            // GL_INVALID_OPERATION of one pass would still be here in the next.
                            EXPECT_EQ(0u, ctx.error());
                            bind(data + n - 1);
                            EXPECT_FALSE(gles::isValidBoundPixelUnpackBufferForFormatAndType2D(
                                *ctx.context, f.format, f.type, width, height, offset(data), "caller", 1));
                            EXPECT_EQ(GLenum(GL_INVALID_OPERATION), ctx.error());
                        }
                    }
                }
            }
        }
    }
    // Every refusal in the grid left a message, and this looks at the last one. The prefix is made
    // from the caller name and the number passed as the last argument.
    EXPECT_EQ(std::string("GLES: (caller 1) ") + BEYOND, lastMessage());
}

TEST_F(UnpackBuffer, CountsThatPass32BitsAreNotWrapped)
{
    // 65536 x 65536 RGBA bytes is 2^34: a 32-bit count would read 0.
    bind(16);
    EXPECT_EQ(uint64_t(1) << 34,
              gles::getNumberOfBytesRequiredToRead2DTextureData(unpack(), 4, 1, 65536, 65536));
    EXPECT_FALSE(gles::isValidBoundPixelUnpackBufferForFormatAndType2D(*ctx.context, GL_RGBA, GL_UNSIGNED_BYTE, 65536,
                                                                       65536, offset(0), "caller", 1));
    // 256 x 256 x 65536 pixels of 4 bytes is 2^34 as well, this time reached through the depth.
    EXPECT_FALSE(gles::isValidBoundPixelUnpackBufferForFormatAndType3D(*ctx.context, GL_RGBA, GL_UNSIGNED_BYTE, 256,
                                                                       256, 65536, offset(0), "caller", 1));
    // An offset near the top of the address range must not wrap past the size.
    EXPECT_FALSE(gles::isValidBoundPixelUnpackBufferForFormatAndType2D(*ctx.context, GL_RGBA, GL_UNSIGNED_BYTE, 1, 1,
                                                                       offset(~uintptr_t(0) - 1), "caller", 1));
    // With 64-bit pointers the offset is 2^64 - 4, and adding 8 would wrap to 4, which looks as if
    // it fits in 16 bytes. In the call above, 2^64 - 2 plus 4 would wrap to 2. The end of the read
    // therefore cannot be judged by a plain sum.
    EXPECT_FALSE(gles::isValidBoundPixelUnpackBufferForCompressedImageSize(*ctx.context, 8, offset(~uintptr_t(0) - 3),
                                                                           "caller", 1));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), ctx.error());
}

TEST_F(UnpackBuffer, AlignmentMappingAndCompressedSizes)
{
    // A float type needs offsets and rows aligned to 4 even at unpack alignment 1.
    unpack().setUnpackAlignment(1);
    // One pixel of 2 bytes is padded to 4 by the minimum alignment, and three such rows make 12.
    EXPECT_EQ(3u * 4u, gles::getNumberOfBytesRequiredToRead2DTextureData(unpack(), 2, 4, 1, 3));
    bind(64);
    // The 4 bytes at offset 2 end at 6, well inside the 64-byte buffer, so only the alignment of
    // the offset can cause the refusal.
    EXPECT_FALSE(gles::isValidBoundPixelUnpackBufferForFormatAndType2D(*ctx.context, GL_RED, GL_FLOAT, 1, 1, offset(2),
                                                                       "alignedCaller", 77));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), ctx.error());
    EXPECT_EQ("GLES: (alignedCaller 77) There is a buffer bound to GL_PIXEL_UNPACK_BUFFER and data (which is an offset "
              "into the buffer if a buffer is bound) is not evenly divisible by the number of machine units needed "
              "to store in memory the corresponding GL data type",
              lastMessage());

    // 4 + 60 is exactly the 64 bytes of the buffer; with 61 the read would end one byte past it.
    EXPECT_TRUE(gles::isValidBoundPixelUnpackBufferForCompressedImageSize(*ctx.context, 60, offset(4), "c", 1));
    EXPECT_FALSE(gles::isValidBoundPixelUnpackBufferForCompressedImageSize(*ctx.context, 61, offset(4), "c", 1));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), ctx.error());

    // A mapped buffer is refused before the format is looked up.
    buffer->setMapping(GL_MAP_READ_BIT, 4, 0);
    // The same pair as in the unbound case. If the lookup came first, the result would be an
    // exception and not this message.
    EXPECT_FALSE(gles::isValidBoundPixelUnpackBufferForFormatAndType2D(*ctx.context, 0x1234, 0x5678, 1, 1, offset(0),
                                                                       "mappedCaller", 5));
    EXPECT_EQ("GLES: (mappedCaller 5) There is a buffer bound to GL_PIXEL_UNPACK_BUFFER and it is currently mapped",
              lastMessage());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), ctx.error());
    // The mapping has to go, or the next call would be refused for it and never reach the format
    // lookup.
    buffer->clearMapping();
    // With a buffer bound and unmapped, a pair that has no table row throws instead of recording a
    // GL error. A caller must have checked format and type before it gets here.
    EXPECT_THROW(gles::isValidBoundPixelUnpackBufferForFormatAndType2D(*ctx.context, GL_RGB, GL_UNSIGNED_SHORT, 1, 1,
                                                                       offset(0), "c", 1),
                 std::logic_error);
}

TEST_F(UnpackBuffer, RowLengthImageHeightAndSkipsInTheCounts)
{
    unpack().setUnpackAlignment(1);
    unpack().setUnpackRowLength(5);
    // The row length 5 replaces the width 3: two rows of 5 pixels at 3 bytes are 30, with no
    // padding at alignment 1.
    EXPECT_EQ(2u * 5u * 3u, gles::getNumberOfBytesRequiredToRead2DTextureData(unpack(), 3, 1, 3, 2));
    unpack().setUnpackSkipPixels(4);
    unpack().setUnpackSkipRows(4);
    unpack().setUnpackSkipImages(4);
    // Unchanged at 30, although the pixel, row and image skips are now all 4.
    EXPECT_EQ(2u * 5u * 3u, gles::getNumberOfBytesRequiredToRead2DTextureData(unpack(), 3, 1, 3, 2));
    unpack().setUnpackImageHeight(4);
    // The image height 4 replaces the height 2, just as the row length replaces the width: 3
    // images of 4 rows of 15 bytes are 180.
    EXPECT_EQ(3u * 4u * 5u * 3u, gles::getNumberOfBytesRequiredToRead3DTextureData(unpack(), 3, 1, 3, 2, 3));
    // A height of 0 reads nothing, even though the row length is still set.
    EXPECT_EQ(0u, gles::getNumberOfBytesRequiredToRead2DTextureData(unpack(), 3, 1, 3, 0));
    // Likewise a depth of 0 gives 0, although the image height is set.
    EXPECT_EQ(0u, gles::getNumberOfBytesRequiredToRead3DTextureData(unpack(), 3, 1, 3, 2, 0));
}

TEST(CompressedImageSize, BlocksPalettesAndWrap)
{
    // One upload whose size in bytes is exactly right for its format and dimensions.
    struct Case {
        GLenum format;
        unsigned width, height, depth;
        GLsizei size;
    };
    // Partial blocks count as whole ones: 5x5 in ETC2 is 2x2 blocks of 8 bytes, 32 in all, and 6x5
    // in ASTC 5x4 is 2x2 blocks of 16, or 64. A 4-bit palette format stores 16 colours and then
    // the indices: 4x4 takes 48 + 8, and 1x1 takes 48 plus half a byte rounded up, 49. In the last
    // case the palette is counted once per depth layer: (512 + 4) * 2 = 1032.
    for (const Case& c : {Case{GL_COMPRESSED_RGB8_ETC2, 5, 5, 1, 32}, Case{GL_COMPRESSED_RGB8_ETC2, 0, 0, 1, 0},
                          Case{GL_COMPRESSED_RGBA8_ETC2_EAC, 4, 4, 3, 48},
                          Case{GL_COMPRESSED_RGBA_ASTC_5x4_KHR, 6, 5, 1, 64}, Case{GL_ETC1_RGB8_OES, 8, 4, 1, 16},
                          Case{GL_PALETTE4_RGB8_OES, 4, 4, 1, 16 * 3 + 8}, Case{GL_PALETTE4_RGB8_OES, 1, 1, 1, 49},
                          Case{GL_PALETTE8_RGBA4_OES, 2, 2, 2, (256 * 2 + 4) * 2}}) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.width));
        EXPECT_TRUE(gles::isImageSizeValidForDimensionsAndCompressedInternalFormat(c.format, c.width, c.height,
                                                                                   c.depth, c.size));
        // One byte too many is refused as well, so the size must match exactly and is not just a
        // lower limit.
        EXPECT_FALSE(gles::isImageSizeValidForDimensionsAndCompressedInternalFormat(c.format, c.width, c.height,
                                                                                    c.depth, c.size + 1));
    }
    // 2^16 x 2^16 blocks of 8 bytes: 2^35 bytes, which 32-bit arithmetic reads as 0.
    EXPECT_FALSE(gles::isImageSizeValidForDimensionsAndCompressedInternalFormat(GL_COMPRESSED_RGB8_ETC2, 1u << 18,
                                                                                1u << 18, 1, 0));
    // An uncompressed format throws instead of returning false. The exception is caught by hand
    // because its text is compared too; the added failure is reached only if nothing was thrown.
    try {
        gles::isImageSizeValidForDimensionsAndCompressedInternalFormat(GL_RGBA8, 4, 4, 1, 64);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("No data found for given compressed internal format. This is a programming error", e.what());
    }
}

TEST(FormatPredicates, TablesAndFlags)
{
    // Zero needs its own rule, since the usual test x & (x - 1) gives 0 for it as it does for real
    // powers of two.
    EXPECT_FALSE(gles::isPowerOfTwo(0));
    EXPECT_TRUE(gles::isPowerOfTwo(1));
    EXPECT_FALSE(gles::isPowerOfTwo(6));
    // The top bit of a 32-bit value, which signed arithmetic would treat as negative.
    EXPECT_TRUE(gles::isPowerOfTwo(1u << 31));

    // The order of the arguments matters: the same two formats give the opposite answer when
    // swapped in the next check.
    EXPECT_TRUE(gles::isOutOfSpecFormatConversion(GL_RGBA8, GL_RGB565));
    EXPECT_FALSE(gles::isOutOfSpecFormatConversion(GL_RGB565, GL_RGBA8));
    EXPECT_TRUE(gles::isOutOfSpecFormatConversion(GL_RGBA8UI, GL_RGBA32UI));

    // These names carry a bit size, but the predicate does not count depth and stencil formats as
    // sized. That is also why the filterable query below throws for GL_DEPTH_COMPONENT16.
    for (GLenum sized : {GL_DEPTH_COMPONENT16, GL_DEPTH24_STENCIL8, GL_STENCIL_INDEX8}) {
        EXPECT_FALSE(gles::isSizedTextureInternalFormat(sized));
    }
    EXPECT_TRUE(gles::isSizedTextureInternalFormatColorRenderable(GL_BGRA8_EXT));
    // Renderable and filterable are separate properties: GL_RGB10_A2UI has only the first, and
    // GL_RGBA16F, in this table, only the second.
    EXPECT_TRUE(gles::isSizedTextureInternalFormatColorRenderable(GL_RGB10_A2UI));
    EXPECT_FALSE(gles::isSizedTextureInternalFormatTextureFilterable(GL_RGB10_A2UI));
    EXPECT_FALSE(gles::isSizedTextureInternalFormatColorRenderable(GL_RGBA16F));
    EXPECT_TRUE(gles::isSizedTextureInternalFormatTextureFilterable(GL_RGBA16F));
    EXPECT_FALSE(gles::isSizedTextureInternalFormatTextureFilterable(GL_RGBA32F));
    try {
        // Asking about a format outside the sized table throws instead of answering false, so
        // callers have to test for a sized format first.
        gles::isSizedTextureInternalFormatTextureFilterable(GL_DEPTH_COMPONENT16);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("Input internal format is not sized or not valid", e.what());
    }
    // ETC1 and the palette formats count as compressed along with the ASTC ones.
    EXPECT_TRUE(gles::isCompressedInternalFormat(GL_ETC1_RGB8_OES));
    EXPECT_TRUE(gles::isCompressedInternalFormat(GL_PALETTE8_RGB5_A1_OES));
    EXPECT_TRUE(gles::isCompressedInternalFormat(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR));
    EXPECT_FALSE(gles::isCompressedInternalFormat(GL_RGBA8));
    try {
        gles::getBytesPerPixelAndMinimumAlignmentForFormatAndType(GL_RGB, GL_UNSIGNED_SHORT);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("Format and type combination is invalid", e.what());
    }
}

namespace {

using Walker = void (*)(gles::TexTupleValidator&, GLenum);

// One walk and its expected outcome. The three seen values are compared only when match is false,
// so the matching rows just carry false there.
struct WalkCase {
    const char* name;
    Walker walker;
    GLenum target, internalformat, format, type;
    bool match, internalSeen, formatSeen, typeSeen;
};

// A seen flag means that the value occurs in some row usable for the target, not that the three
// values occur together. GL_RGBA8 with GL_RGBA and GL_FLOAT sets all three and still does not
// match. On a cube face the unsized depth format is not seen, yet its format and type are, through
// other rows.
const WalkCase WALK_CASES[] = {
    {"depth texture on 2D", gles::validateGLES30Texture2DTexTuple, GL_TEXTURE_2D, GL_DEPTH_COMPONENT,
     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, true, false, false, false},
    {"depth texture on a cube face", gles::validateGLES30Texture2DTexTuple, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
     GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false, false, true, true},
    {"sized with a wrong type", gles::validateGLES30Texture2DTexTuple, GL_TEXTURE_2D, GL_RGBA8, GL_RGBA, GL_FLOAT,
     false, true, true, true},
    {"unknown type", gles::validateGLES30Texture2DTexTuple, GL_TEXTURE_2D, GL_RGBA8, GL_RGBA, 0x1234, false, true,
     true, false},
    {"2.0 packed 2_10_10_10", gles::validateGLES20Texture2DTexTuple, GL_TEXTURE_2D, GL_RGB, GL_RGB,
     GL_UNSIGNED_INT_2_10_10_10_REV, true, false, false, false},
    {"2.0 required internal format", gles::validateGLES20Texture2DTexTuple, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
     GL_LUMINANCE8_OES, GL_LUMINANCE, GL_UNSIGNED_BYTE, true, false, false, false},
    {"2.0 sized depth only on 2D", gles::validateGLES20SizedTexture2DTexTuple, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
     GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false, false, false, false},
    {"stencil index on 2D", gles::validateGLES30SizedTexture2DTexTuple, GL_TEXTURE_2D, GL_STENCIL_INDEX8,
     GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, true, false, false, false},
    {"stencil index on a 2D array", gles::validateGLES30SizedTexture3DTexTuple, GL_TEXTURE_2D_ARRAY,
     GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, true, false, false, false},
    {"stencil index on a cube face", gles::validateGLES30Texture2DTexTuple, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
     GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, true, false, false, false},
    {"stencil index on a cube-map array", gles::validateGLES30Texture3DTexTuple, GL_TEXTURE_CUBE_MAP_ARRAY,
     GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, true, false, false, false},
    {"no stencil index on 3D", gles::validateGLES30Texture3DTexTuple, GL_TEXTURE_3D, GL_STENCIL_INDEX8,
     GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, false, false, false, true},
    {"no depth on 3D", gles::validateGLES30SizedTexture3DTexTuple, GL_TEXTURE_3D, GL_DEPTH_COMPONENT16,
     GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false, false, false, true},
    {"depth on a 2D array", gles::validateGLES30Texture3DTexTuple, GL_TEXTURE_2D_ARRAY, GL_DEPTH_COMPONENT16,
     GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, true, false, false, false},
    {"2.0 3D has no BGRA sized row", gles::validateGLES20Texture3DTexTuple, GL_TEXTURE_3D, GL_BGRA8_EXT, GL_BGRA_EXT,
     GL_UNSIGNED_BYTE, false, false, true, true},
    {"2.0 sized 3D", gles::validateGLES20SizedTexture3DTexTuple, GL_TEXTURE_3D, GL_RGB10_EXT, GL_RGB,
     GL_UNSIGNED_INT_2_10_10_10_REV, true, false, false, false},
};

} // namespace

TEST(CombinationWalkers, FlagsOfEachTableSet)
{
    for (const WalkCase& c : WALK_CASES) {
        SCOPED_TRACE(c.name);
        gles::TexTupleValidator v;
        v.internalformat = c.internalformat;
        v.format = c.format;
        v.type = c.type;
        // The walker takes its input from the validator and writes its findings back into the same
        // object, so each walk needs a fresh one.
        c.walker(v, c.target);
        EXPECT_EQ(c.match, v.matchFound);
        if (!c.match) {
            EXPECT_EQ(c.internalSeen, v.internalformatSeen);
            EXPECT_EQ(c.formatSeen, v.formatSeen);
            EXPECT_EQ(c.typeSeen, v.typeSeen);
        }
        // A validator that already matched comes back unchanged.
        gles::TexTupleValidator done;
        done.matchFound = true;
        done.internalformat = c.internalformat;
        done.format = c.format;
        done.type = c.type;
        c.walker(done, c.target);
        // The inputs are the same as in the walk above, so a flag set here would mean the tables
        // were searched despite the match.
        EXPECT_FALSE(done.internalformatSeen || done.formatSeen || done.typeSeen);
    }
}

// The storage calls ask a list made once from the tables: its verdict must
// be the sized walk's for every format value and every target, including
// the targets the calls refuse before they look at the format.
TEST(CombinationWalkers, StorageListGivesTheSizedWalksVerdictForEveryFormat)
{
    using Walker = void (*)(gles::TexTupleValidator&, GLenum);
    // Pairs the two switches that select a storage list with the walker that list has to agree
    // with.
    const struct {
        bool is3D;
        bool es2;
        Walker walker;
    } kinds[] = {
        {false, true, gles::validateGLES20SizedTexture2DTexTuple},
        {false, false, gles::validateGLES30SizedTexture2DTexTuple},
        {true, true, gles::validateGLES20SizedTexture3DTexTuple},
        {true, false, gles::validateGLES30SizedTexture3DTexTuple},
    };
    // Each kind is tried with the whole list, so the 2D walkers also get 3D targets and the
    // reverse. A single cube face, a multisample target and 0 are included too.
    const GLenum targets[] = {GL_TEXTURE_2D,       GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D,
                              GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
                              GL_TEXTURE_2D_MULTISAMPLE, 0};
    for (const auto& kind : kinds) {
        for (GLenum target : targets) {
            int differing = 0;
            int listed = 0;
            // Covers each 16-bit value, and the one extra step at 0x10000 is turned into
            // 0xFFFFFFFF to try a value far above that range. The counter must be wider than 16
            // bits or the loop would not end.
            for (uint32_t f = 0; f <= 0x10000; ++f) {
                const GLenum format = f == 0x10000 ? GLenum(0xFFFFFFFFu) : GLenum(f);
                gles::TexTupleValidator v;
                // Only the internal format is filled in. The walk is asked whether a row for it
                // exists, not whether a complete combination is valid.
                v.internalformat = format;
                kind.walker(v, target);
                // A match counts as well as the flag, because a row can match outright if the
                // untouched format and type happen to fit it.
                const bool walked = v.internalformatSeen || v.matchFound;
                const bool answer = gles::isStorageInternalformatListed(kind.is3D, kind.es2, target, format);
                listed += answer;
                // The counter goes up only on a disagreement, and only the first three are
                // printed. Ten disagreements would give three detailed failures and then the total
                // of 10 in the check after the loop.
                if (walked != answer && ++differing <= 3) {
                    ADD_FAILURE() << "3D " << kind.is3D << " ES 2.0 " << kind.es2 << " target 0x" << std::hex
                                  << target << " format 0x" << format << ": walk " << walked << ", list " << answer;
                }
            }
            EXPECT_EQ(0, differing);
            // Every kind and target takes some sized format.
            EXPECT_GT(listed, 0) << std::hex << target;
        }
    }
    // Values the tables state outright.
    EXPECT_TRUE(gles::isStorageInternalformatListed(false, false, GL_TEXTURE_2D, GL_RGBA8));
    EXPECT_TRUE(gles::isStorageInternalformatListed(true, false, GL_TEXTURE_2D_ARRAY, GL_DEPTH_COMPONENT16));
    // The format just accepted for a 2D array is refused for a 3D texture, so the list depends on
    // the target and not only on the kind.
    EXPECT_FALSE(gles::isStorageInternalformatListed(true, false, GL_TEXTURE_3D, GL_DEPTH_COMPONENT16));
    // GL_RGBA is unsized, and storage calls take sized formats only.
    EXPECT_FALSE(gles::isStorageInternalformatListed(false, false, GL_TEXTURE_2D, GL_RGBA));
}
