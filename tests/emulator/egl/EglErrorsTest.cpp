// Per-thread EGL errors and the order in which entry points validate.
#include "EglTestSupport.h"

#include <X11/Xlib.h>

#include <string>

#include <ostream>

namespace {

using egltest::EglTest;

// Checks which EGL error each entry point leaves behind and when that error is cleared. The first
// tests cover the rules for pending errors and the life of display handles. The ValidationOrder
// table then runs small lambdas against one set of valid handles, each row swapping in bad
// arguments to see which of them is reported. The last tests cover the query strings, API binding
// and entry points that are not offered. Since success leaves an earlier error standing, the tests
// read the error right after the calls they judge.
EGLDisplay const NEVER_ISSUED = reinterpret_cast<EGLDisplay>(0x7fff0000);

// Only one error is kept per thread: the second failure replaces EGL_BAD_DISPLAY with
// EGL_BAD_PARAMETER, and the second read finds EGL_SUCCESS because the first one cleared it.
TEST_F(EglTest, LatestErrorWinsAndReadingClearsIt)
{
    EXPECT_EQ(EGL_SUCCESS, EGL::eglGetError());
    EGL::eglQueryString(NEVER_ISSUED, EGL_VENDOR);              // EGL_BAD_DISPLAY
    EGL::eglQueryString(dpy, 0x1234);                           // EGL_BAD_PARAMETER
    EXPECT_EQ(EGL_BAD_PARAMETER, EGL::eglGetError());
    EXPECT_EQ(EGL_SUCCESS, EGL::eglGetError());

    EGL::eglBindAPI(EGL_OPENVG_API);
    EXPECT_NE(nullptr, EGL::eglQueryString(dpy, EGL_VENDOR));  // success leaves the error
    EXPECT_EQ(EGL_BAD_PARAMETER, EGL::eglGetError());
}

// The main thread holds EGL_BAD_DISPLAY throughout. The helper must start with EGL_SUCCESS, and
// its own EGL_BAD_PARAMETER must not replace the error that the main thread reads at the end.
TEST_F(EglTest, ErrorsBelongToTheirThread)
{
    EGL::eglQueryString(NEVER_ISSUED, EGL_VENDOR);
    EGLint otherBefore = 0, otherAfter = 0;
    egltest::onOtherThread([&] {
        otherBefore = EGL::eglGetError();
        EGL::eglBindAPI(0);
        otherAfter = EGL::eglGetError();
    });
    EXPECT_EQ(EGL_SUCCESS, otherBefore);
    EXPECT_EQ(EGL_BAD_PARAMETER, otherAfter);
    EXPECT_EQ(EGL_BAD_DISPLAY, EGL::eglGetError());
}

// The pending error is part of the state that eglReleaseThread throws away, so it's gone without
// having been read.
TEST_F(EglTest, ReleaseThreadDropsThePendingError)
{
    EGL::eglBindAPI(0);
    EXPECT_EQ(EGL_TRUE, EGL::eglReleaseThread());
    EXPECT_EQ(EGL_SUCCESS, EGL::eglGetError());
}

// Handles are keyed by the display's name and not by the Xlib pointer: a second connection to the
// same name, and the default display, both map to the fixture's handle.
TEST_F(EglTest, NativeDisplayNamesShareOneHandle)
{
    const std::string name = DisplayString(egltest::xDisplay());
    ::Display* second = vorn::test::openXDisplay(name.c_str());
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(dpy, EGL::eglGetDisplay(second));
    EXPECT_EQ(dpy, EGL::eglGetDisplay(EGL_DEFAULT_DISPLAY));
    // Only the extra connection is closed. Calling eglTerminate here would take down the display
    // that the fixture itself uses.
    XCloseDisplay(second);
}

TEST_F(EglTest, TerminatedHandleStaysDead)
{
    // A connection under another name gives a display of its own.
    ::Display* other = egltest::openUnderAnotherName();
    ASSERT_NE(nullptr, other);
    EGLDisplay own = EGL::eglGetDisplay(other);
    // Has to stop the test on failure: if both handles were equal, the eglTerminate calls below
    // would end the fixture's display.
    ASSERT_NE(dpy, own);
    EGLint major = 0, minor = 0;
    EXPECT_EQ(EGL_TRUE, EGL::eglInitialize(own, &major, &minor));
    EXPECT_EQ(1, major);
    EXPECT_EQ(4, minor);
    EXPECT_EQ(EGL_TRUE, EGL::eglTerminate(own));
    // Terminating twice is no error, because the handle was once issued. A value that was never
    // issued gives EGL_FALSE and EGL_BAD_DISPLAY further down.
    EXPECT_EQ(EGL_TRUE, EGL::eglTerminate(own));
    // A terminated handle can't be revived with eglInitialize. The caller must go through
    // eglGetDisplay again, which hands out a different handle for the same connection.
    EXPECT_EQ(EGL_FALSE, EGL::eglInitialize(own, nullptr, nullptr));
    EXPECT_EQ(EGL_BAD_DISPLAY, EGL::eglGetError());
    EGLDisplay again = EGL::eglGetDisplay(other);
    EXPECT_NE(own, again);
    EGL::eglTerminate(again);
    EXPECT_EQ(EGL_FALSE, EGL::eglTerminate(NEVER_ISSUED));
    EXPECT_EQ(EGL_BAD_DISPLAY, EGL::eglGetError());
    XCloseDisplay(other);
}

// Each row breaks exactly one handle, later ones only after the earlier
// ones are valid: the error names the first bad handle in EGL's order.
struct ValidationCase {
    const char* name;
    friend void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.name; }
    // The one error that may be pending after the call, even where several arguments are wrong.
    EGLint expected;
    // Each row receives the full set of valid handles and ignores those it doesn't need. Calls
    // that return a handle or string are turned into EGL_TRUE when the result is not null, so one
    // check for failure fits every row.
    std::function<EGLBoolean(EGLDisplay dpy, EGLDisplay uninitialized, EGLConfig config, EGLSurface surface,
                             EGLContext context)>
        call;
};

