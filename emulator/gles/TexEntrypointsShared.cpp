/*
 * Answers questions about texture uploads and copies: which formats combine, how many bytes an
 * image takes, and whether it fits a bound pixel-unpack buffer. Format questions are linear
 * searches through constant tables. Byte counts are built in 64 bits from the padded row size
 * under the unpack state, and the buffer check for uncompressed data reuses them. The tuple
 * validators all feed one walker, which adds its findings to the caller's TexTupleValidator, so
 * flags pile up over several walks until a match ends them. Lookups that must have a row throw
 * std::logic_error without one, so formats have to be validated before sizes are asked for.
 */
#include "gles/TexEntrypointsShared.h"

#include "gles/EntrypointsShared.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IPixelStoreProperties.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace gles {

namespace {

// One refused copy, with a direction: {GL_R8, GL_R16F} refuses GL_R8 into GL_R16F and says nothing
// about the reverse, which would need a pair of its own.
struct FormatPair {
    GLenum source;
    GLenum destination;
};

// Copies from a framebuffer of the first internal format into a texture of
// the second are refused.
const FormatPair OUT_OF_SPEC_CONVERSIONS[] = {
    {GL_R16I, GL_R32I}, {GL_R16I, GL_R8I},
    {GL_R16UI, GL_R32UI}, {GL_R16UI, GL_R8UI},
    {GL_R32I, GL_R16I}, {GL_R32I, GL_R8I},
    {GL_R32UI, GL_R16UI}, {GL_R32UI, GL_R8UI},
    {GL_R8, GL_R16F}, {GL_R8, GL_R32F}, {GL_R8, GL_R8_SNORM},
    {GL_R8I, GL_R16I}, {GL_R8I, GL_R32I},
    {GL_R8UI, GL_R16UI}, {GL_R8UI, GL_R32UI},
    {GL_RG16I, GL_R32I}, {GL_RG16I, GL_R8I}, {GL_RG16I, GL_RG32I}, {GL_RG16I, GL_RG8I},
    {GL_RG16UI, GL_R32UI}, {GL_RG16UI, GL_R8UI}, {GL_RG16UI, GL_RG32UI}, {GL_RG16UI, GL_RG8UI},
    {GL_RG32I, GL_R16I}, {GL_RG32I, GL_R8I}, {GL_RG32I, GL_RG16I}, {GL_RG32I, GL_RG8I},
    {GL_RG32UI, GL_R16UI}, {GL_RG32UI, GL_R8UI}, {GL_RG32UI, GL_RG16UI}, {GL_RG32UI, GL_RG8UI},
    {GL_RG8, GL_R16F}, {GL_RG8, GL_R32F}, {GL_RG8, GL_R8_SNORM}, {GL_RG8, GL_RG16F}, {GL_RG8, GL_RG32F},
    {GL_RG8, GL_RG8_SNORM},
    {GL_RG8I, GL_R16I}, {GL_RG8I, GL_R32I}, {GL_RG8I, GL_RG16I}, {GL_RG8I, GL_RG32I},
    {GL_RG8UI, GL_R16UI}, {GL_RG8UI, GL_R32UI}, {GL_RG8UI, GL_RG16UI}, {GL_RG8UI, GL_RG32UI},
    {GL_RGB10_A2, GL_ALPHA}, {GL_RGB10_A2, GL_LUMINANCE}, {GL_RGB10_A2, GL_LUMINANCE_ALPHA},
    {GL_RGB10_A2, GL_R11F_G11F_B10F}, {GL_RGB10_A2, GL_R16F}, {GL_RGB10_A2, GL_R32F}, {GL_RGB10_A2, GL_R8},
    {GL_RGB10_A2, GL_R8_SNORM}, {GL_RGB10_A2, GL_RG16F}, {GL_RGB10_A2, GL_RG32F}, {GL_RGB10_A2, GL_RG8},
    {GL_RGB10_A2, GL_RG8_SNORM}, {GL_RGB10_A2, GL_RGB}, {GL_RGB10_A2, GL_RGB16F}, {GL_RGB10_A2, GL_RGB32F},
    {GL_RGB10_A2, GL_RGB565}, {GL_RGB10_A2, GL_RGB5_A1}, {GL_RGB10_A2, GL_RGB8}, {GL_RGB10_A2, GL_RGB8_SNORM},
    {GL_RGB10_A2, GL_RGBA}, {GL_RGB10_A2, GL_RGBA16F}, {GL_RGB10_A2, GL_RGBA32F}, {GL_RGB10_A2, GL_RGBA4},
    {GL_RGB10_A2, GL_RGBA8}, {GL_RGB10_A2, GL_RGBA8_SNORM},
    {GL_RGB10_A2UI, GL_R16UI}, {GL_RGB10_A2UI, GL_R32UI}, {GL_RGB10_A2UI, GL_R8UI}, {GL_RGB10_A2UI, GL_RG16UI},
    {GL_RGB10_A2UI, GL_RG32UI}, {GL_RGB10_A2UI, GL_RG8UI}, {GL_RGB10_A2UI, GL_RGB16UI}, {GL_RGB10_A2UI, GL_RGB32UI},
    {GL_RGB10_A2UI, GL_RGB8UI}, {GL_RGB10_A2UI, GL_RGBA16UI}, {GL_RGB10_A2UI, GL_RGBA32UI},
    {GL_RGB10_A2UI, GL_RGBA8UI},
    {GL_RGB565, GL_R11F_G11F_B10F}, {GL_RGB565, GL_R16F}, {GL_RGB565, GL_R32F}, {GL_RGB565, GL_R8},
    {GL_RGB565, GL_R8_SNORM}, {GL_RGB565, GL_RG16F}, {GL_RGB565, GL_RG32F}, {GL_RGB565, GL_RG8},
    {GL_RGB565, GL_RG8_SNORM}, {GL_RGB565, GL_RGB16F}, {GL_RGB565, GL_RGB32F}, {GL_RGB565, GL_RGB8},
    {GL_RGB565, GL_RGB8_SNORM},
    {GL_RGB5_A1, GL_R11F_G11F_B10F}, {GL_RGB5_A1, GL_R16F}, {GL_RGB5_A1, GL_R32F}, {GL_RGB5_A1, GL_R8},
    {GL_RGB5_A1, GL_R8_SNORM}, {GL_RGB5_A1, GL_RG16F}, {GL_RGB5_A1, GL_RG32F}, {GL_RGB5_A1, GL_RG8},
    {GL_RGB5_A1, GL_RG8_SNORM}, {GL_RGB5_A1, GL_RGB10_A2}, {GL_RGB5_A1, GL_RGB16F}, {GL_RGB5_A1, GL_RGB32F},
    {GL_RGB5_A1, GL_RGB565}, {GL_RGB5_A1, GL_RGB8}, {GL_RGB5_A1, GL_RGB8_SNORM}, {GL_RGB5_A1, GL_RGBA16F},
    {GL_RGB5_A1, GL_RGBA32F}, {GL_RGB5_A1, GL_RGBA4}, {GL_RGB5_A1, GL_RGBA8}, {GL_RGB5_A1, GL_RGBA8_SNORM},
    {GL_RGB8, GL_R11F_G11F_B10F}, {GL_RGB8, GL_R16F}, {GL_RGB8, GL_R32F}, {GL_RGB8, GL_R8_SNORM}, {GL_RGB8, GL_RG16F},
    {GL_RGB8, GL_RG32F}, {GL_RGB8, GL_RG8_SNORM}, {GL_RGB8, GL_RGB16F}, {GL_RGB8, GL_RGB32F}, {GL_RGB8, GL_RGB565},
    {GL_RGB8, GL_RGB8_SNORM},
    {GL_RGBA16I, GL_R32I}, {GL_RGBA16I, GL_R8I}, {GL_RGBA16I, GL_RG32I}, {GL_RGBA16I, GL_RG8I},
    {GL_RGBA16I, GL_RGB32I}, {GL_RGBA16I, GL_RGB8I}, {GL_RGBA16I, GL_RGBA32I}, {GL_RGBA16I, GL_RGBA8I},
    {GL_RGBA16UI, GL_R32UI}, {GL_RGBA16UI, GL_R8UI}, {GL_RGBA16UI, GL_RG32UI}, {GL_RGBA16UI, GL_RG8UI},
    {GL_RGBA16UI, GL_RGB10_A2UI}, {GL_RGBA16UI, GL_RGB32UI}, {GL_RGBA16UI, GL_RGB8UI}, {GL_RGBA16UI, GL_RGBA32UI},
    {GL_RGBA16UI, GL_RGBA8UI},
    {GL_RGBA32I, GL_R16I}, {GL_RGBA32I, GL_R8I}, {GL_RGBA32I, GL_RG16I}, {GL_RGBA32I, GL_RG8I},
    {GL_RGBA32I, GL_RGB16I}, {GL_RGBA32I, GL_RGB8I}, {GL_RGBA32I, GL_RGBA16I}, {GL_RGBA32I, GL_RGBA8I},
    {GL_RGBA32UI, GL_R16UI}, {GL_RGBA32UI, GL_R8UI}, {GL_RGBA32UI, GL_RG16UI}, {GL_RGBA32UI, GL_RG8UI},
    {GL_RGBA32UI, GL_RGB10_A2UI}, {GL_RGBA32UI, GL_RGB16UI}, {GL_RGBA32UI, GL_RGB8UI}, {GL_RGBA32UI, GL_RGBA16UI},
    {GL_RGBA32UI, GL_RGBA8UI},
    {GL_RGBA4, GL_R11F_G11F_B10F}, {GL_RGBA4, GL_R16F}, {GL_RGBA4, GL_R32F}, {GL_RGBA4, GL_R8},
    {GL_RGBA4, GL_R8_SNORM}, {GL_RGBA4, GL_RG16F}, {GL_RGBA4, GL_RG32F}, {GL_RGBA4, GL_RG8}, {GL_RGBA4, GL_RG8_SNORM},
    {GL_RGBA4, GL_RGB10_A2}, {GL_RGBA4, GL_RGB16F}, {GL_RGBA4, GL_RGB32F}, {GL_RGBA4, GL_RGB565},
    {GL_RGBA4, GL_RGB5_A1}, {GL_RGBA4, GL_RGB8}, {GL_RGBA4, GL_RGB8_SNORM}, {GL_RGBA4, GL_RGBA16F},
    {GL_RGBA4, GL_RGBA32F}, {GL_RGBA4, GL_RGBA8}, {GL_RGBA4, GL_RGBA8_SNORM},
    {GL_RGBA8, GL_R11F_G11F_B10F}, {GL_RGBA8, GL_R16F}, {GL_RGBA8, GL_R32F}, {GL_RGBA8, GL_R8_SNORM},
    {GL_RGBA8, GL_RG16F}, {GL_RGBA8, GL_RG32F}, {GL_RGBA8, GL_RG8_SNORM}, {GL_RGBA8, GL_RGB10_A2},
    {GL_RGBA8, GL_RGB16F}, {GL_RGBA8, GL_RGB32F}, {GL_RGBA8, GL_RGB565}, {GL_RGBA8, GL_RGB5_A1},
    {GL_RGBA8, GL_RGB8_SNORM}, {GL_RGBA8, GL_RGBA16F}, {GL_RGBA8, GL_RGBA32F}, {GL_RGBA8, GL_RGBA4},
    {GL_RGBA8, GL_RGBA8_SNORM},
    {GL_RGBA8I, GL_R16I}, {GL_RGBA8I, GL_R32I}, {GL_RGBA8I, GL_RG16I}, {GL_RGBA8I, GL_RG32I}, {GL_RGBA8I, GL_RGB16I},
    {GL_RGBA8I, GL_RGB32I}, {GL_RGBA8I, GL_RGBA16I}, {GL_RGBA8I, GL_RGBA32I},
    {GL_RGBA8UI, GL_R16UI}, {GL_RGBA8UI, GL_R32UI}, {GL_RGBA8UI, GL_RG16UI}, {GL_RGBA8UI, GL_RG32UI},
    {GL_RGBA8UI, GL_RGB10_A2UI}, {GL_RGBA8UI, GL_RGB16UI}, {GL_RGBA8UI, GL_RGB32UI}, {GL_RGBA8UI, GL_RGBA16UI},
    {GL_RGBA8UI, GL_RGBA32UI},
};

// Returns a pointer into the table itself, or null for a format that has no row. Null is a normal
// answer here; sizedRow turns it into an exception for callers that cannot go on without the row.
const SizedTextureInternalFormatRow* findSized(GLenum internalformat)
{
    for (const auto& row : sizedTextureInternalFormatData) {
        if (row.internalformat == internalformat) {
            return &row;
        }
    }
    return nullptr;
}

const SizedTextureInternalFormatRow& sizedRow(GLenum internalformat)
{
    const auto* row = findSized(internalformat);
    if (row == nullptr) {
        // Reaching this means the caller skipped isSizedTextureInternalFormat, so it is raised as
        // a programming error and not as a GL error.
        throw std::logic_error("Input internal format is not sized or not valid");
    }
    return *row;
}

bool contains(const InternalFormatList& list, GLenum internalformat)
{
    return std::find(list.begin(), list.end(), internalformat) != list.end();
}

// Bytes of one OES paletted image: the palette, then one index per pixel of
// 4 bits (16-entry palettes) or 8 bits (256-entry palettes).
uint64_t palettedDataSize(GLenum internalformat, uint64_t width, uint64_t height)
{
    struct Palette {
        GLenum format;
        // Also decides the index width below: 16 entries need 4 bits per pixel, otherwise a pixel
        // takes a whole byte.
        uint64_t entries;
        uint64_t entryBytes;
    };
    static const Palette PALETTES[] = {
        {GL_PALETTE4_RGB8_OES, 16, 3},    {GL_PALETTE4_RGBA8_OES, 16, 4},  {GL_PALETTE4_R5_G6_B5_OES, 16, 2},
        {GL_PALETTE4_RGBA4_OES, 16, 2},   {GL_PALETTE4_RGB5_A1_OES, 16, 2}, {GL_PALETTE8_RGB8_OES, 256, 3},
        {GL_PALETTE8_RGBA8_OES, 256, 4},  {GL_PALETTE8_R5_G6_B5_OES, 256, 2}, {GL_PALETTE8_RGBA4_OES, 256, 2},
        {GL_PALETTE8_RGB5_A1_OES, 256, 2},
    };
    for (const Palette& p : PALETTES) {
        if (p.format == internalformat) {
            // Both factors are already 64 bits wide, so two 32-bit dimensions multiply without
            // wrapping.
            const uint64_t pixels = width * height;
            // Half a byte per index rounds up: an odd pixel count still needs its last byte.
            const uint64_t indexBytes = p.entries == 16 ? (pixels + 1) / 2 : pixels;
            // A 5x3 image in GL_PALETTE4_RGB8_OES has 15 pixels: 16 * 3 = 48 palette bytes plus
            // (15 + 1) / 2 = 8 index bytes, 56 in all.
            return p.entries * p.entryBytes + indexBytes;
        }
    }
    // A format without a palette row counts as 0 bytes, which in the size check below matches
    // nothing but an image size of 0. A format added to the paletted list therefore needs a row
    // here too.
    return 0;
}

// Division rounded up: 5 over 4 gives 2, and 0 gives 0. The divisor must not be 0.
uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Row bytes of an upload: rows of 'row length' pixels padded to the larger
// of the unpack alignment and the type's own alignment.
uint64_t alignedRowBytes(const IPixelStoreProperties& unpack, unsigned bytesPerPixel, unsigned minimumAlignment,
                         unsigned width)
{
    // A row length of 0 means that rows are as wide as the image. A larger value makes the count
    // follow the layout of the source memory, not the width being uploaded.
    const uint64_t rowLength = unpack.getUnpackRowLength() > 0 ? uint64_t(unpack.getUnpackRowLength()) : width;
    // The alignment is compared with 1 while still signed, so that zero or a negative value
    // becomes 1. Converted first, a negative value would turn into a huge alignment, and a zero
    // could reach the division below.
    const uint64_t alignment =
        std::max<uint64_t>(std::max<int64_t>(unpack.getUnpackAlignment(), 1), minimumAlignment);
    // Three bytes per pixel, a width of 5 and an alignment of 4 give 15 bytes, rounded up to 16.
    // The product is formed in 64 bits.
    return ceilDiv(uint64_t(bytesPerPixel) * rowLength, alignment) * alignment;
}

// True when [offset, offset + bytes) lies inside a store of 'size' bytes.
bool fitsInBuffer(uint64_t size, uint64_t offset, uint64_t bytes) { return bytes <= size && offset <= size - bytes; }

// Shared by both buffer checks, so that the same condition is logged in the same words whichever
// kind of upload ran into it.
const char* const MAPPED =
    "There is a buffer bound to GL_PIXEL_UNPACK_BUFFER and it is currently mapped";
const char* const BEYOND_END = "There is a buffer bound to GL_PIXEL_UNPACK_BUFFER and storing texture data would "
                               "access memory beyond the end of the buffer";
const char* const NOT_ALIGNED =
    "There is a buffer bound to GL_PIXEL_UNPACK_BUFFER and data (which is an offset into the buffer if a buffer is "
    "bound) is not evenly divisible by the number of machine units needed to store in memory the corresponding GL "
    "data type";

// Walks the tables in order; a match ends the whole walk.
void walk(TexTupleValidator& v, std::initializer_list<const FormatCombinationTable*> tables)
{
    // Without a match every row of every table is visited, so the seen flags do not depend on the
    // order of the tables. The order only decides how soon a match is found and which flags were
    // set before it.
    for (const FormatCombinationTable* table : tables) {
        for (const GLESTexFormatTuple& row : *table) {
            // The match may come from an earlier call on the same validator. This test makes later
            // walks do nothing, which lets the validators below chain walks without looking at the
            // result in between.
            if (v.matchFound) {
                return;
            }
            // The internal format counts as seen only when its row has a different format or type.
            // A match on the first row leaves internalformatSeen false, so matchFound has to be
            // read before the seen flags.
            if (row.internalformat == v.internalformat) {
                if (row.format == v.format && row.type == v.type) {
                    v.matchFound = true;
                    return;
                }
                v.internalformatSeen = true;
            }
            // Format and type are noted on their own, whatever internal format the row has. They
            // tell a value that no walked table knows from a known value in a wrong combination.
            v.formatSeen = v.formatSeen || row.format == v.format;
            v.typeSeen = v.typeSeen || row.type == v.type;
        }
    }
}

// The unsized ES 2.0 combinations with the extensions every texture target takes.
void walkGLES20Unsized(TexTupleValidator& v)
{
    walk(v, {&validGLES20FormatCombinations, &validEXT_texture_rgFormatCombinations,
             &validEXT_texture_type_2_10_10_10_REVFormatCombinations,
             &validEXT_texture_format_BGRA8888FormatCombinations});
}

} // namespace

