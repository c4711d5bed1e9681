#include "gles3x_proxy/GLES32Api.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gles/EGLImage.h"
#include "gles/ContextImpl.h"
#include "gles/EntrypointsShared.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/LoggingManager.h"
#include "gles/SectionHold.h"
#include "gles/SharedContext.h"
#include "gles/TexEntrypointsShared.h"
#include "gles/entrypoints/glTexImageShared.h"
#include "gles/gl33backend/IAPIBackend.h"
#include "platform/CriticalSection.h"

#include <cstdint>

namespace gles {

namespace {

// The body, once over the library's own context (own is the context's
// implementation, most of whose getters are inline) and once over any other
// (own is the context itself): the same checks in the same order either way.
template <typename Own>
void texSubImage2D(IGlesContext& context, Own& own, SharedContext* group, GLenum target, GLint level,
                   GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type,
                   const GLvoid* pixels)
{
    // Held across the upload hook too, which takes it on no second time.
    SectionHold hold(group != nullptr ? sectionOf(*group) : context.getSharedContext()->getCriticalSection());
    const char* checks = "areArgumentsValid";
    if (target != GL_TEXTURE_2D && !isCubeMapFaceTarget(target)) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Target is invalid", checks, __LINE__);
        return;
    }
    // One test for the common call; the table, built only after it, names
    // the first negative.
    if ((level | width | height | xoffset | yoffset) < 0) {
        const struct {
            bool bad;
            const char* text;
        } negatives[] = {{level < 0, "Level must be zero or positive"},
                         {width < 0, "Width cannot be less than zero"},
                         {height < 0, "Height cannot be less than zero"},
                         {xoffset < 0, "Xoffset cannot be less than zero"},
                         {yoffset < 0, "Yoffset cannot be less than zero"}};
        for (const auto& n : negatives) {
            if (n.bad) {
                glErrorAndLog(context, GL_INVALID_VALUE, n.text, checks, __LINE__);
                return;
            }
        }
    }
    // The unit's binding keeps the texture while this call runs on the
    // context's thread: no share of it is taken.
    const ITextureObject* const texture = own.getActiveTextureUnit().findBoundTexture(
        isCubeMapFaceTarget(target) ? GLenum(GL_TEXTURE_CUBE_MAP) : target);
    if (texture == nullptr) {
        return;
    }
    if (static_cast<std::size_t>(level) >= texture->getNumMipLevels()) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Specified mip level is too high", checks, __LINE__);
        return;
    }
    const IMipmapProperties& record = texture->getMipLevelByTarget(target, static_cast<GLuint>(level));
    if (!record.hasBeenSpecified()) {
        glErrorAndLog(context, GL_INVALID_OPERATION,
                      "The specified texture level has not been defined by a previous glTexImage2D or glTexStorage2D "
                      "operation",
                      checks, __LINE__);
        return;
    }
    // Sums in 64 bits: an offset near the top of the range must not wrap.
    if (int64_t(xoffset) + width > int64_t(record.getWidth())) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Xoffset + width is greater than the width of the texture", checks,
                      __LINE__);
        return;
    }
    if (int64_t(yoffset) + height > int64_t(record.getHeight())) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Yoffset + height is greater than the height of the texture",
                      checks, __LINE__);
        return;
    }
    const GLenum internalformat = record.getInternalFormat();
    if (!checkTexTuple(context, false, target, internalformat, format, type)) {
        return;
    }
    // Without an unpack buffer there is nothing of one to check.
    const IBufferObject* const unpackBuffer = own.findBufferObjectTargetBinding(GL_PIXEL_UNPACK_BUFFER);
    if (own.getType() > 29 && unpackBuffer != nullptr
        && !isValidBoundPixelUnpackBufferForFormatAndType2D(context, format, type, static_cast<unsigned>(width),
                                                            static_cast<unsigned>(height), pixels,
                                                            "areArgumentsValidForGLES30", __LINE__)) {
        return;
    }
    if (width == 0 || height == 0 || (pixels == nullptr && unpackBuffer == nullptr)) {
        return;
    }
    const GLenum result = runBackendHook(own, [&] {
        return IAPIBackend::instance()->onGLESTexSubImage2D(context, target, level, xoffset, yoffset,
                                                                       width, height, internalformat, format, type,
                                                                       pixels);
    });
    if (result != GL_NO_ERROR) {
        reportUploadFailure(context, result, "onGLESTexSubImage2D", false);
        return;
    }
    if (IEGLImage::anyImageAlive()) {
        auto written = own.getActiveTextureUnit().getBoundTexture(
            IsCubeMapFace(target) ? GLenum(GL_TEXTURE_CUBE_MAP) : target);
        if (written && written->getEGLImageAttachedTo()) {
            IEGLImage::instance()->markDirty(context, written->getEGLImageAttachedTo(), written);
        }
    }
}

} // namespace

void GLES32Api::glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                GLsizei height, GLenum format, GLenum type, const GLvoid* pixels)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glTexSubImage2D(target=[%x] level=[%d] xoffset=[%d] yoffset=[%d] width=[%d] "
               "height=[%d] format=[%x] type=[%x] pixels=[%p])",
               __func__, __LINE__, target, level, xoffset, yoffset, width, height, format, type, pixels);
    if (m_impl != nullptr) {
        texSubImage2D(m_context, *m_impl, m_impl->ownSharedContext(), target, level, xoffset, yoffset, width, height,
                      format, type, pixels);
    } else {
        texSubImage2D(m_context, m_context, nullptr, target, level, xoffset, yoffset, width, height, format, type,
                      pixels);
    }
}

} // namespace gles
