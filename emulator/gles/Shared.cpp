/*
 * Answers questions about OpenGL ES format enums and translates between internal formats, pixel
 * formats and types. The renderability and classification predicates are switches or range tests,
 * while the larger lookups combine a switch with small constant tables. Conversions build on one
 * another: the format/type check asks for the usual pair of an internal format first, and that
 * lookup falls back to the integer table, the palettes and the compressed formats in turn. Results
 * depend on the arguments alone, so no call order is needed. Where the context matters it is
 * compared as a number, against 20, 30 or "above 29".
 */
#include "gles/Shared.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace {

using Set = std::initializer_list<GLenum>;

// Linear search, meant for short lists. A braced list passed as the argument lives until the
// call's full expression ends, so callers can write the set in place.
bool in(GLenum value, Set set) { return std::find(set.begin(), set.end(), value) != set.end(); }

// The array behind this list lives as long as the list itself, here the whole run, so keeping a
// Set at namespace scope leaves nothing dangling.
const Set DEPTH_STENCIL_FORMATS = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT32F,
                                   GL_DEPTH24_STENCIL8,  GL_DEPTH32F_STENCIL8,  GL_STENCIL_INDEX8};

// Relies on the ten paletted enums having consecutive values, from the 4-bit RGB8 palette to the
// 8-bit RGB5_A1 one; both ends are included.
bool isPaletted(GLenum f) { return f >= GL_PALETTE4_RGB8_OES && f <= GL_PALETTE8_RGB5_A1_OES; }

// Ties one sized integer format to the one format and type pair that describes its pixels.
struct IntegerRow {
    GLenum internalformat;
    GLenum format;
    GLenum type;
};

// Holds 25 rows with no internal format repeated, the same set that the signed and unsigned
// integer predicates accept together. A format added here belongs in one of those predicates and
// in colourBaseFormat as well.
const IntegerRow INTEGER_FORMATS[] = {
    {GL_R8I, GL_RED_INTEGER, GL_BYTE},           {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE},
    {GL_R16I, GL_RED_INTEGER, GL_SHORT},         {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT},
    {GL_R32I, GL_RED_INTEGER, GL_INT},           {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT},
    {GL_RG8I, GL_RG_INTEGER, GL_BYTE},           {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RG16I, GL_RG_INTEGER, GL_SHORT},         {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RG32I, GL_RG_INTEGER, GL_INT},           {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT},
    {GL_RGB8I, GL_RGB_INTEGER, GL_BYTE},         {GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGB16I, GL_RGB_INTEGER, GL_SHORT},       {GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RGB32I, GL_RGB_INTEGER, GL_INT},         {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT},
    {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},       {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT},     {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},       {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
    {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV},
};

// Returns a pointer into the constant table, so the caller owns nothing; nullptr means the format
// is not a sized integer one and must be tested for.
const IntegerRow* findInteger(GLenum internalformat)
{
    for (const IntegerRow& row : INTEGER_FORMATS) {
        if (row.internalformat == internalformat) {
            return &row;
        }
    }
    return nullptr;
}

// Base format of the 49 sized colour formats of OpenGL ES 3.0 (integer ones
// included); 0 for anything else.
GLenum colourBaseFormat(GLenum f)
{
    // Integer formats give the plain base here: GL_R8I yields GL_RED, not GL_RED_INTEGER. Callers
    // that need the _INTEGER format must consult findInteger first.
    switch (f) {
    case GL_R8: case GL_R8_SNORM: case GL_R16F: case GL_R32F:
    case GL_R8I: case GL_R8UI: case GL_R16I: case GL_R16UI: case GL_R32I: case GL_R32UI:
        return GL_RED;
    case GL_RG8: case GL_RG8_SNORM: case GL_RG16F: case GL_RG32F:
    case GL_RG8I: case GL_RG8UI: case GL_RG16I: case GL_RG16UI: case GL_RG32I: case GL_RG32UI:
        return GL_RG;
    case GL_RGB8: case GL_RGB8_SNORM: case GL_RGB565: case GL_SRGB8: case GL_RGB16F: case GL_RGB32F:
    case GL_R11F_G11F_B10F: case GL_RGB9_E5:
    case GL_RGB8I: case GL_RGB8UI: case GL_RGB16I: case GL_RGB16UI: case GL_RGB32I: case GL_RGB32UI:
        return GL_RGB;
    case GL_RGBA4: case GL_RGB5_A1: case GL_RGBA8: case GL_RGBA8_SNORM: case GL_RGB10_A2: case GL_RGB10_A2UI:
    case GL_SRGB8_ALPHA8: case GL_RGBA16F: case GL_RGBA32F:
    case GL_RGBA8I: case GL_RGBA8UI: case GL_RGBA16I: case GL_RGBA16UI: case GL_RGBA32I: case GL_RGBA32UI:
        return GL_RGBA;
    default:
        return 0;
    }
}

// The constant true lets callers write "return setPair(...)" and "condition && setPair(...)". In
// the second form a failed condition skips the call, so the outputs stay as they were.
bool setPair(GLenum* format, GLenum* type, GLenum f, GLenum t)
{
    *format = f;
    *type = t;
    return true;
}

} // namespace

