/*
 * Turns compressed texture bytes into a heap record of plain pixels. decompressTexture sends
 * paletted formats to their own decoder; for the others it checks the size, allocates a
 * _alg_decompressed_data and walks the blocks, calling the texel decoder chosen for the format
 * and, where needed, an alpha pass. The record carries the state between these steps, and cropping
 * and float conversion then rewrite it in place. The block word reader depends on the shared
 * is_little_endian flag, which must be set before any block is decoded. The caller ends by passing
 * the record to destroyTexture.
 */
#pragma once
// CPU decoders for the ES block-compressed (ETC1, ETC2, EAC) and paletted
// formats that desktop drivers lack. Plain procedural code; every block of
// memory goes through the tracked allocator below. Not reentrant: callers
// serialise decodes (they hold their share group's lock).
#include "gles/GLESTypes.h"

#include <cstdint>

// The values are the GL internal format constants themselves, so a GLenum from the API converts
// with a plain cast.
enum alg_compression_format : GLenum {
    ALG_ETC1_RGB8_OES = 0x8D64,
    ALG_COMPRESSED_R11_EAC = 0x9270,
    ALG_COMPRESSED_SIGNED_R11_EAC = 0x9271,
    ALG_COMPRESSED_RG11_EAC = 0x9272,
    ALG_COMPRESSED_SIGNED_RG11_EAC = 0x9273,
    ALG_COMPRESSED_RGB8_ETC2 = 0x9274,
    ALG_COMPRESSED_SRGB8_ETC2 = 0x9275,
    ALG_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2 = 0x9276,
    ALG_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2 = 0x9277,
    ALG_COMPRESSED_RGBA8_ETC2_EAC = 0x9278,
    ALG_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC = 0x9279,
    ALG_PALETTE4_RGB8_OES = 0x8B90,
    ALG_PALETTE4_RGBA8_OES = 0x8B91,
    ALG_PALETTE4_R5_G6_B5_OES = 0x8B92,
    ALG_PALETTE4_RGBA4_OES = 0x8B93,
    ALG_PALETTE4_RGB5_A1_OES = 0x8B94,
    ALG_PALETTE8_RGB8_OES = 0x8B95,
    ALG_PALETTE8_RGBA8_OES = 0x8B96,
    ALG_PALETTE8_R5_G6_B5_OES = 0x8B97,
    ALG_PALETTE8_RGBA4_OES = 0x8B98,
    ALG_PALETTE8_RGB5_A1_OES = 0x8B99,
};

// Describes the image at its current stage: size, pixels and output type change together as the
// crop and the float conversion replace the buffer.
struct _alg_decompressed_data {
    // Borrowed from the caller; destroyTexture does not release it.
    const void* compressed_data;
    // Owned by the record and allocated with alg_malloc. Null when the image has no pixels.
    void* pixels;
    // Padded to a multiple of four while blocks are decoded, then cut to the requested width.
    uint32_t width;
    uint32_t height;
    alg_compression_format compression_format;
    GLenum output_format;
    GLenum output_type;
    // Byte length of the compressed input.
    uint32_t image_size;
    // Byte length of pixels. An image whose length does not fit 32 bits is refused.
    uint32_t pixels_size;
    // Blocks in the compressed input; the crop does not change it.
    uint32_t block_count;
};

// Entry points.
_alg_decompressed_data* decompressTexture(alg_compression_format format, unsigned width, unsigned height,
                                          unsigned depth, unsigned image_size, const void* data);
// Accepts null and then does nothing.
void destroyTexture(_alg_decompressed_data* record);
unsigned alg_paletted_texture_get_compressed_data_size(alg_compression_format format, unsigned width,
                                                       unsigned height);

// Tracked allocator.
constexpr unsigned ALG_ALLOCATION_TABLE_SIZE = 10000;
void* alg_malloc(unsigned size);
void* alg_calloc(unsigned count, unsigned size);
// Ignores null. A pointer missing from the table is reported and still handed to std::free, so it
// must come from the malloc family. Memory from alg_malloc or alg_calloc has to be released here,
// because a plain free would leave its slot occupied.
void alg_free(void* p);
// Live entries of the allocation table (slots packed from 0).
unsigned alg_tracked_allocation_count();

