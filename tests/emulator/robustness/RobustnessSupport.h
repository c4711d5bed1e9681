#pragma once
// What the hostile-input cases share: a child-process runner, a small check
// recorder for the child, and a working EGL setup made inside the child.
// The parent never calls EGL, so no X connection or GLX state crosses a fork.
#include <gtest/gtest.h>

#include "XDisplay.h"

#define EGL_EGLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <unistd.h>
#include <string>

namespace robustness {

// Mismatches are printed to the child's stderr, which the parent shows.
struct Checks {
    int failures = 0;

    void expect(bool ok, const std::string& what)
    {
        if (!ok) {
            ++failures;
            std::fprintf(stderr, "MISMATCH: %s\n", what.c_str());
        }
    }

    // A call that must fail: it returned its failure value and left the
    // expected error, and nothing else, behind.
    void refused(const std::string& what, bool returnedFailure, EGLint expected)
    {
        const EGLint error = eglGetError();
        char text[64];
        std::snprintf(text, sizeof text, " (error 0x%x, expected 0x%x)", unsigned(error), unsigned(expected));
        expect(returnedFailure && error == expected, what + (returnedFailure ? "" : " did not fail") + text);
    }

    // A call that must succeed without recording an error.
    void accepted(const std::string& what, bool succeeded)
    {
        const EGLint error = eglGetError();
        char text[64];
        std::snprintf(text, sizeof text, " (error 0x%x)", unsigned(error));
        expect(succeeded && error == EGL_SUCCESS, what + (succeeded ? "" : " failed") + text);
    }
};

struct Env {
    ::Display* x = nullptr;
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLSurface pbuffer = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    Window window = 0;
    Pixmap pixmap = 0;
};

// Another connection to the same server under another name, which EGL
// treats as another display.
inline ::Display* openUnderAnotherName(::Display* x)
{
    std::string name = DisplayString(x);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > name.rfind(':'))
        name.erase(dot);
    else
        name += ".0";
    return vorn::test::openXDisplay(name.c_str());
}

inline EGLConfig chooseConfig(EGLDisplay dpy)
{
    const EGLint attributes[] = {EGL_RED_SIZE,     8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                 EGL_SURFACE_TYPE, EGL_WINDOW_BIT | EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(dpy, attributes, &config, 1, &count) || count < 1)
        return nullptr;
    return config;
}

inline EGLContext makeContext(EGLDisplay dpy, EGLConfig config, EGLint major, EGLint minor = 0)
{
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, major, EGL_CONTEXT_MINOR_VERSION_KHR, minor, EGL_NONE};
    return eglCreateContext(dpy, config, EGL_NO_CONTEXT, attributes);
}

inline EGLSurface makePbuffer(EGLDisplay dpy, EGLConfig config)
{
    const EGLint attributes[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
    return eglCreatePbufferSurface(dpy, config, attributes);
}

inline Window makeWindow(::Display* x)
{
    Window w = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(x, w);
    XSync(x, False);
    return w;
}

// An initialized display with a configuration, a pbuffer, a context of the
// given version (not current), an X window and an X pixmap.
inline bool setUp(Env& env, Checks& checks, EGLint major = 2, EGLint minor = 0)
{
    // The server may still be tearing down the previous child's clients.
    for (int attempt = 0; attempt < 50 && env.x == nullptr; ++attempt) {
        env.x = vorn::test::openXDisplay(nullptr);
        if (env.x == nullptr)
            usleep(100000);
    }
    checks.expect(env.x != nullptr, "X display opened");
    if (env.x == nullptr)
        return false;
    env.dpy = (eglGetDisplay)(env.x); // parenthesized: no lookup by argument type
    checks.expect(env.dpy != EGL_NO_DISPLAY && eglInitialize(env.dpy, nullptr, nullptr), "EGL display initialized");
    env.config = chooseConfig(env.dpy);
    checks.expect(env.config != nullptr, "configuration chosen");
    if (env.config == nullptr)
        return false;
    env.pbuffer = makePbuffer(env.dpy, env.config);
    env.context = makeContext(env.dpy, env.config, major, minor);
    env.window = makeWindow(env.x);
    env.pixmap = XCreatePixmap(env.x, DefaultRootWindow(env.x), 8, 8, 24);
    XSync(env.x, False);
    checks.expect(env.pbuffer != EGL_NO_SURFACE && env.context != EGL_NO_CONTEXT, "pbuffer and context made");
    eglGetError();
    return env.pbuffer != EGL_NO_SURFACE && env.context != EGL_NO_CONTEXT;
}

// A named scenario that runs in a child with a fresh setup.
struct Case {
    const char* name;
    void (*body)(Env&, Checks&);
    EGLint major = 2;
    EGLint minor = 0;
};

inline int runCaseInChild(void* arg)
{
    const Case& c = *static_cast<const Case*>(arg);
    Env env;
    Checks checks;
    if (setUp(env, checks, c.major, c.minor))
        c.body(env, checks);
    return checks.failures == 0 ? 0 : 1;
}

// Exit status 0: every check held; 1: a mismatch (printed); other values
// are crashes or sanitizer reports.
inline void expectCleanChild(const Case& c)
{
    ASSERT_FALSE(vorn::test::ensureXDisplay().empty());
    std::string out;
    const int status = vorn::test::runInChild(runCaseInChild, const_cast<Case*>(&c), &out);
    EXPECT_EQ(0, status) << c.name << "\n" << out;
}

inline std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

} // namespace robustness
