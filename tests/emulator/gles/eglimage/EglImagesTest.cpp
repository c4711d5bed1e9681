// EGL images through the library's EGL and OpenGL ES wrappers on real
// contexts under X: the checks of creation in their order, pictures shared
// between the siblings of contexts of one share group, what a target keeps
// when it or the image goes, and images of X pixmaps of every depth.
// gtest before Xlib, whose macros clash with its names.
#include <gtest/gtest.h>

#include "XDisplay.h"
#include "egl_proxy/egl_proxy.h"
#include "gles3x_proxy/gles3x_proxy.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl32.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Pixel = std::array<unsigned char, 4>;

::Display* xDisplay()
{
    // The lambda runs once, at the first call, so the tests of a process share one X connection.
    // When no display can be had the pointer stays null, and SetUp stops the test there.
    static ::Display* display = [] {
        const std::string name = vorn::test::ensureXDisplay();
        return name.empty() ? nullptr : vorn::test::openXDisplay(name.c_str());
    }();
    return display;
}

// EGL takes object names in place of a buffer pointer. The name is widened to pointer size before
// the cast; name 0 becomes a null buffer, which the creation checks use as a case of its own.
EGLClientBuffer bufferOf(GLuint name) { return reinterpret_cast<EGLClientBuffer>(uintptr_t(name)); }

// The fixture gives each test a new share group with one current context on an 8x8 pbuffer. The
// static helpers work on whatever context is current and leave their GL errors pending, so a test
// reads glGetError itself after the calls it judges.
class EglImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the first EGL call of the test; the last argument replaces a value already in
        // the environment.
        setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", VORN_TEST_COMPILER_MANAGER_DIR, 1);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may take the
        // display and the first context as given.
        ASSERT_NE(nullptr, xDisplay());
        display = EGL::eglGetDisplay(xDisplay());
        ASSERT_EQ(EGL_TRUE, EGL::eglInitialize(display, nullptr, nullptr));
        // Eight bits per channel let the tests that draw to the surface compare exact bytes. Alpha
        // is not asked for: a surface without alpha bits reads back as 255, which is also what the
        // shaders write.
        const EGLint attributes[] = {EGL_RED_SIZE,        8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_SURFACE_TYPE,
                                     EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLint count = 0;
        ASSERT_EQ(EGL_TRUE, EGL::eglChooseConfig(display, attributes, &config, 1, &count));
        ASSERT_EQ(1, count);
        // The tests that draw to the surface read pixel (4, 4), which lies inside these 8x8
        // pixels.
        const EGLint size[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
        surface = EGL::eglCreatePbufferSurface(display, config, size);
        ASSERT_NE(EGL_NO_SURFACE, surface);
        EGL::eglBindAPI(EGL_OPENGL_ES_API);
        // Shares with no context, so it founds a share group. Tests pass it to makeContext to join
        // that group and pass EGL_NO_CONTEXT to found another.
        first = makeContext(EGL_NO_CONTEXT);
        ASSERT_TRUE(makeCurrent(first));
    }
    void TearDown() override
    {
        // Nothing may stay current here: EGL puts off the destruction of a context or surface for
        // as long as it is current.
        EGL::eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // Whatever makeContext recorded and forget did not take out is destroyed here, so a test
        // that destroys a context itself must call forget or it would be destroyed twice.
        for (EGLContext context : contexts) {
            EGL::eglDestroyContext(display, context);
        }
        EGL::eglDestroySurface(display, surface);
    }

    // Creates an OpenGS ES 3 context and hands its ownership to the fixture. The check is an
    // EXPECT because the ASSERT macros return without a value and cannot stand in a function that
    // returns one.
    EGLContext makeContext(EGLContext share)
    {
        const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
        EGLContext context = EGL::eglCreateContext(display, config, share, attributes);
        EXPECT_NE(EGL_NO_CONTEXT, context);
        contexts.push_back(context);
        return context;
    }
    // The contexts take turns on the one surface, which works because a single context is current
    // at a time. The result is returned rather than checked, so callers can stop their test on it.
    bool makeCurrent(EGLContext context)
    {
        return EGL::eglMakeCurrent(display, surface, surface, context) == EGL_TRUE;
    }
    // A 2D texture of the given size filled with one colour.
    static GLuint texture(GLsizei width, GLsizei height, Pixel colour)
    {
        // Four bytes per pixel make each row a multiple of 4 bytes, so the default unpack
        // alignment adds no padding: a row 3 pixels wide is 12 bytes.
        std::vector<Pixel> pixels(size_t(width * height), colour);
        GLuint name = 0;
        GLES::glGenTextures(1, &name);
        GLES::glBindTexture(GL_TEXTURE_2D, name);
        GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The default minification filter wants mipmaps, and with level 0 alone the texture would
        // be incomplete: it could not be sampled as a picture. The texture stays bound to the
        // active unit's 2D target.
        GLES::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        return name;
    }
    // One pixel of level 0 of a 2D texture, through a framebuffer of the
    // current context.
    static Pixel texel(GLuint name, int x = 0, int y = 0, int level = 0)
    {
        // The texture is attached, not bound to a texture target, so the read itself does not
        // count as the bind of a sibling that some tests wait for. Framebuffer 0 is bound
        // afterwards, whatever was bound before.
        GLuint framebuffer = 0;
        GLES::glGenFramebuffers(1, &framebuffer);
        GLES::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        GLES::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, level);
        // Starts as all zeros, so a failed read gives alpha 0 and matches none of the expected
        // colours, whose alpha is 255.
        Pixel out{};
        GLES::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLES::glDeleteFramebuffers(1, &framebuffer);
        return out;
    }
    // Makes a texture of the current context a target of the image.
    static GLuint target(EGLImageKHR image)
    {
        // The new name stays bound to the 2D target, which callers rely on when they go on to
        // respecify it. The name is returned even if the image is refused; the caller sees that
        // through glGetError.
        GLuint name = 0;
        GLES::glGenTextures(1, &name);
        GLES::glBindTexture(GL_TEXTURE_2D, name);
        GLES::glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, image);
        return name;
    }
    // Clears level 0 of a texture through a framebuffer: a write the image
    // must see.
    static void paint(GLuint name, float r, float g, float b)
    {
        // As in texel, the texture is only attached and never bound here, so the siblings get no
        // chance to update until the test binds or reads one. The colours are given as 0 or 1,
        // which become exactly 0 or 255.
        GLuint framebuffer = 0;
        GLES::glGenFramebuffers(1, &framebuffer);
        GLES::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        GLES::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        GLES::glClearColor(r, g, b, 1);
        GLES::glClear(GL_COLOR_BUFFER_BIT);
        GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLES::glDeleteFramebuffers(1, &framebuffer);
    }

    // A framebuffer whose colour attachment is a texture of its own cleared
    // to one colour, bound for reading and drawing: a source for copies that
    // is no sibling of any image.
    static GLuint paintedFramebuffer(float r, float g, float b)
    {
        // This binds the new colour texture to the 2D target, so a caller that wants to write into
        // another texture must bind that one after this call, not before.
        const GLuint colour = texture(4, 4, {0, 0, 0, 255});
        GLuint framebuffer = 0;
        GLES::glGenFramebuffers(1, &framebuffer);
        GLES::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        GLES::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        GLES::glClearColor(r, g, b, 1);
        GLES::glClear(GL_COLOR_BUFFER_BIT);
        // Unlike paint, it leaves the framebuffer bound; the caller copies from it, then unbinds
        // and deletes it.
        return framebuffer;
    }
    // Called after a test has destroyed a context itself. The context must be in the list: erasing
    // the end iterator is undefined.
    void forget(EGLContext context) { contexts.erase(std::find(contexts.begin(), contexts.end(), context)); }

    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    // One surface for the contexts of a test, used for both drawing and reading.
    EGLSurface surface = EGL_NO_SURFACE;
    // Current when the test body starts, and the context most images are created from.
    EGLContext first = EGL_NO_CONTEXT;
    // The contexts TearDown still has to destroy.
    std::vector<EGLContext> contexts;
};