// A power of two has a single bit set, and subtracting 1 clears it: 8 & 7 is 0, while 6 & 5 is 4.
// Zero needs its own test because 0 & (0 - 1) is 0 as well.
bool isPowerOfTwo(unsigned value) { return value != 0 && (value & (value - 1)) == 0; }

// Returns a reference to the table row. Format and type must match in the same row, and a pair
// that no row holds throws, so the tuple has to be validated before this is called.
const GLESTexFormatTypeBytes& getBytesPerPixelAndMinimumAlignmentForFormatAndType(GLenum format, GLenum type)
{
    for (const auto& row : formatTypetoBytesPerPixelMappings) {
        if (row.format == format && row.type == type) {
            return row;
        }
    }
    throw std::logic_error("Format and type combination is invalid");
}

bool isSizedTextureInternalFormat(GLenum internalformat) { return findSized(internalformat) != nullptr; }

// Throws std::logic_error for a format without a row in the sized table. Ask
// isSizedTextureInternalFormat first when the format may be unsized or unknown.
bool isSizedTextureInternalFormatColorRenderable(GLenum internalformat)
{
    return sizedRow(internalformat).colorRenderable;
}

// Throws like the colour-renderable query above; the texture completeness test guards its call
// with isSizedTextureInternalFormat for this reason.
bool isSizedTextureInternalFormatTextureFilterable(GLenum internalformat)
{
    return sizedRow(internalformat).textureFilterable;
}

