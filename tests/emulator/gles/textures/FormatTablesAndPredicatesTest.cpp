// The pixel-format tables checked against a transcription of the ES 3.0
// tables made separately from them, and the format predicates and
// conversions over tables of cases.
#include "gles/PixelFormatTables.h"
#include "gles/Shared.h"
#include "gles/gl33backend/FormatMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Triple = std::tuple<GLenum, GLenum, GLenum>; // internal format, format, type

// ES 3.0 table 3.2, ordered as published: by type within each format.
const std::vector<Triple> ES30_VALID_COMBINATIONS = {
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}, {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE}, {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE}, {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}, {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}, {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT}, {GL_RGBA16F, GL_RGBA, GL_FLOAT},
    {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE}, {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
    {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT}, {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT},
    {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT}, {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
    {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}, {GL_RGB565, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE}, {GL_RGB8_SNORM, GL_RGB, GL_BYTE},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}, {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
    {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV}, {GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
    {GL_R11F_G11F_B10F, GL_RGB, GL_HALF_FLOAT}, {GL_RGB9_E5, GL_RGB, GL_HALF_FLOAT},
    {GL_RGB32F, GL_RGB, GL_FLOAT}, {GL_RGB16F, GL_RGB, GL_FLOAT},
    {GL_R11F_G11F_B10F, GL_RGB, GL_FLOAT}, {GL_RGB9_E5, GL_RGB, GL_FLOAT},
    {GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE}, {GL_RGB8I, GL_RGB_INTEGER, GL_BYTE},
    {GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT}, {GL_RGB16I, GL_RGB_INTEGER, GL_SHORT},
    {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT}, {GL_RGB32I, GL_RGB_INTEGER, GL_INT},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE}, {GL_RG8_SNORM, GL_RG, GL_BYTE},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT}, {GL_RG32F, GL_RG, GL_FLOAT}, {GL_RG16F, GL_RG, GL_FLOAT},
    {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE}, {GL_RG8I, GL_RG_INTEGER, GL_BYTE},
    {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT}, {GL_RG16I, GL_RG_INTEGER, GL_SHORT},
    {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT}, {GL_RG32I, GL_RG_INTEGER, GL_INT},
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE}, {GL_R8_SNORM, GL_RED, GL_BYTE},
    {GL_R16F, GL_RED, GL_HALF_FLOAT}, {GL_R32F, GL_RED, GL_FLOAT}, {GL_R16F, GL_RED, GL_FLOAT},
    {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE}, {GL_R8I, GL_RED_INTEGER, GL_BYTE},
    {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT}, {GL_R16I, GL_RED_INTEGER, GL_SHORT},
    {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT}, {GL_R32I, GL_RED_INTEGER, GL_INT},
};

// Depth and depth-stencil rows are kept apart from the colour rows because the tables under test
// are split in the same way. GL_DEPTH_COMPONENT16 has two rows, one for each type it accepts.
const std::vector<Triple> ES30_DEPTH_COMBINATIONS = {
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
    {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
};

// A set ignores row order and swallows duplicates, so comparing sets proves only that the same
// triples occur. Row counts and the order of rows have to be checked separately.
std::set<Triple> asSet(const gles::FormatCombinationTable& table)
{
    std::set<Triple> out;
    for (const gles::GLESTexFormatTuple& row : table) {
        out.emplace(row.internalformat, row.format, row.type);
    }
    return out;
}

// Returns a pointer into the table itself, or null if no row has the format. When several rows
// share an internal format the earliest wins, which is the rule the tests on row order depend on.
const gles::GLESTexFormatTuple* firstWithInternalformat(const gles::FormatCombinationTable& table, GLenum f)
{
    auto it = std::find_if(table.begin(), table.end(),
                           [f](const gles::GLESTexFormatTuple& row) { return row.internalformat == f; });
    return it == table.end() ? nullptr : it;
}

} // namespace

TEST(PixelFormatTables, Es30CombinationTablesEqualThePublishedTables)
{
    // The count catches a row entered twice, which the set comparison below would hide.
    EXPECT_EQ(61u, gles::validGLES30SizedFormatCombinations.size());
    EXPECT_EQ(std::set<Triple>(ES30_VALID_COMBINATIONS.begin(), ES30_VALID_COMBINATIONS.end()),
              asSet(gles::validGLES30SizedFormatCombinations));
    EXPECT_EQ(6u, gles::validGLES30SizedDepthFormatCombinations.size());
    EXPECT_EQ(std::set<Triple>(ES30_DEPTH_COMBINATIONS.begin(), ES30_DEPTH_COMBINATIONS.end()),
              asSet(gles::validGLES30SizedDepthFormatCombinations));

    // Every published triple is also a correct triple for the conversions,
    // and every one has a bytes-per-pixel row.
    for (const auto& list : {ES30_VALID_COMBINATIONS, ES30_DEPTH_COMBINATIONS}) {
        for (const Triple& t : list) {
            // Names the failing triple by its internal format and type, both printed in decimal.
            SCOPED_TRACE(std::to_string(std::get<0>(t)) + "/" + std::to_string(std::get<2>(t)));
            // The predicate takes format, type, internal format, while the tuple starts with the
            // internal format; hence the indices 1, 2, 0.
            EXPECT_TRUE(
                _shared_is_format_type_internalformat_correct(gles::CONTEXT_TYPE_GLES30, std::get<1>(t),
                                                              std::get<2>(t), std::get<0>(t)));
            const auto& bytes = gles::formatTypetoBytesPerPixelMappings;
            // Rows here are keyed by format and type alone, so several triples share one: GL_RGB8,
            // GL_RGB565 and GL_SRGB8 with GL_UNSIGNED_BYTE all find the row of GL_RGB and
            // GL_UNSIGNED_BYTE.
            EXPECT_NE(bytes.end(), std::find_if(bytes.begin(), bytes.end(), [&](const auto& row) {
                          return row.format == std::get<1>(t) && row.type == std::get<2>(t);
                      }));
        }
    }
}

