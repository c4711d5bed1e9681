#pragma once
#include "gles/IFramebufferAttachmentPoint.h"

namespace gles {

// Final: a framebuffer's completeness rules call its getters directly.
class FramebufferAttachmentPoint final : public IFramebufferAttachmentPoint {
public:
    FramebufferAttachmentPoint(GLenum attachment, GLuint ownerName);
    ~FramebufferAttachmentPoint() override;

    GLenum getAttachmentType() const override { return m_attachment; }
    void attachTexture(IGlesContext& context, const std::shared_ptr<ITextureObject>& texture, GLenum textarget,
                       GLint level, GLint layer) override;
    void addTextureMultisampleSupport(IGlesContext& context, GLsizei samples) override;
    void attachRenderbuffer(IGlesContext& context, const std::shared_ptr<IRenderbufferObject>& renderbuffer) override;
    void attachDefaultFramebuffer(IGlesContext& context) override;
    void detachObject(IGlesContext& context) override;
    GLenum getAttachedObjectType() const override { return m_type; }
    GLuint getAttachedObjectName() const override;
    std::shared_ptr<ITextureObject> getAttachedTexture() const override { return m_texture; }
    std::shared_ptr<ITextureObject> getAttachedTexture() override { return m_texture; }
    std::shared_ptr<IRenderbufferObject> getAttachedRenderbuffer() const override { return m_renderbuffer; }
    std::shared_ptr<IRenderbufferObject> getAttachedRenderbuffer() override { return m_renderbuffer; }
    GLuint getTextureMultisampleIntermediateDrawFBOid() const override { return m_drawFbo; }
    GLuint getTextureMultisampleIntermediateReadFBOid() const override { return m_readFbo; }
    GLuint getTextureMultisampleIntermediateRBOid() const override { return m_rbo; }
    GLsizei getTextureMultisampleIntermediateSamples() const override { return m_samples; }
    GLsizei getTextureMultisampleIntermediateWidth() const override { return m_width; }
    GLsizei getTextureMultisampleIntermediateHeight() const override { return m_height; }
    GLint getTextureLevel() const override { return m_level; }
    GLenum getTextureCubeMapFace() const override { return m_face; }
    GLint getTextureLayer() const override { return m_layer; }
    GLenum getColorEncoding() const override { return m_colorEncoding; }
    GLenum getComponentType() const override { return m_componentType; }
    GLint getRedSize() const override { return m_sizes[RED]; }
    GLint getGreenSize() const override { return m_sizes[GREEN]; }
    GLint getBlueSize() const override { return m_sizes[BLUE]; }
    GLint getAlphaSize() const override { return m_sizes[ALPHA]; }
    GLint getDepthSize() const override { return m_sizes[DEPTH]; }
    GLint getStencilSize() const override { return m_sizes[STENCIL]; }
    GLenum getComponentLayout() const override { return m_layout; }
    GLenum getComponentInternalFormat() const override { return m_internalFormat; }
    void setTextureMultisampleIntermediateDrawFBOid(GLuint name) override { m_drawFbo = name; }
    void setTextureMultisampleIntermediateReadFBOid(GLuint name) override { m_readFbo = name; }
    void setTextureMultisampleIntermediateRBOid(GLuint name) override { m_rbo = name; }
    void setDepthSize(GLint size) override { m_sizes[DEPTH] = size; }
    void setStencilSize(GLint size) override { m_sizes[STENCIL] = size; }
    bool isComplete(IGlesContext& context) const override;
    // The same for a caller that already holds the share group's lock.
    bool isCompleteLocked(IGlesContext& context) const;
    // The attached objects without taking a share of them, for callers
    // under the share group's lock.
    const ITextureObject* attachedTexture() const { return m_texture.get(); }
    const IRenderbufferObject* attachedRenderbuffer() const override { return m_renderbuffer.get(); }

    // The channel sizes of a texture image from its format, internal format
    // and type; unsupported combinations leave every size 0.
    void setTextureChannelSizes(GLenum format, GLenum internalformat, GLenum type, IGlesContext& context);
    // The component layout from the channel sizes.
    void determineInternalFormat(IGlesContext& context);

private:
    enum Channel { RED, GREEN, BLUE, ALPHA, DEPTH, STENCIL, CHANNELS };

    void resetFields();

    GLenum m_type = GL_NONE;
    std::shared_ptr<ITextureObject> m_texture;
    std::shared_ptr<IRenderbufferObject> m_renderbuffer;
    const GLenum m_attachment;
    const GLuint m_ownerName;
    GLuint m_drawFbo = 0;
    GLuint m_readFbo = 0;
    GLuint m_rbo = 0;
    GLsizei m_samples = 0;
    GLsizei m_width = 0;
    GLsizei m_height = 0;
    GLint m_level = 0;
    GLenum m_attachTarget = 0;
    GLenum m_face = 0;
    GLint m_layer = 0;
    GLenum m_colorEncoding = GL_LINEAR;
    GLenum m_componentType = 0;
    GLint m_sizes[CHANNELS] = {0, 0, 0, 0, 0, 0};
    GLenum m_layout = 0;
    GLenum m_internalFormat = 0;
};

class MRTTDescriptorImpl : public virtual IMRTT {
public:
    explicit MRTTDescriptorImpl(GLuint id) : m_id(id) {}
    GLuint getId() const override { return m_id; }

private:
    const GLuint m_id;
};

} // namespace gles
