// Window, pixmap and pbuffer surfaces: creation rules, queries, binding,
// swapping and copying into pixmaps.
#include "EglTestSupport.h"

#include <GL/glx.h>
#include <X11/Xutil.h>

#include <ostream>

namespace {

using egltest::EglTest;

EGLint query(EGLDisplay dpy, EGLSurface surface, EGLint attribute)
{
    EGLint value = -12345;
    EXPECT_EQ(EGL_TRUE, EGL::eglQuerySurface(dpy, surface, attribute, &value));
    return value;
}

EGLConfig pixmapConfig(EGLDisplay dpy)
{
    auto configs = egltest::choose(dpy, {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                         EGL_SURFACE_TYPE, EGL_PIXMAP_BIT});
    for (EGLConfig c : configs) {
        // A pixmap of the default depth must fit the configuration's visual.
        Pixmap probe = egltest::makePixmap(4, 4, DefaultDepth(egltest::xDisplay(), 0));
        EGLSurface s = EGL::eglCreatePixmapSurface(dpy, c, probe, nullptr);
        EGL::eglGetError();
        XFreePixmap(egltest::xDisplay(), probe);
        if (s != EGL_NO_SURFACE) {
            EGL::eglDestroySurface(dpy, s);
            return c;
        }
    }
    return nullptr;
}

struct KindCase {
    const char* name;
    friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
    int kind; // 0 window, 1 pixmap, 2 pbuffer
    EGLint renderBuffer;
};

class SurfaceKind : public EglTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(SurfaceKind, IsMadeCurrentQueriedAndSwapped)
{
    const KindCase& c = GetParam();
    EGLConfig config = c.kind == 1 ? pixmapConfig(dpy) : egltest::allSurfacesConfig(dpy);
    ASSERT_NE(nullptr, config);
    EGLSurface surface = EGL_NO_SURFACE;
    Window window = 0;
    Pixmap pixmap = 0;
    if (c.kind == 0) {
        window = egltest::makeWindow(64, 48);
        surface = EGL::eglCreateWindowSurface(dpy, config, window, nullptr);
    } else if (c.kind == 1) {
        pixmap = egltest::makePixmap(64, 48, DefaultDepth(egltest::xDisplay(), 0));
        surface = EGL::eglCreatePixmapSurface(dpy, config, pixmap, nullptr);
    } else {
        surface = egltest::makePbuffer(dpy, config, 64, 48);
    }
    ASSERT_NE(EGL_NO_SURFACE, surface) << std::hex << EGL::eglGetError();
    EXPECT_EQ(64, query(dpy, surface, EGL_WIDTH));
    EXPECT_EQ(48, query(dpy, surface, EGL_HEIGHT));
    EXPECT_EQ(c.renderBuffer, query(dpy, surface, EGL_RENDER_BUFFER));
    EXPECT_EQ(egltest::attribute(dpy, config, EGL_CONFIG_ID), query(dpy, surface, EGL_CONFIG_ID));
    EXPECT_EQ(EGL_BUFFER_DESTROYED, query(dpy, surface, EGL_SWAP_BEHAVIOR));
    EXPECT_EQ(EGL_MULTISAMPLE_RESOLVE_DEFAULT, query(dpy, surface, EGL_MULTISAMPLE_RESOLVE));
    const EGLint resolution = query(dpy, surface, EGL_HORIZONTAL_RESOLUTION);
    if (c.kind == 0)
        EXPECT_GT(resolution, 10000);
    else
        EXPECT_EQ(EGL_UNKNOWN, resolution);