// A format is compressed when one of these four lists names it. Each listed format also needs size
// data, either a palette row in palettedDataSize or a row in CompressedInternalFormatBlockData, or
// the image size check cannot handle it.
bool isCompressedInternalFormat(GLenum internalformat)
{
    return contains(validGLES30CompressedInternalFormats, internalformat) ||
           contains(validKHR_texture_compression_astc_ldrInternalFormats, internalformat) ||
           contains(validOES_compressed_paletted_textureInternalFormats, internalformat) ||
           contains(validOES_compressed_ETC1_RGB8_textureInternalFormats, internalformat);
}

// Compares exact enum values, with no mapping between sized and unsized formats. False says only
// that the pair is not in the table, not that the copy is valid in other respects.
bool isOutOfSpecFormatConversion(GLenum sourceInternalformat, GLenum destinationInternalformat)
{
    for (const FormatPair& pair : OUT_OF_SPEC_CONVERSIONS) {
        if (pair.source == sourceInternalformat && pair.destination == destinationInternalformat) {
            return true;
        }
    }
    return false;
}

// The image size must equal the computed size exactly; a larger buffer is refused just like a
// smaller one. The format must already have passed isCompressedInternalFormat, because one without
// size data throws.
bool isImageSizeValidForDimensionsAndCompressedInternalFormat(GLenum internalformat, unsigned width, unsigned height,
                                                               unsigned depth, GLsizei imageSize)
{
    uint64_t expected = 0;
    if (contains(validOES_compressed_paletted_textureInternalFormats, internalformat)) {
        // The depth multiplies the whole image, palette included: a 5x3 image of 56 bytes with a
        // depth of 2 is expected to take 112.
        expected = palettedDataSize(internalformat, width, height) * depth;
    } else {
        const CompressedInternalFormatBlockRow* block = nullptr;
        for (const auto& row : CompressedInternalFormatBlockData) {
            if (row.internalformat == internalformat) {
                block = &row;
                break;
            }
        }
        if (block == nullptr) {
            throw std::logic_error("No data found for given compressed internal format. This is a programming error");
        }
        // Partly covered blocks are stored whole, so each dimension is rounded up to blocks. With
        // 4x4x1 blocks of 8 bytes, a 5x5 image takes 2 * 2 blocks, or 32 bytes. A dimension of 0
        // gives an expected size of 0.
        expected = uint64_t(block->bytesPerBlock) * ceilDiv(depth, block->blockDepth) *
                   ceilDiv(height, block->blockHeight) * ceilDiv(width, block->blockWidth);
    }
    // Counted in 64 bits so that a huge image cannot wrap onto a small size.
    return imageSize >= 0 && expected == uint64_t(imageSize);
}