class ValidationOrder : public EglTest, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(ValidationOrder, ReportsTheFirstBadHandle)
{
    ::Display* other = egltest::openUnderAnotherName();
    ASSERT_NE(nullptr, other);
    // Issued but never passed to eglInitialize, which separates EGL_NOT_INITIALIZED from
    // EGL_BAD_DISPLAY.
    EGLDisplay uninitialized = EGL::eglGetDisplay(other);
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    EGLSurface surface = egltest::makePbuffer(dpy, config);
    EGLContext context = egltest::makeContext(dpy, config, 2);
    ASSERT_NE(EGL_NO_SURFACE, surface);
    ASSERT_NE(EGL_NO_CONTEXT, context);
    // An error left over from the set-up would survive a call that wrongly sets none, and could be
    // taken for the expected one.
    ASSERT_EQ(EGL_SUCCESS, EGL::eglGetError());

    EXPECT_FALSE(GetParam().call(dpy, uninitialized, config, surface, context));
    EXPECT_EQ(GetParam().expected, EGL::eglGetError());

    EGL::eglDestroySurface(dpy, surface);
    EGL::eglDestroyContext(dpy, context);
    EGL::eglTerminate(uninitialized);
    XCloseDisplay(other);
}

// A non-null value that stands for no object. As void* it fits the config, surface and context
// parameters alike; bad displays use NEVER_ISSUED instead.
void* const BAD = reinterpret_cast<void*>(0x5eed);