// Each table entry must fail with one given error and yield no image. After that come valid
// creations: with different attribute lists, twice from one source, and from a texture and a
// renderbuffer of equal names.
TEST_F(EglImages, CreationChecksRunInTheirOrder)
{
    const GLuint source = texture(4, 4, {10, 20, 30, 255});
    GLuint cube = 0;
    GLES::glGenTextures(1, &cube);
    // The first bind gives the name its type. Without it the name would be no texture at all, and
    // the case of a cube map passed as 2D would test the same thing as an unknown name.
    GLES::glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    GLuint renderbuffer = 0;
    // Textures and renderbuffers are numbered apart, so the first renderbuffer gets the same name
    // as the first texture. The end of the test asserts and uses this.
    GLES::glGenRenderbuffers(1, &renderbuffer);
    GLES::glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    GLES::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    const EGLint badLevel[] = {EGL_GL_TEXTURE_LEVEL_KHR, -1, EGL_NONE};
    // The first pair is valid and only the second is unknown, so the list has to be read past its
    // first pair to be refused.
    const EGLint badSecond[] = {EGL_IMAGE_PRESERVED_KHR, EGL_TRUE, 0x1234, 0, EGL_NONE};
    const EGLint level9[] = {EGL_GL_TEXTURE_LEVEL_KHR, 9, EGL_NONE};
    const EGLint level1[] = {EGL_GL_TEXTURE_LEVEL_KHR, 1, EGL_NONE};
    // Only level 0 and the default minification filter: incomplete.
    GLuint incomplete = texture(4, 4, {1, 1, 1, 255});
    // Undoes the filter that texture() set. A 4x4 texture with a mipmap filter needs levels 1 and
    // 2 as well. Asking for level 1 of it gives EGL_BAD_PARAMETER, while level 9 of the complete
    // source gives EGL_BAD_MATCH.
    GLES::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
    const EGLContext bogus = reinterpret_cast<EGLContext>(uintptr_t(0xBAD0));
    // The arguments of one creation call and the error it must leave; the name only labels
    // failures.
    struct Case {
        const char* name;
        EGLDisplay display;
        EGLContext context;
        EGLenum target;
        EGLClientBuffer buffer;
        const EGLint* attributes;
        EGLint error;
    };
    // An entry with two wrong arguments shows which check comes first: with a bogus display and a
    // bogus context the display decides. A pixmap must come without a context, and a GL object
    // must come with one, as the second and fourth entries show.
    const Case cases[] = {
        {"bogus display before bogus context", reinterpret_cast<EGLDisplay>(uintptr_t(0x77)), bogus,
         EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr, EGL_BAD_DISPLAY},
        {"pixmap with a context", display, first, EGL_NATIVE_PIXMAP_KHR, bufferOf(1), nullptr, EGL_BAD_PARAMETER},
        {"bogus context", display, bogus, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr, EGL_BAD_CONTEXT},
        {"no context for a renderbuffer", display, EGL_NO_CONTEXT, EGL_GL_RENDERBUFFER_KHR, bufferOf(renderbuffer),
         nullptr, EGL_BAD_MATCH},
        {"3D texture target", display, first, EGL_GL_TEXTURE_3D_KHR, bufferOf(source), nullptr, EGL_BAD_PARAMETER},
        {"bogus target before bogus attribute", display, first, 0x1234, bufferOf(source), badSecond,
         EGL_BAD_PARAMETER},
        {"negative level", display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), badLevel, EGL_BAD_PARAMETER},
        {"unknown second attribute", display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), badSecond,
         EGL_BAD_PARAMETER},
        {"texture name 0", display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(0), nullptr, EGL_BAD_PARAMETER},
        {"no such texture", display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(4711), nullptr, EGL_BAD_PARAMETER},
        {"cube map as 2D", display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(cube), nullptr, EGL_BAD_PARAMETER},
        {"2D as cube-map face", display, first, EGL_GL_TEXTURE_CUBE_MAP_POSITIVE_X_KHR, bufferOf(source), nullptr,
         EGL_BAD_PARAMETER},
        {"level not specified", display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), level9, EGL_BAD_MATCH},
        {"level 1 of an incomplete texture", display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(incomplete), level1,
         EGL_BAD_PARAMETER},
        {"no such renderbuffer", display, first, EGL_GL_RENDERBUFFER_KHR, bufferOf(4711), nullptr, EGL_BAD_PARAMETER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EGL_NO_IMAGE_KHR, EGL::eglCreateImageKHR(c.display, c.context, c.target, c.buffer, c.attributes))
            << c.name;
        // eglGetError tells of the last EGL call on this thread and resets the error, so it is
        // asked right after the call and nothing carries over to the next entry.
        EXPECT_EQ(c.error, EGL::eglGetError()) << c.name;
    }

    // The same image whatever the attribute list says about preservation.
    const EGLint empty[] = {EGL_NONE};
    const EGLint preserved[] = {EGL_IMAGE_PRESERVED_KHR, EGL_TRUE, EGL_NONE};
    // The cast gives the three list members one type; a bare nullptr would have its own, and the
    // type of the list could not be deduced.
    for (const EGLint* attributes : {static_cast<const EGLint*>(nullptr), empty, preserved}) {
        // This also shows that destroying an image frees its source: from the second pass on,
        // creation succeeds only because the pass before destroyed its image.
        EGLImageKHR image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), attributes);
        ASSERT_NE(EGL_NO_IMAGE_KHR, image);
        // One image per source at a time.
        EXPECT_EQ(EGL_NO_IMAGE_KHR,
                  EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr));
        EXPECT_EQ(EGL_BAD_ACCESS, EGL::eglGetError());
        EXPECT_EQ(EGL_TRUE, EGL::eglDestroyImageKHR(display, image));
        // The handle is dead after the first destroy, so a second one is refused and not taken as
        // done.
        EXPECT_EQ(EGL_FALSE, EGL::eglDestroyImageKHR(display, image));
        EXPECT_EQ(EGL_BAD_PARAMETER, EGL::eglGetError());
    }

    // A renderbuffer of the same name is another source.
    ASSERT_EQ(source, renderbuffer);
    const GLuint twin = renderbuffer;
    // Both images exist at the same time from name 1 or whatever name the two share: the one-image
    // rule goes by the kind of object as well as its name, or the second call would fail with
    // EGL_BAD_ACCESS.
    EGLImageKHR texture2D = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
    EGLImageKHR fromRenderbuffer =
        EGL::eglCreateImageKHR(display, first, EGL_GL_RENDERBUFFER_KHR, bufferOf(twin), nullptr);
    EXPECT_NE(EGL_NO_IMAGE_KHR, texture2D);
    EXPECT_NE(EGL_NO_IMAGE_KHR, fromRenderbuffer);
    EGL::eglDestroyImageKHR(display, texture2D);
    EGL::eglDestroyImageKHR(display, fromRenderbuffer);
}

