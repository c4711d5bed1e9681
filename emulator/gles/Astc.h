#pragma once
// CPU decoding of ASTC LDR images (2D footprints 4x4 .. 12x12) into float
// RGBA texels, returned in the decoders' result record.
#include "gles/GLESTypes.h"
#include "gles/algorithms/decoders/AlgEngine.h"

namespace gles {

// Decodes ceil(width / block width) x ceil(height / block height) x depth
// blocks of 16 bytes; imageSize, format and type are stored in the record.
// A nonzero imageSize smaller than the blocks read is refused, as are
// negative sizes and formats that are not ASTC. Null when refused or out of
// memory; free the result with destroyTexture.
_alg_decompressed_data* _astc_decompress_texture(GLenum internalformat, GLsizei width, GLsizei height,
                                                 GLsizei depth, GLsizei imageSize, const GLvoid* data,
                                                 GLenum format, GLenum type);

// The footprint of a compressed format; false (nothing written) for others.
bool _astc_get_blocksize(GLenum internalformat, int* xdim, int* ydim, int* zdim);

} // namespace gles
