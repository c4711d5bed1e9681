/*
 * Uploads one level of a 2D texture or of a cube-map face while holding the share group's lock.
 * Tests that need only the arguments come first, then those that need the bound texture and its
 * limits, and a refused call leaves before the backend is reached. The level's record is rewritten
 * only after the backend succeeds, so it keeps describing the last image that was really uploaded.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/EGLImage.h"
#include "gles/EntrypointsShared.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/LoggingManager.h"
#include "gles/TexEntrypointsShared.h"
#include "gles/entrypoints/glTexImageShared.h"
#include "gles/gl33backend/IAPIBackend.h"
#include "platform/CriticalSection.h"

#include <cstdint>

namespace gles {

void GLES32Api::glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const GLvoid* pixels)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glTexImage2D(target=[%x] level=[%d] internalformat=[%x] width={%d] height=[%d] "
               "border=[%d] format=[%x] type=[%x])",
               __func__, __LINE__, target, level, internalformat, width, height, border, format, type);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const char* checks = "areArgumentsValid";
    const bool face = isCubeMapFaceTarget(target);
    // The plain cube-map target is included, so with one of these two formats it gets
    // GL_INVALID_OPERATION, while with another format it falls to the next test and gets
    // GL_INVALID_ENUM.
    if ((face || target == GL_TEXTURE_CUBE_MAP)
        && (internalformat == GL_DEPTH_COMPONENT || internalformat == GL_DEPTH_STENCIL)) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION, "GL_OES_depth_texture_cube_map is not supported ;-)", checks,
                      __LINE__);
        return;
    }
    if (target != GL_TEXTURE_2D && !face) {
        glErrorAndLog(m_context, GL_INVALID_ENUM, "Target is invalid", checks, __LINE__);
        return;
    }
    if (border != 0) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "Border must be zero", checks, __LINE__);
        return;
    }
    if (level < 0) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "Level must be zero or positive", checks, __LINE__);
        return;
    }
    if (width < 0) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "Width cannot be less than zero", checks, __LINE__);
        return;
    }
    if (height < 0) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "Height cannot be less than zero", checks, __LINE__);
        return;
    }
    if (!checkTexTuple(m_context, false, target, static_cast<GLenum>(internalformat), format, type)) {
        return;
    }
    // ES 2.0 has no pixel unpack buffer, so only later versions are tested. With such a buffer
    // bound, pixels is a byte offset into it and not an address.
    if (m_context.getType() > 29
        && !isValidBoundPixelUnpackBufferForFormatAndType2D(m_context, format, type, static_cast<unsigned>(width),
                                                            static_cast<unsigned>(height), pixels,
                                                            "areArgumentsValidForGLES30", __LINE__)) {
        return;
    }
    const std::shared_ptr<ITextureObject> texture = boundTextureForImageTarget(m_context, target);
    if (!texture) {
        return;
    }
    if (texture->isImmutable()) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION, "Texture is immutable", checks, __LINE__);
        return;
    }
    // A negative level was refused above, so the cast keeps its value. The range must be settled
    // before the level is used to ask for a size limit or a record.
    if (static_cast<std::size_t>(level) >= texture->getNumMipLevels()) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "Specified mip level is too high", checks, __LINE__);
        return;
    }
    const GLuint maximum = texture->getMaxTextureSizeAtLevel(static_cast<GLuint>(level));
    if (static_cast<GLuint>(width) > maximum || static_cast<GLuint>(height) > maximum) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "Texture dimensions are too large for specified mip level", checks,
                      __LINE__);
        return;
    }
    // A 64 by 64 face passes and a 64 by 32 one is refused.
    if (face && width != height) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "Cubemap height must match width", checks, __LINE__);
        return;
    }
    // A target of an EGL image leaves it with a copy of its picture.
    IEGLImage::instance()->orphanTextureTarget(m_context, texture);
    // The border goes on as a literal 0, the only value that gets this far.
    const GLenum result = runBackendHook(m_context, [&] {
        return IAPIBackend::instance()->onGLESTexImage2D(m_context, target, level, internalformat, width,
                                                                    height, 0, format, type, pixels);
    });
    if (result != GL_NO_ERROR) {
        reportUploadFailure(m_context, result, "onGLESTexImage2D", true);
        return;
    }
    // A 2D image is recorded with a depth of 1; set takes depth, height and width in that order.
    // The format kept is the one the application asked for.
    texture->getMipLevelByTarget(target, static_cast<GLuint>(level))
        .set(1, static_cast<GLuint>(height), static_cast<GLuint>(width), static_cast<GLenum>(internalformat), format,
             type);
    // Runs after the record is written: a level attached to a framebuffer may now have another
    // size or format, which can change completeness.
    m_context.areFramebuffersComplete();
}

} // namespace gles
