/*
 * Declares the four kinds of EGLImage source: a renderbuffer, a level of a 2D texture, one cube
 * map face and a native pixmap. Each kind has a static create that hands back a shared_ptr, and
 * the image manager treats a null result as a failed request. Once built, an instance answers
 * questions about its source through one set of getters, so callers need not know the kind. The
 * source object is held by shared_ptr and therefore lives at least as long as the image does.
 */
#pragma once
#include "egl/imagekhr/ImageKhrInstance.h"

#include <EGL/egl.h>

#include <memory>

namespace egl {

class IApi;
class Display;

namespace imagekhr {

class ImageKHRInstanceRenderbuffer : public virtual ImageKHRInstance<gles::IRenderbufferObject> {
public:
    static std::shared_ptr<ImageKHRInstanceRenderbuffer> create(IApi& api, Display& display, Context& context,
                                                                GLuint name);
    ImageKHRInstanceRenderbuffer(GLuint drawFramebuffer, GLuint readFramebuffer,
                                 const std::shared_ptr<Context>& context, GLenum format, GLenum type,
                                 const std::shared_ptr<gles::IRenderbufferObject>& renderbuffer);

    // The number tells the kinds apart: 0 cube map face, 1 pixmap, 2 renderbuffer, 3 2D texture.
    // ImageManager compares it with the literal 1, so renumbering has to be done in both places.
    unsigned getType() const override { return 2; }
    GLuint getSourceID() const override;
    GLenum getSourceTarget() const override { return GL_RENDERBUFFER; }
    GLenum getSourceFormat() const override { return m_format; }
    GLenum getSourceInternalFormat() const override;
    GLenum getSourceType() const override { return m_type; }
    GLuint getSourceWidth() const override;
    GLuint getSourceHeight() const override;
    GLuint getSourceMipmapLevel() const override { return 0; }
    // Returns a reference to the member, valid only while this image lives; copy the shared_ptr to
    // keep the object longer.
    const std::shared_ptr<gles::IRenderbufferObject>& getSourceObject() const override { return m_renderbuffer; }

private:
    GLenum m_format;
    GLenum m_type;
    std::shared_ptr<gles::IRenderbufferObject> m_renderbuffer;
};

// Common part of the 2D and cube map images: it keeps the texture and level, while the derived
// classes supply type and target. Both derive from it virtually, so the most derived class must
// call this constructor itself; a further subclass can't rely on its direct base to do it.
class ImageKHRInstanceTexture : public virtual ImageKHRInstance<gles::ITextureObject> {
public:
    ImageKHRInstanceTexture(GLuint drawFramebuffer, GLuint readFramebuffer, const std::shared_ptr<Context>& context,
                            const std::shared_ptr<gles::ITextureObject>& texture, GLuint level);

    GLuint getSourceID() const override;
    GLenum getSourceFormat() const override;
    GLenum getSourceInternalFormat() const override;
    GLenum getSourceType() const override;
    GLuint getSourceWidth() const override;
    GLuint getSourceHeight() const override;
    GLuint getSourceMipmapLevel() const override { return m_level; }
    const std::shared_ptr<gles::ITextureObject>& getSourceObject() const override { return m_texture; }

private:
    GLuint m_level;
    std::shared_ptr<gles::ITextureObject> m_texture;
};

class ImageKHRInstanceTexture2D : public virtual ImageKHRInstanceTexture {
public:
    // level is a pointer so that null can mean that the attribute list named no level, which
    // differs from an explicit 0.
    static std::shared_ptr<ImageKHRInstanceTexture2D> create(IApi& api, Display& display, Context& context, GLuint name,
                                                             const GLuint* level);
    ImageKHRInstanceTexture2D(GLuint drawFramebuffer, GLuint readFramebuffer, const std::shared_ptr<Context>& context,
                              const std::shared_ptr<gles::ITextureObject>& texture, GLuint level);

    unsigned getType() const override { return 3; }
    GLenum getSourceTarget() const override { return GL_TEXTURE_2D; }
};

class ImageKHRInstanceTextureCubemap : public virtual ImageKHRInstanceTexture {
public:
    static std::shared_ptr<ImageKHRInstanceTextureCubemap> create(IApi& api, Display& display, Context& context,
                                                                  GLenum target, GLuint name, const GLuint* level);
    ImageKHRInstanceTextureCubemap(GLuint drawFramebuffer, GLuint readFramebuffer, GLenum face,
                                   const std::shared_ptr<Context>& context,
                                   const std::shared_ptr<gles::ITextureObject>& texture, GLuint level);

    unsigned getType() const override { return 0; }
    // Answers with the stored face instead of GL_TEXTURE_CUBE_MAP, so the target alone says which
    // of the six images of the texture is meant.
    GLenum getSourceTarget() const override { return m_face; }

private:
    GLenum m_face;
};

// The pixmap's pixels, read once at creation into a 2D texture of the
// current context's share group; later drawing into the pixmap is not seen.
class ImageKHRInstancePixmap : public virtual ImageKHRInstance<gles::ITextureObject> {
public:
    static std::shared_ptr<ImageKHRInstancePixmap> create(IApi& api, Display& display, Context& context,
                                                          EGLClientBuffer pixmap);
    // Static because the manager needs the answer before an image exists: with no context to own
    // the image, it decides between EGL_BAD_PARAMETER and EGL_BAD_MATCH.
    static bool isValidPixmapHandle(const Display& display, void* pixmap);
    // RGBA8888, rows top first at 4 x width bytes.
    static bool readPixmapRGBA8888Data(const Display& display, EGLClientBuffer pixmap, std::unique_ptr<char[]>& data,
                                       unsigned& width, unsigned& height, unsigned& bytesPerLine, GLenum& format);

    ImageKHRInstancePixmap(GLuint drawFramebuffer, GLuint readFramebuffer, const std::shared_ptr<Context>& context,
                           std::unique_ptr<char[]>& data, GLuint width, GLuint height, GLenum format,
                           GLenum internalFormat, GLenum type, const std::shared_ptr<gles::ITextureObject>& texture);

    unsigned getType() const override { return 1; }
    GLuint getSourceID() const override;
    GLenum getSourceTarget() const override { return GL_TEXTURE_2D; }
    GLenum getSourceFormat() const override { return m_format; }
    GLenum getSourceInternalFormat() const override { return m_internalFormat; }
    GLenum getSourceType() const override { return m_type; }
    GLuint getSourceWidth() const override { return m_width; }
    GLuint getSourceHeight() const override { return m_height; }
    GLuint getSourceMipmapLevel() const override { return 0; }
    const std::shared_ptr<gles::ITextureObject>& getSourceObject() const override { return m_texture; }

private:
    // The image is the sole owner of this buffer, which is freed with it. In the layout described
    // above, a 16 x 8 pixmap has rows of 64 bytes and takes 512 bytes.
    std::unique_ptr<char[]> m_data;
    GLuint m_width;
    GLuint m_height;
    GLenum m_format;
    GLenum m_internalFormat;
    GLenum m_type;
    std::shared_ptr<gles::ITextureObject> m_texture;
};

} // namespace imagekhr
} // namespace egl
