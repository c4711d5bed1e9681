#pragma once
// What the host texture backend needs to hand uploads to the desktop driver
// in desktop formats: the format mappings, the CPU repacking and decoding of
// upload data, the neutral unpack state around it, and the guard after the
// backend's own desktop calls.
#include "gles/PixelFormatTables.h"

#include <cstdint>
#include <memory>
#include <vector>

class GLApiInterface;

namespace gles {

class IBufferObject;
class IErrorStack;
class IGlesContext;

struct GLESToGLTexFormatMapping {
    GLESTexFormatTuple es;
    GLESTexFormatTuple desktop;
};

struct CompressedToGLTexFormatMapping {
    GLenum compressed;
    GLESTexFormatTuple desktop;
};

extern const TableView<GLESToGLTexFormatMapping> GLEStoGLFormatMappings;
extern const TableView<CompressedToGLTexFormatMapping> CompressedGLEStoDecompressedGLFormatMappings;

using ConvertedBuffer = std::unique_ptr<std::vector<unsigned char>>;
using UnpackBuffer = std::shared_ptr<const IBufferObject>;

GLESTexFormatTuple getGLMappingFromGLESFormat(const GLESTexFormatTuple& es);
// Throws std::logic_error for a format without a row.
GLESTexFormatTuple getGLTexTupleFromCompressedInternalFormat(GLenum internalformat);
GLESTexFormatTuple getAnyCompatibleTexFormatTupleForGivenInternalFormat(GLenum internalformat);

ConvertedBuffer convertTextureDataIfRequired2D(const IGlesContext& context, GLApiInterface& gl,
                                               const IErrorStack& errors, const GLESTexFormatTuple& es,
                                               const GLESTexFormatTuple& desktop, const UnpackBuffer& unpack,
                                               GLsizei width, GLsizei height, const void* pixels);
ConvertedBuffer convertTextureDataIfRequired3D(const IGlesContext& context, GLApiInterface& gl,
                                               const IErrorStack& errors, const GLESTexFormatTuple& es,
                                               const GLESTexFormatTuple& desktop, const UnpackBuffer& unpack,
                                               GLsizei width, GLsizei height, GLsizei depth, const void* pixels);
// An empty result with data given means the data could not be decoded.
ConvertedBuffer convertCompressedTextureDataIfRequired(GLApiInterface& gl, const IGlesContext& context,
                                                       GLenum internalformat, const UnpackBuffer& unpack,
                                                       GLsizei width, GLsizei height, GLsizei depth,
                                                       GLsizei imageSize, const void* data);

void setUpGLStateBeforeTextureUpload(GLApiInterface& gl, const IGlesContext& context, const ConvertedBuffer& converted,
                                     const UnpackBuffer& unpack);
void restoreGLStateAfterTextureUpload(const IGlesContext& context, GLApiInterface& gl, const IErrorStack& errors,
                                      const ConvertedBuffer& converted, const UnpackBuffer& unpack);

void logFatalErrorIfGLError(const IGlesContext& context, const char* message, const char* function, int line);

} // namespace gles
