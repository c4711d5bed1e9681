// decompressTexture and its per-format answers: size checks, the block loop,
// cropping of padded images and the float conversion of the EAC formats.
#include "gles/algorithms/decoders/AlgEngine.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

// Written by decompressTexture just before decoding and read by alg_read_block_word for each word.
// Code that calls the block decoders directly has to set it first, since the initial 0 means no
// byte swap.
unsigned char is_little_endian = 0;

namespace {

// Relies on the four EAC enum values being consecutive, 0x9270 to 0x9273. A format added inside
// that range would also be sent through the float conversion.
bool isEacFormat(alg_compression_format format) {
    return format >= ALG_COMPRESSED_R11_EAC && format <= ALG_COMPRESSED_SIGNED_RG11_EAC;
}

struct BlockFormatRow {
    alg_compression_format format;
    // Compressed bytes per 4x4 block.
    int blockBytes;
    // Decoded bytes per pixel as the texel decoders write them. For the EAC rows this is the
    // 16-bit stage, 2 bytes per channel, before the float conversion doubles it.
    int pixelBytes;
    GLenum outputFormat;
    // On the EAC rows this type holds only until alg_convert_short_to_float replaces output_type
    // with GL_FLOAT.
    GLenum texelType;
};

// Paletted formats have no row, so a lookup for them finds nothing. The sRGB rows match their
// linear counterparts, and no decoding step converts sRGB values.
constexpr BlockFormatRow blockFormats[] = {
    {ALG_ETC1_RGB8_OES, 8, 3, GL_RGB, GL_UNSIGNED_BYTE},
    {ALG_COMPRESSED_R11_EAC, 8, 2, GL_RED, GL_UNSIGNED_SHORT},
    {ALG_COMPRESSED_SIGNED_R11_EAC, 8, 2, GL_RED, GL_SHORT},
    {ALG_COMPRESSED_RG11_EAC, 16, 4, GL_RG, GL_UNSIGNED_SHORT},
    {ALG_COMPRESSED_SIGNED_RG11_EAC, 16, 4, GL_RG, GL_SHORT},
    {ALG_COMPRESSED_RGB8_ETC2, 8, 3, GL_RGB, GL_UNSIGNED_BYTE},
    {ALG_COMPRESSED_SRGB8_ETC2, 8, 3, GL_RGB, GL_UNSIGNED_BYTE},
    {ALG_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE},
    {ALG_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE},
    {ALG_COMPRESSED_RGBA8_ETC2_EAC, 16, 4, GL_RGBA, GL_UNSIGNED_BYTE},
    {ALG_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 16, 4, GL_RGBA, GL_UNSIGNED_BYTE},
};

const BlockFormatRow* findBlockFormat(alg_compression_format format) {
    for (const BlockFormatRow& row : blockFormats)
        if (row.format == format)
            return &row;
    return nullptr;
}

// Throws std::runtime_error with who in its text where findBlockFormat would return null. The
// reference points into the constant table, so it stays valid.
const BlockFormatRow& requireBlockFormat(alg_compression_format format, const char* who) {
    const BlockFormatRow* row = findBlockFormat(format);
    if (row == nullptr)
        throw std::runtime_error(std::string("Unknown internalformat in alg_engine: ") + who);
    return *row;
}

// Shared exit for failures after the record exists: releases it with its pixels and supplies the
// null that decompressTexture returns. Pixels that are still null do no harm, because alg_free
// ignores null.
_alg_decompressed_data* failDecompression(_alg_decompressed_data* record) {
    destroyTexture(record);
    alg_print_line("ERROR ", true, "Decompression of texture failed !");
    return nullptr;
}

} // namespace

