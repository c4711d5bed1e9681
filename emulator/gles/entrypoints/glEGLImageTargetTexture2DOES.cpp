/*
 * Attaches an EGL image to the texture bound to the target on the active texture unit. Target,
 * texture and image handle are checked in turn, and the first failure records its GL error and
 * returns before IEGLImage is asked to attach anything.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "egl/imagekhr/ImageManager.h"
#include "egl_proxy/egl_proxy.h"
#include "gles/EGLImage.h"
#include "gles/HostBackendHooks.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/entrypoints/BufferShared.h"

#include <GLES2/gl2ext.h>

namespace gles {

void GLES32Api::glEGLImageTargetTexture2DOES(GLenum target, GLeglImageOES image)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glEGLImageTargetTexture2DOES(target=[%x] image=[%p])", __func__, __LINE__,
               target, image);
    hostBackendCommitChanges(m_context);
    if (target != GL_TEXTURE_2D && target != GL_TEXTURE_EXTERNAL_OES) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 0x2830, __func__, "Target is invalid.");
        return;
    }
    // The default texture (name 0) is bound too and takes an image like any other.
    auto texture = m_context.getActiveTextureUnit().getBoundTexture(target);
    if (!texture) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2641, __func__, "No texture object is bound to requested target [%x]",
                    target);
        return;
    }
    // The handle is looked up together with the display current on the calling thread.
    auto object = egl::imagekhr::IImageManager::instance()->getImage(EGL::eglGetCurrentDisplay(), image);
    if (!object) {
        // The error for an unknown image depends on the target: GL_TEXTURE_2D gives
        // GL_INVALID_VALUE, and GL_TEXTURE_EXTERNAL_OES, the only other target that gets this far,
        // gives GL_INVALID_OPERATION.
        VORN_REFUSE(m_context, target == GL_TEXTURE_2D ? GL_INVALID_VALUE : GL_INVALID_OPERATION, 0x2214, __func__,
                    "EGLImageKHR instance [%p] provided is invalid", image);
        return;
    }
    if (!IEGLImage::instance()->attachTexture2d(m_context, texture, object)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2162, __func__,
                    "Could not reference IEGLImage [%p] with 2D texture bound to target [%x]", image, target);
    }
}

} // namespace gles
