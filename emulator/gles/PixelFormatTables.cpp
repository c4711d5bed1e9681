/*
 * Holds the constant tables that describe texture formats: properties of sized formats, client
 * bytes per pixel, compressed block sizes, and the accepted combinations of internal format,
 * format and type. The rows sit in arrays private to this file, and the exported names are views
 * of them, a pointer with a length. Nothing here searches the tables; that is left to the code
 * that reads the views. The combination tables are split by API version and extension, and one
 * array at the end gathers them for code that has to walk them all.
 */
#include "gles/PixelFormatTables.h"

namespace gles {

namespace {

// Takes the length from the array type, so adding or removing a row needs no count to be updated;
// EXT_RG, for example, yields a length of 2. No rows are copied, so the array must live as long as
// the view, which the namespace-scope arrays below do.
template <typename Row, std::size_t N>
constexpr TableView<Row> view(const Row (&rows)[N])
{
    return {rows, N};
}

// An internal format appears once, so a search can stop at the first match. The two flags are
// independent: GL_RGB10_A2UI can be rendered to but not filtered, GL_RGB9_E5 is the reverse, and
// GL_RGB32F is neither. The integer formats are all marked not filterable, and those with three
// components are not renderable either. Depth and stencil formats have no row, so a lookup for one
// finds nothing.
const SizedTextureInternalFormatRow SIZED[] = {
    // OpenGL ES 3.0 sized colour formats: internal format, base, renderable, filterable.
    {GL_R8, GL_RED, true, true},
    {GL_R8_SNORM, GL_RED, false, true},
    {GL_RG8, GL_RG, true, true},
    {GL_RG8_SNORM, GL_RG, false, true},
    {GL_RGB8, GL_RGB, true, true},
    {GL_RGB8_SNORM, GL_RGB, false, true},
    {GL_RGB565, GL_RGB, true, true},
    {GL_RGBA4, GL_RGBA, true, true},
    {GL_RGB5_A1, GL_RGBA, true, true},
    {GL_RGBA8, GL_RGBA, true, true},
    {GL_RGBA8_SNORM, GL_RGBA, false, true},
    {GL_RGB10_A2, GL_RGBA, true, true},
    {GL_RGB10_A2UI, GL_RGBA, true, false},
    {GL_SRGB8, GL_RGB, false, true},
    {GL_SRGB8_ALPHA8, GL_RGBA, true, true},
    {GL_R16F, GL_RED, false, true},
    {GL_RG16F, GL_RG, false, true},
    {GL_RGB16F, GL_RGB, false, true},
    {GL_RGBA16F, GL_RGBA, false, true},
    {GL_R32F, GL_RED, false, false},
    {GL_RG32F, GL_RG, false, false},
    {GL_RGB32F, GL_RGB, false, false},
    {GL_RGBA32F, GL_RGBA, false, false},
    {GL_R11F_G11F_B10F, GL_RGB, false, true},
    {GL_RGB9_E5, GL_RGB, false, true},
    {GL_R8I, GL_RED, true, false},
    {GL_R8UI, GL_RED, true, false},
    {GL_R16I, GL_RED, true, false},
    {GL_R16UI, GL_RED, true, false},
    {GL_R32I, GL_RED, true, false},
    {GL_R32UI, GL_RED, true, false},
    {GL_RG8I, GL_RG, true, false},
    {GL_RG8UI, GL_RG, true, false},
    {GL_RG16I, GL_RG, true, false},
    {GL_RG16UI, GL_RG, true, false},
    {GL_RG32I, GL_RG, true, false},
    {GL_RG32UI, GL_RG, true, false},
    {GL_RGB8I, GL_RGB, false, false},
    {GL_RGB8UI, GL_RGB, false, false},
    {GL_RGB16I, GL_RGB, false, false},
    {GL_RGB16UI, GL_RGB, false, false},
    {GL_RGB32I, GL_RGB, false, false},
    {GL_RGB32UI, GL_RGB, false, false},
    {GL_RGBA8I, GL_RGBA, true, false},
    {GL_RGBA8UI, GL_RGBA, true, false},
    {GL_RGBA16I, GL_RGBA, true, false},
    {GL_RGBA16UI, GL_RGBA, true, false},
    {GL_RGBA32I, GL_RGBA, true, false},
    {GL_RGBA32UI, GL_RGBA, true, false},
    // Sized formats of the OpenGL ES 2.0 format extensions.
    {GL_LUMINANCE8_ALPHA8_OES, GL_LUMINANCE_ALPHA, true, true},
    {GL_LUMINANCE4_ALPHA4_OES, GL_LUMINANCE_ALPHA, true, true},
    {GL_LUMINANCE8_OES, GL_LUMINANCE, true, true},
    {GL_ALPHA8_OES, GL_ALPHA, true, true},
    {GL_RGB10_EXT, GL_RGB, true, true},
    {GL_BGRA8_EXT, GL_BGRA_EXT, true, true},
};

// Columns are format, type, bytes per pixel and the size of one unit of the type. For unpacked
// types the third is components times unit: GL_RGB with GL_FLOAT is 3 * 4 = 12. A packed type
// holds the whole pixel in one unit, so both numbers are equal, as in 2 and 2 for
// GL_UNSIGNED_SHORT_5_6_5. GL_HALF_FLOAT and GL_HALF_FLOAT_OES are different values and need rows
// of their own. The format and type pairs of the combination tables below all have a row here; a
// new pair there needs one too.
const GLESTexFormatTypeBytes BYTES[] = {
    {GL_RGBA, GL_UNSIGNED_BYTE, 4, 1},
    {GL_RGBA, GL_BYTE, 4, 1},
    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, 2},
    {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, 2},
    {GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4, 4},
    {GL_RGBA, GL_HALF_FLOAT, 8, 2},
    {GL_RGBA, GL_FLOAT, 16, 4},
    {GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 4, 1},
    {GL_RGBA_INTEGER, GL_BYTE, 4, 1},
    {GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, 8, 2},
    {GL_RGBA_INTEGER, GL_SHORT, 8, 2},
    {GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16, 4},
    {GL_RGBA_INTEGER, GL_INT, 16, 4},
    {GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, 4, 4},
    {GL_RGB, GL_UNSIGNED_BYTE, 3, 1},
    {GL_RGB, GL_BYTE, 3, 1},
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, 2},
    {GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 4, 4},
    {GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, 4, 4},
    {GL_RGB, GL_HALF_FLOAT, 6, 2},
    {GL_RGB, GL_FLOAT, 12, 4},
    {GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV, 4, 4},
    {GL_RGB_INTEGER, GL_UNSIGNED_BYTE, 3, 1},
    {GL_RGB_INTEGER, GL_BYTE, 3, 1},
    {GL_RGB_INTEGER, GL_UNSIGNED_SHORT, 6, 2},
    {GL_RGB_INTEGER, GL_SHORT, 6, 2},
    {GL_RGB_INTEGER, GL_UNSIGNED_INT, 12, 4},
    {GL_RGB_INTEGER, GL_INT, 12, 4},
    {GL_RG, GL_UNSIGNED_BYTE, 2, 1},
    {GL_RG, GL_BYTE, 2, 1},
    {GL_RG, GL_HALF_FLOAT, 4, 2},
    {GL_RG, GL_FLOAT, 8, 4},
    {GL_RG, GL_HALF_FLOAT_OES, 4, 2},
    {GL_RG_INTEGER, GL_UNSIGNED_BYTE, 2, 1},
    {GL_RG_INTEGER, GL_BYTE, 2, 1},
    {GL_RG_INTEGER, GL_UNSIGNED_SHORT, 4, 2},
    {GL_RG_INTEGER, GL_SHORT, 4, 2},
    {GL_RG_INTEGER, GL_UNSIGNED_INT, 8, 4},
    {GL_RG_INTEGER, GL_INT, 8, 4},
    {GL_RED, GL_UNSIGNED_BYTE, 1, 1},
    {GL_RED, GL_BYTE, 1, 1},
    {GL_RED, GL_HALF_FLOAT, 2, 2},
    {GL_RED, GL_FLOAT, 4, 4},
    {GL_RED, GL_HALF_FLOAT_OES, 2, 2},
    {GL_RED_INTEGER, GL_UNSIGNED_BYTE, 1, 1},
    {GL_RED_INTEGER, GL_BYTE, 1, 1},
    {GL_RED_INTEGER, GL_UNSIGNED_SHORT, 2, 2},
    {GL_RED_INTEGER, GL_SHORT, 2, 2},
    {GL_RED_INTEGER, GL_UNSIGNED_INT, 4, 4},
    {GL_RED_INTEGER, GL_INT, 4, 4},
    {GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, 2},
    {GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, 4},
    {GL_DEPTH_COMPONENT, GL_FLOAT, 4, 4},
    {GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, 4},
    {GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 8, 8},
    {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2, 1},
    {GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, 1},
    {GL_ALPHA, GL_UNSIGNED_BYTE, 1, 1},
    {GL_BGRA_EXT, GL_UNSIGNED_BYTE, 4, 1},
    {GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, 1, 1},
};

