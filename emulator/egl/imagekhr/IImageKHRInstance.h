#pragma once
#include "gles/GLESTypes.h"

#include <memory>

namespace gles {
class IGlesContext;
class ITextureObject;
class IRenderbufferObject;
} // namespace gles

namespace egl {
namespace imagekhr {

// One EGL image: its source, the textures and renderbuffers bound to it in
// the contexts of the source's share group, and its private copy.
class IImageKHRInstance {
public:
    virtual ~IImageKHRInstance() = default;
    // 0 cube-map face, 1 pixmap, 2 renderbuffer, 3 2D texture.
    virtual unsigned getType() const = 0;
    virtual GLuint getSourceID() const = 0;
    virtual GLenum getSourceTarget() const = 0;
    virtual GLenum getSourceFormat() const = 0;
    virtual GLenum getSourceInternalFormat() const = 0;
    virtual GLenum getSourceType() const = 0;
    virtual GLuint getSourceWidth() const = 0;
    virtual GLuint getSourceHeight() const = 0;
    virtual GLuint getSourceMipmapLevel() const = 0;
    virtual GLuint getDrawFramebufferID() const = 0;
    virtual GLuint getReadFramebufferID() const = 0;
    virtual bool isTarget(gles::IGlesContext& context, const std::shared_ptr<gles::IRenderbufferObject>& object) const = 0;
    virtual bool isTarget(gles::IGlesContext& context, const std::shared_ptr<gles::ITextureObject>& object) const = 0;
    virtual bool releaseContext(gles::IGlesContext& context) = 0;
    // Copies the sibling written last into all others; target is the bind
    // target of a texture being bound, or 0.
    virtual bool updateSiblings(gles::IGlesContext& context, GLenum target) = 0;
    virtual bool markDirty(gles::IGlesContext& context, const std::shared_ptr<gles::IRenderbufferObject>& object) = 0;
    virtual bool markDirty(gles::IGlesContext& context, const std::shared_ptr<gles::ITextureObject>& object) = 0;
    virtual bool detachTarget(gles::IGlesContext& context, const gles::IRenderbufferObject& object) = 0;
    virtual bool detachTarget(gles::IGlesContext& context, const gles::ITextureObject& object) = 0;
    virtual bool attachRenderbufferObject(gles::IGlesContext& context,
                                          const std::shared_ptr<gles::IRenderbufferObject>& object) = 0;
    virtual bool attachTextureObject(gles::IGlesContext& context, const std::shared_ptr<gles::ITextureObject>& object) = 0;
    // Gives the object fresh storage holding the image's picture.
    virtual bool clone(gles::IGlesContext& context, const gles::IRenderbufferObject& object) = 0;
    virtual bool clone(gles::IGlesContext& context, const gles::ITextureObject& object) = 0;
    // The internal GL_TEXTURE_2D texture holding the image's picture.
    virtual std::shared_ptr<gles::ITextureObject> getInternalTexture2D() const = 0;
    // The same without a reference taken, for the texture-unit commit.
    virtual const gles::ITextureObject* findInternalTexture2D() const { return getInternalTexture2D().get(); }
    virtual bool wasDestroyCalled() const = 0;
    virtual void setDestroyWasCalled() = 0;
};

} // namespace imagekhr
} // namespace egl
