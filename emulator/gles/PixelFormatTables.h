/*
 * Declares the row layouts and the read-only tables that say which texture formats, types and
 * sizes belong together. A TableView ties a row array to its length, so one range-for loop works
 * on tables of different sizes. The combination tables share a single row type, which lets the
 * same lookup run over one of them or, through the array of pointers, over all of them in turn.
 */
#pragma once
// The constant OpenGL ES pixel-format tables that the texture checks, the
// unpackers and the host backend share. Every array is searched linearly
// from its first row; the first match wins.
#include "gles/GLESTypes.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace gles {

// One combination of the three enums. An internal format may fill several rows, so a check has to
// compare all three fields of the same row.
struct GLESTexFormatTuple {
    GLenum internalformat;
    GLenum format;
    GLenum type;
};

// The size depends on the pair, not on the format alone: GL_RGBA takes 4 bytes with
// GL_UNSIGNED_BYTE but 2 with GL_UNSIGNED_SHORT_4_4_4_4.
struct GLESTexFormatTypeBytes {
    GLenum format;
    GLenum type;
    uint32_t bytesPerPixel;
    uint32_t minimumAlignment;
};

struct SizedTextureInternalFormatRow {
    GLenum internalformat;
    GLenum baseFormat;
    bool colorRenderable;
    bool textureFilterable;
};

// Compressed images are stored in whole blocks, so sizes round up: with 4x4 blocks of 8 bytes, a
// 5x5 image needs 2x2 blocks, or 32 bytes.
struct CompressedInternalFormatBlockRow {
    GLenum internalformat;
    uint32_t blockWidth;
    uint32_t blockHeight;
    uint32_t blockDepth;
    uint32_t bytesPerBlock;
};

// A constant table with its row count.
template <typename Row>
struct TableView {
    // Not owned; the array has to outlive the view and its copies.
    const Row* rows;
    std::size_t count;
    const Row* begin() const { return rows; }
    const Row* end() const { return rows + count; }
    std::size_t size() const { return count; }
};

using FormatCombinationTable = TableView<GLESTexFormatTuple>;
using InternalFormatList = TableView<GLenum>;

extern const TableView<SizedTextureInternalFormatRow> sizedTextureInternalFormatData;
extern const TableView<GLESTexFormatTypeBytes> formatTypetoBytesPerPixelMappings;
extern const TableView<CompressedInternalFormatBlockRow> CompressedInternalFormatBlockData;

extern const FormatCombinationTable validGLES20FormatCombinations;
extern const FormatCombinationTable validGLES30SizedFormatCombinations;
extern const FormatCombinationTable validGLES30SizedDepthFormatCombinations;
extern const FormatCombinationTable validEXT_texture_rgFormatCombinations;
extern const FormatCombinationTable validStencilIndex8Combinations;
extern const FormatCombinationTable validEXT_texture_type_2_10_10_10_REVFormatCombinations;
extern const FormatCombinationTable validOES_depth_textureFormatCombinations;
extern const FormatCombinationTable validOES_packed_depth_stencilFormatCombinations;
extern const FormatCombinationTable validEXT_texture_format_BGRA8888FormatCombinations;
extern const FormatCombinationTable validOES_required_internalformatFormatCombinations;
extern const FormatCombinationTable validOES_required_internalformatWithOES_depth_textureFormatCombinations;
extern const FormatCombinationTable validOES_required_internalformatWithEXT_texture_rgFormatCombinations;
extern const FormatCombinationTable validOES_required_internalformatWithOES_depth_textureWithOES_depth24FormatCombinations;
extern const FormatCombinationTable validOES_required_internalformatWithOES_depth_textureWithOES_depth32FormatCombinations;
extern const FormatCombinationTable validOES_required_internalformatWithOES_packed_depth_stencilFormatCombinations;
extern const FormatCombinationTable validOES_required_internalformatWithEXT_texture_type_2_10_10_10_REVFormatCombinations;
extern const FormatCombinationTable validOES_required_internalformatWithEXT_texture_format_BGRA8888FormatCombinations;

// Every combination table above, in the order in which the backend takes an
// internal format's first row.
constexpr std::size_t FORMAT_COMBINATION_TABLE_COUNT = 17;
// A further table needs both an entry here and a higher count. An initialiser shorter than the
// count still compiles and leaves null pointers at the end.
extern const FormatCombinationTable* const allFormatCombinationTables[FORMAT_COMBINATION_TABLE_COUNT];

extern const InternalFormatList validGLES30CompressedInternalFormats;
extern const InternalFormatList validKHR_texture_compression_astc_ldrInternalFormats;
extern const InternalFormatList validOES_compressed_paletted_textureInternalFormats;
extern const InternalFormatList validOES_compressed_ETC1_RGB8_textureInternalFormats;

// Components per pixel of each unpack format.
extern const std::map<GLenum, uint64_t> numberOfElementsForFormat;

} // namespace gles