// Every row counts with its padding, the last one included: 5x2 pixels of 3 bytes at an alignment
// of 4 give 2 * 16 = 32. A height of 0 gives 0.
uint64_t getNumberOfBytesRequiredToRead2DTextureData(const IPixelStoreProperties& unpack, unsigned bytesPerPixel,
                                                     unsigned minimumAlignment, unsigned width, unsigned height)
{
    return uint64_t(height) * alignedRowBytes(unpack, bytesPerPixel, minimumAlignment, width);
}

uint64_t getNumberOfBytesRequiredToRead3DTextureData(const IPixelStoreProperties& unpack, unsigned bytesPerPixel,
                                                     unsigned minimumAlignment, unsigned width, unsigned height,
                                                     unsigned depth)
{
    // An image height of 0 falls back to the real height. Otherwise it sets the distance between
    // layers, so it replaces the height in the 2D count.
    const unsigned imageHeight =
        unpack.getUnpackImageHeight() > 0 ? unsigned(unpack.getUnpackImageHeight()) : height;
    // With padded rows of 16 bytes, an image height of 4 and a depth of 3, the count is 16 * 4 * 3
    // = 192, even if only 2 rows of each layer are uploaded.
    return getNumberOfBytesRequiredToRead2DTextureData(unpack, bytesPerPixel, minimumAlignment, width, imageHeight) *
           depth;
}