// The type decides only for unsized GL_RGB and GL_RGBA; for sized formats the answer rests on the
// format and, for many, on the context.
bool _shared_is_texture_internalformat_color_renderable(GLenum internalformat, GLenum type, gles::ContextType context)
{
    switch (internalformat) {
    case GL_RGB:
    case GL_RGBA:
        // Unsized data packed as 2_10_10_10 is the one refused case: GL_RGBA with GL_UNSIGNED_BYTE
        // passes, with this type it does not.
        return type != GL_UNSIGNED_INT_2_10_10_10_REV;
    case GL_R8: case GL_RG8: case GL_RGB8: case GL_RGB565: case GL_RGBA4: case GL_RGB5_A1: case GL_RGBA8:
        return true;
    // These need a context above 29. Three-channel integer and half or full float formats,
    // GL_SRGB8, GL_RGB9_E5 and the SNORM formats are absent and so end in the default, false.
    case GL_RGB10_A2: case GL_SRGB8_ALPHA8: case GL_RGB10_A2UI: case GL_R16F: case GL_R32F: case GL_RG16F:
    case GL_RG32F: case GL_RGBA16F: case GL_RGBA32F: case GL_R11F_G11F_B10F:
    case GL_R8I: case GL_R8UI: case GL_R16I: case GL_R16UI: case GL_R32I: case GL_R32UI:
    case GL_RG8I: case GL_RG8UI: case GL_RG16I: case GL_RG16UI: case GL_RG32I: case GL_RG32UI:
    case GL_RGBA8I: case GL_RGBA8UI: case GL_RGBA16I: case GL_RGBA16UI: case GL_RGBA32I: case GL_RGBA32UI:
        return context > 29;
    default:
        return false;
    }
}

// Combined depth-stencil formats count here and in the stencil predicate alike, so
// GL_DEPTH24_STENCIL8 answers true to both; GL_STENCIL_INDEX8 has no depth and answers false.
bool _shared_is_texture_internalformat_depth_renderable(GLenum internalformat, gles::ContextType context)
{
    switch (internalformat) {
    case GL_DEPTH_COMPONENT16: case GL_DEPTH_COMPONENT24: case GL_DEPTH24_STENCIL8:
        return true;
    case GL_DEPTH_COMPONENT:
        // Two separate tests, so a context value below 20, or between 21 and 29, is refused.
        return context == 20 || context > 29;
    case GL_DEPTH_STENCIL:
        return context == 20;
    case GL_DEPTH_COMPONENT32F: case GL_DEPTH32F_STENCIL8:
        return context > 29;
    default:
        return false;
    }
}

// GL_DEPTH_STENCIL and GL_DEPTH32F_STENCIL8 follow the same context conditions as in the depth
// predicate; the two must be changed together or an attachment could pass one test and fail the
// other.
bool _shared_is_texture_internalformat_stencil_renderable(GLenum internalformat, gles::ContextType context)
{
    switch (internalformat) {
    case GL_DEPTH24_STENCIL8: case GL_STENCIL_INDEX8:
        return true;
    case GL_DEPTH_STENCIL:
        return context == 20;
    case GL_DEPTH32F_STENCIL8:
        return context > 29;
    default:
        return false;
    }
}

// Covers sized formats only. Pixel formats such as GL_RGBA_INTEGER are not internal formats in
// either list and answer false.
bool _shared_is_texture_internalformat_signed_unsigned_integer(GLenum internalformat)
{
    return _shared_is_sized_internalformat_signed_integer(internalformat)
           || _shared_is_sized_internalformat_unsigned_integer(internalformat);
}

// Switches: a read of pixels asks several of these on every call.
bool _shared_is_sized_internalformat_float(GLenum f)
{
    // The packed GL_R11F_G11F_B10F and the shared-exponent GL_RGB9_E5 count as float too, although
    // their channels are not stored as separate floats.
    switch (f) {
    case GL_R16F: case GL_R32F: case GL_RG16F: case GL_RG32F: case GL_RGB16F:
    case GL_RGB32F: case GL_RGBA16F: case GL_RGBA32F: case GL_R11F_G11F_B10F: case GL_RGB9_E5:
        return true;
    default:
        return false;
    }
}

bool _shared_is_sized_internalformat_signed_integer(GLenum f)
{
    // RGB10_A2UI has no signed counterpart, so this list has 12 entries and the unsigned one 13.
    switch (f) {
    case GL_R8I: case GL_R16I: case GL_R32I: case GL_RG8I: case GL_RG16I: case GL_RG32I:
    case GL_RGB8I: case GL_RGB16I: case GL_RGB32I: case GL_RGBA8I: case GL_RGBA16I: case GL_RGBA32I:
        return true;
    default:
        return false;
    }
}

