#include "egl/ApiProvider.h"
#include "egl/IApi.h"
#include "egl_proxy/egl_proxy.h"

// The extension's functions are the core ones under other names; the
// attribute list is not read while images are refused.
namespace EGL {

EGLImageKHR eglCreateImageKHR(EGLDisplay dpy, EGLContext ctx, EGLenum target, EGLClientBuffer buffer, const EGLint*)
{
    return egl::ApiProvider::instance()->eglCreateImage(dpy, ctx, target, buffer, nullptr);
}

EGLBoolean eglDestroyImageKHR(EGLDisplay dpy, EGLImageKHR image)
{
    return egl::ApiProvider::instance()->eglDestroyImage(dpy, image);
}

} // namespace EGL