// Pins the number of rows in each table and the order or value of chosen rows. Adding or removing
// a row means changing the count here, and moving one can change which pair is found first.
TEST(PixelFormatTables, RowCountsAndFirstMatchOrder)
{
    EXPECT_EQ(55u, gles::sizedTextureInternalFormatData.size());
    EXPECT_EQ(60u, gles::formatTypetoBytesPerPixelMappings.size());
    EXPECT_EQ(39u, gles::CompressedInternalFormatBlockData.size());
    EXPECT_EQ(16u, gles::numberOfElementsForFormat.size());
    // Holds pointers, so the tables are not copied; the second value is the expected number of
    // rows.
    const std::vector<std::pair<const gles::FormatCombinationTable*, std::size_t>> counts = {
        {&gles::validGLES20FormatCombinations, 8},
        {&gles::validEXT_texture_rgFormatCombinations, 2},
        {&gles::validStencilIndex8Combinations, 1},
        {&gles::validEXT_texture_type_2_10_10_10_REVFormatCombinations, 2},
        {&gles::validOES_depth_textureFormatCombinations, 2},
        {&gles::validOES_packed_depth_stencilFormatCombinations, 1},
        {&gles::validEXT_texture_format_BGRA8888FormatCombinations, 1},
        {&gles::validOES_required_internalformatFormatCombinations, 10},
        {&gles::validOES_required_internalformatWithOES_depth_textureFormatCombinations, 2},
        {&gles::validOES_required_internalformatWithEXT_texture_rgFormatCombinations, 2},
        {&gles::validOES_required_internalformatWithOES_depth_textureWithOES_depth24FormatCombinations, 1},
        {&gles::validOES_required_internalformatWithOES_depth_textureWithOES_depth32FormatCombinations, 1},
        {&gles::validOES_required_internalformatWithOES_packed_depth_stencilFormatCombinations, 1},
        {&gles::validOES_required_internalformatWithEXT_texture_type_2_10_10_10_REVFormatCombinations, 7},
        {&gles::validOES_required_internalformatWithEXT_texture_format_BGRA8888FormatCombinations, 1},
    };
    for (const auto& c : counts) {
        EXPECT_EQ(c.second, c.first->size());
    }

    // The backend takes the first row of an internal format as its pair.
    struct First {
        const gles::FormatCombinationTable* table;
        GLenum internalformat, format, type;
    };
    // These formats have more than one row, so the order decides. GL_RGB565 is listed with
    // GL_UNSIGNED_BYTE and with GL_UNSIGNED_SHORT_5_6_5, and the byte row must come first; GL_R16F
    // must meet GL_HALF_FLOAT before GL_FLOAT. Sorting a table differently would keep the set
    // check green and fail here.
    for (const First& f :
         {First{&gles::validGLES30SizedFormatCombinations, GL_RGB565, GL_RGB, GL_UNSIGNED_BYTE},
          First{&gles::validGLES30SizedFormatCombinations, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
          First{&gles::validGLES30SizedFormatCombinations, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_BYTE},
          First{&gles::validGLES30SizedFormatCombinations, GL_R16F, GL_RED, GL_HALF_FLOAT},
          First{&gles::validGLES30SizedDepthFormatCombinations, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT,
                GL_UNSIGNED_SHORT}}) {
        const gles::GLESTexFormatTuple* row = firstWithInternalformat(*f.table, f.internalformat);
        // Fatal, because the next lines read through the pointer.
        ASSERT_NE(nullptr, row) << f.internalformat;
        EXPECT_EQ(f.format, row->format) << f.internalformat;
        EXPECT_EQ(f.type, row->type) << f.internalformat;
    }

    // Rows of the other tables, spot checks where the order or value matters.
    auto bytes = [](GLenum format, GLenum type) {
        for (const auto& row : gles::formatTypetoBytesPerPixelMappings) {
            if (row.format == format && row.type == type) {
                return std::make_pair(row.bytesPerPixel, row.minimumAlignment);
            }
        }
        return std::make_pair(0u, 0u);
    };
    // A packed type holds the whole pixel, so the size is 4 bytes whatever the number of
    // components in the format.
    EXPECT_EQ(std::make_pair(4u, 4u), bytes(GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV));
    EXPECT_EQ(std::make_pair(2u, 2u), bytes(GL_RED, GL_HALF_FLOAT_OES));
    EXPECT_EQ(std::make_pair(8u, 8u), bytes(GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV));
    // Four components of 2 bytes make 8 bytes, but the alignment follows the single component and
    // stays 2.
    EXPECT_EQ(std::make_pair(8u, 2u), bytes(GL_RGBA_INTEGER, GL_UNSIGNED_SHORT));
    // There is no row for this pair, so the lookup falls through to its 0 and 0 answer.
    EXPECT_EQ(std::make_pair(0u, 0u), bytes(GL_RGB, GL_UNSIGNED_SHORT));
    EXPECT_EQ(1u, gles::numberOfElementsForFormat.at(GL_STENCIL));

    const auto& blocks = gles::CompressedInternalFormatBlockData;
    EXPECT_EQ(static_cast<GLenum>(GL_COMPRESSED_R11_EAC), blocks.rows[0].internalformat);
    // Index 38 is the last of the 39 rows; together with row 0 this pins both ends of the table.
    EXPECT_EQ(static_cast<GLenum>(GL_ETC1_RGB8_OES), blocks.rows[38].internalformat);
    // Found by search rather than by index, so this check does not depend on where the row stands.
    const auto astc5x4 = std::find_if(blocks.begin(), blocks.end(), [](const auto& row) {
        return row.internalformat == GL_COMPRESSED_RGBA_ASTC_5x4_KHR;
    });
    ASSERT_NE(blocks.end(), astc5x4);
    // Width 5, height 4, depth 1 and 16 bytes per block. Width and height differ, so swapping them
    // would show.
    EXPECT_EQ(std::make_tuple(5u, 4u, 1u, 16u),
              std::make_tuple(astc5x4->blockWidth, astc5x4->blockHeight, astc5x4->blockDepth,
                              astc5x4->bytesPerBlock));
}

namespace {

using gles::ContextType;
constexpr ContextType ES20 = gles::CONTEXT_TYPE_GLES20;
constexpr ContextType ES30 = gles::CONTEXT_TYPE_GLES30;
constexpr ContextType ES31 = gles::CONTEXT_TYPE_GLES31;
constexpr ContextType ES32 = gles::CONTEXT_TYPE_GLES32;
// Made by a cast from the number 21. The cases below treat it as a context of its own: it often
// answers as ES 2.0 does, but not for GL_DEPTH_COMPONENT or GL_DEPTH_STENCIL.
constexpr ContextType ES21 = static_cast<ContextType>(21);

// One internal format with its expected answers, written as strings of five digits where '1' means
// renderable. The position of a digit is the position of the context in the test's own list.
struct RenderableCase {
    GLenum internalformat;
    // Reaches only the colour predicate; the depth and stencil predicates take no type, so the
    // depth and stencil rows leave it 0.
    GLenum type;
    // Answers for contexts 20, 21, 30, 31, 32.
    const char* colour;
    // "10111" for GL_DEPTH_COMPONENT reads: renderable in 20, not in 21, and renderable again in
    // 30, 31 and 32.
    const char* depth;
    const char* stencil;
};

// The type matters for the unsized GL_RGBA, which stops being colour renderable with
// GL_UNSIGNED_INT_2_10_10_10_REV, but not for the sized GL_RGB565, which stays renderable with
// that same type. Formats such as GL_RGB10_A2 and GL_RGBA16F become renderable only from 30 on.
const RenderableCase RENDERABLE_CASES[] = {
    {GL_RGBA, GL_UNSIGNED_BYTE, "11111", "00000", "00000"},
    {GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, "00000", "00000", "00000"},
    {GL_RGB565, GL_UNSIGNED_INT_2_10_10_10_REV, "11111", "00000", "00000"},
    {GL_RGB10_A2, GL_UNSIGNED_BYTE, "00111", "00000", "00000"},
    {GL_RGBA16F, GL_HALF_FLOAT, "00111", "00000", "00000"},
    {GL_RG32UI, GL_UNSIGNED_INT, "00111", "00000", "00000"},
    {GL_RGB16F, GL_HALF_FLOAT, "00000", "00000", "00000"},
    {GL_RGB8I, GL_BYTE, "00000", "00000", "00000"},
    {GL_BGRA8_EXT, GL_UNSIGNED_BYTE, "00000", "00000", "00000"},
    {GL_DEPTH_COMPONENT16, 0, "00000", "11111", "00000"},
    {GL_DEPTH_COMPONENT, 0, "00000", "10111", "00000"},
    {GL_DEPTH_STENCIL, 0, "00000", "10000", "10000"},
    {GL_DEPTH24_STENCIL8, 0, "00000", "11111", "11111"},
    {GL_DEPTH32F_STENCIL8, 0, "00000", "00111", "00111"},
    {GL_DEPTH_COMPONENT32_OES, 0, "00000", "00000", "00000"},
    {GL_STENCIL_INDEX8, 0, "00000", "00000", "11111"},
};

} // namespace

TEST(FormatPredicates, RenderabilityByContextType)
{
    // Must stay in the order of the digits in the case strings; a context added here needs a sixth
    // digit in each string and a higher loop bound.
    const ContextType contexts[] = {ES20, ES21, ES30, ES31, ES32};
    for (const RenderableCase& c : RENDERABLE_CASES) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::to_string(c.internalformat) + " in " + std::to_string(contexts[i]));
            EXPECT_EQ(c.colour[i] == '1',
                      _shared_is_texture_internalformat_color_renderable(c.internalformat, c.type, contexts[i]));
            EXPECT_EQ(c.depth[i] == '1', _shared_is_texture_internalformat_depth_renderable(c.internalformat,
                                                                                             contexts[i]));
            EXPECT_EQ(c.stencil[i] == '1', _shared_is_texture_internalformat_stencil_renderable(c.internalformat,
                                                                                                 contexts[i]));
        }
    }
}