// Creation has to work in the source's context whichever context is current, and must leave the
// application's GL error, context and surface as they were.
TEST_F(EglImages, CreationKeepsPendingErrorsAndTheCurrentBinding)
{
    const GLuint source = texture(2, 2, {1, 2, 3, 255});
    // 0x1234 is no texture target, so GL_INVALID_ENUM is pending when the image is created. If
    // creation cleared it or read it for its own checks, the application would miss it or the
    // creation would fail.
    GLES::glBindTexture(0x1234, 0);
    EGLImageKHR image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
    EXPECT_NE(EGL_NO_IMAGE_KHR, image);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError()) << "the application's error survives";
    EGL::eglDestroyImageKHR(display, image);

    // With another context current, and with none.
    const EGLContext other = makeContext(EGL_NO_CONTEXT);
    ASSERT_TRUE(makeCurrent(other));
    image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
    EXPECT_NE(EGL_NO_IMAGE_KHR, image);
    EXPECT_EQ(other, EGL::eglGetCurrentContext());
    EXPECT_EQ(surface, EGL::eglGetCurrentSurface(EGL_DRAW));
    EGL::eglDestroyImageKHR(display, image);
    // With nothing current there is no binding to go back to, so after creation the thread must
    // again be without a context.
    EGL::eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
    EXPECT_NE(EGL_NO_IMAGE_KHR, image);
    EXPECT_EQ(EGL_NO_CONTEXT, EGL::eglGetCurrentContext());
    // Destroying works without a current context too.
    EXPECT_EQ(EGL_TRUE, EGL::eglDestroyImageKHR(display, image));
}

// The picture goes from source to target when the target is made, then back after a draw in
// another context. The rest of the test checks which targets and handles are refused.
TEST_F(EglImages, APictureDrawnIntoATargetReachesTheSourceInAnotherContext)
{
    const GLuint source = texture(4, 4, {255, 0, 0, 255});
    EGLImageKHR image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
    ASSERT_NE(EGL_NO_IMAGE_KHR, image);

    // A second context of the share group binds a target and draws into it.
    const EGLContext second = makeContext(first);
    ASSERT_TRUE(makeCurrent(second));
    const GLuint drawn = target(image);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ((Pixel{255, 0, 0, 255}), texel(drawn)) << "the target starts with the source's picture";
    paint(drawn, 0, 1, 0);

    // Back in the creating context, a bind of a sibling brings the picture
    // to the source.
    ASSERT_TRUE(makeCurrent(first));
    GLES::glBindTexture(GL_TEXTURE_2D, drawn);
    // The far corner is read, so a copy that moved only part of the 4x4 picture would show.
    EXPECT_EQ((Pixel{0, 255, 0, 255}), texel(source, 3, 3));

    // A context of another share group cannot take the image.
    const EGLContext stranger = makeContext(EGL_NO_CONTEXT);
    ASSERT_TRUE(makeCurrent(stranger));
    // The refused call leaves a new, plain texture bound; only the error counts here.
    target(image);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());
    GLuint unknown = 0;
    GLES::glGenTextures(1, &unknown);
    GLES::glBindTexture(GL_TEXTURE_2D, unknown);
    // A handle that no creation returned gives GL_INVALID_VALUE, which sets it apart from a live
    // image of another share group, refused with GL_INVALID_OPERATION.
    GLES::glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, reinterpret_cast<GLeglImageOES>(uintptr_t(0x4711)));
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    // This image would also be refused here for its share group, so GL_INVALID_ENUM shows that the
    // target is checked before the image.
    GLES::glEGLImageTargetTexture2DOES(GL_TEXTURE_CUBE_MAP, image);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());

    ASSERT_TRUE(makeCurrent(first));
    EGL::eglDestroyImageKHR(display, image);
}

// The same sharing for renderbuffers: the source is cleared to blue, and a second renderbuffer
// that takes its storage from the image must show blue without having been drawn to.
TEST_F(EglImages, RenderbufferTargetsShareThePictureToo)
{
    GLuint renderbuffer = 0;
    GLES::glGenRenderbuffers(1, &renderbuffer);
    GLES::glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    GLES::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    GLuint framebuffer = 0;
    GLES::glGenFramebuffers(1, &framebuffer);
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // A renderbuffer has no upload call, so its picture is made by a clear through a framebuffer,
    // before the image is created.
    GLES::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    GLES::glClearColor(0, 0, 1, 1);
    GLES::glClear(GL_COLOR_BUFFER_BIT);
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EGLImageKHR image =
        EGL::eglCreateImageKHR(display, first, EGL_GL_RENDERBUFFER_KHR, bufferOf(renderbuffer), nullptr);
    ASSERT_NE(EGL_NO_IMAGE_KHR, image);

    GLuint other = 0;
    GLES::glGenRenderbuffers(1, &other);
    GLES::glBindRenderbuffer(GL_RENDERBUFFER, other);
    GLES::glEGLImageTargetRenderbufferStorageOES(GL_RENDERBUFFER, image);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Replaces the source in the same framebuffer, so the read below sees the target's storage.
    GLES::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, other);
    Pixel seen{};
    GLES::glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen.data());
    EXPECT_EQ((Pixel{0, 0, 255, 255}), seen);
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);

    GLES::glEGLImageTargetRenderbufferStorageOES(GL_TEXTURE_2D, image);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
    // With no renderbuffer bound there is no object to receive the storage; the call is refused
    // though the image is valid.
    GLES::glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLES::glEGLImageTargetRenderbufferStorageOES(GL_RENDERBUFFER, image);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());
    EGL::eglDestroyImageKHR(display, image);
}

