/*
 * Gives the bound renderbuffer the storage of an EGL image. The target, the bound renderbuffer and
 * the image handle are checked in that order, and the first failure records its GL error and ends
 * the call. IEGLImage then does the attaching, and a failure there becomes GL_INVALID_OPERATION.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "egl/imagekhr/ImageManager.h"
#include "egl_proxy/egl_proxy.h"
#include "gles/EGLImage.h"
#include "gles/HostBackendHooks.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

// No desktop call of its own: the image gives the renderbuffer its storage.
void GLES32Api::glEGLImageTargetRenderbufferStorageOES(GLenum target, GLeglImageOES image)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glEGLImageTargetRenderbufferStorageOES(target=[%x] image=[%p])", __func__,
               __LINE__, target, image);
    hostBackendCommitChanges(m_context);
    if (target != GL_RENDERBUFFER) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 10280, __func__, "Target [%x] is invalid", target);
        return;
    }
    // Held until the function returns, so finding the renderbuffer and attaching the image happen
    // under one hold of the share group's section. A wrong target is refused before the lock is
    // taken.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto renderbuffer = m_context.getBoundRenderbuffer();
    if (!renderbuffer) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 9761, __func__, "No bound renderbuffer object");
        return;
    }
    auto object = egl::imagekhr::IImageManager::instance()->getImage(EGL::eglGetCurrentDisplay(), image);
    if (!object) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 8724, __func__, "EGLImageKHR instance [%p] provided is invalid", image);
        return;
    }
    if (!IEGLImage::instance()->attachRenderbuffer(m_context, renderbuffer, object)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 8547, __func__,
                    "Could not reference IEGLImage [%p] with bound renderbuffer object", image);
    }
}

} // namespace gles
