/*
 * Lets callers classify a GL format, check a format, type and internal format against each other,
 * and find out what compressed data becomes once decoded. Conversions that return bool write
 * through their pointers only on success, so test the result before reading them. The two void
 * conversions at the end edit their arguments in place instead. An answer that took a context
 * holds for that context value only.
 */
#pragma once
// The format predicates and format conversions that the texture, framebuffer,
// read-back, query and EGL-image code share. Pure functions: no state, no
// lock, no log, no GL error. A function that answers false leaves its
// outputs untouched.
#include "gles/ContextType.h"
#include "gles/GLESTypes.h"
#include "gles/TextureFormatPredicates.h"

bool _shared_is_texture_internalformat_signed_unsigned_integer(GLenum internalformat);
bool _shared_is_sized_internalformat_float(GLenum internalformat);
bool _shared_is_sized_internalformat_signed_integer(GLenum internalformat);
bool _shared_is_sized_internalformat_unsigned_integer(GLenum internalformat);
bool _shared_is_sized_internalformat_signed_normalized_fixed_point(GLenum internalformat);
bool _shared_is_sized_internalformat_unsigned_normalized_fixed_point(GLenum internalformat);
bool _shared_is_sized_internalformat(GLenum internalformat);
bool _shared_is_astc_rgba_internalformat(GLenum internalformat);
bool _shared_is_astc_internalformat(GLenum internalformat);
bool _shared_is_eac_etc2_internalformat(GLenum internalformat);
bool _shared_is_texture_format_allowed(gles::ContextType context, GLenum format);
bool _shared_is_source_and_destination_texture_internalformat_pair_allowed(GLenum source, GLenum destination);
// Halves go away from zero, values out of range saturate, and NaN gives the smallest GLint.
GLint _shared_clamp_to_nearest_integer_value(float value);

// With acceptCompressed false, ETC, EAC and ASTC formats are refused, but paletted ones can still
// succeed.
bool _shared_get_format_and_type_compatible_with_internalformat(gles::ContextType context, bool acceptCompressed,
                                                                GLenum internalformat, GLenum* format, GLenum* type);
bool _shared_is_format_type_internalformat_correct(gles::ContextType context, GLenum format, GLenum type,
                                                   GLenum internalformat);
// The input is the sized format and *base receives the unsized one.
bool _shared_convert_base_internalformat_to_sized_internalformat(GLenum internalformat, GLenum* base);
// Unlike the function above, keeps integer formats apart: GL_RG8UI gives GL_RG_INTEGER.
bool _shared_get_texture_format_internalformat_data(GLenum internalformat, GLenum* format);
// Counted in 64 bits; a size beyond 32 bits answers UINT32_MAX, which no
// image size can match.
unsigned _shared_get_compressed_internalformat_data_size(GLenum internalformat, unsigned blockWidth,
                                                         unsigned blockHeight, unsigned blockDepth, unsigned width,
                                                         unsigned height, unsigned depth);
bool _shared_get_texture_compression_format_pixel_data(GLenum internalformat, GLenum* format, GLenum* type,
                                                       bool* srgb);
bool _shared_get_decompressed_internalformat_from_compressed_internalformat(gles::ContextType context,
                                                                           GLenum compressed, GLint* internalformat);
// An unrecognised compressed format leaves *format alone, with no sign to the caller.
void _shared_convert_texture_format_for_decompressed_data(GLenum* format, GLenum compressed);
void _shared_convert_texture_format_and_internalformat_for_decompressed_data(GLenum* format, GLenum type,
                                                                             GLint* internalformat,
                                                                             GLenum compressed);
