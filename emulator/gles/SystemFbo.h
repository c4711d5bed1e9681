#pragma once
#include "gles/ISystemFBO.h"

namespace gles {

// The sizes the system framebuffer is chosen from: the current EGL
// configuration's bits and the current draw surface's size.
struct EGLSizeData {
    GLuint red = 0;
    GLuint green = 0;
    GLuint blue = 0;
    GLuint alpha = 0;
    GLuint depth = 0;
    GLuint stencil = 0;
    GLuint width = 0;
    GLuint height = 0;
};

struct ColourAttachmentItem {
    GLuint alpha;
    GLuint red;
    GLuint green;
    GLuint blue;
    GLenum internalFormat;
    GLenum format;
    const char* name;
};

struct DepthStencilAttachmentItem {
    GLuint depth;
    GLuint stencil;
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    const char* name;
};

// Supported layouts in order of preference, each ended by a row of zeros.
extern const ColourAttachmentItem COLOUR_ATTACHMENT_ITEMS[];
extern const DepthStencilAttachmentItem DEPTH_STENCIL_ATTACHMENT_ITEMS[];

class SystemFBO : public virtual ISystemFBO {
public:
    SystemFBO(GLuint depthSize, GLuint stencilSize, GLuint width, GLuint height);

    GLuint getDepthSize() const override { return m_depthSize; }
    GLuint getFboId() const override { return 0; }
    GLuint getHeight() const override { return m_height; }
    GLuint getStencilSize() const override { return m_stencilSize; }
    GLuint getWidth() const override { return m_width; }

    // The choice for given sizes; an unsupported layout gives all zeros.
    static std::unique_ptr<ISystemFBO> createFromSizeData(IGlesContext& context, const EGLSizeData& data);
    // Depth and stencil bits of the chosen depth/stencil layout.
    static bool configureDepthStencilAttachments(IGlesContext& context, const EGLSizeData& data, GLuint& depth,
                                                 GLuint& stencil);
    static bool configureColorAttachment(IGlesContext& context, const EGLSizeData& data);

private:
    GLuint m_depthSize;
    GLuint m_stencilSize;
    GLuint m_width;
    GLuint m_height;
};

} // namespace gles