// Columns are block width, height and depth in texels, then bytes per block. Sizes are counted in
// whole blocks, with partial ones rounded up: a 17x11 image in the 8x5 ASTC format takes 3 * 3
// blocks of 16 bytes, 144 in all. The formats of ETC2_EAC, ASTC_LDR and ETC1 below all have a row;
// the paletted ones have none, since their data is a palette followed by indices rather than
// blocks.
const CompressedInternalFormatBlockRow BLOCKS[] = {
    {GL_COMPRESSED_R11_EAC, 4, 4, 1, 8},
    {GL_COMPRESSED_SIGNED_R11_EAC, 4, 4, 1, 8},
    {GL_COMPRESSED_RG11_EAC, 4, 4, 1, 16},
    {GL_COMPRESSED_SIGNED_RG11_EAC, 4, 4, 1, 16},
    {GL_COMPRESSED_RGB8_ETC2, 4, 4, 1, 8},
    {GL_COMPRESSED_SRGB8_ETC2, 4, 4, 1, 8},
    {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 4, 4, 1, 8},
    {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 4, 4, 1, 8},
    {GL_COMPRESSED_RGBA8_ETC2_EAC, 4, 4, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 4, 4, 1, 16},
    {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 4, 4, 1, 16},
    {GL_COMPRESSED_RGBA_ASTC_5x4_KHR, 5, 4, 1, 16},
    {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 5, 5, 1, 16},
    {GL_COMPRESSED_RGBA_ASTC_6x5_KHR, 6, 5, 1, 16},
    {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 6, 6, 1, 16},
    {GL_COMPRESSED_RGBA_ASTC_8x5_KHR, 8, 5, 1, 16},
    {GL_COMPRESSED_RGBA_ASTC_8x6_KHR, 8, 6, 1, 16},
    {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 8, 8, 1, 16},
    {GL_COMPRESSED_RGBA_ASTC_10x5_KHR, 10, 5, 1, 16},
    {GL_COMPRESSED_RGBA_ASTC_10x6_KHR, 10, 6, 1, 16},
    {GL_COMPRESSED_RGBA_ASTC_10x8_KHR, 10, 8, 1, 16},
    {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 10, 10, 1, 16},
    {GL_COMPRESSED_RGBA_ASTC_12x10_KHR, 12, 10, 1, 16},
    {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 12, 12, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 4, 4, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x4_KHR, 5, 4, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, 5, 5, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x5_KHR, 6, 5, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, 6, 6, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x5_KHR, 8, 5, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x6_KHR, 8, 6, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, 8, 8, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x5_KHR, 10, 5, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x6_KHR, 10, 6, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x8_KHR, 10, 8, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, 10, 10, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x10_KHR, 12, 10, 1, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 12, 12, 1, 16},
    {GL_ETC1_RGB8_OES, 4, 4, 1, 8},
};

