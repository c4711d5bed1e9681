// The first make-current against the machine's desktop driver, in a child
// process each (the desktop library is loaded once per process).
#include "ContextTestSupport.h"

#include "gles/ErrorStack.h"
#include "gles/IImplementationDependentValues.h"

#include "XDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// After gtest: Xlib's macros (None, Bool, Status) would break its templates.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include "Skip.h"

namespace {

// Handed to the child process function through a void pointer; the size in it is also what the
// parent looks for in the output.
struct WindowCase {
    int width;
    int height;
    int glMajor;
    int glMinor;
    gles::ContextType type;
};

// Makes a desktop context of the wanted level current on a window of the
// wanted size, then the OpenGL ES context over it; reports by exit status.
int firstMakeCurrentOnAWindow(void* arg)
{
    const WindowCase& want = *static_cast<const WindowCase*>(arg);
    Display* display = vorn::test::openXDisplay(nullptr);
    if (!display) {
        // Codes 10 to 13 each mark a different setup step, so the exit status tells a missing
        // display from a missing config, creation function or current context.
        return 10;
    }
    // Name and value pairs closed by None. They ask for a double-buffered RGBA config that can
    // draw to windows, with at least 8 bits for each colour.
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8,
                              GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DOUBLEBUFFER, True, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (!configs || count == 0) {
        return 11;
    }
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[0]);
    XSetWindowAttributes windowAttributes = {};
    // The config's visual may differ from the root window's. XCreateWindow then fails with
    // BadMatch unless it is given a colormap made for that same visual.
    windowAttributes.colormap =
        XCreateColormap(display, RootWindow(display, visual->screen), visual->visual, AllocNone);
    Window window = XCreateWindow(display, RootWindow(display, visual->screen), 0, 0, unsigned(want.width),
                                  unsigned(want.height), 0, visual->depth, InputOutput, visual->visual, CWColormap,
                                  &windowAttributes);
    using CreateContext = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
    // An extension function, so its address is looked up at run time. It is needed because the
    // older creation calls cannot ask for a version and profile.
    auto create = reinterpret_cast<CreateContext>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (!create) {
        return 12;
    }
    const int contextAttributes[] = {0x2091 /* GLX_CONTEXT_MAJOR_VERSION_ARB */, want.glMajor,
                                     0x2092 /* GLX_CONTEXT_MINOR_VERSION_ARB */, want.glMinor,
                                     0x9126 /* GLX_CONTEXT_PROFILE_MASK_ARB */, 0x2 /* compatibility */, None};
    GLXContext desktop = create(display, configs[0], nullptr, True, contextAttributes);
    // The desktop context must be current on the window before the OpenGL ES context is, since the
    // latter takes its first viewport from the current drawable.
    if (!desktop || !glXMakeContextCurrent(display, window, window, desktop)) {
        return 13;
    }

    gles::test::UnusedEglContext egl;
    auto context = gles::test::makeContext(egl, want.type);
    context->doOnMakeCurrent();

    const auto& limits = context->getImplementationDependentConstants();
    // %g prints whole floats without decimals, so 123.0f appears as "123" and matches the parent's
    // std::to_string text.
    std::printf("viewport %g %g %g %g\n", context->getViewportXY(0), context->getViewportXY(1),
                context->getViewportSize(0), context->getViewportSize(1));
    std::printf("scissor %g %g\n", context->getScissorBoxSize(0), context->getScissorBoxSize(1));
    std::printf("mesa %d\n", limits.isMesaDriverUsed() ? 1 : 0);
    std::printf("texture size ok %d\n", limits.getMaxTextureSize() >= 2048 ? 1 : 0);
    std::printf("error %u\n", context->getErrorStack().popCallResult());
    // Buffered output would be lost if the child ended without flushing stdio.
    std::fflush(stdout);

    // Teardown runs inside out: the OpenGL ES context goes while the desktop context is still
    // current, then that one is unbound and destroyed, and the display closes last because the
    // calls before it need it.
    context->doRelease();
    context.reset();
    glXMakeContextCurrent(display, None, None, nullptr);
    glXDestroyContext(display, desktop);
    XDestroyWindow(display, window);
    XFree(visual);
    XFree(configs);
    XCloseDisplay(display);
    return 0;
}

class RealDesktop : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RealDesktop, ViewportFollowsTheDrawableAndNoErrorIsLeft)
{
    if (vorn::test::ensureXDisplay().empty()) {
        VORN_SKIP_OR_FAIL("no X display");
    }
    // A non-const copy, because GetParam returns a const reference and the child function's
    // argument is a plain void pointer.
    WindowCase want = GetParam();
    std::string output;
    // Any setup code from the child ends the test here, before its incomplete output is searched.
    ASSERT_EQ(0, vorn::test::runInChild(firstMakeCurrentOnAWindow, &want, &output)) << output;
    const std::string size = std::to_string(want.width) + " " + std::to_string(want.height);
    // The trailing newline pins the end of the number, so a height of 77 is not satisfied by 770.
    EXPECT_NE(std::string::npos, output.find("viewport 0 0 " + size + "\n")) << output;
    EXPECT_NE(std::string::npos, output.find("scissor " + size + "\n")) << output;
    EXPECT_NE(std::string::npos, output.find("texture size ok 1\n")) << output;
    EXPECT_NE(std::string::npos, output.find("error 0\n")) << output;
    // The machine's driver is Mesa's llvmpipe: its strings name Mesa.
    EXPECT_NE(std::string::npos, output.find("mesa 1\n")) << output;
}

// Width and height differ in both windows, so swapped dimensions would be noticed. The second row
// pairs a 4.3 desktop context with ES 3.1, the first a 3.3 one with ES 3.0.
INSTANTIATE_TEST_SUITE_P(Windows, RealDesktop,
                         ::testing::Values(WindowCase{123, 77, 3, 3, gles::CONTEXT_TYPE_GLES30},
                                           WindowCase{64, 200, 4, 3, gles::CONTEXT_TYPE_GLES31}));

} // namespace