// Takes the byte count from the caller, since compressed data does not follow the row layout used
// for uncompressed uploads. It does not compare that count with the format;
// isImageSizeValidForDimensionsAndCompressedInternalFormat does that.
bool isValidBoundPixelUnpackBufferForCompressedImageSize(IGlesContext& context, GLsizei imageSize, const void* data,
                                                         const char* function, unsigned line)
{
    const auto buffer = context.getBufferObjectTargetBinding(GL_PIXEL_UNPACK_BUFFER);
    // Without a bound buffer there is no store to measure against, so the check passes.
    if (!buffer) {
        return true;
    }
    if (buffer->isMappingActive()) {
        glErrorAndLog(context, GL_INVALID_OPERATION, MAPPED, function, int(line));
        return false;
    }
    const uint64_t offset = reinterpret_cast<uintptr_t>(data);
    // A negative size counts as 0 bytes, so that the cast cannot turn it into a huge range. The
    // offset must still lie within the buffer.
    const uint64_t bytes = imageSize > 0 ? uint64_t(imageSize) : 0;
    // The range test subtracts instead of adding, so a large offset cannot wrap around. With 100
    // bytes in the buffer, 20 to read and an offset of 90, it compares 90 with 80 and fails.
    if (!fitsInBuffer(buffer->getSize(), offset, bytes)) {
        glErrorAndLog(context, GL_INVALID_OPERATION, BEYOND_END, function, int(line));
        return false;
    }
    return true;
}