// Each predicate is asked about formats it must accept and about near neighbours it must refuse,
// so that one answering the same for everything fails.
TEST(FormatPredicates, ClassesFamiliesAndAllowedFormats)
{
    using Predicate = bool (*)(GLenum);
    // The members must get true and the strangers false.
    struct Case {
        Predicate predicate;
        std::vector<GLenum> members;
        std::vector<GLenum> strangers;
    };
    // Strangers sit close to the limits: one past the 12x12 entry for both ASTC families, and one
    // before GL_COMPRESSED_R11_EAC for the EAC and ETC2 family. GL_RGB10_A2UI counts as an
    // unsigned integer format, while GL_RGB10_A2 belongs to the normalized ones and is refused
    // there.
    const Case cases[] = {
        {_shared_is_sized_internalformat_float, {GL_R16F, GL_RGB9_E5, GL_R11F_G11F_B10F}, {GL_RGBA8, GL_R32UI}},
        {_shared_is_sized_internalformat_signed_integer, {GL_R8I, GL_RGBA32I}, {GL_R8UI, GL_RGB10_A2UI}},
        {_shared_is_sized_internalformat_unsigned_integer, {GL_R8UI, GL_RGB10_A2UI}, {GL_R8I, GL_RGB10_A2}},
        {_shared_is_texture_internalformat_signed_unsigned_integer, {GL_RGB8I, GL_RG16UI}, {GL_RG16F}},
        {_shared_is_sized_internalformat_signed_normalized_fixed_point, {GL_RGBA8_SNORM}, {GL_RGBA8}},
        {_shared_is_sized_internalformat_unsigned_normalized_fixed_point, {GL_SRGB8, GL_RGB10_A2}, {GL_RGBA}},
        {_shared_is_sized_internalformat,
         {GL_STENCIL_INDEX8, GL_DEPTH32F_STENCIL8, GL_RGBA32UI, GL_R8_SNORM},
         {GL_BGRA8_EXT, GL_LUMINANCE8_OES, GL_DEPTH_COMPONENT32_OES, GL_RGB10_EXT, GL_RGBA,
          GL_COMPRESSED_RGB8_ETC2}},
        {_shared_is_astc_rgba_internalformat,
         {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR},
         {GL_COMPRESSED_RGBA_ASTC_12x12_KHR + 1, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR}},
        {_shared_is_astc_srgb_internalformat,
         {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR},
         {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR + 1}},
        {_shared_is_astc_internalformat,
         {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR},
         {GL_COMPRESSED_RGBA8_ETC2_EAC}},
        {_shared_is_eac_etc2_internalformat,
         {GL_COMPRESSED_R11_EAC, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC},
         {GL_ETC1_RGB8_OES, GL_COMPRESSED_R11_EAC - 1}},
    };
    for (const Case& c : cases) {
        for (GLenum f : c.members) {
            EXPECT_TRUE(c.predicate(f)) << f;
        }
        for (GLenum f : c.strangers) {
            EXPECT_FALSE(c.predicate(f)) << f;
        }
    }

    // Integer formats are allowed even in ES 2.0 contexts, and GL_STENCIL_INDEX is refused in all
    // four. Only GL_BGRA_EXT depends on the context: 21 alone refuses it.
    for (ContextType context : {ES20, ES21, ES30, ES32}) {
        EXPECT_TRUE(_shared_is_texture_format_allowed(context, GL_RGBA_INTEGER));
        EXPECT_FALSE(_shared_is_texture_format_allowed(context, GL_STENCIL_INDEX));
        EXPECT_EQ(context != ES21, _shared_is_texture_format_allowed(context, GL_BGRA_EXT)) << context;
    }
}