// A target can leave the image in two ways: it gets new storage, or the image and source are
// destroyed around it. Either way its level 0 must go on showing the last picture it had.
TEST_F(EglImages, OrphaningKeepsThePicture)
{
    const GLuint source = texture(4, 4, {0, 0, 255, 255});
    EGLImageKHR image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
    ASSERT_NE(EGL_NO_IMAGE_KHR, image);
    const GLuint kept = target(image);
    const GLuint respecified = target(image);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    // New storage for one target: it leaves the image with what it showed.
    GLES::glBindTexture(GL_TEXTURE_2D, respecified);
    // Level 1 is redefined, not level 0, so level 0 can still be compared with the old blue. The
    // null data leaves level 1 undefined, and the test does not read it.
    GLES::glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ((Pixel{0, 0, 255, 255}), texel(respecified));
    // Yellow goes into the target that is still part of the image. After the bind the source shows
    // yellow, while the orphan stays blue.
    paint(kept, 1, 1, 0);
    GLES::glBindTexture(GL_TEXTURE_2D, kept);
    EXPECT_EQ((Pixel{255, 255, 0, 255}), texel(source));
    EXPECT_EQ((Pixel{0, 0, 255, 255}), texel(respecified)) << "an orphan no longer follows the image";

    // The image and its source go; the target keeps the picture.
    EXPECT_EQ(EGL_TRUE, EGL::eglDestroyImageKHR(display, image));
    // The source is deleted after the image, so the remaining target can have the picture only
    // from what it holds itself.
    GLES::glDeleteTextures(1, &source);
    GLES::glBindTexture(GL_TEXTURE_2D, kept);
    EXPECT_EQ((Pixel{255, 255, 0, 255}), texel(kept));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

// It samples the middle of the picture for each fragment. The pictures used have one colour, so
// any covered pixel of the surface tells which texture was read.
const char* const kExternalFragment = "#extension GL_OES_EGL_image_external : require\n"
                                      "precision mediump float;\n"
                                      "uniform samplerExternalOES picture;\n"
                                      "void main() { gl_FragColor = texture2D(picture, vec2(0.5)); }\n";

// A program that draws a quad from attribute 0 with the fragment shader
// given; 0 when it does not link.
GLuint quadProgram(const char* fragment)
{
    // The order matters to the loop below: index 0 is compiled as the vertex shader, index 1 as
    // the fragment shader.
    const char* sources[] = {"attribute vec2 position;\n"
                             "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n",
                             fragment};
    const GLuint program = GLES::glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        const GLuint shader = GLES::glCreateShader(i == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        GLES::glShaderSource(shader, 1, &sources[i], nullptr);
        GLES::glCompileShader(shader);
        GLES::glAttachShader(program, shader);
    }
    // A bound location takes effect only at linking, so this must come before glLinkProgram.
    // Callers feed the positions to index 0 without asking for the location.
    GLES::glBindAttribLocation(program, 0, "position");
    GLES::glLinkProgram(program);
    GLint linked = 0;
    // A shader that failed to compile also fails the link, so this one status covers the three
    // steps.
    GLES::glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(GL_TRUE, linked);
    return linked == GL_TRUE ? program : 0;
}

// A shader's external sampler reads the image bound to the unit's external
// target, while the unit's own 2D texture stays what the 2D target shows.
TEST_F(EglImages, ExternalSamplersReadTheImage)
{
    // Red is the image's colour and blue the colour of the unit's own 2D texture, so the pixel
    // drawn tells which of the two the sampler read.
    const GLuint source = texture(4, 4, {255, 0, 0, 255});
    EGLImageKHR image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
    ASSERT_NE(EGL_NO_IMAGE_KHR, image);
    GLuint external = 0;
    GLES::glGenTextures(1, &external);
    GLES::glBindTexture(GL_TEXTURE_EXTERNAL_OES, external);
    GLES::glEGLImageTargetTexture2DOES(GL_TEXTURE_EXTERNAL_OES, image);
    // The helper binds this texture to the 2D target of the same unit that holds the external
    // texture; both are then on unit 0.
    const GLuint own = texture(1, 1, {0, 0, 255, 255});
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    const GLuint program = quadProgram(kExternalFragment);
    ASSERT_NE(0u, program);
    GLES::glUseProgram(program);
    GLES::glUniform1i(GLES::glGetUniformLocation(program, "picture"), 0);

    // The corners are lower left, lower right, upper left, upper right: as a strip, two triangles
    // that cover the whole surface.
    const GLfloat strip[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With buffer 0 bound the last argument of glVertexAttribPointer is an address in client
    // memory, read at the draw, so the array must live until then.
    GLES::glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLES::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, strip);
    GLES::glEnableVertexAttribArray(0);
    GLES::glClearColor(0, 0, 0, 1);
    GLES::glClear(GL_COLOR_BUFFER_BIT);
    GLES::glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    Pixel drawn{};
    // The clear made the surface black, so red at its middle also proves that the quad was drawn.
    GLES::glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, drawn.data());
    EXPECT_EQ((Pixel{255, 0, 0, 255}), drawn) << "the image's picture, not the unit's 2D texture";
    EXPECT_EQ((Pixel{0, 0, 255, 255}), texel(own)) << "the 2D texture itself is untouched";
    EGL::eglDestroyImageKHR(display, image);
}

