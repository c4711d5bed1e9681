#include "FrameTestSupport.h"

#include "XDisplay.h"
#include "egl_proxy/egl_proxy.h"
#include "egl/ApiProvider.h"
#include "egl/Context.h"
#include "egl/IApi.h"
#include "gles/GlesApiFactory.h"
#include "gles/IGlesContext.h"

#include <X11/Xlib.h>

#include <stdexcept>

namespace frametest {

namespace {

gles::test::RecordingGlesApi* g_api = nullptr;
gles::GlesApiFactory g_savedFactory = nullptr;

std::shared_ptr<GLES32ApiInterface> recordingFactory(gles::IGlesContext&)
{
    // The test owns the object; the context only borrows it.
    return std::shared_ptr<GLES32ApiInterface>(g_api, [](GLES32ApiInterface*) {});
}

::Display* xDisplay()
{
    static ::Display* display = [] {
        const std::string name = vorn::test::ensureXDisplay();
        return name.empty() ? nullptr : vorn::test::openXDisplay(name.c_str());
    }();
    return display;
}

} // namespace

RecordingContext::RecordingContext(gles::test::RecordingGlesApi* api, int major, int minor)
{
    g_api = api;
    g_savedFactory = gles::getGlesApiFactory();
    if (api != nullptr)
        gles::setGlesApiFactory(&recordingFactory);
    ::Display* x = xDisplay();
    if (x == nullptr)
        return;
    m_display = EGL::eglGetDisplay(x);
    EGL::eglInitialize(m_display, nullptr, nullptr);
    const EGLint configAttributes[] = {EGL_RED_SIZE, 8, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    EGL::eglChooseConfig(m_display, configAttributes, &config, 1, &count);
    if (count < 1)
        return;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
    m_surface = EGL::eglCreatePbufferSurface(m_display, config, surfaceAttributes);
    EGL::eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, major, EGL_CONTEXT_MINOR_VERSION, minor,
                                        EGL_NONE};
    m_context = EGL::eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttributes);
    if (m_context != EGL_NO_CONTEXT && EGL::eglMakeCurrent(m_display, m_surface, m_surface, m_context) != EGL_TRUE) {
        EGL::eglDestroyContext(m_display, m_context);
        m_context = EGL_NO_CONTEXT;
    }
}

RecordingContext::~RecordingContext()
{
    if (m_display != EGL_NO_DISPLAY) {
        EGL::eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context != EGL_NO_CONTEXT)
            EGL::eglDestroyContext(m_display, m_context);
        if (m_surface != EGL_NO_SURFACE)
            EGL::eglDestroySurface(m_display, m_surface);
    }
    gles::setGlesApiFactory(g_savedFactory);
    g_api = nullptr;
}

gles::IGlesContext& RecordingContext::current()
{
    egl::Context* context = egl::ApiProvider::instance()->getCurrentContext();
    if (context == nullptr)
        throw std::logic_error("no current context");
    return context->getGLESContext();
}

} // namespace frametest
