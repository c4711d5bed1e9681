// The OpenGL ES context as eglCreateContext and eglMakeCurrent drive it, on
// the machine's desktop driver, in a child process each.
#include "egl/ApiProvider.h"
#include "egl/Context.h"
#include "egl/IApi.h"
#include "egl_proxy/egl_proxy.h"
#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/ISystemFBO.h"
#include "gles/UnitTestHooks.h"

#include "XDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "Skip.h"

namespace {

struct SurfaceCase {
    int width;
    int height;
    int depth; // of the configuration
};

// Null when no EGL context is current, so that the caller can report it as a step of its own.
gles::IGlesContext* currentGlesContext()
{
    egl::Context* context = egl::ApiProvider::instance()->getCurrentContext();
    return context ? &context->getGLESContext() : nullptr;
}

// Runs in the child with a SurfaceCase behind arg. The return value becomes the status seen by the
// test: 0 for a full run, 10 to 16 for the step that failed. Findings are printed as lines for the
// parent to search, because a failed expectation in the child would not count in the parent's test
// result.
int makeCurrentThroughEgl(void* arg)
{
    const SurfaceCase& want = *static_cast<const SurfaceCase*>(arg);
    ::Display* x = vorn::test::openXDisplay(nullptr);
    if (!x) {
        return 10;
    }
    EGLDisplay display = EGL::eglGetDisplay(x);
    if (EGL::eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
        return 11;
    }
    // The first call asks only for the number of configurations, the second fills the array. A
    // count that stays 0 gives an empty array and ends in status 12.
    EGLint count = 0;
    EGL::eglGetConfigs(display, nullptr, 0, &count);
    std::vector<EGLConfig> configs(size_t(count > 0 ? count : 0));
    EGL::eglGetConfigs(display, configs.data(), count, &count);
    EGLConfig chosen = nullptr;
    EGLint chosenDepth = -1;
    // The depth is compared for equality here because eglChooseConfig treats EGL_DEPTH_SIZE as a
    // minimum, so a request for 16 could return a configuration with 24. Starting depth at -1
    // keeps a failed query from matching.
    for (EGLConfig config : configs) {
        EGLint depth = -1, red = 0, surfaces = 0, renderable = 0;
        EGL::eglGetConfigAttrib(display, config, EGL_DEPTH_SIZE, &depth);
        EGL::eglGetConfigAttrib(display, config, EGL_RED_SIZE, &red);
        EGL::eglGetConfigAttrib(display, config, EGL_SURFACE_TYPE, &surfaces);
        EGL::eglGetConfigAttrib(display, config, EGL_RENDERABLE_TYPE, &renderable);
        if (red == 8 && (surfaces & EGL_WINDOW_BIT) && (renderable & EGL_OPENGL_ES2_BIT) &&
            depth == want.depth) {
            chosen = config;
            chosenDepth = depth;
            break;
        }
    }
    if (!chosen) {
        return 12;
    }
    // The window has to be created with the visual that belongs to the configuration, or the EGL
    // surface cannot be made for it.
    EGLint visualId = 0;
    EGL::eglGetConfigAttrib(display, chosen, EGL_NATIVE_VISUAL_ID, &visualId);
    XVisualInfo pattern = {};
    pattern.visualid = VisualID(visualId);
    int visuals = 0;
    XVisualInfo* visual = XGetVisualInfo(x, VisualIDMask, &pattern, &visuals);
    if (!visual) {
        return 13;
    }
    XSetWindowAttributes attributes = {};
    // A window whose visual differs from its parent's needs a colormap of its own visual; without
    // one X answers BadMatch.
    attributes.colormap = XCreateColormap(x, DefaultRootWindow(x), visual->visual, AllocNone);
    Window window = XCreateWindow(x, DefaultRootWindow(x), 0, 0, unsigned(want.width), unsigned(want.height), 0,
                                  visual->depth, InputOutput, visual->visual, CWColormap, &attributes);
    // Makes sure that the server has created the window before EGL works with it.
    XSync(x, False);
    EGLSurface surface = EGL::eglCreateWindowSurface(display, chosen, EGLNativeWindowType(window), nullptr);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
    EGLContext context = EGL::eglCreateContext(display, chosen, EGL_NO_CONTEXT, version);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT) {
        return 14;
    }
    if (EGL::eglMakeCurrent(display, surface, surface, context) != EGL_TRUE) {
        return 15;
    }

