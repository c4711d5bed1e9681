#include "egl/EGLImage.h"

#include "egl/Api.h"
#include "egl/ApiProvider.h"
#include "egl/Display.h"
#include "egl_proxy/egl_proxy.h"

namespace egl {

EGLImage refuseImageCreation(EGLDisplay dpy)
{
    auto* api = static_cast<Api*>(ApiProvider::instance());
    if (!api->validateDisplayAndSetError(dpy))
        return EGL_NO_IMAGE;
    api->setError(EGL_BAD_PARAMETER);
    return EGL_NO_IMAGE;
}

EGLBoolean refuseImageDestruction(EGLDisplay dpy)
{
    auto* api = static_cast<Api*>(ApiProvider::instance());
    if (!api->validateDisplayAndSetError(dpy))
        return EGL_FALSE;
    // No image was ever made, so no handle names one.
    api->setError(EGL_BAD_PARAMETER);
    return EGL_FALSE;
}

} // namespace egl

namespace EGL {

EGLImageKHR eglCreateImageKHR(EGLDisplay dpy, EGLContext, EGLenum, EGLClientBuffer, const EGLint*)
{
    return egl::refuseImageCreation(dpy);
}

EGLBoolean eglDestroyImageKHR(EGLDisplay dpy, EGLImageKHR)
{
    return egl::refuseImageDestruction(dpy);
}

} // namespace EGL