// A 2D sampler on a unit whose 2D target holds the default texture reads,
// on the desktop, the image bound to the unit's external target: the draw
// judges that image's picture and leaves the unit alone. With no image
// there, the empty default texture is judged, found incomplete and unbound
// for the draw, with a warning.
TEST_F(EglImages, ADefault2DTextureIsJudgedByTheImageOnTheExternalTarget)
{
    const GLuint source = texture(4, 4, {0, 255, 0, 255});
    EGLImageKHR image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
    ASSERT_NE(EGL_NO_IMAGE_KHR, image);
    GLES::glActiveTexture(GL_TEXTURE0);
    // Name 0 is the default 2D texture, which has no storage here. The external texture bound
    // below goes to the same unit and carries the image.
    GLES::glBindTexture(GL_TEXTURE_2D, 0);
    GLuint external = 0;
    GLES::glGenTextures(1, &external);
    GLES::glBindTexture(GL_TEXTURE_EXTERNAL_OES, external);
    GLES::glEGLImageTargetTexture2DOES(GL_TEXTURE_EXTERNAL_OES, image);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    const char* sources[] = {"attribute vec2 position;\n"
                             "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n",
                             "precision mediump float;\n"
                             "uniform sampler2D picture;\n"
                             "void main() { gl_FragColor = texture2D(picture, vec2(0.5)); }\n"};
    const GLuint program = GLES::glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        const GLuint shader = GLES::glCreateShader(i == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        GLES::glShaderSource(shader, 1, &sources[i], nullptr);
        GLES::glCompileShader(shader);
        GLES::glAttachShader(program, shader);
    }
    GLES::glBindAttribLocation(program, 0, "position");
    GLES::glLinkProgram(program);
    GLint linked = 0;
    GLES::glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(GL_TRUE, linked);
    GLES::glUseProgram(program);
    GLES::glUniform1i(GLES::glGetUniformLocation(program, "picture"), 0);
    const GLfloat strip[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLES::glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLES::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, strip);
    GLES::glEnableVertexAttribArray(0);

    // The warning is looked for in the debug log, so output is switched on and, with no ids given,
    // messages of any source, type and severity are let through.
    GLES::glEnable(GL_DEBUG_OUTPUT_KHR);
    GLES::glDebugMessageControlKHR(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    // Draws once and tells whether that draw logged message 12646. The log is emptied first, so
    // messages of earlier calls cannot count.
    auto drawWarnsOfAnIncompleteTexture = [] {
        // Each call takes one message out of the log, its text not wanted; a return of 0 means the
        // log is empty.
        while (GLES::glGetDebugMessageLogKHR(1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == 1) {
        }
        GLES::glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        bool warned = false;
        GLuint id = 0;
        while (GLES::glGetDebugMessageLogKHR(1, 0, nullptr, nullptr, &id, nullptr, nullptr, nullptr) == 1) {
            // The loop goes on after a match and so leaves the log empty; the flag keeps an
            // earlier match when later messages have other ids.
            warned = warned || id == 12646;
        }
        return warned;
    };
    EXPECT_FALSE(drawWarnsOfAnIncompleteTexture()) << "the image's picture is complete";
    // Only the external binding changes between the two draws, so the warning can come only from
    // the missing image.
    GLES::glBindTexture(GL_TEXTURE_EXTERNAL_OES, 0);
    EXPECT_TRUE(drawWarnsOfAnIncompleteTexture()) << "the default 2D texture has no picture";
    GLES::glDisable(GL_DEBUG_OUTPUT_KHR);
    EGL::eglDestroyImageKHR(display, image);
}

// A unit whose 2D target holds the default texture shows, on the desktop,
// the image of its external texture, also when the external texture was
// bound after the 2D binding or became an image target while bound; a draw
// through an external sampler leaves it so. Without a named external texture
// the default 2D texture is back.
TEST_F(EglImages, ADefault2DTargetShowsTheImageOfTheUnitsExternalTexture)
{
    // Units 1 and 2 go through the two orders of events with one image. The picture is judged by
    // the pixel drawn, not by warnings as in the test before.
    const GLuint source = texture(4, 4, {0, 255, 0, 255});
    EGLImageKHR image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
    ASSERT_NE(EGL_NO_IMAGE_KHR, image);
    const GLuint plain = quadProgram("precision mediump float;\n"
                               "uniform sampler2D picture;\n"
                               "void main() { gl_FragColor = texture2D(picture, vec2(0.5)); }\n");
    const GLuint external = quadProgram(kExternalFragment);
    const GLfloat strip[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLES::glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLES::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, strip);
    GLES::glEnableVertexAttribArray(0);
    // Draws with the given program reading the given unit, and returns the middle pixel. The
    // active unit is left alone, so bindings made after a call still go to the unit chosen before
    // it.
    auto drawn = [](GLuint program, GLint unit) {
        GLES::glUseProgram(program);
        GLES::glUniform1i(GLES::glGetUniformLocation(program, "picture"), unit);
        // Magenta is neither the image's green nor the black of an incomplete texture, so a draw
        // that covers nothing is not taken for either.
        GLES::glClearColor(1, 0, 1, 1);
        GLES::glClear(GL_COLOR_BUFFER_BIT);
        GLES::glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        Pixel out{};
        GLES::glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    };
    const Pixel green{0, 255, 0, 255};
    // Sampling an incomplete texture gives black with full alpha in OpenGL ES.
    const Pixel incomplete{0, 0, 0, 255};
    GLuint externals[2] = {};
    GLES::glGenTextures(2, externals);

    // Unit 1: the default 2D binding first, then the external image.
    GLES::glActiveTexture(GL_TEXTURE1);
    // The default binding is made explicitly and before the external one, since the order is what
    // this part tests.
    GLES::glBindTexture(GL_TEXTURE_2D, 0);
    GLES::glBindTexture(GL_TEXTURE_EXTERNAL_OES, externals[0]);
    GLES::glEGLImageTargetTexture2DOES(GL_TEXTURE_EXTERNAL_OES, image);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(green, drawn(plain, 1)) << "external bound after the default 2D binding";
    // Unit 2: the external texture bound first, made an image target later.
    GLES::glActiveTexture(GL_TEXTURE2);
    GLES::glBindTexture(GL_TEXTURE_EXTERNAL_OES, externals[1]);
    // The external texture has no image yet, so the plain sampler gets the empty default texture
    // and draws black.
    EXPECT_EQ(incomplete, drawn(plain, 2)) << "no image yet";
    // Unit 2 is still active and its external texture still bound, so the unit must change through
    // the image alone, with no new bind.
    GLES::glEGLImageTargetTexture2DOES(GL_TEXTURE_EXTERNAL_OES, image);
    EXPECT_EQ(green, drawn(plain, 2)) << "made an image target while bound";

    EXPECT_EQ(green, drawn(external, 1));
    // The same unit is drawn once more with the 2D sampler, so anything the external draw changed
    // on it and did not put back would show.
    EXPECT_EQ(green, drawn(plain, 1)) << "after a draw through the external sampler";
    // Unit 2 has been active since its part began, and a bind acts on the active unit, so unit 1
    // must be chosen again first.
    GLES::glActiveTexture(GL_TEXTURE1);
    GLES::glBindTexture(GL_TEXTURE_EXTERNAL_OES, 0);
    EXPECT_EQ(incomplete, drawn(plain, 1)) << "the external texture unbound";
    EGL::eglDestroyImageKHR(display, image);
}

// Pixmaps of each depth the server offers, of odd widths: the pixel value is
// read as 0xXXRRGGBB whatever the depth, alpha always opaque.
TEST_F(EglImages, PixmapSourcesOfEveryDepthAndOddWidths)
{
    ::Display* x = xDisplay();
    int count = 0;
    // Xlib allocates this array. The depths are copied out and it is released with XFree, before
    // the check that could end the test.
    XPixmapFormatValues* formats = XListPixmapFormats(x, &count);
    ASSERT_NE(nullptr, formats);
    std::vector<int> depths;
    for (int i = 0; i < count; ++i) {
        depths.push_back(formats[i].depth);
    }
    XFree(formats);
    ASSERT_FALSE(depths.empty());
    const ::Window root = DefaultRootWindow(x);
    // Odd widths give rows that need padding at small pixel sizes: at one byte per pixel a row of
    // 3 is not a multiple of 4 bytes. A wrong row length would show in the last row.
    const unsigned widths[] = {1, 3, 7};
    for (int depth : depths) {
        // Depth 32 is handled apart because shifting a 32-bit unsigned long by 32 is undefined.
        // The others get as many low bits as the depth: 24 gives 0xFFFFFF.
        const unsigned long mask = depth >= 32 ? 0xFFFFFFFFul : ((1ul << depth) - 1);
        // The value is cut to what the pixmap can hold: 0x336699 at depth 24, 0x6699 at 16, 0x99
        // at 8 and 1 at depth 1.
        const unsigned long value = 0xFF336699ul & mask;
        for (unsigned width : widths) {
            SCOPED_TRACE("depth " + std::to_string(depth) + " width " + std::to_string(width));
            const Pixmap pixmap = XCreatePixmap(x, root, width, 5, unsigned(depth));
            // X requires a graphics context to match the depth of the drawable, so one is made
            // from each pixmap.
            GC gc = XCreateGC(x, pixmap, 0, nullptr);
            XSetForeground(x, gc, value);
            XFillRectangle(x, pixmap, gc, 0, 0, width, 5);
            // Waits until the server has done the fill, so the image is made from a filled pixmap.
            XSync(x, False);
            EGLImageKHR image = EGL::eglCreateImageKHR(display, EGL_NO_CONTEXT, EGL_NATIVE_PIXMAP_KHR,
                                                       reinterpret_cast<EGLClientBuffer>(uintptr_t(pixmap)), nullptr);
            ASSERT_NE(EGL_NO_IMAGE_KHR, image) << EGL::eglGetError();
            const GLuint shown = target(image);
            ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
            // At depth 24 this is {51, 102, 153, 255}. At depth 16 the value 0x6699 has nothing in
            // the red byte and gives {0, 102, 153, 255}: it is not split into 5, 6 and 5 bits.
            const Pixel expected{static_cast<unsigned char>((value >> 16) & 0xFF),
                                 static_cast<unsigned char>((value >> 8) & 0xFF),
                                 static_cast<unsigned char>(value & 0xFF), 255};
            // The last pixel of the last row: a mistake in the row length adds up from row to row
            // and is largest here.
            EXPECT_EQ(expected, texel(shown, int(width) - 1, 4));
            // Drawing into the pixmap afterwards is not seen.
            XSetForeground(x, gc, 0);
            XFillRectangle(x, pixmap, gc, 0, 0, width, 5);
            // Without this the fill might still be waiting in the queue, and the unchanged picture
            // would prove nothing.
            XSync(x, False);
            EXPECT_EQ(expected, texel(shown));
            GLES::glDeleteTextures(1, &shown);
            EXPECT_EQ(EGL_TRUE, EGL::eglDestroyImageKHR(display, image));
            XFreeGC(x, gc);
            XFreePixmap(x, pixmap);
        }
    }
    // A handle that names no drawable.
    EXPECT_EQ(EGL_NO_IMAGE_KHR, EGL::eglCreateImageKHR(display, EGL_NO_CONTEXT, EGL_NATIVE_PIXMAP_KHR,
                                                       reinterpret_cast<EGLClientBuffer>(uintptr_t(0x7FFFFFF)), nullptr));
    // An X error left to Xlib's default handler would end the process. A bad handle must come back
    // as an ordinary EGL error.
    EXPECT_EQ(EGL_BAD_PARAMETER, EGL::eglGetError());
}

// Rows of a 3-pixel-wide pixmap are 12 bytes apart whatever the
// application's unpack alignment, which the upload leaves as it found it.
TEST_F(EglImages, PixmapRowsIgnoreTheApplicationsUnpackState)
{
    ::Display* x = xDisplay();
    const int depth = DefaultDepth(x, DefaultScreen(x));
    const Pixmap pixmap = XCreatePixmap(x, DefaultRootWindow(x), 3, 4, unsigned(depth));
    GC gc = XCreateGC(x, pixmap, 0, nullptr);
    // The whole pixmap is filled green, then its first column red, so each row starts with red and
    // a row read from the wrong place shows a wrong colour.
    XSetForeground(x, gc, 0x00FF00);
    XFillRectangle(x, pixmap, gc, 0, 0, 3, 4);
    XSetForeground(x, gc, 0xFF0000);
    XFillRectangle(x, pixmap, gc, 0, 0, 1, 4);
    XSync(x, False);
    // With alignment 8 a row of 12 bytes would be taken as 16, and with one skipped row the upload
    // would start at the second row. Both are set before the image is created.
    GLES::glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    GLES::glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);
    EGLImageKHR image = EGL::eglCreateImageKHR(display, EGL_NO_CONTEXT, EGL_NATIVE_PIXMAP_KHR,
                                               reinterpret_cast<EGLClientBuffer>(uintptr_t(pixmap)), nullptr);
    ASSERT_NE(EGL_NO_IMAGE_KHR, image);
    GLint value = 0;
    // Creation has to upload with other values than these, so finding 8 and 1 again shows that
    // they were put back.
    GLES::glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(8, value);
    GLES::glGetIntegerv(GL_UNPACK_SKIP_ROWS, &value);
    EXPECT_EQ(1, value);
    GLES::glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    const GLuint shown = target(image);
    // Had rows been 16 bytes apart, row 1 would start at pixel 4 of the data, which is the second
    // pixel of that row: column 0 would then read green, not red.
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ((Pixel{255, 0, 0, 255}), texel(shown, 0, row)) << row;
        EXPECT_EQ((Pixel{0, 255, 0, 255}), texel(shown, 2, row)) << row;
    }
    EGL::eglDestroyImageKHR(display, image);
    XFreeGC(x, gc);
    XFreePixmap(x, pixmap);
}

