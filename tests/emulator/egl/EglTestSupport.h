#pragma once
// A display, configurations and native drawables for tests that drive the
// EGL entry wrappers on the test's own X server.
#include <gtest/gtest.h>

#include "egl_proxy/egl_proxy.h"

#include "XDisplay.h"

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace egltest {

// The application's own connection, used to make windows and pixmaps.
inline ::Display* xDisplay()
{
    static ::Display* display = [] {
        const std::string name = vorn::test::ensureXDisplay();
        return name.empty() ? nullptr : vorn::test::openXDisplay(name.c_str());
    }();
    return display;
}

// A second connection to the same server under another name, which EGL
// therefore treats as another display.
inline ::Display* openUnderAnotherName()
{
    std::string name = DisplayString(xDisplay());
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > name.rfind(':'))
        name.erase(dot);
    else
        name += ".0";
    return vorn::test::openXDisplay(name.c_str());
}

inline EGLDisplay initializedDisplay()
{
    EGLDisplay dpy = EGL::eglGetDisplay(xDisplay());
    EXPECT_NE(EGL_NO_DISPLAY, dpy);
    EXPECT_EQ(EGL_TRUE, EGL::eglInitialize(dpy, nullptr, nullptr));
    return dpy;
}

inline std::vector<EGLConfig> choose(EGLDisplay dpy, std::vector<EGLint> attributes)
{
    attributes.push_back(EGL_NONE);
    EGLint count = 0;
    EXPECT_EQ(EGL_TRUE, EGL::eglChooseConfig(dpy, attributes.data(), nullptr, 0, &count));
    std::vector<EGLConfig> configs(count);
    if (count > 0)
        EXPECT_EQ(EGL_TRUE, EGL::eglChooseConfig(dpy, attributes.data(), configs.data(), count, &count));
    configs.resize(count);
    return configs;
}

inline EGLint attribute(EGLDisplay dpy, EGLConfig config, EGLint name)
{
    EGLint value = -12345;
    EXPECT_EQ(EGL_TRUE, EGL::eglGetConfigAttrib(dpy, config, name, &value));
    return value;
}

// An RGBA 8888 configuration usable for windows, pixmaps and pbuffers.
inline EGLConfig allSurfacesConfig(EGLDisplay dpy)
{
    auto configs = choose(dpy, {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                EGL_SURFACE_TYPE, EGL_WINDOW_BIT | EGL_PBUFFER_BIT});
    EXPECT_FALSE(configs.empty());
    return configs.empty() ? nullptr : configs.front();
}

inline Window makeWindow(int width, int height)
{
    ::Display* d = xDisplay();
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, width, height, 0, 0, 0);
    XMapWindow(d, w);
    XSync(d, False);
    return w;
}

inline Pixmap makePixmap(int width, int height, int depth = 24)
{
    ::Display* d = xDisplay();
    Pixmap p = XCreatePixmap(d, DefaultRootWindow(d), width, height, depth);
    XSync(d, False);
    return p;
}

inline EGLContext makeContext(EGLDisplay dpy, EGLConfig config, EGLint major, EGLint minor = 0)
{
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, major, EGL_CONTEXT_MINOR_VERSION_KHR, minor, EGL_NONE};
    return EGL::eglCreateContext(dpy, config, EGL_NO_CONTEXT, attributes);
}

inline EGLSurface makePbuffer(EGLDisplay dpy, EGLConfig config, int width = 16, int height = 16)
{
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return EGL::eglCreatePbufferSurface(dpy, config, attributes);
}

// Runs fn on a thread of its own and waits for it.
inline void onOtherThread(const std::function<void()>& fn)
{
    std::thread t(fn);
    t.join();
}

// Every test starts and ends with no pending error and nothing current.
class EglTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (xDisplay() == nullptr)
            FAIL() << "no X display";
        dpy = initializedDisplay();
        EGL::eglGetError();
    }
    void TearDown() override
    {
        if (dpy != EGL_NO_DISPLAY)
            EGL::eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        EGL::eglReleaseThread();
    }
    EGLDisplay dpy = EGL_NO_DISPLAY;
};

} // namespace egltest