    gles::IGlesContext* gles = currentGlesContext();
    if (!gles) {
        return 16;
    }
    // %g prints a whole float without decimals, so 150.0f appears as 150 and matches the integer
    // text that the test builds.
    std::printf("viewport %g %g\n", gles->getViewportSize(0), gles->getViewportSize(1));
    const gles::ISystemFBO* system = gles->getSystemFBO();
    std::printf("system %u %u depth %u of %d\n", system->getWidth(), system->getHeight(), system->getDepthSize(),
                chosenDepth);
    std::printf("error %u\n", gles->getErrorStack().popCallResult());

    // The exported hooks reach the same context.
    bool on = false;
    _unit_test_set_variable(gles::TEST_VARIABLE_TEXTURE_STORAGE_EXTENSION, &on);
    // Starts at 7 so that a hook which writes nothing prints 7 and not the expected 0.
    void* result = reinterpret_cast<void*>(uintptr_t(7));
    _unit_test_get_variable(gles::TEST_VARIABLE_TEXTURE_STORAGE_EXTENSION, nullptr, &result);
    std::printf("storage hook %lu\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(result)));

    // A second make-current of the same context changes nothing on the ES side.
    gles->setViewportSize(1.0f, 2.0f);
    // Were the context sized again here, the next line would print the surface size, such as 150
    // 90, in place of 1 2.
    EGL::eglMakeCurrent(display, surface, surface, context);
    std::printf("after second %g %g\n", gles->getViewportSize(0), gles->getViewportSize(1));
    // Flushed before the teardown, so the findings are not lost in the buffer if a later step
    // crashes.
    std::fflush(stdout);

    // The context is released first, since EGL puts off the destruction of a context or surface
    // that is still current.
    EGL::eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    EGL::eglDestroyContext(display, context);
    EGL::eglDestroySurface(display, surface);
    EGL::eglTerminate(display);
    return 0;
}

class EglDriven : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(EglDriven, FirstMakeCurrentSizesTheContextFromTheSurface)
{
    if (vorn::test::ensureXDisplay().empty()) {
        VORN_SKIP_OR_FAIL("no X display");
    }
    SurfaceCase want = GetParam();
    std::string output;
    const int status = vorn::test::runInChild(makeCurrentThroughEgl, &want, &output);
    // Status 12 says that the machine lacks such a configuration, which is no failure of the
    // context.
    if (status == 12) {
        VORN_SKIP_OR_FAIL("no window configuration with depth " << want.depth);
    }
    ASSERT_EQ(0, status) << output;
    const std::string size = std::to_string(want.width) + " " + std::to_string(want.height);
    // The closing line break belongs to the search text; without it a height of 900 would pass for
    // 90.
    EXPECT_NE(std::string::npos, output.find("viewport " + size + "\n")) << output;
    EXPECT_NE(std::string::npos, output.find("system " + size + " depth ")) << output;
    const std::string depth = std::to_string(want.depth);
    // The first number is the depth of the system framebuffer, the second that of the chosen
    // configuration.
    EXPECT_NE(std::string::npos, output.find("depth " + depth + " of " + depth + "\n")) << output;
    EXPECT_NE(std::string::npos, output.find("error 0\n")) << output;
    EXPECT_NE(std::string::npos, output.find("storage hook 0\n")) << output;
    EXPECT_NE(std::string::npos, output.find("after second 1 2\n")) << output;
}

// Width and height differ in both cases, so swapped values would be noticed.
INSTANTIATE_TEST_SUITE_P(Surfaces, EglDriven,
                         ::testing::Values(SurfaceCase{150, 90, 24}, SurfaceCase{97, 61, 16}));

} // namespace
