#pragma once
#include "gles/GLESTypes.h"

#include <memory>

namespace gles {

class IGlesContext;
class ITextureObject;
class IRenderbufferObject;

// The share group's record that a texture is rendered through a multisampled
// intermediate; the id names the framebuffer whose attachment point does it.
class IMRTT {
public:
    static std::unique_ptr<IMRTT> create(GLuint id);

    virtual ~IMRTT() = default;
    virtual GLuint getId() const = 0;
};

// One attachment of a framebuffer object.
class IFramebufferAttachmentPoint {
public:
    static std::unique_ptr<IFramebufferAttachmentPoint> create(GLenum attachment, GLuint ownerName);

    virtual ~IFramebufferAttachmentPoint() = default;
    virtual GLenum getAttachmentType() const = 0;
    virtual void attachTexture(IGlesContext& context, const std::shared_ptr<ITextureObject>& texture,
                               GLenum textarget, GLint level, GLint layer) = 0;
    virtual void addTextureMultisampleSupport(IGlesContext& context, GLsizei samples) = 0;
    virtual void attachRenderbuffer(IGlesContext& context,
                                    const std::shared_ptr<IRenderbufferObject>& renderbuffer) = 0;
    virtual void attachDefaultFramebuffer(IGlesContext& context) = 0;
    // Also deletes the host intermediates of multisampled render-to-texture.
    virtual void detachObject(IGlesContext& context) = 0;
    virtual GLenum getAttachedObjectType() const = 0;
    virtual GLuint getAttachedObjectName() const = 0;
    virtual std::shared_ptr<ITextureObject> getAttachedTexture() const = 0;
    virtual std::shared_ptr<ITextureObject> getAttachedTexture() = 0;
    virtual std::shared_ptr<IRenderbufferObject> getAttachedRenderbuffer() const = 0;
    virtual std::shared_ptr<IRenderbufferObject> getAttachedRenderbuffer() = 0;
    // The attached renderbuffer without taking a share of it: for callers
    // under the share group's lock, on every read of pixels.
    virtual const IRenderbufferObject* attachedRenderbuffer() const = 0;
    virtual GLuint getTextureMultisampleIntermediateDrawFBOid() const = 0;
    virtual GLuint getTextureMultisampleIntermediateReadFBOid() const = 0;
    virtual GLuint getTextureMultisampleIntermediateRBOid() const = 0;
    virtual GLsizei getTextureMultisampleIntermediateSamples() const = 0;
    virtual GLsizei getTextureMultisampleIntermediateWidth() const = 0;
    virtual GLsizei getTextureMultisampleIntermediateHeight() const = 0;
    virtual GLint getTextureLevel() const = 0;
    virtual GLenum getTextureCubeMapFace() const = 0;
    virtual GLint getTextureLayer() const = 0;
    virtual GLenum getColorEncoding() const = 0;
    virtual GLenum getComponentType() const = 0;
    virtual GLint getRedSize() const = 0;
    virtual GLint getGreenSize() const = 0;
    virtual GLint getBlueSize() const = 0;
    virtual GLint getAlphaSize() const = 0;
    virtual GLint getDepthSize() const = 0;
    virtual GLint getStencilSize() const = 0;
    virtual GLenum getComponentLayout() const = 0;
    virtual GLenum getComponentInternalFormat() const = 0;
    virtual void setTextureMultisampleIntermediateDrawFBOid(GLuint name) = 0;
    virtual void setTextureMultisampleIntermediateReadFBOid(GLuint name) = 0;
    virtual void setTextureMultisampleIntermediateRBOid(GLuint name) = 0;
    virtual void setDepthSize(GLint size) = 0;
    virtual void setStencilSize(GLint size) = 0;
    // Attachment completeness; takes the share group's lock itself.
    virtual bool isComplete(IGlesContext& context) const = 0;
};

} // namespace gles