// Looks at the first byte in memory of the 16-bit value 1: it is 1 when the low byte is stored
// first and 0 otherwise.
bool isLittleEndian() {
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// Gives -1 for a format outside the table, paletted ones included, while the three lookups below
// throw.
int alg_getCompressedTexelSize(alg_compression_format format) {
    const BlockFormatRow* row = findBlockFormat(format);
    return row ? row->blockBytes : -1;
}

int alg_getFormatPixelSize(alg_compression_format format) {
    return requireBlockFormat(format, "alg_getFormatPixelSize").pixelBytes;
}

GLenum alg_get_output_texture_format(alg_compression_format format) {
    return requireBlockFormat(format, "alg_get_output_texture_format").outputFormat;
}

GLenum alg_get_output_texture_type(alg_compression_format format) {
    return requireBlockFormat(format, "alg_get_output_texture_type").texelType;
}

// Tells whether a dimension already ends on a block edge: 0 and 8 pass, 5 does not and leads to a
// crop.
bool alg_is_proper_texture_size(unsigned n) {
    return n % 4 == 0;
}

void alg_memcpy(void* dst, const void* src, unsigned n) {
    std::memcpy(dst, src, n);
}

uint64_t alg_read_block_word(const void* bytes) {
    uint64_t word;
    // Copying bytes lets the block start at an unaligned address.
    std::memcpy(&word, bytes, 8);
    // A little-endian load has to be reversed: bytes 80 00 00 00 00 00 00 01 load as
    // 0x0100000000000080 and become 0x8000000000000001.
    return is_little_endian ? __builtin_bswap64(word) : word;
}

alg_texel_decompress_function alg_get_main_texel_decompress_function(alg_compression_format format) {
    switch (format) {
    case ALG_COMPRESSED_R11_EAC: return r11_eac_decompressTexel;
    case ALG_COMPRESSED_SIGNED_R11_EAC: return signed_r11_eac_decompressTexel;
    case ALG_COMPRESSED_RG11_EAC: return rg11_eac_decompressTexel;
    case ALG_COMPRESSED_SIGNED_RG11_EAC: return signed_rg11_eac_decompressTexel;
    // The ETC1 and ETC2 colour formats land here, including those with alpha, whose alpha is
    // written by a separate pass in alg_decompressTexture.
    default: return rgb8_etc2_decompressTexel;
    }
}

// Decodes the half-open range [first_block, end_block) into record->pixels. A block finds its
// place from its index alone, so record->width must still be the padded width. Returns 1 as soon
// as a decoder reports null, otherwise 0.
int alg_decompressTexture(_alg_decompressed_data* record, unsigned first_block, unsigned end_block) {
    const alg_compression_format format = record->compression_format;
    const unsigned blockBytes = static_cast<unsigned>(alg_getCompressedTexelSize(format));
    const alg_texel_decompress_function main = alg_get_main_texel_decompress_function(format);
    const unsigned char* data = static_cast<const unsigned char*>(record->compressed_data);
    for (unsigned b = first_block; b < end_block; ++b) {
        const unsigned char* block = data + static_cast<size_t>(b) * blockBytes;
        switch (format) {
        case ALG_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2:
        case ALG_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2: {
            // Colour has to go first: the alpha pass clears all four bytes of a transparent pixel,
            // and a later colour pass would write RGB back into it.
            unsigned char* topLeft = main(block, record, b);
            if (topLeft == nullptr)
                return 1;
            const uint64_t word = alg_read_block_word(block);
            rgb8_punchthrough_alpha1_etc2_decompressAlpha(topLeft, &word, record->width);
            break;
        }
        case ALG_COMPRESSED_RGBA8_ETC2_EAC:
        case ALG_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC: {
            // These 16-byte blocks carry alpha in bytes 0 to 7 and colour in bytes 8 to 15.
            unsigned char* topLeft = main(block + 8, record, b);
            if (topLeft == nullptr)
                return 1;
            const uint64_t word = alg_read_block_word(block);
            rgba8_etc2_decompressAlpha(topLeft, &word, record->width);
            break;
        }
        default:
            if (main(block, record, b) == nullptr)
                return 1;
            break;
        }
    }
    return 0;
}

// Replaces the pixels by the rectangle at (x, y), packed without row padding. A 5x3 RGB image
// decoded as 8x4 shrinks from 96 to 45 bytes. The caller must keep the rectangle inside the image,
// as no bounds are checked. Returns 2 with the record untouched if the allocation fails.
int cut_subtexture(_alg_decompressed_data* record, unsigned x, unsigned y, unsigned width, unsigned height,
                   unsigned source_row_width) {
    const unsigned pixelBytes = static_cast<unsigned>(alg_getFormatPixelSize(record->compression_format));
    // Bounded by the padded image, which already fits in 32 bits.
    const unsigned bytes = width * height * pixelBytes;
    unsigned char* cut = nullptr;
    // An empty rectangle leaves cut null, so the record ends with null pixels and a size of 0,
    // which still counts as success.
    if (bytes != 0) {
        cut = static_cast<unsigned char*>(alg_malloc(bytes));
        if (cut == nullptr) {
            alg_print_line("ERROR ", true, "Memory allocation for cutted subtexture failed!");
            return 2;
        }
        const unsigned char* source = static_cast<const unsigned char*>(record->pixels);
        for (unsigned row = 0; row < height; ++row)
            alg_memcpy(cut + static_cast<size_t>(row) * width * pixelBytes,
                       source + (static_cast<size_t>(y + row) * source_row_width + x) * pixelBytes,
                       width * pixelBytes);
    }
    // The old image can go only now, after its rows have been copied out.
    alg_free(record->pixels);
    record->pixels = cut;
    record->width = width;
    record->height = height;
    record->pixels_size = bytes;
    return 0;
}

// Must run after cropping, because cut_subtexture measures pixels by their 16-bit size and would
// misplace the rows of a float image. On failure it returns 1 and leaves the record as it was.
int alg_convert_short_to_float(_alg_decompressed_data* record) {
    const bool twoChannels = record->compression_format == ALG_COMPRESSED_RG11_EAC ||
                             record->compression_format == ALG_COMPRESSED_SIGNED_RG11_EAC;
    const bool isSigned = record->compression_format == ALG_COMPRESSED_SIGNED_R11_EAC ||
                          record->compression_format == ALG_COMPRESSED_SIGNED_RG11_EAC;
    const uint64_t count = static_cast<uint64_t>(record->width) * record->height * (twoChannels ? 2 : 1);
    // The float image is twice the 16-bit one; refuse it when its byte
    // length no longer fits the record.
    if (count * sizeof(float) > UINT32_MAX)
        return 1;
    float* floats = nullptr;
    if (count != 0) {
        floats = static_cast<float*>(alg_malloc(static_cast<unsigned>(count * sizeof(float))));
        if (floats == nullptr)
            return 1;
    }
    if (isSigned) {
        const int16_t* values = static_cast<const int16_t*>(record->pixels);
        for (uint64_t i = 0; i < count; ++i) {
            const int s = values[i];
            // The shift drops the low bits that get_r11_signed_color filled by repetition: 32767
            // >> 5 is 1023, so 1.0. Working on the magnitude keeps both signs symmetric; -33 >> 5
            // would be -2 while 33 >> 5 is 1.
            const float magnitude = static_cast<float>((s < 0 ? -s : s) >> 5) / 1023.0f;
            floats[i] = s < 0 ? -magnitude : magnitude;
        }
    } else {
        // Unsigned samples have 11 significant bits: 65535 >> 5 is 2047, which becomes 1.0.
        const uint16_t* values = static_cast<const uint16_t*>(record->pixels);
        for (uint64_t i = 0; i < count; ++i)
            floats[i] = static_cast<float>(values[i] >> 5) / 2047.0f;
    }
    alg_free(record->pixels);
    record->pixels = floats;
    record->pixels_size = static_cast<uint32_t>(count * sizeof(float));
    record->output_type = GL_FLOAT;
    return 0;
}

// Returns null for null data, a wrong size or a failed allocation, and throws for a format that is
// neither paletted nor in blockFormats. The depth is ignored. On success the caller owns the
// record.
_alg_decompressed_data* decompressTexture(alg_compression_format format, unsigned width, unsigned height,
                                          unsigned /*depth*/, unsigned image_size, const void* data) {
    if (data == nullptr) {
        alg_print_line("ERROR ", true, "Null pointer to compressed data !");
        return nullptr;
    }
    if (alg_paletted_texture_is_format_proper(format)) {
        // The paletted decoder takes 16-bit sizes; a larger image would come
        // back smaller than the caller expects, so it is refused here.
        if (width > 0xFFFF || height > 0xFFFF)
            return nullptr;
        return alg_paletted_texture_decompress(data, format, static_cast<unsigned short>(width),
                                               static_cast<unsigned short>(height));
    }
    const unsigned blockBytes = static_cast<unsigned>(requireBlockFormat(format, "alg_getFormatPixelSize").blockBytes);
    const unsigned pixelBytes = static_cast<unsigned>(alg_getFormatPixelSize(format));
    // Sizes in 64 bits: a 32-bit product could wrap onto the given size.
    const uint64_t paddedWidth = (static_cast<uint64_t>(width) + 3) & ~uint64_t(3);
    // Rounds up to whole blocks: 5 becomes 8, 8 stays 8.
    const uint64_t paddedHeight = (static_cast<uint64_t>(height) + 3) & ~uint64_t(3);
    // A block covers 16 pixels. A 5x3 ETC1 image pads to 8x4, so 32 * 8 / 16 = 16 bytes, or two
    // blocks.
    const uint64_t expected = paddedHeight * paddedWidth * blockBytes / 16;
    if (expected != image_size) {
        alg_print_line("ERROR ", true, "Image size corrupted: image_size = %u, calculated_image_size = %llu",
                       image_size, static_cast<unsigned long long>(expected));
        return nullptr;
    }
    is_little_endian = isLittleEndian() ? 1 : 0;
    // Zeroed memory keeps pixels null until its own allocation succeeds, so failDecompression can
    // run at any point from here on.
    _alg_decompressed_data* record =
        static_cast<_alg_decompressed_data*>(alg_calloc(1, sizeof(_alg_decompressed_data)));
    if (record == nullptr) {
        alg_print_line("ERROR ", true, "Decompression of texture failed !");
        return nullptr;
    }
    record->block_count = image_size / blockBytes;
    // Room for whole blocks, padding included. With no blocks nothing is allocated, and the result
    // is a record with null pixels rather than an error.
    const uint64_t pixelsSize = static_cast<uint64_t>(pixelBytes) * 16 * record->block_count;
    if (pixelsSize != 0) {
        record->pixels = pixelsSize <= UINT32_MAX ? alg_malloc(static_cast<unsigned>(pixelsSize)) : nullptr;
        if (record->pixels == nullptr) {
            alg_print_line("ERROR ", true, "Memory allocation for texture failed!");
            return failDecompression(record);
        }
    }
    record->pixels_size = static_cast<uint32_t>(pixelsSize);
    record->compression_format = format;
    record->height = static_cast<uint32_t>(paddedHeight);
    // The padded width serves as the row stride of the texel decoders and as source_row_width of
    // the crop, which then stores the real size.
    record->width = static_cast<uint32_t>(paddedWidth);
    record->compressed_data = data;
    record->image_size = image_size;
    record->output_format = alg_get_output_texture_format(format);
    record->output_type = alg_get_output_texture_type(format);

    int failed = alg_decompressTexture(record, 0, record->block_count);
    if (failed == 0 && (!alg_is_proper_texture_size(width) || !alg_is_proper_texture_size(height)))
        failed = cut_subtexture(record, 0, 0, width, height, record->width);
    if (failed != 0)
        return failDecompression(record);
    if (isEacFormat(format) && alg_convert_short_to_float(record) != 0)
        return failDecompression(record);
    return record;
}

void destroyTexture(_alg_decompressed_data* record) {
    if (record == nullptr)
        return;
    // Pixels go first, since the pointer to them lives in the record.
    alg_free(record->pixels);
    alg_free(record);
}
