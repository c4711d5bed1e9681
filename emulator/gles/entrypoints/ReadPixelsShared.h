#pragma once
#include "gles/GLESTypes.h"

#include <cstdint>

class GLES32ApiInterface;

namespace gles {

class IGlesContext;
class IPixelStoreProperties;

// The entry point's desktop read, by reference: the callable lives on the
// caller's stack for the whole read, so the call copies nothing and
// allocates nothing, and a read costs one indirect call.
class ReadCallable {
public:
    template <typename Read>
    ReadCallable(const Read& read)
        : m_read(&read), m_call([](const void* self, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                                   GLenum type, void* pixels) {
              (*static_cast<const Read*>(self))(x, y, width, height, format, type, pixels);
          })
    {
    }
    void operator()(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) const
    {
        m_call(m_read, x, y, width, height, format, type, pixels);
    }

private:
    const void* m_read;
    void (*m_call)(const void*, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
};

// Bytes that a read of width x height pixels of format and type writes
// under the pack state, from the start of the destination (skips included).
uint64_t packedImageBytes(const IPixelStoreProperties& pack, GLenum format, GLenum type, GLsizei width,
                          GLsizei height);

// The shared body of glReadPixels and glReadnPixelsKHR.
void readPixels(GLES32ApiInterface* api, IGlesContext& context, ReadCallable read, GLint x, GLint y, GLsizei width,
                GLsizei height, GLenum format, GLenum type, GLvoid* pixels);

} // namespace gles