bool _shared_is_sized_internalformat_unsigned_integer(GLenum f)
{
    switch (f) {
    case GL_R8UI: case GL_R16UI: case GL_R32UI: case GL_RG8UI: case GL_RG16UI:
    case GL_RG32UI: case GL_RGB8UI: case GL_RGB16UI: case GL_RGB32UI: case GL_RGBA8UI:
    case GL_RGBA16UI: case GL_RGBA32UI: case GL_RGB10_A2UI:
        return true;
    default:
        return false;
    }
}

bool _shared_is_sized_internalformat_signed_normalized_fixed_point(GLenum f)
{
    // Signed normalised texels read as values from -1 to 1, which is why they are kept apart from
    // the signed integer formats of the same width.
    switch (f) {
    case GL_R8_SNORM: case GL_RG8_SNORM: case GL_RGB8_SNORM: case GL_RGBA8_SNORM:
        return true;
    default:
        return false;
    }
}

bool _shared_is_sized_internalformat_unsigned_normalized_fixed_point(GLenum f)
{
    // The sRGB formats are included: their storage is unsigned normalised, and only the transfer
    // curve differs.
    switch (f) {
    case GL_R8: case GL_RG8: case GL_RGB8: case GL_RGB565: case GL_RGBA4:
    case GL_RGB5_A1: case GL_RGBA8: case GL_RGB10_A2: case GL_SRGB8: case GL_SRGB8_ALPHA8:
        return true;
    default:
        return false;
    }
}

// The four colour groups do not overlap and add up to 10 + 25 + 4 + 10 = 49 formats, the same ones
// colourBaseFormat knows; six depth and stencil formats bring the total to 55. Unsized and
// compressed formats answer false.
bool _shared_is_sized_internalformat(GLenum f)
{
    return _shared_is_sized_internalformat_float(f) || _shared_is_texture_internalformat_signed_unsigned_integer(f)
           || _shared_is_sized_internalformat_signed_normalized_fixed_point(f)
           || _shared_is_sized_internalformat_unsigned_normalized_fixed_point(f) || in(f, DEPTH_STENCIL_FORMATS);
}

// Depends on the 14 two-dimensional block sizes, 4x4 to 12x12, having consecutive enum values.
bool _shared_is_astc_rgba_internalformat(GLenum f)
{
    return f >= GL_COMPRESSED_RGBA_ASTC_4x4_KHR && f <= GL_COMPRESSED_RGBA_ASTC_12x12_KHR;
}

// The sRGB variants form a second run of 14 values.
bool _shared_is_astc_srgb_internalformat(GLenum f)
{
    return f >= GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR && f <= GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR;
}

// Tests two ranges because the runs are not adjacent; one range from the first RGBA value to the
// last sRGB value would also admit the numbers between them.
bool _shared_is_astc_internalformat(GLenum f)
{
    return _shared_is_astc_rgba_internalformat(f) || _shared_is_astc_srgb_internalformat(f);
}

// Covers the ten consecutive EAC and ETC2 values. GL_ETC1_RGB8_OES lies outside this run and
// answers false, so code that handles ETC1 has to name it separately.
bool _shared_is_eac_etc2_internalformat(GLenum f)
{
    return f >= GL_COMPRESSED_R11_EAC && f <= GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC;
}

// Takes pixel formats, not sized internal formats: GL_RGBA passes and GL_RGBA8 does not.
bool _shared_is_texture_format_allowed(gles::ContextType context, GLenum format)
{
    switch (format) {
    case GL_DEPTH_COMPONENT: case GL_RED: case GL_ALPHA: case GL_RGB: case GL_RGBA: case GL_LUMINANCE:
    case GL_LUMINANCE_ALPHA: case GL_RG: case GL_RG_INTEGER: case GL_RED_INTEGER: case GL_RGB_INTEGER:
    case GL_RGBA_INTEGER: case GL_DEPTH_STENCIL:
        return true;
    case GL_BGRA_EXT:
        // GL_BGRA_EXT is the only format here whose answer depends on the context.
        return context == 20 || context > 29;
    default:
        return false;
    }
}