// Object names belong to a share group: the same name in two groups is two
// sources.
TEST_F(EglImages, TheSameNameInTwoShareGroupsIsTwoSources)
{
    // The two sources get different greys, 9 and 7, so the picture shows which group an image was
    // made from.
    const GLuint mine = texture(2, 2, {9, 9, 9, 255});
    const EGLContext stranger = makeContext(EGL_NO_CONTEXT);
    ASSERT_TRUE(makeCurrent(stranger));
    const GLuint theirs = texture(2, 2, {7, 7, 7, 255});
    // The test rests on equal names. Both textures are the first of their group, and the assert
    // guards that.
    ASSERT_EQ(mine, theirs);
    // Made for the first context while the other one is current: the context passed decides whose
    // texture the name means.
    EGLImageKHR a = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(mine), nullptr);
    EGLImageKHR b = EGL::eglCreateImageKHR(display, stranger, EGL_GL_TEXTURE_2D_KHR, bufferOf(theirs), nullptr);
    EXPECT_NE(EGL_NO_IMAGE_KHR, a);
    EXPECT_NE(EGL_NO_IMAGE_KHR, b);
    // The target is made in the current context, which belongs to the second group, so it can take
    // only the second image, and must show 7.
    EXPECT_EQ((Pixel{7, 7, 7, 255}), texel(target(b)));
    EGL::eglDestroyImageKHR(display, a);
    EGL::eglDestroyImageKHR(display, b);
}