TEST(FormatPredicates, CopyPairsAndRounding)
{
    // An internal format to copy from, one to copy to, and whether the predicate must allow the
    // copy.
    struct Pair {
        GLenum source, destination;
        bool allowed;
    };
    // Signedness alone does not refuse a pair: GL_RGBA8UI to GL_RGBA8I is allowed. Nor is the
    // number of components enough to tell: GL_R16I to GL_RG8UI is allowed, while GL_RG16I to
    // GL_RG8UI and GL_RGBA8UI to GL_RGB8I are not. GL_RGB9_E5 accepts GL_RGBA16F as a source but
    // not GL_RGBA8.
    for (const Pair& p : {Pair{GL_RGBA8UI, GL_RGB8I, false}, Pair{GL_R8UI, GL_RG8I, true},
                          Pair{GL_RGBA8UI, GL_RGBA8I, true}, Pair{GL_RGB10_A2UI, GL_R32I, false},
                          Pair{GL_RG16I, GL_RG8UI, false}, Pair{GL_R16I, GL_RG8UI, true},
                          Pair{GL_RGBA8, GL_RGB9_E5, false}, Pair{GL_RGBA16F, GL_RGB9_E5, true},
                          Pair{GL_RGBA8, GL_RGBA8, true}}) {
        EXPECT_EQ(p.allowed, _shared_is_source_and_destination_texture_internalformat_pair_allowed(p.source,
                                                                                                    p.destination))
            << p.source << " -> " << p.destination;
    }

    // A float and the integer it must become, including values that no GLint can hold.
    struct Rounding {
        float value;
        GLint expected;
    };
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding to even would give 2
    // and -2. 2147483520 is the largest float below 2^31 and must pass unchanged; 2^31 itself is
    // one too many and clamps to 2147483647. Converting an out-of-range float to int is undefined
    // in C++, so the limits have to be tested before the cast. NaN fails every ordered comparison,
    // and its expected answer is the smallest integer.
    for (const Rounding& r : {Rounding{0.5f, 1}, Rounding{-0.5f, -1}, Rounding{2.5f, 3}, Rounding{-2.5f, -3},
                              Rounding{2.49f, 2}, Rounding{0.0f, 0}, Rounding{3e9f, 2147483647},
                              Rounding{-3e9f, -2147483647 - 1}, Rounding{2147483648.0f, 2147483647},
                              Rounding{-2147483648.0f, -2147483647 - 1}, Rounding{2147483520.0f, 2147483520},
                              Rounding{std::numeric_limits<float>::quiet_NaN(), -2147483647 - 1}}) {
        EXPECT_EQ(r.expected, _shared_clamp_to_nearest_integer_value(r.value)) << r.value;
    }
}