// Works by exclusion: a pair is allowed unless a row below refuses it. The order of arguments
// matters, since the rows are keyed by destination.
bool _shared_is_source_and_destination_texture_internalformat_pair_allowed(GLenum source, GLenum destination)
{
    // One row pairs a group of destinations with the sources refused for them. As aggregate
    // members of a static array, the two lists keep their backing storage for as long as the table
    // lives.
    struct Refusal {
        Set destinations;
        Set sources;
    };
    static const Refusal REFUSALS[] = {
        {{GL_R8I, GL_R16I, GL_R32I},
         {GL_R8UI, GL_R16UI, GL_R32UI, GL_RG8UI, GL_RG16UI, GL_RG32UI, GL_RGBA8UI, GL_RGBA16UI, GL_RGBA32UI,
          GL_RGB10_A2UI}},
        {{GL_RG8I, GL_RG16I, GL_RG32I},
         {GL_RG8UI, GL_RG16UI, GL_RG32UI, GL_RGBA8UI, GL_RGBA16UI, GL_RGBA32UI, GL_RGB10_A2UI}},
        {{GL_RGB8I, GL_RGB16I, GL_RGB32I}, {GL_RGBA8UI, GL_RGBA16UI, GL_RGBA32UI, GL_RGB10_A2UI}},
        {{GL_R8UI, GL_R16UI, GL_R32UI},
         {GL_R8I, GL_R16I, GL_R32I, GL_RG8I, GL_RG16I, GL_RG32I, GL_RGBA8I, GL_RGBA16I, GL_RGBA32I}},
        {{GL_RG8UI, GL_RG16UI, GL_RG32UI}, {GL_RG8I, GL_RG16I, GL_RG32I, GL_RGBA8I, GL_RGBA16I, GL_RGBA32I}},
        {{GL_RGB8UI, GL_RGB16UI, GL_RGB32UI}, {GL_RGBA8I, GL_RGBA16I, GL_RGBA32I}},
        {{GL_RGB9_E5},
         {GL_RGB, GL_RGBA, GL_RGB8, GL_RGB565, GL_RGBA4, GL_RGB5_A1, GL_RGBA8, GL_RGB10_A2}},
    };
    // No destination occurs in two rows, so the first hit settles the answer. For example
    // GL_RGBA8UI into GL_R8I is refused by the first row, while GL_RG8I into GL_R8I is not listed
    // there and passes. A second row for the same destination would never be reached.
    for (const Refusal& r : REFUSALS) {
        if (in(destination, r.destinations)) {
            return !in(source, r.sources);
        }
    }
    // A destination without a row accepts any source.
    return true;
}

// Rounds halves away from zero and saturates at the ends of GLint: 2.5 gives 3, -2.5 gives -3 and
// 1e10 gives 2147483647.
GLint _shared_clamp_to_nearest_integer_value(float value)
{
    // NaN must be caught here: it compares false with both bounds and would otherwise reach the
    // integer cast, which is undefined for it. It yields the minimum, like values at or below
    // -2^31.
    if (std::isnan(value) || value <= -2147483648.0f) {
        return std::numeric_limits<GLint>::min();
    }
    // The bound is 2^31 because 2147483647 has no exact float; the nearest float is 2^31 itself.
    if (value >= 2147483648.0f) {
        return std::numeric_limits<GLint>::max();
    }
    // A double holds any float exactly, so the fraction taken below is exact. Adding 0.5 in float
    // and truncating could turn 0.49999997 into 1; comparing the fraction gives 0.
    const double magnitude = std::fabs(static_cast<double>(value));
    double whole = std::trunc(magnitude);
    if (magnitude - whole >= 0.5) {
        whole += 1.0;
    }
    // 2147483647.5 cannot occur: no float lies between 2^31 - 128 and 2^31.
    const auto rounded = static_cast<int64_t>(whole);
    // The sign was dropped before rounding and returns here, which makes the rounding symmetric
    // about zero.
    return static_cast<GLint>(value < 0 ? -rounded : rounded);
}