// Columns in this and the following tuple tables are internal format, format and type. OpenGL ES
// 2.0 has unsized internal formats that must equal the format, so the first two columns match in
// each row.
const GLESTexFormatTuple GLES20[] = {
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
};

// An internal format is repeated for each format and type it accepts, so a match has to compare
// all three columns. GL_RGB5_A1 has three rows: its client data takes 2 bytes per pixel as
// GL_UNSIGNED_SHORT_5_5_5_1 but 4 as GL_UNSIGNED_BYTE, which is why client sizes follow from
// format and type and not from the internal format. GL_R16F takes half floats or floats, GL_R32F
// floats alone.
const GLESTexFormatTuple GLES30_SIZED[] = {
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {GL_R8_SNORM, GL_RED, GL_BYTE},
    {GL_R16F, GL_RED, GL_HALF_FLOAT},
    {GL_R16F, GL_RED, GL_FLOAT},
    {GL_R32F, GL_RED, GL_FLOAT},
    {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE},
    {GL_R8I, GL_RED_INTEGER, GL_BYTE},
    {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT},
    {GL_R16I, GL_RED_INTEGER, GL_SHORT},
    {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT},
    {GL_R32I, GL_RED_INTEGER, GL_INT},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
    {GL_RG8_SNORM, GL_RG, GL_BYTE},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT},
    {GL_RG16F, GL_RG, GL_FLOAT},
    {GL_RG32F, GL_RG, GL_FLOAT},
    {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RG8I, GL_RG_INTEGER, GL_BYTE},
    {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RG16I, GL_RG_INTEGER, GL_SHORT},
    {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT},
    {GL_RG32I, GL_RG_INTEGER, GL_INT},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGB8_SNORM, GL_RGB, GL_BYTE},
    {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
    {GL_R11F_G11F_B10F, GL_RGB, GL_HALF_FLOAT},
    {GL_R11F_G11F_B10F, GL_RGB, GL_FLOAT},
    {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV},
    {GL_RGB9_E5, GL_RGB, GL_HALF_FLOAT},
    {GL_RGB9_E5, GL_RGB, GL_FLOAT},
    {GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
    {GL_RGB16F, GL_RGB, GL_FLOAT},
    {GL_RGB32F, GL_RGB, GL_FLOAT},
    {GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGB8I, GL_RGB_INTEGER, GL_BYTE},
    {GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RGB16I, GL_RGB_INTEGER, GL_SHORT},
    {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT},
    {GL_RGB32I, GL_RGB_INTEGER, GL_INT},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {GL_RGBA16F, GL_RGBA, GL_FLOAT},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT},
    {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
    {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT},
    {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
    {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
};

// GL_DEPTH_COMPONENT16 accepts both 16-bit and 32-bit integers, while the other formats here take
// one type each. GL_STENCIL_INDEX8 is not among them; it has its own table below.
const GLESTexFormatTuple GLES30_SIZED_DEPTH[] = {
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
    {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
};

// Unsized one- and two-channel formats; their sized counterparts are in REQ_RG.
const GLESTexFormatTuple EXT_RG[] = {
    {GL_RED, GL_RED, GL_UNSIGNED_BYTE},
    {GL_RG, GL_RG, GL_UNSIGNED_BYTE},
};
// Uses GL_STENCIL_INDEX as the format, not GL_STENCIL, in step with the row in BYTES.
const GLESTexFormatTuple STENCIL8[] = {{GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE}};
// The GL_RGB row still takes 4 bytes per pixel, since the packed type is a full 32-bit word and
// its two alpha bits go unused.
const GLESTexFormatTuple EXT_2_10_10_10[] = {
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGB, GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV},
};
// The internal format is unsized here, so it does not fix the depth precision; REQ_DEPTH,
// REQ_DEPTH24 and REQ_DEPTH32 name the sized ones.
const GLESTexFormatTuple OES_DEPTH[] = {
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
};
// Depth and stencil share one 32-bit word, 24 bits and 8 bits. The sized form is in REQ_PACKED_DS.
const GLESTexFormatTuple OES_PACKED_DS[] = {{GL_DEPTH_STENCIL, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}};
const GLESTexFormatTuple EXT_BGRA[] = {{GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE}};
// Sized internal formats fed from the formats and types of GLES20. Client data may be wider than
// the stored texel: GL_RGBA4 accepts GL_UNSIGNED_BYTE at 4 bytes per pixel as well as the packed
// 2-byte type. GL_RGB5_A1 has no row here; REQ_2_10_10_10 carries it.
const GLESTexFormatTuple REQ[] = {
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_LUMINANCE8_ALPHA8_OES, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE4_ALPHA4_OES, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE8_OES, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {GL_ALPHA8_OES, GL_ALPHA, GL_UNSIGNED_BYTE},
};
// The same two rows also stand in GLES30_SIZED_DEPTH, kept apart here so that they can be accepted
// without the rest of that table.
const GLESTexFormatTuple REQ_DEPTH[] = {
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
};
const GLESTexFormatTuple REQ_RG[] = {
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
};
const GLESTexFormatTuple REQ_DEPTH24[] = {{GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}};
// A 32-bit integer depth format, not to be confused with GL_DEPTH_COMPONENT32F, which takes
// GL_FLOAT and is listed in GLES30_SIZED_DEPTH.
const GLESTexFormatTuple REQ_DEPTH32[] = {{GL_DEPTH_COMPONENT32_OES, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}};
const GLESTexFormatTuple REQ_PACKED_DS[] = {{GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}};
// Goes beyond the packed type of its name: GL_RGB5_A1 is also listed with GL_UNSIGNED_BYTE and
// GL_UNSIGNED_SHORT_5_5_5_1. Moving those two rows elsewhere would change which combinations this
// view accepts. GL_RGB8 and GL_RGB565 take the packed type too, so 4 client bytes can end up in a
// 16-bit texel.
const GLESTexFormatTuple REQ_2_10_10_10[] = {
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {GL_RGB10_EXT, GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV},
};
const GLESTexFormatTuple REQ_BGRA[] = {{GL_BGRA8_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE}};

// Compressed uploads carry no separate format and type, so this and the next three lists hold
// internal formats alone. A format added here needs a row in BLOCKS as well, or its data size
// cannot be looked up there.
const GLenum ETC2_EAC[] = {
    GL_COMPRESSED_R11_EAC,
    GL_COMPRESSED_SIGNED_R11_EAC,
    GL_COMPRESSED_RG11_EAC,
    GL_COMPRESSED_SIGNED_RG11_EAC,
    GL_COMPRESSED_RGB8_ETC2,
    GL_COMPRESSED_SRGB8_ETC2,
    GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2,
    GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2,
    GL_COMPRESSED_RGBA8_ETC2_EAC,
    GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC,
};
// Fourteen block sizes, each in a linear and an sRGB form. Both forms of a size have the same
// dimensions in BLOCKS, and all 28 use 16 bytes per block.
const GLenum ASTC_LDR[] = {
    GL_COMPRESSED_RGBA_ASTC_4x4_KHR,           GL_COMPRESSED_RGBA_ASTC_5x4_KHR,
    GL_COMPRESSED_RGBA_ASTC_5x5_KHR,           GL_COMPRESSED_RGBA_ASTC_6x5_KHR,
    GL_COMPRESSED_RGBA_ASTC_6x6_KHR,           GL_COMPRESSED_RGBA_ASTC_8x5_KHR,
    GL_COMPRESSED_RGBA_ASTC_8x6_KHR,           GL_COMPRESSED_RGBA_ASTC_8x8_KHR,
    GL_COMPRESSED_RGBA_ASTC_10x5_KHR,          GL_COMPRESSED_RGBA_ASTC_10x6_KHR,
    GL_COMPRESSED_RGBA_ASTC_10x8_KHR,          GL_COMPRESSED_RGBA_ASTC_10x10_KHR,
    GL_COMPRESSED_RGBA_ASTC_12x10_KHR,         GL_COMPRESSED_RGBA_ASTC_12x12_KHR,
    GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x4_KHR,
    GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x5_KHR,
    GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x5_KHR,
    GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x6_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR,
    GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x5_KHR,  GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x6_KHR,
    GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x8_KHR,  GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR,
    GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x10_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR,
};
// The digit after PALETTE is the index width in bits, so the palette has 16 or 256 entries and
// comes before the indices. An 8x8 level of GL_PALETTE4_RGB8_OES takes 16 * 3 + 64 / 2 = 80 bytes.
const GLenum PALETTED[] = {
    GL_PALETTE4_RGB8_OES,     GL_PALETTE4_RGBA8_OES, GL_PALETTE4_R5_G6_B5_OES, GL_PALETTE4_RGBA4_OES,
    GL_PALETTE4_RGB5_A1_OES,  GL_PALETTE8_RGB8_OES,  GL_PALETTE8_RGBA8_OES,    GL_PALETTE8_R5_G6_B5_OES,
    GL_PALETTE8_RGBA4_OES,    GL_PALETTE8_RGB5_A1_OES,
};
// A list of one, so that it can be checked in the same way as the longer lists.
const GLenum ETC1[] = {GL_ETC1_RGB8_OES};

} // namespace

// A const at namespace scope is private to its file unless declared extern beforehand, so these
// names and types have to agree with the declarations in the included header.
const TableView<SizedTextureInternalFormatRow> sizedTextureInternalFormatData = view(SIZED);
const TableView<GLESTexFormatTypeBytes> formatTypetoBytesPerPixelMappings = view(BYTES);
const TableView<CompressedInternalFormatBlockRow> CompressedInternalFormatBlockData = view(BLOCKS);

// One view per table lets a caller accept the rows of one version or extension without the others.
// A view added to this group also has to be entered in allFormatCombinationTables, which does not
// pick it up by itself.
const FormatCombinationTable validGLES20FormatCombinations = view(GLES20);
const FormatCombinationTable validGLES30SizedFormatCombinations = view(GLES30_SIZED);
const FormatCombinationTable validGLES30SizedDepthFormatCombinations = view(GLES30_SIZED_DEPTH);
const FormatCombinationTable validEXT_texture_rgFormatCombinations = view(EXT_RG);
const FormatCombinationTable validStencilIndex8Combinations = view(STENCIL8);
const FormatCombinationTable validEXT_texture_type_2_10_10_10_REVFormatCombinations = view(EXT_2_10_10_10);
const FormatCombinationTable validOES_depth_textureFormatCombinations = view(OES_DEPTH);
const FormatCombinationTable validOES_packed_depth_stencilFormatCombinations = view(OES_PACKED_DS);
const FormatCombinationTable validEXT_texture_format_BGRA8888FormatCombinations = view(EXT_BGRA);
const FormatCombinationTable validOES_required_internalformatFormatCombinations = view(REQ);
const FormatCombinationTable validOES_required_internalformatWithOES_depth_textureFormatCombinations = view(REQ_DEPTH);
const FormatCombinationTable validOES_required_internalformatWithEXT_texture_rgFormatCombinations = view(REQ_RG);
const FormatCombinationTable validOES_required_internalformatWithOES_depth_textureWithOES_depth24FormatCombinations =
    view(REQ_DEPTH24);
const FormatCombinationTable validOES_required_internalformatWithOES_depth_textureWithOES_depth32FormatCombinations =
    view(REQ_DEPTH32);
const FormatCombinationTable validOES_required_internalformatWithOES_packed_depth_stencilFormatCombinations =
    view(REQ_PACKED_DS);
const FormatCombinationTable validOES_required_internalformatWithEXT_texture_type_2_10_10_10_REVFormatCombinations =
    view(REQ_2_10_10_10);
const FormatCombinationTable validOES_required_internalformatWithEXT_texture_format_BGRA8888FormatCombinations =
    view(REQ_BGRA);

// These lists contain bare enum values rather than tuples, so they have no place in
// allFormatCombinationTables.
const InternalFormatList validGLES30CompressedInternalFormats = view(ETC2_EAC);
const InternalFormatList validKHR_texture_compression_astc_ldrInternalFormats = view(ASTC_LDR);
const InternalFormatList validOES_compressed_paletted_textureInternalFormats = view(PALETTED);
const InternalFormatList validOES_compressed_ETC1_RGB8_textureInternalFormats = view(ETC1);

// Components per pixel. Multiplying by the unit size in BYTES gives the pixel size for unpacked
// types only: GL_DEPTH_STENCIL counts 2, yet a GL_UNSIGNED_INT_24_8 pixel is 4 bytes, not 8. The
// map is const, so operator[] is not available; find reports an unknown format and at throws.
// Unlike the arrays, it is built when static initialisers run, so initialisers in other files must
// not depend on it.
const std::map<GLenum, uint64_t> numberOfElementsForFormat = {
    {GL_RGBA, 4},          {GL_RGBA_INTEGER, 4}, {GL_RGB, 3},           {GL_RGB_INTEGER, 3},
    {GL_RG, 2},            {GL_RG_INTEGER, 2},   {GL_RED, 1},           {GL_RED_INTEGER, 1},
    {GL_DEPTH_COMPONENT, 1}, {GL_STENCIL, 1},    {GL_DEPTH_STENCIL, 2}, {GL_LUMINANCE_ALPHA, 2},
    {GL_LUMINANCE, 1},     {GL_ALPHA, 1},        {GL_BGRA_EXT, 4},      {GL_STENCIL_INDEX, 1},
};

// Has 17 entries, one for each combination view above. An entry too many does not compile, but
// raising the count without adding an entry leaves a null pointer at the end. The tables overlap:
// GL_R8 with GL_RED and GL_UNSIGNED_BYTE is in both GLES30_SIZED and REQ_RG, so a walk over all of
// them can meet the same tuple more than once.
const FormatCombinationTable* const allFormatCombinationTables[FORMAT_COMBINATION_TABLE_COUNT] = {
    &validGLES20FormatCombinations,
    &validGLES30SizedFormatCombinations,
    &validGLES30SizedDepthFormatCombinations,
    &validEXT_texture_rgFormatCombinations,
    &validEXT_texture_type_2_10_10_10_REVFormatCombinations,
    &validOES_depth_textureFormatCombinations,
    &validOES_packed_depth_stencilFormatCombinations,
    &validEXT_texture_format_BGRA8888FormatCombinations,
    &validOES_required_internalformatFormatCombinations,
    &validOES_required_internalformatWithOES_depth_textureFormatCombinations,
    &validOES_required_internalformatWithEXT_texture_rgFormatCombinations,
    &validOES_required_internalformatWithOES_depth_textureWithOES_depth24FormatCombinations,
    &validOES_required_internalformatWithOES_depth_textureWithOES_depth32FormatCombinations,
    &validOES_required_internalformatWithOES_packed_depth_stencilFormatCombinations,
    &validOES_required_internalformatWithEXT_texture_type_2_10_10_10_REVFormatCombinations,
    &validOES_required_internalformatWithEXT_texture_format_BGRA8888FormatCombinations,
    &validStencilIndex8Combinations,
};

} // namespace gles
