#include "egl/imagekhr/ImageKhrSources.h"

#include "egl/Context.h"
#include "egl/IApi.h"
#include "egl/imagekhr/ImageKhrGlesHelper.h"
#include "gles/IGlesContext.h"
#include "gles/IPixelStoreProperties.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/LoggingManager.h"
#include "gles/Shared.h"
#include "gles/TextureObjectContainer.h"
#include "gles3x_proxy/GLES32ApiInterface.h"
#include "platform/CriticalSection.h"

namespace egl {
namespace imagekhr {

namespace {

using TexturePtr = std::shared_ptr<gles::ITextureObject>;

// The images take no framebuffer names of their creating context: every
// copy makes its own framebuffers in the context that runs it.
std::shared_ptr<Context> ownerOf(gles::IGlesContext& context)
{
    return ImageKHRInstance<gles::ITextureObject>::getEGLContextObjectSharedPtrFromEGLContextObject(
        context.getEGLContext());
}

const gles::IMipmapProperties& levelOf(const gles::ITextureObject& texture, GLenum target, GLuint level)
{
    return texture.getMipLevelByTarget(target, level);
}

bool specified(const gles::ITextureObject& texture, GLenum target, GLuint level)
{
    return level < texture.getNumMipLevels() && texture.getMipLevelByTarget(target, level).hasBeenSpecified();
}

bool refuse(IApi& api, EGLint error, const char* text)
{
    VORN_DEBUG(LOG_EGL, "%s", text);
    if (error != EGL_SUCCESS) {
        api.setError(error);
    }
    return false;
}

} // namespace

ImageKHRInstanceRenderbuffer::ImageKHRInstanceRenderbuffer(GLuint drawFramebuffer, GLuint readFramebuffer,
                                                           const std::shared_ptr<Context>& context, GLenum format,
                                                           GLenum type,
                                                           const std::shared_ptr<gles::IRenderbufferObject>& renderbuffer)
    : ImageKHRInstance<gles::IRenderbufferObject>(context, drawFramebuffer, readFramebuffer)
    , m_format(format)
    , m_type(type)
    , m_renderbuffer(renderbuffer)
{
}

GLuint ImageKHRInstanceRenderbuffer::getSourceID() const { return m_renderbuffer->getGlesId(); }
GLenum ImageKHRInstanceRenderbuffer::getSourceInternalFormat() const { return GLenum(m_renderbuffer->getInternalFormat()); }
GLuint ImageKHRInstanceRenderbuffer::getSourceWidth() const { return m_renderbuffer->getWidth(); }
GLuint ImageKHRInstanceRenderbuffer::getSourceHeight() const { return m_renderbuffer->getHeight(); }

std::shared_ptr<ImageKHRInstanceRenderbuffer> ImageKHRInstanceRenderbuffer::create(IApi& api, Display&,
                                                                                   Context& context, GLuint name)
{
    if (name == 0) {
        refuse(api, EGL_BAD_PARAMETER, "WARNING: Buffer is zero which is not allowed.");
        return nullptr;
    }
    gles::IGlesContext& gles = context.getGLESContext();
    std::shared_ptr<gles::ISharedContext> shared = gles.getSharedContext();
    platform::CriticalSection::Lock lock(shared->getCriticalSection());
    auto renderbuffer = shared->getRenderbufferObject(name);
    if (!renderbuffer) {
        VORN_DEBUG(LOG_EGL, "WARNING: Input rbo [%d] does not exist", int(name));
        api.setError(EGL_BAD_PARAMETER);
        return nullptr;
    }
    GLenum format = 0;
    GLenum type = 0;
    if (!::_shared_get_format_and_type_compatible_with_internalformat(
            gles.getType(), false, GLenum(renderbuffer->getInternalFormat()), &format, &type)) {
        VORN_ERROR(LOG_GLES, "GLES: (%s %i) Could not retrieve format and type that would be compatible with internalformat [%x]",
                   "create", __LINE__, unsigned(renderbuffer->getInternalFormat()));
        return nullptr;
    }
    auto image = std::make_shared<ImageKHRInstanceRenderbuffer>(0u, 0u, ownerOf(gles), format, type, renderbuffer);
    image->initializeInternalSourceObjectCopy();
    return image;
}

ImageKHRInstanceTexture::ImageKHRInstanceTexture(GLuint drawFramebuffer, GLuint readFramebuffer,
                                                 const std::shared_ptr<Context>& context, const TexturePtr& texture,
                                                 GLuint level)
    : ImageKHRInstance<gles::ITextureObject>(context, drawFramebuffer, readFramebuffer), m_level(level), m_texture(texture)
{
}

GLuint ImageKHRInstanceTexture::getSourceID() const { return m_texture->getGLESid(); }
GLenum ImageKHRInstanceTexture::getSourceFormat() const { return levelOf(*m_texture, getSourceTarget(), m_level).getFormat(); }
GLenum ImageKHRInstanceTexture::getSourceInternalFormat() const
{
    return levelOf(*m_texture, getSourceTarget(), m_level).getInternalFormat();
}
GLenum ImageKHRInstanceTexture::getSourceType() const { return levelOf(*m_texture, getSourceTarget(), m_level).getDatatype(); }
GLuint ImageKHRInstanceTexture::getSourceWidth() const { return levelOf(*m_texture, getSourceTarget(), m_level).getWidth(); }
GLuint ImageKHRInstanceTexture::getSourceHeight() const { return levelOf(*m_texture, getSourceTarget(), m_level).getHeight(); }

ImageKHRInstanceTexture2D::ImageKHRInstanceTexture2D(GLuint drawFramebuffer, GLuint readFramebuffer,
                                                     const std::shared_ptr<Context>& context, const TexturePtr& texture,
                                                     GLuint level)
    : ImageKHRInstance<gles::ITextureObject>(context, drawFramebuffer, readFramebuffer)
    , ImageKHRInstanceTexture(drawFramebuffer, readFramebuffer, context, texture, level)
{
}

std::shared_ptr<ImageKHRInstanceTexture2D> ImageKHRInstanceTexture2D::create(IApi& api, Display&, Context& context,
                                                                             GLuint name, const GLuint* requested)
{
    if (name == 0) {
        refuse(api, EGL_BAD_PARAMETER, "WARNING: Buffer is zero which is not allowed.");
        return nullptr;
    }
    gles::IGlesContext& gles = context.getGLESContext();
    std::shared_ptr<gles::ISharedContext> shared = gles.getSharedContext();
    platform::CriticalSection::Lock lock(shared->getCriticalSection());
    auto texture = shared->getTextureObject(name);
    if (!texture || texture->getTextureTarget() != GL_TEXTURE_2D) {
        VORN_DEBUG(LOG_EGL,
                   "WARNING: Input texture [%d] does not exist, or is not a texture object of type GL_TEXTURE_2D",
                   int(name));
        api.setError(EGL_BAD_PARAMETER);
        return nullptr;
    }
    const GLuint level = requested ? *requested : 0;
    const bool complete = texture->isTextureComplete(nullptr);
    if (level != 0 && !complete) {
        VORN_DEBUG(LOG_EGL, "WARNING: Input texture [%d] is not a complete texture object", int(name));
        api.setError(EGL_BAD_PARAMETER);
        return nullptr;
    }
    if (level == 0 && !complete) {
        size_t count = 0;
        for (GLuint i = 0; i < texture->getNumMipLevels(); ++i) {
            count += specified(*texture, GL_TEXTURE_2D, i) ? 1 : 0;
        }
        if (count == 0 || !specified(*texture, GL_TEXTURE_2D, 0)) {
            refuse(api, EGL_BAD_PARAMETER,
                   "WARNING: Target is an incomplete 2D/3D texture for which the base-level mipmap is not defined!");
            return nullptr;
        }
        if (count > 1) {
            refuse(api, EGL_BAD_PARAMETER,
                   "WARNING: Non-base mip-map level of an incomplete texture object was passed which is forbidden");
            return nullptr;
        }
    }
    if (!specified(*texture, GL_TEXTURE_2D, level)) {
        VORN_DEBUG(LOG_EGL, "WARNING: Texture level [%d] is not specified for texture object [%d]", int(level),
                   int(name));
        api.setError(EGL_BAD_MATCH);
        return nullptr;
    }
    auto image = std::make_shared<ImageKHRInstanceTexture2D>(0u, 0u, ownerOf(gles), texture, level);
    image->initializeInternalSourceObjectCopy();
    return image;
}

ImageKHRInstanceTextureCubemap::ImageKHRInstanceTextureCubemap(GLuint drawFramebuffer, GLuint readFramebuffer,
                                                               GLenum face, const std::shared_ptr<Context>& context,
                                                               const TexturePtr& texture, GLuint level)
    : ImageKHRInstance<gles::ITextureObject>(context, drawFramebuffer, readFramebuffer)
    , ImageKHRInstanceTexture(drawFramebuffer, readFramebuffer, context, texture, level)
    , m_face(face)
{
}

std::shared_ptr<ImageKHRInstanceTextureCubemap> ImageKHRInstanceTextureCubemap::create(IApi& api, Display&,
                                                                                       Context& context, GLenum target,
                                                                                       GLuint name,
                                                                                       const GLuint* requested)
{
    if (name == 0) {
        refuse(api, EGL_BAD_PARAMETER, "WARNING: Buffer is zero which is not allowed.");
        return nullptr;
    }
    if (target < EGL_GL_TEXTURE_CUBE_MAP_POSITIVE_X_KHR || target > EGL_GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_KHR) {
        VORN_DEBUG(LOG_EGL, "WARNING: Target is invalid: %x", unsigned(target));
        api.setError(EGL_BAD_PARAMETER);
        return nullptr;
    }
    const GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X + (target - EGL_GL_TEXTURE_CUBE_MAP_POSITIVE_X_KHR);
    gles::IGlesContext& gles = context.getGLESContext();
    std::shared_ptr<gles::ISharedContext> shared = gles.getSharedContext();
    platform::CriticalSection::Lock lock(shared->getCriticalSection());
    auto texture = shared->getTextureObject(name);
    if (!texture || texture->getTextureTarget() != GL_TEXTURE_CUBE_MAP) {
        VORN_DEBUG(LOG_EGL, "WARNING: Input texture [%d] does not exist, or is not a texture object of type glTarget",
                   int(name));
        api.setError(EGL_BAD_PARAMETER);
        return nullptr;
    }
    const GLuint level = requested ? *requested : 0;
    const bool complete = texture->isTextureComplete(nullptr);
    if (level != 0 && !complete) {
        VORN_DEBUG(LOG_EGL, "WARNING: Input texture [%d] is not a complete texture object", int(name));
        api.setError(EGL_BAD_PARAMETER);
        return nullptr;
    }
    if (level == 0 && !complete) {
        size_t count = 0;
        for (GLuint i = 0; i < texture->getNumMipLevels(); ++i) {
            count += specified(*texture, face, i) ? 1 : 0;
        }
        if (count != 1 || !specified(*texture, face, 0)) {
            refuse(api, EGL_BAD_PARAMETER,
                   "WARNING: Non-base mip-map level of an incomplete texture object was passed which is forbidden");
            return nullptr;
        }
        for (GLenum each = GL_TEXTURE_CUBE_MAP_POSITIVE_X; each <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++each) {
            if (!specified(*texture, each, 0)) {
                refuse(api, EGL_BAD_PARAMETER,
                       "WARNING: At least one cube-map face texture does not have its base mipmap defined");
                return nullptr;
            }
        }
    }
    if (!specified(*texture, face, level)) {
        VORN_DEBUG(LOG_EGL, "WARNING: Texture level [%d] is not specified for texture object [%d]", int(level),
                   int(name));
        api.setError(EGL_BAD_MATCH);
        return nullptr;
    }
    auto image = std::make_shared<ImageKHRInstanceTextureCubemap>(0u, 0u, face, ownerOf(gles), texture, level);
    image->initializeInternalSourceObjectCopy();
    return image;
}

ImageKHRInstancePixmap::ImageKHRInstancePixmap(GLuint drawFramebuffer, GLuint readFramebuffer,
                                               const std::shared_ptr<Context>& context, std::unique_ptr<char[]>& data,
                                               GLuint width, GLuint height, GLenum format, GLenum internalFormat,
                                               GLenum type, const TexturePtr& texture)
    : ImageKHRInstance<gles::ITextureObject>(context, drawFramebuffer, readFramebuffer)
    , m_data(std::move(data))
    , m_width(width)
    , m_height(height)
    , m_format(format)
    , m_internalFormat(internalFormat)
    , m_type(type)
    , m_texture(texture)
{
}

GLuint ImageKHRInstancePixmap::getSourceID() const { return m_texture->getGLESid(); }

std::shared_ptr<ImageKHRInstancePixmap> ImageKHRInstancePixmap::create(IApi& api, Display& display, Context& context,
                                                                       EGLClientBuffer pixmap)
{
    if (!isValidPixmapHandle(display, pixmap)) {
        refuse(api, EGL_BAD_PARAMETER, "WARNING: Buffer is zero which is not allowed.");
        return nullptr;
    }
    gles::IGlesContext& gles = context.getGLESContext();
    std::shared_ptr<gles::ISharedContext> shared = gles.getSharedContext();
    platform::CriticalSection::Lock lock(shared->getCriticalSection());
    std::unique_ptr<char[]> data;
    unsigned width = 0;
    unsigned height = 0;
    unsigned bytesPerLine = 0;
    GLenum format = 0;
    if (!readPixmapRGBA8888Data(display, pixmap, data, width, height, bytesPerLine, format)) {
        VORN_DEBUG(LOG_EGL, "WARNING: Could not retrieve pixmap RGBA8888 representation");
        return nullptr;
    }
    auto& container = shared->getTextureObjectContainer();
    const GLuint name = container.addEmptyHelperTextureObject();
    TexturePtr texture;
    {
        PendingErrorKeeper keeper(gles);
        auto& api2 = gles.getGlesApi();
        auto& pixels = gles.getPixelStoreProperties();
        const unsigned alignment = pixels.getUnpackAlignment();
        const unsigned rowLength = pixels.getUnpackRowLength();
        const unsigned skipPixels = pixels.getUnpackSkipPixels();
        const unsigned skipRows = pixels.getUnpackSkipRows();
        auto previous = gles.getActiveTextureUnit().getBoundTexture2D();
        Promise<std::function<void()>> restoreBinding(
            [&] { api2.glBindTexture(GL_TEXTURE_2D, previous ? previous->getGLESid() : 0); });
        Promise<std::function<void()>> restoreUnpack([&] {
            api2.glPixelStorei(GL_UNPACK_ALIGNMENT, GLint(alignment));
            api2.glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rowLength));
            api2.glPixelStorei(GL_UNPACK_SKIP_PIXELS, GLint(skipPixels));
            api2.glPixelStorei(GL_UNPACK_SKIP_ROWS, GLint(skipRows));
        });
        // Rows are packed at 4 x width bytes: 4 is their exact alignment
        // (the XImage's bytes per line is no alignment value).
        api2.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        api2.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        api2.glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        api2.glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        api2.glBindTexture(GL_TEXTURE_2D, name);
        api2.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        api2.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        api2.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        api2.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        api2.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        texture = shared->getTextureObject(name);
        if (!texture) {
            VORN_DEBUG(LOG_EGL, "WARNING: Could not generate new TO id");
            return nullptr;
        }
        api2.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          data.get());
        if (keeper.take() != GL_NO_ERROR) {
            VORN_DEBUG(LOG_EGL, "WARNING: Could not update texture with pixmap data.");
            return nullptr;
        }
    }
    auto image = std::make_shared<ImageKHRInstancePixmap>(0u, 0u, ownerOf(gles), data, width, height, GLenum(GL_RGBA),
                                                          GLenum(GL_RGBA), GLenum(GL_UNSIGNED_BYTE), texture);
    image->initializeInternalSourceObjectCopy();
    return image;
}

} // namespace imagekhr
} // namespace egl
