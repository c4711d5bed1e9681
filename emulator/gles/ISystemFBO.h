#pragma once
#include "gles/GLESTypes.h"

#include <memory>

namespace gles {

class IGlesContext;

// Describes the EGL draw surface's framebuffer to the ES side.
class ISystemFBO {
public:
    static std::unique_ptr<ISystemFBO> create(IGlesContext& context);

    virtual ~ISystemFBO() = default;
    virtual GLuint getDepthSize() const = 0;
    // Always 0: the window's own framebuffer.
    virtual GLuint getFboId() const = 0;
    virtual GLuint getHeight() const = 0;
    virtual GLuint getStencilSize() const = 0;
    virtual GLuint getWidth() const = 0;
};

} // namespace gles
