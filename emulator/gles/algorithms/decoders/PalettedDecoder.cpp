// Decoder of the paletted formats: a palette of 16 or 256 entries followed by
// one continuous stream of 4- or 8-bit indices, decoded to RGBA bytes.
#include "gles/algorithms/decoders/AlgEngine.h"

#include <cstdint>
#include <cstring>

namespace {

struct PalettePixelTypeParams {
    alg_paletted_texture_type type;
    unsigned components;
    unsigned entryBytes;
    unsigned bits[4];
    unsigned shift[4];
};

const PalettePixelTypeParams palette_pixel_type_params[] = {
    {ALG_PALETTE_R5_G6_B5, 3, 2, {5, 6, 5, 0}, {11, 5, 0, 0}},
    {ALG_PALETTE_RGBA4, 4, 2, {4, 4, 4, 4}, {12, 8, 4, 0}},
    {ALG_PALETTE_RGB5_A1, 4, 2, {5, 5, 5, 1}, {11, 6, 1, 0}},
    {ALG_PALETTE_RGB8, 3, 3, {8, 8, 8, 0}, {16, 8, 0, 15}},
    {ALG_PALETTE_RGBA8, 4, 4, {8, 8, 8, 0}, {16, 8, 0, 15}},
};

const unsigned mask_for_n_bit_data[11] = {0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023};

const PalettePixelTypeParams& paramsOf(alg_paletted_texture_type type) {
    for (const PalettePixelTypeParams& p : palette_pixel_type_params)
        if (p.type == type)
            return p;
    return palette_pixel_type_params[0];
}

bool hasSixteenEntries(alg_compression_format format) {
    return format >= ALG_PALETTE4_RGB8_OES && format <= ALG_PALETTE4_RGB5_A1_OES;
}

} // namespace

bool alg_paletted_texture_is_format_proper(alg_compression_format format) {
    return format >= ALG_PALETTE4_RGB8_OES && format <= ALG_PALETTE8_RGB5_A1_OES;
}

unsigned alg_paletted_texture_get_amount_of_palette_colors(alg_compression_format format) {
    return hasSixteenEntries(format) ? 16 : 256;
}

alg_paletted_texture_type alg_paletted_texture_get_palette_packed_type(alg_compression_format format) {
    switch ((format - ALG_PALETTE4_RGB8_OES) % 5) {
    case 0: return ALG_PALETTE_RGB8;
    case 1: return ALG_PALETTE_RGBA8;
    case 2: return ALG_PALETTE_R5_G6_B5;
    case 3: return ALG_PALETTE_RGBA4;
    default: return ALG_PALETTE_RGB5_A1;
    }
}

unsigned alg_paletted_texture_get_palette_pixel_size(alg_compression_format format) {
    return paramsOf(alg_paletted_texture_get_palette_packed_type(format)).entryBytes;
}

unsigned alg_paletted_texture_get_palette_size(alg_compression_format format) {
    return alg_paletted_texture_get_palette_pixel_size(format) * alg_paletted_texture_get_amount_of_palette_colors(format);
}

unsigned alg_paletted_texture_get_compressed_data_size(alg_compression_format format, unsigned width,
                                                       unsigned height) {
    const uint64_t texels = static_cast<uint64_t>(width) * height;
    const uint64_t size = alg_paletted_texture_get_palette_size(format) + (hasSixteenEntries(format) ? texels / 2 : texels);
    // Saturate instead of wrapping, so no real image size can match.
    return size > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(size);
}

void create_RGBA_from_palette_color(alg_compression_format format, const unsigned char* entry, unsigned char* out) {
    const PalettePixelTypeParams& params = paramsOf(alg_paletted_texture_get_palette_packed_type(format));
    if (params.type == ALG_PALETTE_RGB8) {
        out[0] = entry[0];
        out[1] = entry[1];
        out[2] = entry[2];
        out[3] = 255;
        return;
    }
    if (params.type == ALG_PALETTE_RGBA8) {
        std::memcpy(out, entry, 4);
        return;
    }
    uint16_t value;
    std::memcpy(&value, entry, 2);
    for (unsigned c = 0; c < 4; ++c) {
        const unsigned n = params.bits[c];
        if (n == 0) {
            out[c] = 255;
            continue;
        }
        const unsigned mask = mask_for_n_bit_data[n];
        out[c] = static_cast<unsigned char>(((value >> params.shift[c]) & mask) * 255 / mask);
    }
}

_alg_decompressed_data* alg_paletted_texture_decompress(const void* data, alg_compression_format format,
                                                        unsigned short width, unsigned short height) {
    if (data == nullptr)
        return nullptr;
    _alg_decompressed_data* record =
        static_cast<_alg_decompressed_data*>(alg_calloc(1, sizeof(_alg_decompressed_data)));
    if (record == nullptr)
        return nullptr;
    const uint64_t texels = static_cast<uint64_t>(width) * height;
    // 65535 x 65535 RGBA texels no longer fit the 32-bit byte length.
    if (texels * 4 > UINT32_MAX) {
        alg_free(record);
        return nullptr;
    }
    record->width = width;
    record->height = height;
    record->compression_format = format;
    record->compressed_data = data;
    record->output_format = GL_RGBA;
    record->output_type = GL_UNSIGNED_BYTE;
    record->pixels_size = static_cast<uint32_t>(texels * 4);
    if (texels != 0) {
        record->pixels = alg_malloc(record->pixels_size);
        if (record->pixels == nullptr) {
            alg_free(record);
            return nullptr;
        }
    }
    const unsigned char* palette = static_cast<const unsigned char*>(data);
    const unsigned char* indices = palette + alg_paletted_texture_get_palette_size(format);
    const unsigned entryBytes = alg_paletted_texture_get_palette_pixel_size(format);
    const bool fourBit = hasSixteenEntries(format);
    // The last texel of an odd 4-bit stream lies past the counted image
    // size; it takes entry 0 rather than reading beyond the data.
    const uint64_t lastCountedByte = texels / 2;
    unsigned char* out = static_cast<unsigned char*>(record->pixels);
    for (uint64_t t = 0; t < texels; ++t) {
        unsigned index;
        if (fourBit) {
            const uint64_t byte = t / 2;
            index = byte < lastCountedByte ? ((t & 1) ? indices[byte] & 0x0F : indices[byte] >> 4) : 0;
        } else {
            index = indices[t];
        }
        create_RGBA_from_palette_color(format, palette + index * entryBytes, out + t * 4);
    }
    return record;
}