// Per-format answers.
int alg_getCompressedTexelSize(alg_compression_format format);
int alg_getFormatPixelSize(alg_compression_format format);
GLenum alg_get_output_texture_format(alg_compression_format format);
GLenum alg_get_output_texture_type(alg_compression_format format);

// Internal operations, kept visible for the tests.
extern unsigned char is_little_endian;
bool isLittleEndian();
bool alg_is_proper_texture_size(unsigned n);
void alg_memcpy(void* dst, const void* src, unsigned n);
int alg_decompressTexture(_alg_decompressed_data* record, unsigned first_block, unsigned end_block);
int cut_subtexture(_alg_decompressed_data* record, unsigned x, unsigned y, unsigned width, unsigned height,
                   unsigned source_row_width);
int alg_convert_short_to_float(_alg_decompressed_data* record);

using alg_texel_decompress_function = unsigned char* (*)(const void* block, _alg_decompressed_data* record,
                                                         unsigned block_index);
alg_texel_decompress_function alg_get_main_texel_decompress_function(alg_compression_format format);
unsigned char* rgb8_etc2_decompressTexel(const void* block, _alg_decompressed_data* record, unsigned block_index);
unsigned char* r11_eac_decompressTexel(const void* block, _alg_decompressed_data* record, unsigned block_index);
unsigned char* signed_r11_eac_decompressTexel(const void* block, _alg_decompressed_data* record,
                                              unsigned block_index);
unsigned char* rg11_eac_decompressTexel(const void* block, _alg_decompressed_data* record, unsigned block_index);
unsigned char* signed_rg11_eac_decompressTexel(const void* block, _alg_decompressed_data* record,
                                               unsigned block_index);
// Here and in the next function row_width counts pixels, not bytes, and block_word is a word
// already put in order by alg_read_block_word.
void rgb8_punchthrough_alpha1_etc2_decompressAlpha(unsigned char* top_left, const uint64_t* block_word,
                                                   unsigned row_width);
void rgba8_etc2_decompressAlpha(unsigned char* top_left, const uint64_t* block_word, unsigned row_width);
// Returns 0 for individual, 1 for differential, 2 for T, 3 for H and 4 for planar.
int rgb8_etc2_getCompressionMode(uint64_t block_word, alg_compression_format format);
// In both R11 functions modifier is the raw table value; scaling by the multiplier happens inside.
uint16_t get_r11_color(unsigned char base, unsigned char multiplier, short modifier);
int16_t get_r11_signed_color(signed char base, unsigned char multiplier, short modifier);
// Reads 8 block bytes as the big-endian 64-bit word the bit layouts refer to.
uint64_t alg_read_block_word(const void* bytes);

// Paletted formats.
enum alg_paletted_texture_type {
    ALG_PALETTE_R5_G6_B5 = 0,
    ALG_PALETTE_RGBA4 = 1,
    ALG_PALETTE_RGB5_A1 = 2,
    ALG_PALETTE_RGB8 = 5,
    ALG_PALETTE_RGBA8 = 6,
};
bool alg_paletted_texture_is_format_proper(alg_compression_format format);
unsigned alg_paletted_texture_get_amount_of_palette_colors(alg_compression_format format);
unsigned alg_paletted_texture_get_palette_pixel_size(alg_compression_format format);
alg_paletted_texture_type alg_paletted_texture_get_palette_packed_type(alg_compression_format format);
unsigned alg_paletted_texture_get_palette_size(alg_compression_format format);
_alg_decompressed_data* alg_paletted_texture_decompress(const void* data, alg_compression_format format,
                                                        unsigned short width, unsigned short height);
void create_RGBA_from_palette_color(alg_compression_format format, const unsigned char* entry,
                                    unsigned char* out);

// The decoders' standard-output lines: prefix, text, newline.
void alg_print_line(const char* prefix, bool flush, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