const ValidationCase VALIDATION_CASES[] = {
    {"QueryStringBadDisplay", EGL_BAD_DISPLAY,
     [](EGLDisplay, EGLDisplay, EGLConfig, EGLSurface, EGLContext) {
         return EGLBoolean(EGL::eglQueryString(NEVER_ISSUED, EGL_VENDOR) != nullptr);
     }},
    {"QueryStringUninitialized", EGL_NOT_INITIALIZED,
     [](EGLDisplay, EGLDisplay u, EGLConfig, EGLSurface, EGLContext) {
         return EGLBoolean(EGL::eglQueryString(u, EGL_VENDOR) != nullptr);
     }},
    {"ConfigAttribBadDisplayBeforeBadConfig", EGL_BAD_DISPLAY,
     [](EGLDisplay, EGLDisplay, EGLConfig, EGLSurface, EGLContext) {
         EGLint v;
         // Both handles are bad here, so the row shows that the display is checked before the
         // config.
         return EGL::eglGetConfigAttrib(NEVER_ISSUED, BAD, EGL_RED_SIZE, &v);
     }},
    {"ConfigAttribBadConfig", EGL_BAD_CONFIG,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface, EGLContext) {
         EGLint v;
         // The attribute 0x7777 is unknown as well, but the config is checked first.
         return EGL::eglGetConfigAttrib(d, BAD, 0x7777, &v);
     }},
    {"ConfigAttribBadAttribute", EGL_BAD_ATTRIBUTE,
     [](EGLDisplay d, EGLDisplay, EGLConfig c, EGLSurface, EGLContext) {
         // The value pointer is null too, so this shows that eglGetConfigAttrib checks the
         // attribute before the pointer. EGL_MATCH_NATIVE_PIXMAP is only valid when choosing
         // configs, not for reading one.
         return EGL::eglGetConfigAttrib(d, c, EGL_MATCH_NATIVE_PIXMAP, nullptr);
     }},
    {"ConfigAttribNullValue", EGL_BAD_PARAMETER,
     [](EGLDisplay d, EGLDisplay, EGLConfig c, EGLSurface, EGLContext) {
         return EGL::eglGetConfigAttrib(d, c, EGL_RED_SIZE, nullptr);
     }},
    {"CreateContextBadConfig", EGL_BAD_CONFIG,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface, EGLContext) {
         // Config and share context are both bad, and the config must win.
         return EGLBoolean(EGL::eglCreateContext(d, BAD, BAD, nullptr) != EGL_NO_CONTEXT);
     }},
    {"CreateContextBadShare", EGL_BAD_CONTEXT,
     [](EGLDisplay d, EGLDisplay, EGLConfig c, EGLSurface, EGLContext) {
         // The null list would fail on its own with EGL_BAD_MATCH, as it names no version; the bad
         // share context has to be noticed before that.
         return EGLBoolean(EGL::eglCreateContext(d, c, BAD, nullptr) != EGL_NO_CONTEXT);
     }},
    {"CreateContextBadAttributeAfterHandles", EGL_BAD_ATTRIBUTE,
     [](EGLDisplay d, EGLDisplay, EGLConfig c, EGLSurface, EGLContext x) {
         // All handles are valid and the version is acceptable, which leaves the unknown attribute
         // 0x7777 as the only cause.
         const EGLint list[] = {EGL_CONTEXT_CLIENT_VERSION, 2, 0x7777, 1, EGL_NONE};
         return EGLBoolean(EGL::eglCreateContext(d, c, x, list) != EGL_NO_CONTEXT);
     }},
    {"MakeCurrentBadDisplay", EGL_BAD_DISPLAY,
     [](EGLDisplay, EGLDisplay, EGLConfig, EGLSurface s, EGLContext x) {
         return EGL::eglMakeCurrent(NEVER_ISSUED, s, s, x);
     }},
    {"MakeCurrentBadDrawSurface", EGL_BAD_SURFACE,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface, EGLContext) { return EGL::eglMakeCurrent(d, BAD, BAD, BAD); }},
    {"MakeCurrentBadReadSurface", EGL_BAD_SURFACE,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface s, EGLContext) { return EGL::eglMakeCurrent(d, s, BAD, BAD); }},
    {"MakeCurrentBadContext", EGL_BAD_CONTEXT,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface s, EGLContext) { return EGL::eglMakeCurrent(d, s, s, BAD); }},
    {"MakeCurrentContextWithoutSurfaces", EGL_BAD_MATCH,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface, EGLContext x) {
         // A context needs surfaces and surfaces need a context: either half alone is a mismatch.
         // Only the call with neither unbinds.
         return EGL::eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, x);
     }},
    {"MakeCurrentSurfacesWithoutContext", EGL_BAD_MATCH,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface s, EGLContext) {
         return EGL::eglMakeCurrent(d, s, s, EGL_NO_CONTEXT);
     }},
    {"QuerySurfaceBadSurface", EGL_BAD_SURFACE,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface, EGLContext) {
         EGLint v;
         return EGL::eglQuerySurface(d, BAD, EGL_WIDTH, &v);
     }},
    {"QuerySurfaceNullValueBeforeAttribute", EGL_BAD_PARAMETER,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface s, EGLContext) {
         // The opposite order to eglGetConfigAttrib: with both a null pointer and an unknown
         // attribute, eglQuerySurface reports the pointer. A check shared by the two would break
         // one of the rows.
         return EGL::eglQuerySurface(d, s, 0x7777, nullptr);
     }},
    {"QuerySurfaceBadAttribute", EGL_BAD_ATTRIBUTE,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface s, EGLContext) {
         EGLint v;
         return EGL::eglQuerySurface(d, s, 0x7777, &v);
     }},
    {"QueryContextBadContext", EGL_BAD_CONTEXT,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface, EGLContext) {
         EGLint v;
         // The attribute is a valid one, so the error can only come from the context.
         return EGL::eglQueryContext(d, BAD, EGL_CONFIG_ID, &v);
     }},
    {"QueryContextBadAttribute", EGL_BAD_ATTRIBUTE,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface, EGLContext x) {
         EGLint v;
         return EGL::eglQueryContext(d, x, 0x7777, &v);
     }},
    {"DestroySurfaceUninitialized", EGL_NOT_INITIALIZED,
     [](EGLDisplay, EGLDisplay u, EGLConfig, EGLSurface s, EGLContext) { return EGL::eglDestroySurface(u, s); }},
    {"DestroyContextOfAnotherDisplay", EGL_BAD_DISPLAY,
     [](EGLDisplay, EGLDisplay, EGLConfig, EGLSurface, EGLContext x) { return EGL::eglDestroyContext(NEVER_ISSUED, x); }},
    {"GetConfigsNullCount", EGL_BAD_PARAMETER,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface, EGLContext) {
         return EGL::eglGetConfigs(d, nullptr, 0, nullptr);
     }},
    {"ChooseConfigNegativeSize", EGL_BAD_PARAMETER,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface, EGLContext) {
         EGLint n;
         // The null list and null output array are both allowed by EGL; the negative size is the
         // fault being tested.
         return EGL::eglChooseConfig(d, nullptr, nullptr, -1, &n);
     }},
    {"ChooseConfigBadList", EGL_BAD_ATTRIBUTE,
     [](EGLDisplay d, EGLDisplay, EGLConfig, EGLSurface, EGLContext) {
         // The list is properly ended and the attribute name is known to EGL, yet the pair as a
         // whole is refused.
         const EGLint list[] = {EGL_NATIVE_VISUAL_TYPE, 4, EGL_NONE};
         EGLint n;
         return EGL::eglChooseConfig(d, list, nullptr, 0, &n);
     }},
    {"CreatePbufferFromClientBufferAnyDisplay", EGL_BAD_MATCH,
     [](EGLDisplay, EGLDisplay, EGLConfig, EGLSurface, EGLContext) {
         // The display is EGL_NO_DISPLAY, yet the error is EGL_BAD_MATCH and not EGL_BAD_DISPLAY:
         // this entry point fails before it looks at the display.
         return EGLBoolean(EGL::eglCreatePbufferFromClientBuffer(EGL_NO_DISPLAY, 0, nullptr, nullptr, nullptr) !=
                           EGL_NO_SURFACE);
     }},
    {"GetProcAddressNullName", EGL_BAD_PARAMETER,
     [](EGLDisplay, EGLDisplay, EGLConfig, EGLSurface, EGLContext) {
         return EGLBoolean(EGL::eglGetProcAddress(nullptr) != nullptr);
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, ValidationOrder, ::testing::ValuesIn(VALIDATION_CASES),
                         [](const ::testing::TestParamInfo<ValidationCase>& info) { return info.param.name; });

} // namespace

