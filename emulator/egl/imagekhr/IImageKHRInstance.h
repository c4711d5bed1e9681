#pragma once
#include <memory>

namespace gles {
class IGlesContext;
class ITextureObject;
class IRenderbufferObject;
} // namespace gles

namespace egl {
namespace imagekhr {

// One EGL image as the texture and renderbuffer objects see it.
class IImageKHRInstance {
public:
    virtual ~IImageKHRInstance() = default;
    // Removes the object from the image's targets; it keeps its content.
    virtual void detachTarget(gles::IGlesContext& context, gles::ITextureObject& texture) = 0;
    virtual void detachTarget(gles::IGlesContext& context, gles::IRenderbufferObject& renderbuffer) = 0;
    // Copies the image's content into the object; false on failure.
    virtual bool clone(gles::IGlesContext& context, gles::ITextureObject& texture) = 0;
    virtual bool clone(gles::IGlesContext& context, gles::IRenderbufferObject& renderbuffer) = 0;
    // The internal GL_TEXTURE_2D texture holding the image's content.
    virtual std::shared_ptr<gles::ITextureObject> getInternalTexture2D() const = 0;
};

} // namespace imagekhr
} // namespace egl