// Common body of the 2D and 3D checks. A failed check logs one GL error and returns at once, so a
// mapped buffer is reported before its range is looked at.
bool isValidBoundPixelUnpackBufferForFormatAndTypeImpl(IGlesContext& context, GLenum format, GLenum type,
                                                       unsigned width, unsigned height, unsigned depth,
                                                       const void* data, bool is2D, const char* function,
                                                       unsigned line)
{
    // Asked on every upload: the binding is looked at without a share of it.
    const IBufferObject* const buffer = context.findBufferObjectTargetBinding(GL_PIXEL_UNPACK_BUFFER);
    if (buffer == nullptr) {
        return true;
    }
    if (buffer->isMappingActive()) {
        glErrorAndLog(context, GL_INVALID_OPERATION, MAPPED, function, int(line));
        return false;
    }
    // Throws for an unknown format and type pair. This is reached only with an unmapped buffer
    // bound, so a missing validation in a caller may stay unnoticed in uploads from client memory.
    const GLESTexFormatTypeBytes& row = getBytesPerPixelAndMinimumAlignmentForFormatAndType(format, type);
    const IPixelStoreProperties& unpack = context.getPixelStoreProperties();
    // The 2D count leaves out both the depth and the unpack image height, which must not influence
    // a 2D upload even when the context has it set.
    const uint64_t bytes =
        is2D ? getNumberOfBytesRequiredToRead2DTextureData(unpack, row.bytesPerPixel, row.minimumAlignment, width,
                                                           height)
             : getNumberOfBytesRequiredToRead3DTextureData(unpack, row.bytesPerPixel, row.minimumAlignment, width,
                                                           height, depth);
    const uint64_t offset = reinterpret_cast<uintptr_t>(data);
    if (!fitsInBuffer(buffer->getSize(), offset, bytes)) {
        glErrorAndLog(context, GL_INVALID_OPERATION, BEYOND_END, function, int(line));
        return false;
    }
    const uint64_t alignment = std::max<uint64_t>(std::max<int64_t>(unpack.getUnpackAlignment(), 1),
                                                  row.minimumAlignment);
    if (offset % alignment != 0) {
        glErrorAndLog(context, GL_INVALID_OPERATION, NOT_ALIGNED, function, int(line));
        return false;
    }
    return true;
}