namespace {

TEST_F(EglTest, QueryStringsNameTheImplementation)
{
    struct Case {
        EGLint name;
        const char* text;
    } cases[] = {
        {EGL_VENDOR, "ZRV Limited"},
        {EGL_VERSION, "1.4"},
        {EGL_CLIENT_APIS, "OpenGL_ES"},
        {EGL_EXTENSIONS,
         "EGL_KHR_config_attribs EGL_KHR_create_context EGL_KHR_gl_renderbuffer_image EGL_KHR_gl_texture_2D_image "
         "EGL_KHR_gl_texture_cubemap_image EGL_KHR_image EGL_KHR_image_base EGL_KHR_image_pixmap "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* text = EGL::eglQueryString(dpy, c.name);
        ASSERT_NE(nullptr, text);
        // Compares the whole text, so adding an extension, changing the order or losing the space
        // at the end of the extension list fails the test.
        EXPECT_STREQ(c.text, text);
    }
    // Later EGL versions use this call to list client extensions without a display. Here it is
    // treated like any other bad display.
    EXPECT_EQ(nullptr, EGL::eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS));
    EXPECT_EQ(EGL_BAD_DISPLAY, EGL::eglGetError());
}

TEST_F(EglTest, OnlyOpenGLESCanBeBound)
{
    EXPECT_EQ(EGL_TRUE, EGL::eglBindAPI(EGL_OPENGL_ES_API));
    // A refused bind must leave the earlier choice in place, which the eglQueryAPI check below
    // confirms.
    EXPECT_EQ(EGL_FALSE, EGL::eglBindAPI(EGL_OPENGL_API));
    EXPECT_EQ(EGL_BAD_PARAMETER, EGL::eglGetError());
    EXPECT_EQ(EGLenum(EGL_OPENGL_ES_API), EGL::eglQueryAPI());
    EXPECT_EQ(EGL_FALSE, EGL::eglWaitNative(0x1234));
    EXPECT_EQ(EGL_BAD_PARAMETER, EGL::eglGetError());
    // Nothing current: waiting has nothing to do.
    EXPECT_EQ(EGL_TRUE, EGL::eglWaitClient());
}

// The EGL 1.5 entry points the library does not offer fail quietly; image
// requests without a usable source fail with the EGL error of their cause.
TEST_F(EglTest, UnofferedEntryPointsFail)
{
    EXPECT_EQ(EGL_NO_DISPLAY, EGL::eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, nullptr, nullptr));
    EXPECT_EQ(EGL_NO_SYNC, EGL::eglCreateSync(dpy, EGL_SYNC_FENCE, nullptr));
    EXPECT_EQ(EGL_FALSE, EGL::eglDestroySync(dpy, nullptr));
    // One read covers the three calls above: they return their null or false value without setting
    // an error.
    EXPECT_EQ(EGL_SUCCESS, EGL::eglGetError());
    EXPECT_EQ(EGL_NO_IMAGE_KHR, EGL::eglCreateImageKHR(dpy, EGL_NO_CONTEXT, EGL_NATIVE_PIXMAP_KHR, nullptr, nullptr));
    EXPECT_EQ(EGL_BAD_PARAMETER, EGL::eglGetError());
    EXPECT_EQ(EGL_NO_IMAGE, EGL::eglCreateImage(NEVER_ISSUED, EGL_NO_CONTEXT, EGL_GL_TEXTURE_2D, nullptr, nullptr));
    EXPECT_EQ(EGL_BAD_DISPLAY, EGL::eglGetError());
    // The value 8 was never returned by an image call. Unlike the quiet entry points above,
    // destroying an unknown image does set an error.
    EXPECT_EQ(EGL_FALSE, EGL::eglDestroyImageKHR(dpy, reinterpret_cast<EGLImageKHR>(8)));
    EXPECT_EQ(EGL_BAD_PARAMETER, EGL::eglGetError());
}

} // namespace
