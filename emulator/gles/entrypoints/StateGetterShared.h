#pragma once
#include "gles3x_proxy/GLES32ApiInterface.h"
#include "gles/GLESTypes.h"

#include <cstdint>
#include <memory>
#include <new>

namespace gles {

class IGlesContext;

// A getter's refusal: ERROR log and KHR_debug message (the text's id) with
// the pname in decimal, then GL_INVALID_ENUM, replacing a pending error
// when override is set.
void refuseStatePname(IGlesContext& context, const char* function, int line, uint32_t id, const char* text,
                      GLenum pname, bool override);

// GL_COMPRESSED_TEXTURE_FORMATS through glGetIntegerv, each converted by
// convert into params; nothing when the list cannot be held.
template <typename T, typename Convert>
void compressedFormatsAs(GLES32ApiInterface& api, T* params, Convert convert)
{
    GLint count = 0;
    api.glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    if (count <= 0 || params == nullptr) {
        return;
    }
    std::unique_ptr<GLint[]> formats(new (std::nothrow) GLint[size_t(count)]());
    if (!formats) {
        return;
    }
    api.glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.get());
    for (GLint i = 0; i < count; ++i) {
        params[i] = convert(formats[size_t(i)]);
    }
}

} // namespace gles