    EGLContext context = egltest::makeContext(dpy, config, 3);
    ASSERT_EQ(EGL_TRUE, EGL::eglMakeCurrent(dpy, surface, surface, context)) << std::hex << EGL::eglGetError();
    EGLint value = 0;
    EXPECT_EQ(EGL_TRUE, EGL::eglQueryContext(dpy, context, EGL_RENDER_BUFFER, &value));
    EXPECT_EQ(c.renderBuffer, value);
    EXPECT_EQ(EGL_TRUE, EGL::eglSwapBuffers(dpy, surface));
    EXPECT_EQ(EGL_TRUE, EGL::eglWaitGL());
    EXPECT_EQ(EGL_TRUE, EGL::eglWaitNative(EGL_CORE_NATIVE_ENGINE));
    EXPECT_EQ(EGL_FALSE, EGL::eglSwapInterval(dpy, 1));
    EXPECT_EQ(EGL_BAD_PARAMETER, EGL::eglGetError());
    EXPECT_EQ(EGL_TRUE, EGL::eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    EXPECT_EQ(EGL_SUCCESS, EGL::eglGetError());

    EXPECT_EQ(EGL_TRUE, EGL::eglDestroySurface(dpy, surface));
    EXPECT_EQ(EGL_TRUE, EGL::eglDestroyContext(dpy, context));
    if (window)
        XDestroyWindow(egltest::xDisplay(), window);
    if (pixmap)
        XFreePixmap(egltest::xDisplay(), pixmap);
}

const KindCase KIND_CASES[] = {
    {"Window", 0, EGL_BACK_BUFFER},
    {"Pixmap", 1, EGL_SINGLE_BUFFER},
    {"Pbuffer", 2, EGL_BACK_BUFFER},
};

INSTANTIATE_TEST_SUITE_P(Table, SurfaceKind, ::testing::ValuesIn(KIND_CASES),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

TEST_F(EglTest, ANativeDrawableBacksOneSurfaceAtATime)
{
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    Window window = egltest::makeWindow(16, 16);
    EGLSurface first = EGL::eglCreateWindowSurface(dpy, config, window, nullptr);
    ASSERT_NE(EGL_NO_SURFACE, first);
    EXPECT_EQ(EGL_NO_SURFACE, EGL::eglCreateWindowSurface(dpy, config, window, nullptr));
    EXPECT_EQ(EGL_BAD_NATIVE_WINDOW, EGL::eglGetError());
    EXPECT_EQ(EGL_TRUE, EGL::eglDestroySurface(dpy, first));
    const EGLint backBuffer[] = {EGL_RENDER_BUFFER, EGL_BACK_BUFFER, EGL_NONE};
    EGLSurface second = EGL::eglCreateWindowSurface(dpy, config, window, backBuffer);
    EXPECT_NE(EGL_NO_SURFACE, second);
    EGL::eglDestroySurface(dpy, second);

    EGLConfig pconfig = pixmapConfig(dpy);
    ASSERT_NE(nullptr, pconfig);
    Pixmap pixmap = egltest::makePixmap(8, 8, DefaultDepth(egltest::xDisplay(), 0));
    EGLSurface p1 = EGL::eglCreatePixmapSurface(dpy, pconfig, pixmap, nullptr);
    ASSERT_NE(EGL_NO_SURFACE, p1);
    EXPECT_EQ(EGL_NO_SURFACE, EGL::eglCreatePixmapSurface(dpy, pconfig, pixmap, nullptr));
    EXPECT_EQ(EGL_BAD_NATIVE_PIXMAP, EGL::eglGetError());
    EGL::eglDestroySurface(dpy, p1);
    XFreePixmap(egltest::xDisplay(), pixmap);
    XDestroyWindow(egltest::xDisplay(), window);
}

struct CreationCase {
    const char* name;
    friend void PrintTo(const CreationCase& c, std::ostream* os) { *os << c.name; }
    int kind; // 0 window, 1 pixmap, 2 pbuffer
    std::vector<EGLint> attributes;
    EGLint error;
};

class SurfaceCreation : public EglTest, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(SurfaceCreation, RefusesWithTheErrorOfTheRule)
{
    const CreationCase& c = GetParam();
    std::vector<EGLint> list = c.attributes;
    list.push_back(EGL_NONE);
    EGLConfig config = c.kind == 1 ? pixmapConfig(dpy) : egltest::allSurfacesConfig(dpy);
    ASSERT_NE(nullptr, config);
    EGLSurface surface = EGL_NO_SURFACE;
    Window window = egltest::makeWindow(8, 8);
    Pixmap pixmap = egltest::makePixmap(8, 8, DefaultDepth(egltest::xDisplay(), 0));
    if (c.kind == 0)
        surface = EGL::eglCreateWindowSurface(dpy, config, window, list.data());
    else if (c.kind == 1)
        surface = EGL::eglCreatePixmapSurface(dpy, config, pixmap, list.data());
    else
        surface = EGL::eglCreatePbufferSurface(dpy, config, list.data());
    EXPECT_EQ(c.error, EGL::eglGetError());
    EXPECT_EQ(c.error == EGL_SUCCESS, surface != EGL_NO_SURFACE);
    if (surface != EGL_NO_SURFACE)
        EGL::eglDestroySurface(dpy, surface);
    XFreePixmap(egltest::xDisplay(), pixmap);
    XDestroyWindow(egltest::xDisplay(), window);
}

const CreationCase CREATION_CASES[] = {
    {"WindowSingleBuffer", 0, {EGL_RENDER_BUFFER, EGL_SINGLE_BUFFER}, EGL_BAD_ATTRIBUTE},
    {"WindowUnknownAttribute", 0, {EGL_WIDTH, 8}, EGL_BAD_ATTRIBUTE},
    {"PixmapAnyAttribute", 1, {EGL_RENDER_BUFFER, EGL_SINGLE_BUFFER}, EGL_BAD_ATTRIBUTE},
    {"PixmapEmptyList", 1, {}, EGL_SUCCESS},
    {"PbufferNegativeWidth", 2, {EGL_WIDTH, -1}, EGL_BAD_ATTRIBUTE},
    {"PbufferFormatWithoutTarget", 2, {EGL_TEXTURE_FORMAT, EGL_TEXTURE_RGBA}, EGL_BAD_MATCH},
    {"PbufferTargetWithoutFormat", 2, {EGL_TEXTURE_TARGET, EGL_TEXTURE_2D}, EGL_BAD_MATCH},
    {"PbufferTexture", 2, {EGL_TEXTURE_FORMAT, EGL_TEXTURE_RGBA, EGL_TEXTURE_TARGET, EGL_TEXTURE_2D}, EGL_SUCCESS},
    {"PbufferBadBoolean", 2, {EGL_LARGEST_PBUFFER, 2}, EGL_BAD_ATTRIBUTE},
};

INSTANTIATE_TEST_SUITE_P(Table, SurfaceCreation, ::testing::ValuesIn(CREATION_CASES),
                         [](const ::testing::TestParamInfo<CreationCase>& info) { return info.param.name; });

TEST_F(EglTest, PixmapOfAnotherDepthIsAMismatch)
{
    EGLConfig config = pixmapConfig(dpy);
    ASSERT_NE(nullptr, config);
    Pixmap pixmap = egltest::makePixmap(8, 8, 16);
    EXPECT_EQ(EGL_NO_SURFACE, EGL::eglCreatePixmapSurface(dpy, config, pixmap, nullptr));
    EXPECT_EQ(EGL_BAD_MATCH, EGL::eglGetError());
    XFreePixmap(egltest::xDisplay(), pixmap);
}

TEST_F(EglTest, PbufferTextureAttributesAndBinding)
{
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    const EGLint list[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_TEXTURE_FORMAT, EGL_TEXTURE_RGBA,
                           EGL_TEXTURE_TARGET, EGL_TEXTURE_2D, EGL_NONE};
    EGLSurface pbuffer = EGL::eglCreatePbufferSurface(dpy, config, list);
    ASSERT_NE(EGL_NO_SURFACE, pbuffer);
    EXPECT_EQ(EGL_TEXTURE_RGBA, query(dpy, pbuffer, EGL_TEXTURE_FORMAT));
    EXPECT_EQ(EGL_TEXTURE_2D, query(dpy, pbuffer, EGL_TEXTURE_TARGET));
    // No configuration binds to textures, so every bind is a mismatch.
    EXPECT_EQ(EGL_FALSE, EGL::eglBindTexImage(dpy, pbuffer, EGL_BACK_BUFFER));
    EXPECT_EQ(EGL_BAD_MATCH, EGL::eglGetError());
    EXPECT_EQ(EGL_FALSE, EGL::eglReleaseTexImage(dpy, pbuffer, EGL_BACK_BUFFER));
    EXPECT_EQ(EGL_BAD_SURFACE, EGL::eglGetError());

    Window window = egltest::makeWindow(8, 8);
    EGLSurface windowSurface = EGL::eglCreateWindowSurface(dpy, config, window, nullptr);
    EXPECT_EQ(EGL_FALSE, EGL::eglBindTexImage(dpy, windowSurface, EGL_BACK_BUFFER));
    EXPECT_EQ(EGL_BAD_SURFACE, EGL::eglGetError());
    // Window queries leave texture attributes alone.
    EGLint untouched = 77;
    EXPECT_EQ(EGL_TRUE, EGL::eglQuerySurface(dpy, windowSurface, EGL_TEXTURE_FORMAT, &untouched));
    EXPECT_EQ(77, untouched);
    EGL::eglDestroySurface(dpy, windowSurface);
    EGL::eglDestroySurface(dpy, pbuffer);
    XDestroyWindow(egltest::xDisplay(), window);
}

// What eglSurfaceAttrib accepts is what eglQuerySurface reports.
TEST_F(EglTest, SurfaceAttributesThatAreAcceptedAreKept)
{
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    EGLSurface pbuffer = egltest::makePbuffer(dpy, config);
    ASSERT_NE(EGL_NO_SURFACE, pbuffer);
    EXPECT_EQ(EGL_TRUE, EGL::eglSurfaceAttrib(dpy, pbuffer, EGL_MIPMAP_LEVEL, 3));
    EXPECT_EQ(3, query(dpy, pbuffer, EGL_MIPMAP_LEVEL));
    EXPECT_EQ(EGL_TRUE, EGL::eglSurfaceAttrib(dpy, pbuffer, EGL_MIPMAP_LEVEL, -3));
    EXPECT_EQ(0, query(dpy, pbuffer, EGL_MIPMAP_LEVEL));

    const bool preservable = egltest::attribute(dpy, config, EGL_SURFACE_TYPE) & EGL_SWAP_BEHAVIOR_PRESERVED_BIT;
    EXPECT_EQ(preservable ? EGL_TRUE : EGL_FALSE,
              EGL::eglSurfaceAttrib(dpy, pbuffer, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED));
    EXPECT_EQ(preservable ? EGL_BUFFER_PRESERVED : EGL_BUFFER_DESTROYED, query(dpy, pbuffer, EGL_SWAP_BEHAVIOR));
    EXPECT_EQ(preservable ? EGL_SUCCESS : EGL_BAD_MATCH, EGL::eglGetError());
    EXPECT_EQ(EGL_FALSE, EGL::eglSurfaceAttrib(dpy, pbuffer, EGL_SWAP_BEHAVIOR, 0x1234));
    EXPECT_EQ(EGL_BAD_MATCH, EGL::eglGetError());
    EXPECT_EQ(EGL_TRUE,
              EGL::eglSurfaceAttrib(dpy, pbuffer, EGL_MULTISAMPLE_RESOLVE, EGL_MULTISAMPLE_RESOLVE_DEFAULT));
    EXPECT_EQ(EGL_FALSE, EGL::eglSurfaceAttrib(dpy, pbuffer, EGL_WIDTH, 3));
    EXPECT_EQ(EGL_BAD_ATTRIBUTE, EGL::eglGetError());
    EGL::eglDestroySurface(dpy, pbuffer);
}

TEST_F(EglTest, SwapNeedsTheWindowToBeTheCurrentDrawSurface)
{
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    Window window = egltest::makeWindow(8, 8);
    EGLSurface surface = EGL::eglCreateWindowSurface(dpy, config, window, nullptr);
    EGLSurface pbuffer = egltest::makePbuffer(dpy, config);
    EXPECT_EQ(EGL_TRUE, EGL::eglSwapBuffers(dpy, pbuffer));
    EXPECT_EQ(EGL_FALSE, EGL::eglSwapBuffers(dpy, surface));
    EXPECT_EQ(EGL_BAD_CONTEXT, EGL::eglGetError());
    EGLContext context = egltest::makeContext(dpy, config, 2);
    ASSERT_EQ(EGL_TRUE, EGL::eglMakeCurrent(dpy, pbuffer, pbuffer, context));
    EXPECT_EQ(EGL_FALSE, EGL::eglSwapBuffers(dpy, surface));
    EXPECT_EQ(EGL_BAD_SURFACE, EGL::eglGetError());
    EGL::eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    EGL::eglDestroySurface(dpy, surface);
    EGL::eglDestroySurface(dpy, pbuffer);
    EGL::eglDestroyContext(dpy, context);
    XDestroyWindow(egltest::xDisplay(), window);
}

// X protocol errors reach the calling thread as the EGL errors they stand for.
TEST_F(EglTest, XErrorsBecomeEglErrors)
{
    EGL::eglGetError(); // the implementation exists, so its handler is installed
    struct Case {
        const char* name;
        std::function<void(::Display*)> provoke;
        EGLint error;
    } cases[] = {
        {"BadWindow", [](::Display* d) { XMapWindow(d, 0x3fffff0); }, EGL_BAD_NATIVE_WINDOW},
        {"BadPixmap", [](::Display* d) { XFreePixmap(d, 0x3fffff0); }, EGL_BAD_NATIVE_PIXMAP},
        {"BadDrawable",
         [](::Display* d) {
             Window root;
             int x, y;
             unsigned int w, h, b, depth;
             XGetGeometry(d, 0x3fffff0, &root, &x, &y, &w, &h, &b, &depth);
         },
         EGL_BAD_SURFACE},
        {"BadValue", [](::Display* d) { XCreatePixmap(d, DefaultRootWindow(d), 0, 4, 24); },
         EGL_BAD_PARAMETER},
        {"BadMatch",
         [](::Display* d) {
             Pixmap deep = XCreatePixmap(d, DefaultRootWindow(d), 4, 4, 24);
             Pixmap shallow = XCreatePixmap(d, DefaultRootWindow(d), 4, 4, 1);
             GC gc = XCreateGC(d, deep, 0, nullptr);
             XCopyArea(d, shallow, deep, gc, 0, 0, 4, 4, 0, 0);
             XSync(d, False);
             XFreeGC(d, gc);
             XFreePixmap(d, deep);
             XFreePixmap(d, shallow);
         },
         EGL_BAD_MATCH},
        {"BadName", [](::Display* d) { XLoadFont(d, "no-such-font-anywhere"); }, EGL_BAD_PARAMETER},
        {"BadCursorIsOnlyLogged", [](::Display* d) { XFreeCursor(d, 0x3fffff0); }, EGL_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.provoke(egltest::xDisplay());
        XSync(egltest::xDisplay(), False);
        EXPECT_EQ(c.error, EGL::eglGetError());
    }
}

TEST_F(EglTest, VanishedWindowCannotBeMadeCurrent)
{
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    Window window = egltest::makeWindow(8, 8);
    EGLSurface surface = EGL::eglCreateWindowSurface(dpy, config, window, nullptr);
    EGLContext context = egltest::makeContext(dpy, config, 2);
    XDestroyWindow(egltest::xDisplay(), window);
    XSync(egltest::xDisplay(), False);
    EXPECT_EQ(EGL_FALSE, EGL::eglMakeCurrent(dpy, surface, surface, context));
    EXPECT_EQ(EGL_BAD_NATIVE_WINDOW, EGL::eglGetError());
    EXPECT_EQ(EGL_NO_SURFACE, EGL::eglCreateWindowSurface(dpy, config, window, nullptr));
    EXPECT_EQ(EGL_BAD_NATIVE_WINDOW, EGL::eglGetError());
    EGL::eglDestroySurface(dpy, surface);
    EGL::eglDestroyContext(dpy, context);
}

TEST_F(EglTest, WaitingOnAVanishedWindowFails)
{
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    Window window = egltest::makeWindow(8, 8);
    EGLSurface surface = EGL::eglCreateWindowSurface(dpy, config, window, nullptr);
    EGLContext context = egltest::makeContext(dpy, config, 2);
    ASSERT_EQ(EGL_TRUE, EGL::eglMakeCurrent(dpy, surface, surface, context));
    EXPECT_EQ(EGL_TRUE, EGL::eglWaitGL());
    XDestroyWindow(egltest::xDisplay(), window);
    XSync(egltest::xDisplay(), False);
    EGL::eglGetError();
    EXPECT_EQ(EGL_FALSE, EGL::eglWaitGL());
    EXPECT_EQ(EGL_BAD_CURRENT_SURFACE, EGL::eglGetError());
    EXPECT_EQ(EGL_FALSE, EGL::eglSwapInterval(dpy, 0));
    EXPECT_EQ(EGL_BAD_SURFACE, EGL::eglGetError());
    EGL::eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    EXPECT_EQ(EGL_FALSE, EGL::eglSwapInterval(dpy, 0));
    EXPECT_EQ(EGL_BAD_CONTEXT, EGL::eglGetError());
    EGL::eglDestroySurface(dpy, surface);
    EGL::eglDestroyContext(dpy, context);
}

typedef void (*ClearColor)(float, float, float, float);
typedef void (*Clear)(unsigned int);
typedef void (*Scissor)(int, int, int, int);
typedef void (*Toggle)(unsigned int);

template <typename F>
F glFunction(const char* name)
{
    return reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// The window shows red over blue (top half red); the copy must show the
// same picture the same way up in the pixmap.
TEST_F(EglTest, CopyBuffersPutsThePictureIntoAPixmapRightWayUp)
{
    const int W = 32, H = 24;
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    Window window = egltest::makeWindow(W, H);
    EGLSurface surface = EGL::eglCreateWindowSurface(dpy, config, window, nullptr);
    EGLContext context = egltest::makeContext(dpy, config, 2);
    ASSERT_EQ(EGL_TRUE, EGL::eglMakeCurrent(dpy, surface, surface, context));
    auto clearColor = glFunction<ClearColor>("glClearColor");
    auto clear = glFunction<Clear>("glClear");
    auto scissor = glFunction<Scissor>("glScissor");
    auto enable = glFunction<Toggle>("glEnable");
    auto disable = glFunction<Toggle>("glDisable");
    auto finish = glFunction<void (*)()>("glFinish");
    clearColor(0.0f, 0.0f, 1.0f, 1.0f);
    clear(0x4000 /* GL_COLOR_BUFFER_BIT */);
    enable(0x0C11 /* GL_SCISSOR_TEST */);
    scissor(0, H / 2, W, H / 2); // GL's origin is the bottom left
    clearColor(1.0f, 0.0f, 0.0f, 1.0f);
    clear(0x4000);
    disable(0x0C11);
    finish();

    Pixmap pixmap = egltest::makePixmap(W, H, 24);
    ASSERT_EQ(EGL_TRUE, EGL::eglCopyBuffers(dpy, surface, pixmap)) << std::hex << EGL::eglGetError();
    // The thread's binding is as it was.
    EXPECT_EQ(context, EGL::eglGetCurrentContext());
    EXPECT_EQ(glXGetCurrentContext() != nullptr, true);

    XImage* image = XGetImage(egltest::xDisplay(), pixmap, 0, 0, W, H, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, image);
    const unsigned long top = XGetPixel(image, W / 2, 1);
    const unsigned long bottom = XGetPixel(image, W / 2, H - 2);
    XDestroyImage(image);
    EXPECT_EQ(0xff0000ul, top & 0xffffff) << std::hex << top;
    EXPECT_EQ(0x0000fful, bottom & 0xffffff) << std::hex << bottom;

    // A surface with nothing to copy leaves the pixmap as it is; a bad
    // pixmap is refused.
    EXPECT_EQ(EGL_FALSE, EGL::eglCopyBuffers(dpy, surface, 0x3fffff0));
    EXPECT_EQ(EGL_BAD_NATIVE_PIXMAP, EGL::eglGetError());

    EGL::eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    XFreePixmap(egltest::xDisplay(), pixmap);
    EGL::eglDestroySurface(dpy, surface);
    EGL::eglDestroyContext(dpy, context);
    XDestroyWindow(egltest::xDisplay(), window);
}

TEST_F(EglTest, CopyBuffersOfASurfaceCurrentElsewhereIsRefused)
{
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    EGLSurface pbuffer = egltest::makePbuffer(dpy, config);
    EGLContext context = egltest::makeContext(dpy, config, 2);
    ASSERT_EQ(EGL_TRUE, EGL::eglMakeCurrent(dpy, pbuffer, pbuffer, context));
    Pixmap pixmap = egltest::makePixmap(16, 16, 24);
    EGLBoolean result = EGL_TRUE;
    EGLint error = 0;
    egltest::onOtherThread([&] {
        result = EGL::eglCopyBuffers(dpy, pbuffer, pixmap);
        error = EGL::eglGetError();
        EGL::eglReleaseThread();
    });
    EXPECT_EQ(EGL_FALSE, result);
    EXPECT_EQ(EGL_BAD_ACCESS, error);
    // A surface that is only the current read surface cannot be copied.
    EGLSurface draw = egltest::makePbuffer(dpy, config);
    ASSERT_EQ(EGL_TRUE, EGL::eglMakeCurrent(dpy, draw, pbuffer, context));
    EXPECT_EQ(EGL_FALSE, EGL::eglCopyBuffers(dpy, pbuffer, pixmap));
    EXPECT_EQ(EGL_BAD_SURFACE, EGL::eglGetError());
    EXPECT_EQ(EGL_TRUE, EGL::eglCopyBuffers(dpy, draw, pixmap)) << std::hex << EGL::eglGetError();
    EGL::eglDestroySurface(dpy, draw);
    EGL::eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    XFreePixmap(egltest::xDisplay(), pixmap);
    EGL::eglDestroySurface(dpy, pbuffer);
    EGL::eglDestroyContext(dpy, context);
}

} // namespace