// Writes into one target reach the source and the other siblings at the
// next bind of a sibling.
TEST_F(EglImages, WritesIntoATargetReachTheOtherSiblings)
{
    // One way to write into a target. The function gets the target's name and must leave green in
    // it and framebuffer 0 bound.
    struct Case {
        const char* name;
        std::function<void(GLuint written)> write;
    };
    const Case cases[] = {
        {"glCopyTexSubImage2D",
         [](GLuint written) {
             const GLuint framebuffer = paintedFramebuffer(0, 1, 0);
             // This bind must follow paintedFramebuffer, which leaves its own colour texture
             // bound; otherwise the copy would go into that one.
             GLES::glBindTexture(GL_TEXTURE_2D, written);
             GLES::glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 4, 4);
             GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
             GLES::glDeleteFramebuffers(1, &framebuffer);
         }},
        {"glClearBufferfv",
         [](GLuint written) {
             GLuint framebuffer = 0;
             GLES::glGenFramebuffers(1, &framebuffer);
             GLES::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
             GLES::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, written, 0);
             const GLfloat green[] = {0, 1, 0, 1};
             // This call brings its own colour and ignores the one set by glClearColor, and it is
             // a separate entry point from the glClear that paint uses.
             GLES::glClearBufferfv(GL_COLOR, 0, green);
             GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
             GLES::glDeleteFramebuffers(1, &framebuffer);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLuint source = texture(4, 4, {255, 0, 0, 255});
        EGLImageKHR image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
        ASSERT_NE(EGL_NO_IMAGE_KHR, image);
        const GLuint written = target(image);
        const GLuint other = target(image);
        c.write(written);
        ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        // The bind is of the sibling that was not written, and the source is read first, so the
        // picture must travel to both from one bind.
        GLES::glBindTexture(GL_TEXTURE_2D, other);
        EXPECT_EQ((Pixel{0, 255, 0, 255}), texel(source, 3, 3));
        EXPECT_EQ((Pixel{0, 255, 0, 255}), texel(other, 2, 1));
        EGL::eglDestroyImageKHR(display, image);
        const GLuint names[] = {source, written, other};
        GLES::glDeleteTextures(3, names);
    }
}

// Calls that give a target new storage end its part in the image: later
// pictures of the siblings no longer reach it, and it keeps what it had.
TEST_F(EglImages, NewStorageOrphansATarget)
{
    // One call that gives new storage. It gets no name and works on the current 2D binding, so the
    // loop binds the orphan just before.
    struct Case {
        const char* name;
        std::function<void()> respecify; // on the orphan, bound to GL_TEXTURE_2D
        Pixel kept;                      // level 0 of the orphan afterwards
    };
    const Case cases[] = {
        {"glCopyTexImage2D",
         [] {
             // The orphan is known here only as the current binding. It is noted before
             // paintedFramebuffer replaces that binding, and bound again for the copy.
             GLint bound = 0;
             GLES::glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
             const GLuint framebuffer = paintedFramebuffer(0, 1, 0);
             GLES::glBindTexture(GL_TEXTURE_2D, GLuint(bound));
             GLES::glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, 4, 4, 0);
             GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
             GLES::glDeleteFramebuffers(1, &framebuffer);
         },
         {0, 255, 0, 255}},
        {"glGenerateMipmap", [] { GLES::glGenerateMipmap(GL_TEXTURE_2D); }, {255, 0, 0, 255}},
        {"glTexStorage2D",
         [] {
             // The new storage has undefined contents and a new size, so its 2x2 pixels are filled
             // with yellow to give level 0 a known colour.
             GLES::glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 2, 2);
             const std::vector<Pixel> yellow(4, Pixel{255, 255, 0, 255});
             GLES::glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, yellow.data());
         },
         {255, 255, 0, 255}},
        {"glCompressedTexImage2D",
         [] {
             // One ETC2 block covers 4x4 pixels in 8 bytes, so a single block is enough for 2x2.
             // It goes to level 1 and leaves the red of level 0 to be compared.
             const unsigned char block[8] = {};
             GLES::glCompressedTexImage2D(GL_TEXTURE_2D, 1, GL_COMPRESSED_RGB8_ETC2, 2, 2, 0, 8, block);
         },
         {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLuint source = texture(4, 4, {255, 0, 0, 255});
        EGLImageKHR image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
        ASSERT_NE(EGL_NO_IMAGE_KHR, image);
        const GLuint orphan = target(image);
        const GLuint kept = target(image);
        // The second call of target() left the other texture bound, so without this line the wrong
        // one would be respecified.
        GLES::glBindTexture(GL_TEXTURE_2D, orphan);
        c.respecify();
        ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        // The blue is painted after the orphan has left, so it must reach the source and not the
        // orphan.
        paint(kept, 0, 0, 1);
        GLES::glBindTexture(GL_TEXTURE_2D, kept);
        EXPECT_EQ((Pixel{0, 0, 255, 255}), texel(source)) << "the image goes on";
        EXPECT_EQ(c.kept, texel(orphan));
        EGL::eglDestroyImageKHR(display, image);
        const GLuint names[] = {source, orphan, kept};
        GLES::glDeleteTextures(3, names);
    }
    // Mipmaps are made from the picture the orphan keeps.
    const GLuint source = texture(4, 4, {255, 0, 0, 255});
    EGLImageKHR image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
    const GLuint orphan = target(image);
    // The orphan is still bound from target(). Level 1 averages red pixels and so must be red too,
    // which it would not be if the orphan had lost its picture first.
    GLES::glGenerateMipmap(GL_TEXTURE_2D);
    EXPECT_EQ((Pixel{255, 0, 0, 255}), texel(orphan, 0, 0, 1));
    EGL::eglDestroyImageKHR(display, image);
}

// Binding a renderbuffer that is a target brings the picture written last
// to the source and the other targets.
TEST_F(EglImages, BindingARenderbufferTargetUpdatesItsSiblings)
{
    const auto renderbuffer = [] {
        GLuint name = 0;
        GLES::glGenRenderbuffers(1, &name);
        // The new name stays bound, so the storage call that follows in the test applies to it.
        GLES::glBindRenderbuffer(GL_RENDERBUFFER, name);
        return name;
    };
    // Clears the renderbuffer when given a colour, and reads one pixel.
    const auto through = [](GLuint name, const float* colour) {
        // It only attaches the renderbuffer and does not bind it to GL_RENDERBUFFER. That keeps it
        // from setting off the update the test is about, so it can look at a sibling without
        // changing it.
        GLuint framebuffer = 0;
        GLES::glGenFramebuffers(1, &framebuffer);
        GLES::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        GLES::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, name);
        if (colour) {
            GLES::glClearColor(colour[0], colour[1], colour[2], 1);
            GLES::glClear(GL_COLOR_BUFFER_BIT);
        }
        Pixel seen{};
        GLES::glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen.data());
        GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLES::glDeleteFramebuffers(1, &framebuffer);
        return seen;
    };
    const float blue[] = {0, 0, 1};
    const float red[] = {1, 0, 0};
    const GLuint source = renderbuffer();
    GLES::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    through(source, blue);
    EGLImageKHR image = EGL::eglCreateImageKHR(display, first, EGL_GL_RENDERBUFFER_KHR, bufferOf(source), nullptr);
    ASSERT_NE(EGL_NO_IMAGE_KHR, image);
    const GLuint written = renderbuffer();
    GLES::glEGLImageTargetRenderbufferStorageOES(GL_RENDERBUFFER, image);
    const GLuint other = renderbuffer();
    GLES::glEGLImageTargetRenderbufferStorageOES(GL_RENDERBUFFER, image);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ((Pixel{0, 0, 255, 255}), through(other, nullptr));

    // Red is now in one target only; the bind of another sibling comes two lines further on.
    EXPECT_EQ((Pixel{255, 0, 0, 255}), through(written, red));
    EXPECT_EQ((Pixel{0, 0, 255, 255}), through(source, nullptr)) << "nothing copied before a sibling is bound";
    GLES::glBindRenderbuffer(GL_RENDERBUFFER, other);
    // After one bind of a sibling both the source and the other target show red.
    EXPECT_EQ((Pixel{255, 0, 0, 255}), through(source, nullptr));
    EXPECT_EQ((Pixel{255, 0, 0, 255}), through(other, nullptr));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EGL::eglDestroyImageKHR(display, image);
}