// Finds the usual pixel format and type for an internal format. Sources are tried in order: the
// switch, the integer table, the palettes and, if asked for, the compressed formats. Unsized
// GL_DEPTH_STENCIL and GL_STENCIL_INDEX8 are in none of them and answer false.
bool _shared_get_format_and_type_compatible_with_internalformat(gles::ContextType context, bool acceptCompressed,
                                                                GLenum internalformat, GLenum* format, GLenum* type)
{
    switch (internalformat) {
    // Even 16-bit depth reports GL_UNSIGNED_INT. The GL_UNSIGNED_SHORT alternative is admitted
    // separately by the format/type check.
    case GL_DEPTH_COMPONENT: case GL_DEPTH_COMPONENT16: case GL_DEPTH_COMPONENT24: case GL_DEPTH_COMPONENT32_OES:
        return setPair(format, type, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    case GL_DEPTH_COMPONENT32F:
        return setPair(format, type, GL_DEPTH_COMPONENT, GL_FLOAT);
    case GL_DEPTH24_STENCIL8:
        return setPair(format, type, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    case GL_DEPTH32F_STENCIL8:
        return setPair(format, type, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV);
    case GL_RED: case GL_R8:
        return setPair(format, type, GL_RED, GL_UNSIGNED_BYTE);
    case GL_R8_SNORM:
        return setPair(format, type, GL_RED, GL_BYTE);
    case GL_R16F:
        return setPair(format, type, GL_RED, GL_HALF_FLOAT);
    case GL_R32F:
        return setPair(format, type, GL_RED, GL_FLOAT);
    case GL_RG: case GL_RG8:
        return setPair(format, type, GL_RG, GL_UNSIGNED_BYTE);
    case GL_RG8_SNORM:
        return setPair(format, type, GL_RG, GL_BYTE);
    case GL_RG16F:
        return setPair(format, type, GL_RG, GL_HALF_FLOAT);
    case GL_RG32F:
        return setPair(format, type, GL_RG, GL_FLOAT);
    case GL_RGB: case GL_RGB8: case GL_SRGB8:
        return setPair(format, type, GL_RGB, GL_UNSIGNED_BYTE);
    case GL_RGB8_SNORM:
        return setPair(format, type, GL_RGB, GL_BYTE);
    case GL_RGB16F:
        return setPair(format, type, GL_RGB, GL_HALF_FLOAT);
    case GL_RGB32F:
        return setPair(format, type, GL_RGB, GL_FLOAT);
    case GL_RGB565:
        return setPair(format, type, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    case GL_R11F_G11F_B10F:
        return setPair(format, type, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV);
    case GL_RGB9_E5:
        return setPair(format, type, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV);
    case GL_RGB10_EXT:
        return setPair(format, type, GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV);
    case GL_RGBA: case GL_RGBA8: case GL_SRGB8_ALPHA8:
        return setPair(format, type, GL_RGBA, GL_UNSIGNED_BYTE);
    case GL_RGBA8_SNORM:
        return setPair(format, type, GL_RGBA, GL_BYTE);
    case GL_RGBA16F:
        return setPair(format, type, GL_RGBA, GL_HALF_FLOAT);
    case GL_RGBA32F: case GL_SRGB_ALPHA_EXT:
        return setPair(format, type, GL_RGBA, GL_FLOAT);
    case GL_RGBA4:
        return setPair(format, type, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    case GL_RGB5_A1:
        return setPair(format, type, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    case GL_RGB10_A2:
        return setPair(format, type, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    // For these three the internal format doubles as the pixel format and is passed straight
    // through.
    case GL_ALPHA: case GL_LUMINANCE: case GL_LUMINANCE_ALPHA:
        return setPair(format, type, internalformat, GL_UNSIGNED_BYTE);
    case GL_BGRA_EXT: case GL_BGRA8_EXT:
        return setPair(format, type, GL_BGRA_EXT, GL_UNSIGNED_BYTE);
    // The sized alpha and luminance formats are known only to context 20. In another context the
    // return is false at once, without trying the later lookups.
    case GL_ALPHA8_OES:
        return context == 20 && setPair(format, type, GL_ALPHA, GL_UNSIGNED_BYTE);
    case GL_LUMINANCE8_OES:
        return context == 20 && setPair(format, type, GL_LUMINANCE, GL_UNSIGNED_BYTE);
    case GL_LUMINANCE8_ALPHA8_OES:
        return context == 20 && setPair(format, type, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE);
    default:
        break;
    }
    // No integer format has a case in the switch, so the table alone decides these pairs:
    // GL_RG16UI gives GL_RG_INTEGER with GL_UNSIGNED_SHORT.
    if (const IntegerRow* row = findInteger(internalformat)) {
        return setPair(format, type, row->format, row->type);
    }
    // Palettes are handled before the compressed formats and regardless of acceptCompressed. The
    // pair is RGBA bytes even for palettes whose entries have no alpha.
    if (isPaletted(internalformat)) {
        return (context == 20 || context > 29) && setPair(format, type, GL_RGBA, GL_UNSIGNED_BYTE);
    }
    if (acceptCompressed) {
        // The callee writes this flag on success, so it needs a real variable although the value
        // is dropped here.
        bool srgb = false;
        return _shared_get_texture_compression_format_pixel_data(internalformat, format, type, &srgb);
    }
    return false;
}

// Accepts a combination if it is the usual pair for the internal format, if a row of EXTRAS allows
// it, or if one of the two context-dependent rules at the end does.
bool _shared_is_format_type_internalformat_correct(gles::ContextType context, GLenum format, GLenum type,
                                                   GLenum internalformat)
{
    GLenum compatibleFormat = 0;
    GLenum compatibleType = 0;
    // Compressed formats are accepted too, so GL_COMPRESSED_RGB8_ETC2 matches GL_RGB with
    // GL_UNSIGNED_BYTE. The compatible values are compared only after the lookup succeeded.
    if (_shared_get_format_and_type_compatible_with_internalformat(context, true, internalformat, &compatibleFormat,
                                                                   &compatibleType)
        && compatibleFormat == format && compatibleType == type) {
        return true;
    }
    // A row stands for all combinations of its types and internal formats under one pixel format,
    // whatever the context.
    struct Extra {
        GLenum format;
        Set types;
        Set internalformats;
    };
    // Holds alternatives to the usual pair only. GL_RGB565 finds GL_UNSIGNED_SHORT_5_6_5 through
    // the lookup above, and its GL_UNSIGNED_BYTE form here.
    static const Extra EXTRAS[] = {
        {GL_RGB, {GL_UNSIGNED_SHORT_5_6_5}, {GL_RGB}},
        {GL_RGBA, {GL_UNSIGNED_SHORT_4_4_4_4, GL_UNSIGNED_SHORT_5_5_5_1}, {GL_RGBA}},
        {GL_RED, {GL_FLOAT}, {GL_R16F}},
        {GL_RG, {GL_FLOAT}, {GL_RG16F}},
        {GL_RGB, {GL_FLOAT}, {GL_RGB16F}},
        {GL_RGBA, {GL_FLOAT}, {GL_RGBA16F}},
        {GL_RGB, {GL_FLOAT, GL_HALF_FLOAT}, {GL_R11F_G11F_B10F, GL_RGB9_E5}},
        {GL_RGB, {GL_UNSIGNED_BYTE}, {GL_RGB565}},
        {GL_RGBA, {GL_UNSIGNED_BYTE}, {GL_RGBA4, GL_RGB5_A1}},
        {GL_RGBA, {GL_UNSIGNED_INT_2_10_10_10_REV}, {GL_RGB5_A1}},
        {GL_DEPTH_COMPONENT, {GL_UNSIGNED_SHORT}, {GL_DEPTH_COMPONENT16}},
    };
    // Several rows share a pixel format, so a row that fails must not end the search. GL_RGBA,
    // GL_UNSIGNED_BYTE and GL_RGBA4 pass over the earlier GL_RGBA rows before matching.
    for (const Extra& e : EXTRAS) {
        if (e.format == format && in(type, e.types) && in(internalformat, e.internalformats)) {
            return true;
        }
    }
    // Kept out of EXTRAS because it depends on the context. The GL_UNSIGNED_INT form of unsized
    // depth was already accepted above in any context.
    if (format == GL_DEPTH_COMPONENT && type == GL_UNSIGNED_SHORT && internalformat == GL_DEPTH_COMPONENT) {
        return context == 20 || context > 29;
    }
    // Requires the internal format to equal the pixel format, so GL_RGB data with a GL_RGBA
    // internal format is refused.
    if (context > 29 && type == GL_UNSIGNED_INT_2_10_10_10_REV && (format == GL_RGBA || format == GL_RGB)
        && internalformat == format) {
        return true;
    }
    return false;
}

// Goes from sized to base: GL_RGB565 gives GL_RGB and GL_DEPTH24_STENCIL8 gives GL_DEPTH_STENCIL.
// Unsized colour formats map to themselves, but unsized depth and depth-stencil formats answer
// false.
bool _shared_convert_base_internalformat_to_sized_internalformat(GLenum internalformat, GLenum* base)
{
    // Zero marks "not found", which works because no format listed here has that value; *base is
    // written only once a result exists.
    GLenum result = 0;
    switch (internalformat) {
    case GL_RED: case GL_RG: case GL_RGB: case GL_RGBA: case GL_ALPHA: case GL_LUMINANCE: case GL_LUMINANCE_ALPHA:
        result = internalformat;
        break;
    case GL_DEPTH_COMPONENT16: case GL_DEPTH_COMPONENT24: case GL_DEPTH_COMPONENT32F:
        result = GL_DEPTH_COMPONENT;
        break;
    case GL_DEPTH24_STENCIL8: case GL_DEPTH32F_STENCIL8:
        result = GL_DEPTH_STENCIL;
        break;
    default:
        result = colourBaseFormat(internalformat);
        break;
    }
    if (result == 0) {
        return false;
    }
    *base = result;
    return true;
}

// Differs from the base conversion above in two ways: sized integer formats keep their _INTEGER
// pixel format, and unsized GL_RED and GL_RG answer false.
bool _shared_get_texture_format_internalformat_data(GLenum internalformat, GLenum* format)
{
    GLenum result = 0;
    switch (internalformat) {
    case GL_ALPHA: case GL_RGB: case GL_RGBA: case GL_LUMINANCE: case GL_LUMINANCE_ALPHA:
        result = internalformat;
        break;
    case GL_DEPTH_COMPONENT16: case GL_DEPTH_COMPONENT24: case GL_DEPTH_COMPONENT32F:
        result = GL_DEPTH_COMPONENT;
        break;
    case GL_DEPTH24_STENCIL8: case GL_DEPTH32F_STENCIL8:
        result = GL_DEPTH_STENCIL;
        break;
    default:
        // The table has to be asked first. colourBaseFormat also knows the integer formats and
        // would turn GL_R8I into GL_RED instead of GL_RED_INTEGER.
        if (const IntegerRow* row = findInteger(internalformat)) {
            result = row->format;
        } else {
            result = colourBaseFormat(internalformat);
        }
        break;
    }
    if (result == 0) {
        return false;
    }
    *format = result;
    return true;
}

// Multiplies the bytes of one block by the block counts, rounded up in each direction. A 10x6x1
// image in 4x4x1 blocks of GL_COMPRESSED_RGBA8_ETC2_EAC takes 3 * 2 * 1 blocks of 16 bytes, 96 in
// all. Block dimensions must be at least 1, since they are divisors.
unsigned _shared_get_compressed_internalformat_data_size(GLenum internalformat, unsigned blockWidth,
                                                         unsigned blockHeight, unsigned blockDepth, unsigned width,
                                                         unsigned height, unsigned depth)
{
    // A block takes 16 bytes in ASTC and in the listed EAC formats; anything else is counted as 8,
    // with no check that the format is compressed.
    const bool sixteen = _shared_is_astc_internalformat(internalformat)
                         || in(internalformat, {GL_COMPRESSED_RG11_EAC, GL_COMPRESSED_SIGNED_RG11_EAC,
                                                GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC});
    // The 64-bit parameters keep extent + block - 1 from wrapping near 2^32. An extent of 0 gives
    // 0 blocks.
    auto blocks = [](uint64_t extent, uint64_t block) { return (extent + block - 1) / block; };
    // Three block counts below 2^32 and a block size of 16 fit in 128 bits but
    // not always in 64: stop as soon as the running product leaves 32 bits.
    uint64_t size = sixteen ? 16 : 8;
    for (uint64_t factor : {blocks(width, blockWidth), blocks(height, blockHeight), blocks(depth, blockDepth)}) {
        // Dividing the limit instead of multiplying first keeps the test itself from overflowing.
        // The zero check guards that division; a zero factor then makes the size 0 and it stays 0.
        // The overflow result cannot be mistaken for a true size, as true sizes are multiples of
        // 8.
        if (factor != 0 && size > std::numeric_limits<uint32_t>::max() / factor) {
            return std::numeric_limits<uint32_t>::max();
        }
        size *= factor;
    }
    // Loses nothing, because the loop has kept the size within 32 bits.
    return static_cast<unsigned>(size);
}

// Gives the pair and the sRGB flag that go with a compressed format. Values are gathered in locals
// and stored together at the end, so a refused format changes no output; all three pointers must
// be valid.
bool _shared_get_texture_compression_format_pixel_data(GLenum internalformat, GLenum* format, GLenum* type,
                                                       bool* srgb)
{
    GLenum f = 0;
    GLenum t = 0;
    bool s = false;
    switch (internalformat) {
    case GL_ETC1_RGB8_OES: case GL_COMPRESSED_RGB8_ETC2:
        f = GL_RGB, t = GL_UNSIGNED_BYTE;
        break;
    // The ETC2 sRGB formats pair with GL_BYTE, not GL_UNSIGNED_BYTE. The format/type check
    // compares against this same pair, so a change here changes what it accepts.
    case GL_COMPRESSED_SRGB8_ETC2:
        f = GL_RGB, t = GL_BYTE, s = true;
        break;
    case GL_COMPRESSED_R11_EAC: case GL_COMPRESSED_SIGNED_R11_EAC:
        f = GL_RED, t = GL_FLOAT;
        break;
    case GL_COMPRESSED_RG11_EAC: case GL_COMPRESSED_SIGNED_RG11_EAC:
        f = GL_RG, t = GL_FLOAT;
        break;
    case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2: case GL_COMPRESSED_RGBA8_ETC2_EAC:
        f = GL_RGBA, t = GL_UNSIGNED_BYTE;
        break;
    case GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2: case GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC:
        f = GL_RGBA, t = GL_BYTE, s = true;
        break;
    default:
        // ASTC is a range test and so cannot be a case label. Palettes and uncompressed formats
        // also arrive here and are refused.
        if (!_shared_is_astc_internalformat(internalformat)) {
            return false;
        }
        f = GL_RGBA, t = GL_FLOAT, s = _shared_is_astc_srgb_internalformat(internalformat);
        break;
    }
    *format = f;
    *type = t;
    *srgb = s;
    return true;
}

// Picks the internal format a texture has after its compressed data is decoded. ETC and EAC
// formats answer alike in any context.
bool _shared_get_decompressed_internalformat_from_compressed_internalformat(gles::ContextType context,
                                                                           GLenum compressed, GLint* internalformat)
{
    GLenum result = 0;
    switch (compressed) {
    case GL_ETC1_RGB8_OES: case GL_COMPRESSED_RGB8_ETC2:
        result = GL_RGB;
        break;
    case GL_COMPRESSED_R11_EAC: case GL_COMPRESSED_SIGNED_R11_EAC:
        result = GL_RED;
        break;
    case GL_COMPRESSED_RG11_EAC: case GL_COMPRESSED_SIGNED_RG11_EAC:
        result = GL_RG;
        break;
    case GL_COMPRESSED_SRGB8_ETC2:
        result = GL_SRGB8;
        break;
    case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2: case GL_COMPRESSED_RGBA8_ETC2_EAC:
        result = GL_RGBA;
        break;
    // This one becomes the unsized GL_SRGB_ALPHA_EXT, while the full-alpha format below becomes
    // sized GL_SRGB8_ALPHA8. The combined format and internal format conversion at the end makes
    // the same choice, so keep the two in step.
    case GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2:
        result = GL_SRGB_ALPHA_EXT;
        break;
    case GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC:
        result = GL_SRGB8_ALPHA8;
        break;
    default:
        // Only here does the context count, and it is matched exactly: 20 or 30 for palettes, 30
        // alone for ASTC.
        if (isPaletted(compressed) && (context == 20 || context == 30)) {
            result = GL_RGBA;
        } else if (context == 30 && _shared_is_astc_rgba_internalformat(compressed)) {
            result = GL_RGBA;
        } else if (context == 30 && _shared_is_astc_srgb_internalformat(compressed)) {
            result = GL_SRGB_ALPHA_EXT;
        }
        break;
    }
    if (result == 0) {
        return false;
    }
    *internalformat = static_cast<GLint>(result);
    return true;
}

// Replaces only the pixel format; sRGB and linear variants get the same one because the colour
// space is carried by the internal format.
void _shared_convert_texture_format_for_decompressed_data(GLenum* format, GLenum compressed)
{
    switch (compressed) {
    case GL_ETC1_RGB8_OES: case GL_COMPRESSED_RGB8_ETC2: case GL_COMPRESSED_SRGB8_ETC2:
        *format = GL_RGB;
        break;
    case GL_COMPRESSED_R11_EAC: case GL_COMPRESSED_SIGNED_R11_EAC:
        *format = GL_RED;
        break;
    case GL_COMPRESSED_RG11_EAC: case GL_COMPRESSED_SIGNED_RG11_EAC:
        *format = GL_RG;
        break;
    case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2: case GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2:
    case GL_COMPRESSED_RGBA8_ETC2_EAC: case GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC:
        *format = GL_RGBA;
        break;
    // ASTC, paletted and uncompressed formats keep the format the caller passed in.
    default:
        break;
    }
}

// Rewrites both values in place. The three ETC2 sRGB formats are settled by the compressed format
// alone; otherwise the incoming *format and type decide, so *format must be set before the call.
void _shared_convert_texture_format_and_internalformat_for_decompressed_data(GLenum* format, GLenum type,
                                                                             GLint* internalformat,
                                                                             GLenum compressed)
{
    // Handled first because the general path below would pick the unsized linear format and lose
    // the sRGB encoding.
    switch (compressed) {
    case GL_COMPRESSED_SRGB8_ETC2:
        *format = GL_RGB;
        *internalformat = GL_SRGB8;
        return;
    case GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2:
        *format = GL_RGBA;
        *internalformat = GL_SRGB_ALPHA_EXT;
        return;
    case GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC:
        *format = GL_RGBA;
        *internalformat = GL_SRGB8_ALPHA8;
        return;
    default:
        break;
    }
    // Shared by the four _INTEGER cases; the plain formats each have their own list.
    const Set integerTypes = {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT, GL_UNSIGNED_INT};
    GLenum unsized = 0;
    bool typeAccepted = false;
    switch (*format) {
    case GL_RED: case GL_RG:
        unsized = *format;
        typeAccepted = in(type, {GL_BYTE, GL_UNSIGNED_BYTE, GL_FLOAT, GL_HALF_FLOAT});
        break;
    // GL_FLOAT is not in this list, unlike those for GL_RED, GL_RG and GL_RGBA, so float RGB data
    // keeps its internal format.
    case GL_RGB:
        unsized = GL_RGB;
        typeAccepted = in(type, {GL_BYTE, GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT_5_6_5});
        break;
    case GL_RGBA:
        unsized = GL_RGBA;
        typeAccepted = in(type, {GL_BYTE, GL_UNSIGNED_BYTE, GL_FLOAT, GL_UNSIGNED_SHORT_4_4_4_4,
                                 GL_UNSIGNED_SHORT_5_5_5_1, GL_UNSIGNED_INT_2_10_10_10_REV});
        break;
    // From here on the _INTEGER formats become their plain counterparts: GL_RGBA_INTEGER with
    // GL_UNSIGNED_INT_2_10_10_10_REV ends as GL_RGBA for both values.
    case GL_RED_INTEGER:
        unsized = GL_RED;
        typeAccepted = in(type, integerTypes);
        break;
    case GL_RG_INTEGER:
        unsized = GL_RG;
        typeAccepted = in(type, integerTypes);
        break;
    case GL_RGB_INTEGER:
        unsized = GL_RGB;
        typeAccepted = in(type, integerTypes);
        break;
    case GL_RGBA_INTEGER:
        unsized = GL_RGBA;
        typeAccepted = in(type, integerTypes) || type == GL_UNSIGNED_INT_2_10_10_10_REV;
        break;
    // Depth, alpha, luminance and other formats leave both values as they came.
    default:
        return;
    }
    *format = unsized;
    // The format has already been replaced whether or not the type fits. GL_RG_INTEGER with
    // GL_FLOAT therefore gives GL_RG but keeps the old internal format.
    if (typeAccepted) {
        *internalformat = static_cast<GLint>(unsized);
    }
}