bool isValidBoundPixelUnpackBufferForFormatAndType2D(IGlesContext& context, GLenum format, GLenum type, unsigned width,
                                                     unsigned height, const void* data, const char* function,
                                                     unsigned line)
{
    // The depth of 1 only fills the parameter; the true that follows selects the 2D count, which
    // does not use it.
    return isValidBoundPixelUnpackBufferForFormatAndTypeImpl(context, format, type, width, height, 1, data, true,
                                                             function, line);
}

bool isValidBoundPixelUnpackBufferForFormatAndType3D(IGlesContext& context, GLenum format, GLenum type, unsigned width,
                                                     unsigned height, unsigned depth, const void* data,
                                                     const char* function, unsigned line)
{
    // The false selects the 3D count, so the unpack image height applies here even when the depth
    // is 1.
    return isValidBoundPixelUnpackBufferForFormatAndTypeImpl(context, format, type, width, height, depth, data, false,
                                                             function, line);
}

namespace {

// Stencil-index textures, as the stencil texture extension offers them: 2D,
// 2D-array and both cube kinds, whose faces come here one at a time; 3D
// textures take no stencil format.
bool takesStencilIndex8(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_2D:
    case GL_TEXTURE_2D_ARRAY:
    case GL_TEXTURE_CUBE_MAP:
    case GL_TEXTURE_CUBE_MAP_ARRAY:
    case GL_TEXTURE_CUBE_MAP_POSITIVE_X:
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_X:
    case GL_TEXTURE_CUBE_MAP_POSITIVE_Y:
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_Y:
    case GL_TEXTURE_CUBE_MAP_POSITIVE_Z:
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_Z: return true;
    default: return false;
    }
}

} // namespace