// What a released context made for EGL images goes with it; the image and
// its private copy go with their last holder.
TEST_F(EglImages, ReleasingAContextCleansUpAfterIt)
{
    // The test watches texture names from the top of the number range, which the library takes for
    // its own objects, and the targets it made itself. Names are common to the share group, so
    // each context can ask about those made in another.
    const GLuint source = texture(4, 4, {255, 0, 0, 255});
    const EGLContext second = makeContext(first);
    ASSERT_TRUE(makeCurrent(second));
    GLuint external = 0;
    GLES::glGenTextures(1, &external);
    GLES::glBindTexture(GL_TEXTURE_EXTERNAL_OES, external);
    // The default texture of external samplers takes the group's first
    // helper name.
    const GLuint helper = 0xFFFFFFFFu;
    EXPECT_EQ(GLboolean(GL_TRUE), GLES::glIsTexture(helper));
    EGLImageKHR image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
    ASSERT_NE(EGL_NO_IMAGE_KHR, image);
    // Made in the context that is about to go, to show that a target outlives the context that
    // created it.
    const GLuint released = target(image);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    // The second context must not be current when it is destroyed, or its release would be put off
    // and the checks below would come too early.
    ASSERT_TRUE(makeCurrent(first));
    EXPECT_EQ(EGL_TRUE, EGL::eglDestroyContext(display, second));
    forget(second);
    const EGLContext third = makeContext(first);
    EXPECT_EQ(GLboolean(GL_FALSE), GLES::glIsTexture(helper)) << "the default texture goes with its context";
    EXPECT_EQ(GLboolean(GL_TRUE), GLES::glIsTexture(released)) << "targets belong to the share group";

    // One target for each of the two remaining contexts: the first paints, the third must see it
    // after a bind. This shows the image still works after one context has gone.
    const GLuint mine = target(image);
    ASSERT_TRUE(makeCurrent(third));
    const GLuint theirs = target(image);
    ASSERT_TRUE(makeCurrent(first));
    paint(mine, 0, 1, 0);
    ASSERT_TRUE(makeCurrent(third));
    GLES::glBindTexture(GL_TEXTURE_2D, theirs);
    EXPECT_EQ((Pixel{0, 255, 0, 255}), texel(theirs));
    // Gives the third context an external binding as the second had, so its release has the same
    // kind of object to clean up.
    GLES::glBindTexture(GL_TEXTURE_EXTERNAL_OES, external);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    // Released while current: the release waits for the context to be left.
    EXPECT_EQ(EGL_TRUE, EGL::eglDestroyContext(display, third));
    forget(third);
    // Leaving the context is what completes its destruction, so the names are checked only after
    // this.
    ASSERT_TRUE(makeCurrent(first));
    // Goes through the four highest names, 0xFFFFFFFF down to 0xFFFFFFFC. Only 0xFFFFFFFE may
    // still be a texture.
    for (GLuint name = helper; name > helper - 4; --name) {
        EXPECT_EQ(GLboolean(name == helper - 1), GLES::glIsTexture(name)) << "only the private copy is left: " << name;
    }
    // The image goes with its last target.
    EXPECT_EQ(EGL_TRUE, EGL::eglDestroyImageKHR(display, image));
    const GLuint targets[] = {released, mine, theirs};
    GLES::glDeleteTextures(3, targets);
    // The source texture still exists here, so it does not keep the private copy alive; the
    // targets did.
    EXPECT_EQ(GLboolean(GL_FALSE), GLES::glIsTexture(helper - 1)) << "the private copy goes with the image";
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

// A target deleted right after it was written passes its picture on: the
// image holds it only weakly, and a renderbuffer's desktop storage goes at
// once.
TEST_F(EglImages, ADeletedTargetPassesItsPictureOn)
{
    // Two writes are followed directly by deletion, once with a texture and once with a
    // renderbuffer as the target. In both cases a remaining sibling must still receive the
    // picture.
    const GLuint source = texture(4, 4, {255, 0, 0, 255});
    EGLImageKHR image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
    ASSERT_NE(EGL_NO_IMAGE_KHR, image);
    const GLuint written = target(image);
    const GLuint other = target(image);
    paint(written, 0, 1, 0);
    // No sibling was bound or read since the paint, so at this moment green exists only in the
    // texture being deleted.
    GLES::glDeleteTextures(1, &written);
    GLES::glBindTexture(GL_TEXTURE_2D, other);
    EXPECT_EQ((Pixel{0, 255, 0, 255}), texel(other));
    EXPECT_EQ((Pixel{0, 255, 0, 255}), texel(source));

    GLuint renderbuffer = 0;
    GLES::glGenRenderbuffers(1, &renderbuffer);
    GLES::glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // The image was made from a texture, yet a renderbuffer can be its target: siblings need not
    // be of the same kind.
    GLES::glEGLImageTargetRenderbufferStorageOES(GL_RENDERBUFFER, image);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    GLuint framebuffer = 0;
    GLES::glGenFramebuffers(1, &framebuffer);
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLES::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    GLES::glClearColor(0, 0, 1, 1);
    GLES::glClear(GL_COLOR_BUFFER_BIT);
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLES::glDeleteFramebuffers(1, &framebuffer);
    // The blue was drawn only into this renderbuffer, so it must be saved before the storage is
    // released.
    GLES::glDeleteRenderbuffers(1, &renderbuffer);
    GLES::glBindTexture(GL_TEXTURE_2D, other);
    EXPECT_EQ((Pixel{0, 0, 255, 255}), texel(other));
    EXPECT_EQ((Pixel{0, 0, 255, 255}), texel(source));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EGL::eglDestroyImageKHR(display, image);
}

// Reading a texture target brings it up to date first.
TEST_F(EglImages, ReadingATargetShowsThePictureWrittenLast)
{
    // The target that is read was last bound before the paint, so only the read through a
    // framebuffer can bring the green to it. Renderbuffers differ: there the test above expects
    // the old picture until a sibling is bound.
    const GLuint source = texture(4, 4, {255, 0, 0, 255});
    EGLImageKHR image = EGL::eglCreateImageKHR(display, first, EGL_GL_TEXTURE_2D_KHR, bufferOf(source), nullptr);
    ASSERT_NE(EGL_NO_IMAGE_KHR, image);
    const GLuint written = target(image);
    const GLuint read = target(image);
    paint(written, 0, 1, 0);
    EXPECT_EQ((Pixel{0, 255, 0, 255}), texel(read, 1, 2));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EGL::eglDestroyImageKHR(display, image);
}

} // namespace
