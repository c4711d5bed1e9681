#pragma once
#include "gles/GLESTypes.h"

#include <cstdint>
#include <functional>

class GLES32ApiInterface;

namespace gles {

class IGlesContext;
class IPixelStoreProperties;

using ReadCallable = std::function<void(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>;

// Bytes that a read of width x height pixels of format and type writes
// under the pack state, from the start of the destination (skips included).
uint64_t packedImageBytes(const IPixelStoreProperties& pack, GLenum format, GLenum type, GLsizei width,
                          GLsizei height);

// The shared body of glReadPixels and glReadnPixelsKHR.
void readPixels(GLES32ApiInterface* api, IGlesContext& context, ReadCallable read, GLint x, GLint y, GLsizei width,
                GLsizei height, GLenum format, GLenum type, GLvoid* pixels);

} // namespace gles
