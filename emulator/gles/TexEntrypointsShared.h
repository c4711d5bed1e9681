#pragma once
// Checks that the texture entry points and the host backend share: format
// lookups, byte counts under the unpack state, checks against a bound
// pixel-unpack buffer, the valid-combination walkers and the copy
// conversions that are refused.
#include "gles/PixelFormatTables.h"

#include <cstdint>

namespace gles {

class IGlesContext;
class IPixelStoreProperties;

// What the combination walkers found; callers clear the flags, the walkers
// only set them.
struct TexTupleValidator {
    bool matchFound = false;
    bool internalformatSeen = false;
    bool formatSeen = false;
    bool typeSeen = false;
    GLenum internalformat = 0;
    GLenum format = 0;
    GLenum type = 0;
};

bool isPowerOfTwo(unsigned value);
const GLESTexFormatTypeBytes& getBytesPerPixelAndMinimumAlignmentForFormatAndType(GLenum format, GLenum type);
bool isSizedTextureInternalFormat(GLenum internalformat);
bool isSizedTextureInternalFormatColorRenderable(GLenum internalformat);
bool isSizedTextureInternalFormatTextureFilterable(GLenum internalformat);
bool isCompressedInternalFormat(GLenum internalformat);
bool isOutOfSpecFormatConversion(GLenum sourceInternalformat, GLenum destinationInternalformat);
bool isImageSizeValidForDimensionsAndCompressedInternalFormat(GLenum internalformat, unsigned width, unsigned height,
                                                               unsigned depth, GLsizei imageSize);

// Bytes an upload reads under the unpack state, skips not counted. Counted
// in 64 bits: a count beyond 32 bits is returned as is, never wrapped.
uint64_t getNumberOfBytesRequiredToRead2DTextureData(const IPixelStoreProperties& unpack, unsigned bytesPerPixel,
                                                     unsigned minimumAlignment, unsigned width, unsigned height);
uint64_t getNumberOfBytesRequiredToRead3DTextureData(const IPixelStoreProperties& unpack, unsigned bytesPerPixel,
                                                     unsigned minimumAlignment, unsigned width, unsigned height,
                                                     unsigned depth);

// With a buffer bound to GL_PIXEL_UNPACK_BUFFER, 'data' is an offset into
// it. These report GL_INVALID_OPERATION in the caller's name and line and
// return false when the upload does not fit.
bool isValidBoundPixelUnpackBufferForCompressedImageSize(IGlesContext& context, GLsizei imageSize, const void* data,
                                                         const char* function, unsigned line);
bool isValidBoundPixelUnpackBufferForFormatAndTypeImpl(IGlesContext& context, GLenum format, GLenum type,
                                                       unsigned width, unsigned height, unsigned depth,
                                                       const void* data, bool is2D, const char* function,
                                                       unsigned line);
bool isValidBoundPixelUnpackBufferForFormatAndType2D(IGlesContext& context, GLenum format, GLenum type, unsigned width,
                                                     unsigned height, const void* data, const char* function,
                                                     unsigned line);
bool isValidBoundPixelUnpackBufferForFormatAndType3D(IGlesContext& context, GLenum format, GLenum type, unsigned width,
                                                     unsigned height, unsigned depth, const void* data,
                                                     const char* function, unsigned line);

void validateGLES20SizedTexture2DTexTuple(TexTupleValidator& validator, GLenum target);
void validateGLES20Texture2DTexTuple(TexTupleValidator& validator, GLenum target);
void validateGLES30SizedTexture2DTexTuple(TexTupleValidator& validator, GLenum target);
void validateGLES30Texture2DTexTuple(TexTupleValidator& validator, GLenum target);
void validateGLES20SizedTexture3DTexTuple(TexTupleValidator& validator, GLenum target);
void validateGLES20Texture3DTexTuple(TexTupleValidator& validator, GLenum target);
void validateGLES30SizedTexture3DTexTuple(TexTupleValidator& validator, GLenum target);
void validateGLES30Texture3DTexTuple(TexTupleValidator& validator, GLenum target);

// Whether the sized walk of a storage call (2D or 3D, in an ES 2.0 context
// or a later one) sees the internal format for the target, from a list
// made once.
bool isStorageInternalformatListed(bool is3D, bool es2, GLenum target, GLenum internalformat);

} // namespace gles
