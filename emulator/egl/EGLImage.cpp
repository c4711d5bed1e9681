/*
 * Forwards the two EGL image entry points to the shared image manager and turns anything thrown
 * there into an ordinary EGL failure. Both functions have the same shape: a normal return passes
 * the manager's result straight through, while either handler logs and then falls through to the
 * error code and failure value at the end.
 */
#include "egl/ApiProvider.h"
#include "egl/IApi.h"
#include "egl/imagekhr/ImageManager.h"
#include "egl_proxy/egl_proxy.h"
#include "gles/LoggingManager.h"

#include <exception>

// An exception must not cross into the application: a failed allocation or
// lock becomes EGL_BAD_ALLOC and the call's failure value.
namespace EGL {

EGLImageKHR eglCreateImageKHR(EGLDisplay dpy, EGLContext ctx, EGLenum target, EGLClientBuffer buffer,
                              const EGLint* attrib_list)
{
    try {
        return egl::imagekhr::IImageManager::instance()->createImageKHR(dpy, ctx, target, buffer, attrib_list);
    } catch (const std::exception& e) {
        VORN_FATAL(LOG_EGL, "Exception thrown in eglCreateImageKHR -> %s", e.what());
    } catch (...) {
        // Catches types not derived from std::exception, which offer no what() text to log.
        VORN_FATAL(LOG_EGL, "Exception of unexpected type thrown in eglCreateImageKHR");
    }
    egl::ApiProvider::instance()->setError(EGL_BAD_ALLOC);
    return EGL_NO_IMAGE_KHR;
}

EGLBoolean eglDestroyImageKHR(EGLDisplay dpy, EGLImageKHR image)
{
    try {
        return egl::imagekhr::IImageManager::instance()->destroyImageKHR(dpy, image);
    } catch (const std::exception& e) {
        VORN_FATAL(LOG_EGL, "Exception thrown in eglDestroyImageKHR -> %s", e.what());
    } catch (...) {
        VORN_FATAL(LOG_EGL, "Exception of unexpected type thrown in eglDestroyImageKHR");
    }
    egl::ApiProvider::instance()->setError(EGL_BAD_ALLOC);
    return EGL_FALSE;
}

} // namespace EGL