TEST(FormatConversions, CompatiblePairsAndCorrectTriples)
{
    // With found false, the format and type here are unused: the outputs must then keep what the
    // caller put in them.
    struct Case {
        ContextType context;
        bool acceptCompressed;
        GLenum internalformat;
        bool found;
        GLenum format, type;
    };
    // The answer depends on the context and on the compressed flag as well as on the format.
    // GL_LUMINANCE8_OES is known in 20 but not in 30, and GL_COMPRESSED_RGB8_ETC2 only with the
    // flag set, yet GL_PALETTE4_RGB8_OES is found in 32 without it. GL_DEPTH_COMPONENT16 gives
    // GL_UNSIGNED_INT, although the first row of the depth table has GL_UNSIGNED_SHORT, so this
    // conversion is not a first-row lookup.
    const Case cases[] = {
        {ES30, false, GL_DEPTH_COMPONENT16, true, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
        {ES30, false, GL_DEPTH32F_STENCIL8, true, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
        {ES20, false, GL_LUMINANCE8_OES, true, GL_LUMINANCE, GL_UNSIGNED_BYTE},
        {ES30, false, GL_LUMINANCE8_OES, false, 0, 0},
        {ES32, false, GL_PALETTE4_RGB8_OES, true, GL_RGBA, GL_UNSIGNED_BYTE},
        {ES21, false, GL_PALETTE4_RGB8_OES, false, 0, 0},
        {ES30, false, GL_COMPRESSED_RGB8_ETC2, false, 0, 0},
        {ES30, true, GL_COMPRESSED_RGB8_ETC2, true, GL_RGB, GL_UNSIGNED_BYTE},
        {ES30, true, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, true, GL_RGBA, GL_FLOAT},
        {ES20, false, GL_SRGB_ALPHA_EXT, true, GL_RGBA, GL_FLOAT},
        {ES30, false, GL_R8I, true, GL_RED_INTEGER, GL_BYTE},
        {ES30, false, GL_RGBA32UI, true, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
        {ES30, false, GL_RGB10_A2UI, true, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV},
        {ES30, false, GL_BGRA8_EXT, true, GL_BGRA_EXT, GL_UNSIGNED_BYTE},
        {ES30, true, GL_LUMINANCE4_ALPHA4_OES, false, 0, 0},
        {ES30, true, GL_STENCIL_INDEX8, false, 0, 0},
        {ES30, true, GL_DEPTH_STENCIL, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.internalformat) + " in " + std::to_string(c.context));
        // Two different marker values, so a lookup that fails but still writes to either output is
        // caught.
        GLenum format = 0xdead;
        GLenum type = 0xbeef;
        EXPECT_EQ(c.found, _shared_get_format_and_type_compatible_with_internalformat(
                               c.context, c.acceptCompressed, c.internalformat, &format, &type));
        EXPECT_EQ(c.found ? c.format : 0xdead, format);
        EXPECT_EQ(c.found ? c.type : 0xbeef, type);
    }

    // Hides the tuple alias of the same name inside this test. The fields follow the argument
    // order of the predicate, with the internal format last.
    struct Triple {
        ContextType context;
        GLenum format, type, internalformat;
        bool correct;
    };
    // The same triple can change its answer with the context: GL_RGBA with
    // GL_UNSIGNED_INT_2_10_10_10_REV is correct in 30 and not in 20, and unsized
    // GL_DEPTH_COMPONENT is correct in 20 and not in 21. Sized formats are judged in ES 2.0 too,
    // as GL_RGB9_E5 shows. A type narrower than the storage is refused: GL_HALF_FLOAT does not go
    // with GL_RGBA32F.
    for (const Triple& t : {Triple{ES30, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT16, true},
                            Triple{ES21, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT, false},
                            Triple{ES20, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT, true},
                            Triple{ES30, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, GL_RGBA, true},
                            Triple{ES20, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, GL_RGBA, false},
                            Triple{ES20, GL_RGB, GL_HALF_FLOAT, GL_RGB9_E5, true},
                            Triple{ES30, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, GL_RGB5_A1, true},
                            Triple{ES30, GL_RGBA, GL_HALF_FLOAT, GL_RGBA32F, false},
                            Triple{ES30, GL_RGB, GL_UNSIGNED_BYTE, GL_COMPRESSED_RGB8_ETC2, true}}) {
        EXPECT_EQ(t.correct, _shared_is_format_type_internalformat_correct(t.context, t.format, t.type,
                                                                           t.internalformat))
            << t.internalformat << " " << t.type << " in " << t.context;
    }
}

TEST(FormatConversions, BaseAndPixelFormats)
{
    // Two lookups on one internal format. They can disagree about whether there is an answer, so
    // each has its own 0.
    struct Case {
        GLenum internalformat;
        GLenum base;   // 0: none
        GLenum format; // 0: none
    };
    // Integer formats lose their integer mark in the base format but keep it in the pixel format:
    // GL_RG16UI gives GL_RG and GL_RG_INTEGER. GL_RED and GL_RG have a base but no pixel format,
    // while GL_RGBA has both. Unsized GL_DEPTH_COMPONENT and the BGRA formats have neither.
    for (const Case& c : {Case{GL_RG16UI, GL_RG, GL_RG_INTEGER}, Case{GL_RED, GL_RED, 0}, Case{GL_RG, GL_RG, 0},
                          Case{GL_RGBA, GL_RGBA, GL_RGBA}, Case{GL_RGB10_A2UI, GL_RGBA, GL_RGBA_INTEGER},
                          Case{GL_SRGB8, GL_RGB, GL_RGB}, Case{GL_R11F_G11F_B10F, GL_RGB, GL_RGB},
                          Case{GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT},
                          Case{GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_DEPTH_STENCIL},
                          Case{GL_DEPTH_COMPONENT, 0, 0}, Case{GL_BGRA_EXT, 0, 0}, Case{GL_BGRA8_EXT, 0, 0}}) {
        GLenum base = 0xdead;
        GLenum format = 0xdead;
        // The call goes from an internal format to its base format: GL_SRGB8 in, GL_RGB out. On
        // false the marker must still be there.
        EXPECT_EQ(c.base != 0, _shared_convert_base_internalformat_to_sized_internalformat(c.internalformat, &base))
            << c.internalformat;
        EXPECT_EQ(c.base != 0 ? c.base : 0xdead, base) << c.internalformat;
        EXPECT_EQ(c.format != 0, _shared_get_texture_format_internalformat_data(c.internalformat, &format))
            << c.internalformat;
        EXPECT_EQ(c.format != 0 ? c.format : 0xdead, format) << c.internalformat;
    }
}

// Covers block size arithmetic up to its overflow, then what compressed formats decode to, and
// last how a caller's format and internal format are adjusted for decoded data.
TEST(FormatConversions, CompressedSizesAndDecodedFormats)
{
    // Partial blocks count as whole ones: 17 texels need 4 blocks of width 5, 9 need 3 of height
    // 4, and 12 blocks of 16 bytes make 192.
    EXPECT_EQ(192u, _shared_get_compressed_internalformat_data_size(GL_COMPRESSED_RGBA_ASTC_5x4_KHR, 5, 4, 1, 17,
                                                                    9, 1));
    // A single texel still takes a full 8-byte block.
    EXPECT_EQ(8u, _shared_get_compressed_internalformat_data_size(GL_ETC1_RGB8_OES, 4, 4, 1, 1, 1, 1));
    // Two blocks side by side, 16 bytes each.
    EXPECT_EQ(32u, _shared_get_compressed_internalformat_data_size(GL_COMPRESSED_RG11_EAC, 4, 4, 1, 8, 4, 1));
    // 2^15 x 2^15 blocks of 16 bytes, twice: past 32 bits, never wrapped to a small size.
    EXPECT_EQ(0xffffffffu, _shared_get_compressed_internalformat_data_size(GL_COMPRESSED_RGBA8_ETC2_EAC, 4, 4, 1,
                                                                           1u << 17, 1u << 17, 2));
    // Here even the rounding can overflow: 0xffffffff + 3 wraps to 2 in 32 bits and would give 0
    // blocks. The full product is about 2^96, past 64 bits as well, so the limit must be applied
    // before everything is multiplied.
    EXPECT_EQ(0xffffffffu, _shared_get_compressed_internalformat_data_size(GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 4, 4, 1,
                                                                           0xffffffffu, 0xffffffffu, 0xffffffffu));

    // The pixel format and type a compressed format decodes to, and whether the result is sRGB.
    struct Decoded {
        GLenum compressed;
        bool found;
        GLenum format, type;
        bool srgb;
    };
    // The type is not the same across a family: GL_COMPRESSED_SRGB8_ETC2 gives GL_BYTE, the
    // punch-through format GL_UNSIGNED_BYTE, and the EAC and ASTC entries GL_FLOAT. Palette
    // formats are not covered by this lookup.
    for (const Decoded& d : {Decoded{GL_COMPRESSED_SRGB8_ETC2, true, GL_RGB, GL_BYTE, true},
                             Decoded{GL_COMPRESSED_SIGNED_RG11_EAC, true, GL_RG, GL_FLOAT, false},
                             Decoded{GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, true, GL_RGBA, GL_UNSIGNED_BYTE,
                                     false},
                             Decoded{GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x5_KHR, true, GL_RGBA, GL_FLOAT, true},
                             Decoded{GL_PALETTE8_RGBA8_OES, false, 0, 0, false}}) {
        GLenum format = 1;
        GLenum type = 1;
        bool srgb = false;
        EXPECT_EQ(d.found, _shared_get_texture_compression_format_pixel_data(d.compressed, &format, &type, &srgb));
        // For a format that is not found only the return value is checked, not what happens to the
        // outputs.
        if (d.found) {
            EXPECT_EQ(std::make_tuple(d.format, d.type, d.srgb), std::make_tuple(format, type, srgb))
                << d.compressed;
        }
    }

    // The internal format for storing the decoded data in a given context; 0 means that the lookup
    // must return false.
    struct Stored {
        ContextType context;
        GLenum compressed;
        GLint internalformat; // 0: none
    };
    // A missing answer depends on the context: ASTC has one in 30 but none in 20 or 31, and
    // GL_PALETTE4_RGBA8_OES has one in 20 but none in 32. The sRGB formats keep their encoding
    // through GL_SRGB_ALPHA_EXT.
    for (const Stored& s : {Stored{ES30, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_RGBA},
                            Stored{ES30, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, GL_SRGB_ALPHA_EXT},
                            Stored{ES31, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0},
                            Stored{ES20, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0},
                            Stored{ES20, GL_PALETTE4_RGBA8_OES, GL_RGBA}, Stored{ES32, GL_PALETTE4_RGBA8_OES, 0},
                            Stored{ES32, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_SRGB_ALPHA_EXT},
                            Stored{ES20, GL_ETC1_RGB8_OES, GL_RGB}}) {
        // -1 is no internal format, so it shows whether a lookup that returns false left the
        // output alone.
        GLint internalformat = -1;
        EXPECT_EQ(s.internalformat != 0, _shared_get_decompressed_internalformat_from_compressed_internalformat(
                                             s.context, s.compressed, &internalformat));
        EXPECT_EQ(s.internalformat != 0 ? s.internalformat : -1, internalformat) << s.compressed;
    }

    GLenum format = GL_RGBA;
    _shared_convert_texture_format_for_decompressed_data(&format, GL_COMPRESSED_SIGNED_R11_EAC);
    EXPECT_EQ(static_cast<GLenum>(GL_RED), format);
    // Works on the GL_RED left by the call before: an ASTC format must leave the value as it is,
    // not set it to GL_RGBA.
    _shared_convert_texture_format_for_decompressed_data(&format, GL_COMPRESSED_RGBA_ASTC_4x4_KHR);
    EXPECT_EQ(static_cast<GLenum>(GL_RED), format);

    // The format, type and compressed format handed in, then the format and internal format
    // expected afterwards.
    struct Handed {
        GLenum format, type, compressed;
        GLenum newFormat;
        GLint newInternalformat; // -1: untouched
    };
    // The type decides whether the internal format is written: for GL_RGBA_INTEGER with ETC1 data,
    // GL_FLOAT leaves it untouched and GL_UNSIGNED_INT_2_10_10_10_REV sets it to GL_RGBA; both
    // turn the format into GL_RGBA. GL_LUMINANCE with GL_UNSIGNED_BYTE goes through with neither
    // changed.
    for (const Handed& h : {Handed{GL_RGBA_INTEGER, GL_FLOAT, GL_ETC1_RGB8_OES, GL_RGBA, -1},
                            Handed{GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, GL_ETC1_RGB8_OES, GL_RGBA,
                                   GL_RGBA},
                            Handed{GL_RGB, GL_FLOAT, GL_ETC1_RGB8_OES, GL_RGB, -1},
                            Handed{GL_RG, GL_HALF_FLOAT, GL_COMPRESSED_RG11_EAC, GL_RG, GL_RG},
                            Handed{GL_RED, GL_FLOAT, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, GL_RGBA,
                                   GL_SRGB8_ALPHA8},
                            Handed{GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_ETC1_RGB8_OES, GL_LUMINANCE, -1}}) {
        GLenum f = h.format;
        GLint internalformat = -1;
        // The format is read and rewritten in place, while the internal format starts at -1 so
        // that a write to it can be seen.
        _shared_convert_texture_format_and_internalformat_for_decompressed_data(&f, h.type, &internalformat,
                                                                                h.compressed);
        EXPECT_EQ(h.newFormat, f) << h.format << " " << h.type;
        EXPECT_EQ(h.newInternalformat, internalformat) << h.format << " " << h.type;
    }
}

// The backend's format lookups answer from a sorted list made once and a
// slot table made at compile time; each must give what a walk of its
// tables from the first row gives (the first matching row), for every value
// that can reach it.
TEST(FormatMappingLookups, SortedListsGiveTheFirstRowOfAWalk)
{
    // The order is part of the expected answer: a format present in two tables takes its row from
    // the earlier one. It has to match the order in which the backend ranks its tables.
    const gles::FormatCombinationTable* const tables[] = {
        &gles::validGLES20FormatCombinations,
        &gles::validGLES30SizedFormatCombinations,
        &gles::validGLES30SizedDepthFormatCombinations,
        &gles::validEXT_texture_rgFormatCombinations,
        &gles::validEXT_texture_type_2_10_10_10_REVFormatCombinations,
        &gles::validOES_depth_textureFormatCombinations,
        &gles::validOES_packed_depth_stencilFormatCombinations,
        &gles::validEXT_texture_format_BGRA8888FormatCombinations,
        &gles::validOES_required_internalformatFormatCombinations,
        &gles::validOES_required_internalformatWithOES_depth_textureFormatCombinations,
        &gles::validOES_required_internalformatWithEXT_texture_rgFormatCombinations,
        &gles::validOES_required_internalformatWithOES_depth_textureWithOES_depth24FormatCombinations,
        &gles::validOES_required_internalformatWithOES_depth_textureWithOES_depth32FormatCombinations,
        &gles::validOES_required_internalformatWithOES_packed_depth_stencilFormatCombinations,
        &gles::validOES_required_internalformatWithEXT_texture_type_2_10_10_10_REVFormatCombinations,
        &gles::validOES_required_internalformatWithEXT_texture_format_BGRA8888FormatCombinations,
        &gles::validStencilIndex8Combinations,
    };
    // The plain search that serves as reference. It copies the first matching row into found, and
    // leaves found alone when no table has the format.
    auto walkCompatible = [&](GLenum internalformat, gles::GLESTexFormatTuple& found) {
        for (const gles::FormatCombinationTable* table : tables) {
            for (const gles::GLESTexFormatTuple& row : *table) {
                if (row.internalformat == internalformat) {
                    found = row;
                    return true;
                }
            }
        }
        return false;
    };
    int differing = 0;
    // Tries each 16-bit value and, as the last step, 0xFFFFFFFF in place of 0x10000, so a lookup
    // that cuts its key to 16 bits and lands on a listed format would show.
    for (uint32_t f = 0; f <= 0x10000; ++f) {
        const GLenum internalformat = f == 0x10000 ? GLenum(0xFFFFFFFFu) : GLenum(f);
        gles::GLESTexFormatTuple walked{};
        const bool listed = walkCompatible(internalformat, walked);
        bool answered = true;
        gles::GLESTexFormatTuple answer{};
        // The backend reports an unknown format by throwing, which the walk reports by returning
        // false. Only std::logic_error and its subclasses count as that answer; another exception
        // fails the test.
        try {
            answer = gles::getAnyCompatibleTexFormatTupleForGivenInternalFormat(internalformat);
        } catch (const std::logic_error&) {
            answered = false;
        }
        // Both must agree on whether the format is known; the rows are compared only when it is,
        // since otherwise neither holds a result.
        const bool same = listed == answered && (!listed || (walked.format == answer.format &&
                                                              walked.type == answer.type &&
                                                              walked.internalformat == answer.internalformat));
        // The counter moves only on a difference, so all differences are counted while only the
        // first three are printed.
        if (!same && ++differing <= 3) {
            ADD_FAILURE() << "compatible tuple of 0x" << std::hex << internalformat;
        }
    }
    EXPECT_EQ(0, differing);

    // A tuple can only match with values that some row has: every
    // combination of those, and of a value that none has, is asked.
    std::set<GLenum> internalformats{0}, formats{0}, types{0};
    // Collects the distinct values of each field, so the loops below ask for combinations that no
    // single row has as well as for those that exist.
    for (const gles::GLESToGLTexFormatMapping& row : gles::GLEStoGLFormatMappings) {
        internalformats.insert(row.es.internalformat);
        formats.insert(row.es.format);
        types.insert(row.es.type);
    }
    // Counts the combinations for which the walk found a row.
    int mapped = 0;
    // Starts again from zero, because the check above is not fatal and may have left a count
    // behind.
    differing = 0;
    for (GLenum i : internalformats) {
        for (GLenum f : formats) {
            for (GLenum t : types) {
                const gles::GLESTexFormatTuple es{i, f, t};
                // Starts as the input itself: a tuple without a row must come back from the
                // backend unchanged.
                gles::GLESTexFormatTuple walked = es;
                for (const gles::GLESToGLTexFormatMapping& row : gles::GLEStoGLFormatMappings) {
                    if (row.es.internalformat == i && row.es.format == f && row.es.type == t) {
                        walked = row.desktop;
                        ++mapped;
                        // Stops at the first match, so a later row with the same key cannot
                        // replace the answer.
                        break;
                    }
                }
                const gles::GLESTexFormatTuple answer = gles::getGLMappingFromGLESFormat(es);
                if ((answer.internalformat != walked.internalformat || answer.format != walked.format ||
                     answer.type != walked.type) &&
                    ++differing <= 3) {
                    ADD_FAILURE() << std::hex << "desktop mapping of 0x" << i << " 0x" << f << " 0x" << t;
                }
            }
        }
    }
    EXPECT_EQ(0, differing);
    // Without any match the loops would have compared only unchanged tuples, and the agreement
    // above would say nothing about the mappings.
    EXPECT_GT(mapped, 0);
    // One answer fixed by hand, independent of the walk: the unsized GL_RGBA of ES becomes the
    // sized GL_RGBA8 on the desktop.
    const gles::GLESTexFormatTuple rgba = gles::getGLMappingFromGLESFormat({GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE});
    EXPECT_EQ(GLenum(GL_RGBA8), rgba.internalformat);
}
