#include "egl/EGLImage.h"

#include "egl/IApi.h"
#include "egl/ApiProvider.h"
#include "egl/Display.h"
#include "egl_proxy/egl_proxy.h"

namespace egl {

namespace {
// Records the error of the first failing check; true when the display is
// usable and the image request itself is what fails.
bool refuseAfterDisplayCheck(EGLDisplay dpy)
{
    IApi* api = ApiProvider::instance();
    std::shared_ptr<Display> display = api->getDisplayObjectFor(dpy);
    if (!display) {
        api->setError(EGL_BAD_DISPLAY);
        return false;
    }
    if (!display->isInitialized()) {
        api->setError(EGL_NOT_INITIALIZED);
        return false;
    }
    api->setError(EGL_BAD_PARAMETER);
    return true;
}
} // namespace

EGLImage refuseImageCreation(EGLDisplay dpy)
{
    refuseAfterDisplayCheck(dpy);
    return EGL_NO_IMAGE;
}

// No image was ever made, so no handle names one.
EGLBoolean refuseImageDestruction(EGLDisplay dpy)
{
    refuseAfterDisplayCheck(dpy);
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
