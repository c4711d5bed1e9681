// Whole-image ASTC decoding into the decoders' result record.
#include "gles/Astc.h"

#include "gles/LoggingManager.h"
#include "gles/PixelFormatTables.h"
#include "gles/algorithms/decoders/ASTC/AstcBlockDecoder.h"

#include <cstdint>
#include <cstring>
#include <mutex>

namespace gles {

// Scans the block table for the format and leaves the outputs untouched when it is not there. It
// does not test for ASTC, so the caller pairs it with isAstcFormat.
bool _astc_get_blocksize(GLenum internalformat, int* xdim, int* ydim, int* zdim) {
    for (const CompressedInternalFormatBlockRow& row : CompressedInternalFormatBlockData) {
        if (row.internalformat == internalformat) {
            *xdim = static_cast<int>(row.blockWidth);
            *ydim = static_cast<int>(row.blockHeight);
            *zdim = static_cast<int>(row.blockDepth);
            return true;
        }
    }
    return false;
}

namespace {

// The linear and sRGB formats form two separate runs of enum values. Values between them, such as
// the OES 3D footprints, are refused.
bool isAstcFormat(GLenum f) {
    return (f >= GL_COMPRESSED_RGBA_ASTC_4x4_KHR && f <= GL_COMPRESSED_RGBA_ASTC_12x12_KHR) ||
           (f >= GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR && f <= GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR);
}

} // namespace

// Decodes to four floats per texel, 16 bytes, whatever format and type say; those two are only
// stored in the record. Returns null on bad input or failed allocation. On success the caller owns
// the record and its separately allocated pixels, while compressed_data merely points at the
// caller's input.
_alg_decompressed_data* _astc_decompress_texture(GLenum internalformat, GLsizei width, GLsizei height,
                                                 GLsizei depth, GLsizei imageSize, const GLvoid* data,
                                                 GLenum format, GLenum type) {
    // Textures may be decoded on several threads at once.
    static std::once_flag has_initialized_astc;
    std::call_once(has_initialized_astc, [] {
        if (!astc_const_tables_init) {
            build_quantization_mode_table();
            astc_const_tables_init = true;
        }
    });

    // A footprint of 0 would divide by zero; negative sizes and sizes whose
    // byte count no longer fits the record would wrap.
    int xdim = 0, ydim = 0, zdim = 0;
    if (!isAstcFormat(internalformat) || !_astc_get_blocksize(internalformat, &xdim, &ydim, &zdim) || width < 0 ||
        height < 0 || depth < 0 || imageSize < 0 || data == nullptr) {
        VORN_FATAL(LOG_GLES, "GLES: (%s %i) Invalid ASTC image", "_astc_decompress_texture", __LINE__);
        return nullptr;
    }
    // Rounds up so that a partly covered block counts: width 10 with xdim 4 gives 13 / 4 = 3
    // blocks, and width 0 gives 3 / 4 = 0.
    const uint64_t bx = (static_cast<uint64_t>(width) + xdim - 1) / xdim;
    const uint64_t by = (static_cast<uint64_t>(height) + ydim - 1) / ydim;
    const uint64_t bz = (static_cast<uint64_t>(depth) + zdim - 1) / zdim;
    // The blocks read must lie inside the data whenever the caller says how
    // much there is.
    if (imageSize > 0 && bx * by * bz * 16 > static_cast<uint64_t>(imageSize)) {
        VORN_FATAL(LOG_GLES, "GLES: (%s %i) Invalid ASTC image", "_astc_decompress_texture", __LINE__);
        return nullptr;
    }
    const uint64_t pixelsSize = static_cast<uint64_t>(width) * height * depth * 16;

    _alg_decompressed_data* record = static_cast<_alg_decompressed_data*>(alg_calloc(1, sizeof(_alg_decompressed_data)));
    if (record == nullptr) {
        VORN_FATAL(LOG_GLES, "GLES: (%s %i) Out of memory", "_astc_decompress_texture", __LINE__);
        return nullptr;
    }
    void* pixels = nullptr;
    // An image with a zero dimension still yields a record, with null pixels and nothing decoded.
    if (pixelsSize != 0) {
        // The cast to unsigned would cut off a pixelsSize above UINT32_MAX, so such a value takes
        // the out-of-memory path.
        pixels = pixelsSize <= UINT32_MAX ? alg_malloc(static_cast<unsigned>(pixelsSize)) : nullptr;
        if (pixels == nullptr) {
            VORN_FATAL(LOG_GLES, "GLES: (%s %i) Out of memory", "_astc_decompress_texture", __LINE__);
            alg_free(record);
            return nullptr;
        }
    }
    record->pixels = pixels;
    record->pixels_size = static_cast<uint32_t>(pixelsSize);
    record->height = static_cast<uint32_t>(height);
    record->width = static_cast<uint32_t>(width);
    record->image_size = static_cast<uint32_t>(imageSize);
    record->compressed_data = data;
    record->compression_format = static_cast<alg_compression_format>(internalformat);
    record->output_format = format;
    record->output_type = type;

    // Comparing with the first sRGB value is enough because isAstcFormat has already passed and
    // the sRGB run has the higher values.
    const astc_decode_mode mode = internalformat >= GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR ? DECODE_LDR_SRGB : DECODE_LDR;
    if (bz == 0)
        return record;

    const uint8_t* block = static_cast<const uint8_t*>(data);
    float* out = static_cast<float*>(pixels);
    imageblock blk{}; // one per call: a shared scratch block would mix two threads' texels
    symbolic_compressed_block scb;
    // Blocks are stored x first, then y, then z, so the pointer just moves on 16 bytes per block.
    for (uint64_t z = 0; z < bz; ++z)
        for (uint64_t y = 0; y < by; ++y)
            for (uint64_t x = 0; x < bx; ++x, block += 16) {
                physical_compressed_block pb;
                std::memcpy(pb.data, block, 16);
                physical_to_symbolic(xdim, ydim, zdim, pb, &scb);
                const int x0 = static_cast<int>(x) * xdim, y0 = static_cast<int>(y) * ydim,
                          z0 = static_cast<int>(z) * zdim;
                decompress_symbolic_block(mode, xdim, ydim, zdim, x0, y0, z0, &scb, &blk);
                for (int k = 0; k < zdim; ++k)
                    for (int j = 0; j < ydim; ++j)
                        for (int i = 0; i < xdim; ++i) {
                            const int64_t px = x0 + i, py = y0 + j, pz = z0 + k;
                            // Edge blocks may reach past the image. With width 10 and xdim 4 the
                            // third block starts at 8, so i = 2 and 3 land on 10 and 11 and are
                            // dropped.
                            if (px >= width || py >= height || pz >= depth)
                                continue;
                            const size_t texel = static_cast<size_t>((pz * height + py) * width + px);
                            // The source index strides by the block's footprint, the target by the
                            // image size. In a 4x4 block, i = 1 and j = 2 is texel 9, read from
                            // float 36.
                            std::memcpy(out + 4 * texel, &blk.orig_data[4 * ((k * ydim + j) * xdim + i)],
                                        sizeof(float) * 4);
                        }
            }
    return record;
}

} // namespace gles