// Starts from the 3D tables, which hold for every target, and adds what only 2D uploads take. A
// table added to validateGLES20SizedTexture3DTexTuple therefore reaches this function and its
// callers as well.
void validateGLES20SizedTexture2DTexTuple(TexTupleValidator& v, GLenum target)
{
    validateGLES20SizedTexture3DTexTuple(v, target);
    walk(v, {&validOES_required_internalformatWithEXT_texture_format_BGRA8888FormatCombinations});
    // Depth and depth-stencil formats go to plain 2D textures only; for a cube face these walks
    // are skipped, and the combination stays unmatched unless another table has it.
    if (target == GL_TEXTURE_2D) {
        walk(v, {&validOES_required_internalformatWithOES_packed_depth_stencilFormatCombinations,
                 &validOES_required_internalformatWithOES_depth_textureFormatCombinations,
                 &validOES_required_internalformatWithOES_depth_textureWithOES_depth24FormatCombinations});
    }
}

// Adds the unsized combinations to the sized ones, with the unsized depth tables again limited to
// GL_TEXTURE_2D.
void validateGLES20Texture2DTexTuple(TexTupleValidator& v, GLenum target)
{
    walkGLES20Unsized(v);
    validateGLES20SizedTexture2DTexTuple(v, target);
    if (target == GL_TEXTURE_2D) {
        walk(v, {&validOES_depth_textureFormatCombinations, &validOES_packed_depth_stencilFormatCombinations});
    }
}

void validateGLES30SizedTexture2DTexTuple(TexTupleValidator& v, GLenum target)
{
    walk(v, {&validGLES30SizedFormatCombinations, &validGLES30SizedDepthFormatCombinations,
             &validOES_required_internalformatWithEXT_texture_format_BGRA8888FormatCombinations});
    if (takesStencilIndex8(target)) {
        walk(v, {&validStencilIndex8Combinations});
    }
}

// The sized walk sits between the unsized tables. Moving it would not change whether a match is
// found, since the results add up on the same validator.
void validateGLES30Texture2DTexTuple(TexTupleValidator& v, GLenum target)
{
    walk(v, {&validGLES20FormatCombinations, &validEXT_texture_format_BGRA8888FormatCombinations});
    validateGLES30SizedTexture2DTexTuple(v, target);
    walk(v, {&validEXT_texture_rgFormatCombinations, &validEXT_texture_type_2_10_10_10_REVFormatCombinations});
    if (target == GL_TEXTURE_2D) {
        walk(v, {&validOES_depth_textureFormatCombinations, &validOES_packed_depth_stencilFormatCombinations});
    }
}

// The target stays unnamed because these tables apply to all targets; the parameter keeps the
// signature equal to that of the other validators.
void validateGLES20SizedTexture3DTexTuple(TexTupleValidator& v, GLenum)
{
    walk(v, {&validOES_required_internalformatFormatCombinations,
             &validOES_required_internalformatWithEXT_texture_rgFormatCombinations,
             &validOES_required_internalformatWithEXT_texture_type_2_10_10_10_REVFormatCombinations});
}

void validateGLES20Texture3DTexTuple(TexTupleValidator& v, GLenum target)
{
    walkGLES20Unsized(v);
    validateGLES20SizedTexture3DTexTuple(v, target);
}

// Also serves array targets, which is why the target matters: depth formats are walked for
// anything but GL_TEXTURE_3D, and stencil indices where takesStencilIndex8 allows them.
void validateGLES30SizedTexture3DTexTuple(TexTupleValidator& v, GLenum target)
{
    walk(v, {&validGLES30SizedFormatCombinations,
             &validOES_required_internalformatWithEXT_texture_format_BGRA8888FormatCombinations});
    if (target != GL_TEXTURE_3D) {
        walk(v, {&validGLES30SizedDepthFormatCombinations});
    }
    if (takesStencilIndex8(target)) {
        walk(v, {&validStencilIndex8Combinations});
    }
}

// Joins the unsized combinations with the sized walk. The unsized depth tables that the 2D version
// adds for GL_TEXTURE_2D are not walked here.
void validateGLES30Texture3DTexTuple(TexTupleValidator& v, GLenum target)
{
    walkGLES20Unsized(v);
    validateGLES30SizedTexture3DTexTuple(v, target);
}

} // namespace gles
