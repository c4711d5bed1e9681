// Call sequences taken from conformance and hostile-input runs whose errors,
// values and pixels must match the machine's own OpenGL ES driver: arguments
// at the edges of their types, state of bound vertex arrays, layers of
// multisample arrays and images bound to default textures. Each runs through
// the library and through the driver; a run that crashes fails its test.
#include "NativeOracleRun.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using nativeoracle::Gl;
using nativeoracle::Observations;

namespace {

#define GLX(name) ORACLE_GL(gl, name)

void expectSameAsNative(int version, nativeoracle::Scenario scenario)
{
    nativeoracle::expectSameAsNative(version, scenario, {});
}

// The position of a name among the names made, -1 for one not made, so that
// the drivers' own numbering does not matter.
int indexOf(const GLuint* names, int count, GLint value)
{
    if (value == 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        if (names[i] == GLuint(value))
            return i + 1;
    }
    return -1;
}

// GL_ELEMENT_ARRAY_BUFFER belongs to the bound vertex array (the default
// one's binding to the context), through every getter.
void elementBufferOfTheBoundVertexArray(Gl& gl, Observations& seen)
{
    GLuint arrays[2];
    GLuint buffers[3];
    GLX(glGenVertexArrays)(2, arrays);
    GLX(glGenBuffers)(3, buffers);
    const auto report = [&](const char* when) {
        GLint integer = -1;
        GLint64 wide = -1;
        GLfloat real = -1;
        GLboolean flag = 7;
        GLX(glGetIntegerv)(GL_ELEMENT_ARRAY_BUFFER_BINDING, &integer);
        GLX(glGetInteger64v)(GL_ELEMENT_ARRAY_BUFFER_BINDING, &wide);
        GLX(glGetFloatv)(GL_ELEMENT_ARRAY_BUFFER_BINDING, &real);
        GLX(glGetBooleanv)(GL_ELEMENT_ARRAY_BUFFER_BINDING, &flag);
        seen.add("%s: buffer %d, 64-bit %d, float %d, boolean %d, error 0x%x", when, indexOf(buffers, 3, integer),
                 indexOf(buffers, 3, GLint(wide)), indexOf(buffers, 3, GLint(real)), flag, GLX(glGetError)());
    };
    GLX(glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, buffers[0]);
    report("default array");
    GLX(glBindVertexArray)(arrays[0]);
    report("first array, nothing bound");
    GLX(glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    report("first array, second buffer");
    GLX(glBindVertexArray)(arrays[1]);
    report("second array, nothing bound");
    GLX(glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
    report("second array, third buffer");
    GLX(glBindVertexArray)(arrays[0]);
    report("first array again");
    GLX(glBindVertexArray)(0);
    report("default array again");
    GLX(glBindVertexArray)(arrays[1]);
    GLX(glDeleteBuffers)(1, &buffers[2]);
    report("second array after its buffer was deleted");
}

// A base level far beyond any level, set before the storage is made:
// accepted, and the texture stays usable. (The native driver itself fails on
// images that glTexImage specifies under such base levels.)
void storageUnderAHugeBaseLevel(Gl& gl, Observations& seen)
{
    const struct {
        GLenum target;
        const char* name;
    } cases[] = {{GL_TEXTURE_2D, "2D"}, {GL_TEXTURE_CUBE_MAP, "cube"}, {GL_TEXTURE_3D, "3D"}, {GL_TEXTURE_2D_ARRAY, "2D array"}};
    for (GLint base : {INT_MAX, 100000, 5000}) {
        for (const auto& c : cases) {
            GLuint texture = 0;
            GLX(glGenTextures)(1, &texture);
            GLX(glBindTexture)(c.target, texture);
            GLX(glTexParameteri)(c.target, GL_TEXTURE_BASE_LEVEL, base);
            const GLenum parameterError = GLX(glGetError)();
            const bool layered = c.target == GL_TEXTURE_3D || c.target == GL_TEXTURE_2D_ARRAY;
            if (layered) {
                GLX(glTexStorage3D)(c.target, 3, GL_RGBA8, 8, 8, 4);
            } else {
                GLX(glTexStorage2D)(c.target, 3, GL_RGBA8, 8, 8);
            }
            const GLenum imageError = GLX(glGetError)();
            const unsigned char texels[4 * 4 * 4] = {};
            const GLenum face = c.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : c.target;
            if (layered) {
                GLX(glTexSubImage3D)(face, 0, 0, 0, 0, 2, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels);
            } else {
                GLX(glTexSubImage2D)(face, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels);
            }
            const GLenum updateError = GLX(glGetError)();
            GLX(glTexParameteri)(c.target, GL_TEXTURE_BASE_LEVEL, 0);
            GLX(glGenerateMipmap)(c.target);
            seen.add("%s storage, base level %d: errors 0x%x 0x%x 0x%x, mipmaps 0x%x", c.name, base, parameterError,
                     imageError, updateError, GLX(glGetError)());
            GLX(glBindTexture)(c.target, 0);
            GLX(glDeleteTextures)(1, &texture);
        }
    }
}

// What a read goes to: the surface, or a 16 x 16 framebuffer object of a
// renderbuffer or texture, cleared to one value.
struct ReadSource {
    GLenum internal; // 0: the surface
    bool texture;
    GLenum format;
    GLenum type;
    int pixelBytes;
    const char* name;
};
const ReadSource kReadSources[] = {
    {0, false, GL_RGBA, GL_UNSIGNED_BYTE, 4, "surface"},
    {GL_RGBA8, false, GL_RGBA, GL_UNSIGNED_BYTE, 4, "RGBA8 renderbuffer"},
    {GL_RGBA32I, false, GL_RGBA_INTEGER, GL_INT, 16, "RGBA32I renderbuffer"},
    {GL_RGBA8, true, GL_RGBA, GL_UNSIGNED_BYTE, 4, "RGBA8 texture"},
};

void bindReadSource(Gl& gl, const ReadSource& source)
{
    if (source.internal != 0) {
        GLuint framebuffer = 0;
        GLuint image = 0;
        GLX(glGenFramebuffers)(1, &framebuffer);
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
        if (source.texture) {
            GLX(glGenTextures)(1, &image);
            GLX(glBindTexture)(GL_TEXTURE_2D, image);
            GLX(glTexStorage2D)(GL_TEXTURE_2D, 1, source.internal, 16, 16);
            GLX(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image, 0);
        } else {
            GLX(glGenRenderbuffers)(1, &image);
            GLX(glBindRenderbuffer)(GL_RENDERBUFFER, image);
            GLX(glRenderbufferStorage)(GL_RENDERBUFFER, source.internal, 16, 16);
            GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, image);
        }
    }
    if (source.type == GL_INT) {
        const GLint value[] = {7, 200, 13, 255};
        GLX(glClearBufferiv)(GL_COLOR, 0, value);
    } else {
        const GLfloat value[] = {1.0f, 0.0f, 0.0f, 1.0f};
        GLX(glClearBufferfv)(GL_COLOR, 0, value);
    }
}

struct Rectangle {
    GLint x, y;
    GLsizei width, height;
};

// One line per read: its error, how many bytes of the memory it wrote and,
// when `withBytes`, those of the rectangle.
void readRectangles(Gl& gl, Observations& seen, const ReadSource& source, const std::vector<Rectangle>& rectangles,
                    bool withBytes)
{
    static unsigned char pixels[4096];
    for (const Rectangle& r : rectangles) {
        std::memset(pixels, 0xAB, sizeof pixels);
        GLX(glReadPixels)(r.x, r.y, r.width, r.height, source.format, source.type, pixels);
        const GLenum error = GLX(glGetError)();
        std::string bytes;
        // In 64 bits, and only when asked: the rectangles reach GLint's limits.
        const long long shown = withBytes ? static_cast<long long>(r.width) * r.height * source.pixelBytes : 0;
        for (long long i = 0; i < shown && i < static_cast<long long>(sizeof pixels); ++i) {
            bytes += " " + std::to_string(pixels[i]);
        }
        int written = 0;
        for (unsigned char p : pixels) {
            written += p != 0xAB;
        }
        seen.add("%s at %d %d of %d x %d: error 0x%x, %d bytes written%s", source.name, r.x, r.y, r.width, r.height,
                 error, written, bytes.c_str());
    }
}

// Rectangles wholly or partly outside the framebuffer whose edges stay
// within GLint: nothing outside is written.
void readsOutsideTheFramebuffer(Gl& gl, Observations& seen)
{
    const std::vector<Rectangle> rectangles = {{INT_MIN, 0, 1, 1}, {0, INT_MIN, 3, 1}, {-100, 0, 2, 1},
                                               {16, 0, 1, 1},      {0, 16, 1, 1},      {INT_MAX - 8, 3, 4, 2},
                                               {-2, -2, 4, 4},     {14, 14, 4, 4}};
    for (const ReadSource& source : kReadSources) {
        bindReadSource(gl, source);
        readRectangles(gl, seen, source, rectangles, true);
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
    }
}

// The renderbuffer read from gets new storage of another size and format
// while attached: each read is checked and clipped against the storage it
// has at that moment.
void readsAfterTheRenderbufferChangesStorage(Gl& gl, Observations& seen)
{
    struct Storage {
        GLenum internal;
        GLsizei size;
        const char* name;
    };
    const Storage storages[] = {{GL_RGBA8, 16, "RGBA8 16"}, {GL_RGBA8, 8, "RGBA8 8"}, {GL_RGBA32I, 4, "RGBA32I 4"},
                                {GL_RGBA8, 2, "RGBA8 2"}};
    const ReadSource asBytes = {GL_RGBA8, false, GL_RGBA, GL_UNSIGNED_BYTE, 4, "as bytes"};
    const ReadSource asIntegers = {GL_RGBA32I, false, GL_RGBA_INTEGER, GL_INT, 16, "as integers"};
    const std::vector<Rectangle> rectangles = {{0, 0, 1, 1}, {1, 1, 2, 2}, {3, 3, 2, 2}, {6, 6, 4, 4}, {14, 14, 4, 4}};
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    GLX(glGenFramebuffers)(1, &framebuffer);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
    GLX(glGenRenderbuffers)(1, &renderbuffer);
    GLX(glBindRenderbuffer)(GL_RENDERBUFFER, renderbuffer);
    for (const Storage& storage : storages) {
        GLX(glRenderbufferStorage)(GL_RENDERBUFFER, storage.internal, storage.size, storage.size);
        if (storage.internal == storages[0].internal && storage.size == storages[0].size) {
            GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        }
        seen.add("%s: status 0x%x", storage.name, GLX(glCheckFramebufferStatus)(GL_FRAMEBUFFER));
        if (storage.internal == GL_RGBA32I) {
            const GLint value[] = {7, 200, 13, 255};
            GLX(glClearBufferiv)(GL_COLOR, 0, value);
        } else {
            const GLfloat value[] = {1.0f, 0.0f, 0.0f, 1.0f};
            GLX(glClearBufferfv)(GL_COLOR, 0, value);
        }
        readRectangles(gl, seen, asBytes, rectangles, true);
        readRectangles(gl, seen, asIntegers, rectangles, true);
    }
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
    GLX(glDeleteFramebuffers)(1, &framebuffer);
    GLX(glDeleteRenderbuffers)(1, &renderbuffer);
}

// Rectangles whose far edge lies beyond the largest GLint. The native driver
// itself reads past its images there (and fails on framebuffer objects), so
// the oracle is the rule: no error, nothing written outside the image, the
// part inside read as usual.
void readsPastTheLargestCoordinate(Gl& gl, Observations& seen)
{
    const std::vector<Rectangle> rectangles = {{INT_MAX, 0, 1, 1},         {0, INT_MAX, 1, 1},
                                               {INT_MAX, INT_MAX, 2, 2},   {INT_MAX - 1, 0, 4, 1},
                                               {0, INT_MAX - 1, 1, 4},     {4, 0, INT_MAX, 1},
                                               {0, 4, 1, INT_MAX}};
    for (const ReadSource& source : kReadSources) {
        bindReadSource(gl, source);
        readRectangles(gl, seen, source, rectangles, false);
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
    }
}

// Multisample 2D-array textures of colour, integer and depth formats, with
// one sample and more, attached layer by layer.
void multisampleArrayLayersAttached(Gl& gl, Observations& seen)
{
    const GLenum formats[] = {GL_RGBA8, GL_RGBA8I, GL_RGBA16UI, GL_R32I, GL_DEPTH_COMPONENT24};
    for (GLenum format : formats) {
        for (GLsizei samples : {1, 2, 4}) {
            GLuint texture = 0;
            GLuint framebuffer = 0;
            GLX(glGenTextures)(1, &texture);
            GLX(glBindTexture)(GL_TEXTURE_2D_MULTISAMPLE_ARRAY_OES, texture);
            GLX(glTexStorage3DMultisampleOES)(GL_TEXTURE_2D_MULTISAMPLE_ARRAY_OES, samples, format, 8, 8, 3, GL_TRUE);
            const GLenum storageError = GLX(glGetError)();
            GLX(glGenFramebuffers)(1, &framebuffer);
            GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
            const GLenum attachment = format == GL_DEPTH_COMPONENT24 ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0;
            GLX(glFramebufferTextureLayer)(GL_FRAMEBUFFER, attachment, texture, 0, 2);
            const GLenum attachError = GLX(glGetError)();
            const GLenum status = GLX(glCheckFramebufferStatus)(GL_FRAMEBUFFER);
            GLint layer = -1;
            GLX(glGetFramebufferAttachmentParameteriv)(GL_FRAMEBUFFER, attachment,
                                                       GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER, &layer);
            seen.add("0x%x with %d samples: storage 0x%x, attach 0x%x, status 0x%x, layer %d, error 0x%x", format,
                     samples, storageError, attachError, status, layer, GLX(glGetError)());
            GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
            GLX(glDeleteFramebuffers)(1, &framebuffer);
            GLX(glDeleteTextures)(1, &texture);
        }
    }
}

const char* const kQuad = "#version 300 es\n"
                          "in vec4 position;\n"
                          "void main() { gl_Position = position; }\n";
const char* const kSample = "#version 300 es\n"
                            "precision highp float;\n"
                            "uniform sampler2D image;\n"
                            "out vec4 colour;\n"
                            "void main() { colour = texture(image, vec2(0.5)); }\n";

// An EGL image made the image of the default texture (name 0) of
// GL_TEXTURE_2D: accepted, and what is sampled there is the image.
void imageOfTheDefaultTexture(Gl& gl, Observations& seen)
{
    GLuint source = 0;
    GLX(glGenTextures)(1, &source);
    GLX(glBindTexture)(GL_TEXTURE_2D, source);
    std::vector<unsigned char> texels(4 * 4 * 4);
    for (size_t i = 0; i < texels.size(); i += 4) {
        texels[i] = 30;
        texels[i + 1] = 200;
        texels[i + 2] = 90;
        texels[i + 3] = 255;
    }
    GLX(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    auto createImage = gl.fn<PFNEGLCREATEIMAGEKHRPROC>("eglCreateImageKHR");
    const EGLImageKHR image =
        createImage(GLX(eglGetCurrentDisplay)(), GLX(eglGetCurrentContext)(), EGL_GL_TEXTURE_2D_KHR,
                    reinterpret_cast<EGLClientBuffer>(uintptr_t(source)), nullptr);
    seen.add("image made %d, error 0x%x", image != EGL_NO_IMAGE_KHR, GLX(glGetError)());
    GLX(glBindTexture)(GL_TEXTURE_2D, 0);
    GLX(glEGLImageTargetTexture2DOES)(GL_TEXTURE_2D, static_cast<GLeglImageOES>(image));
    seen.add("default texture made the image's target: error 0x%x", GLX(glGetError)());
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    const GLuint program = nativeoracle::buildProgram(gl, seen, kQuad, kSample);
    GLX(glUseProgram)(program);
    GLX(glClearColor)(0, 0, 0, 0);
    GLX(glClear)(GL_COLOR_BUFFER_BIT);
    nativeoracle::drawQuad(gl);
    unsigned char pixel[4] = {};
    GLX(glReadPixels)(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    seen.add("sampled %d %d %d %d, error 0x%x", pixel[0], pixel[1], pixel[2], pixel[3], GLX(glGetError)());
}

} // namespace

TEST(HostileCallsAgainstNative, ElementBufferOfTheBoundVertexArrayEs30)
{
    expectSameAsNative(30, elementBufferOfTheBoundVertexArray);
}

TEST(HostileCallsAgainstNative, StorageUnderAHugeBaseLevelEs30) { expectSameAsNative(30, storageUnderAHugeBaseLevel); }

TEST(HostileCallsAgainstNative, ReadsOutsideTheFramebufferEs30) { expectSameAsNative(30, readsOutsideTheFramebuffer); }

TEST(HostileCallsAgainstNative, ReadsAfterTheRenderbufferChangesStorageEs30)
{
    expectSameAsNative(30, readsAfterTheRenderbufferChangesStorage);
}

TEST(HostileCalls, ReadsPastTheLargestCoordinateEs30)
{
    const nativeoracle::Result library =
        nativeoracle::run(nativeoracle::Driver::Library, 30, false, readsPastTheLargestCoordinate);
    ASSERT_EQ("", library.failure);
    std::vector<std::string> expected;
    for (const ReadSource& source : kReadSources) {
        // Twelve pixels of the image lie inside each of the last two.
        const int inside = 12 * source.pixelBytes;
        for (const char* rectangle : {"2147483647 0 of 1 x 1", "0 2147483647 of 1 x 1", "2147483647 2147483647 of 2 x 2",
                                      "2147483646 0 of 4 x 1", "0 2147483646 of 1 x 4"}) {
            expected.push_back(std::string(source.name) + " at " + rectangle + ": error 0x0, 0 bytes written");
        }
        expected.push_back(std::string(source.name) + " at 4 0 of 2147483647 x 1: error 0x0, " +
                           std::to_string(inside) + " bytes written");
        expected.push_back(std::string(source.name) + " at 0 4 of 1 x 2147483647: error 0x0, " +
                           std::to_string(inside) + " bytes written");
    }
    EXPECT_EQ(expected, library.lines);
}

TEST(HostileCallsAgainstNative, MultisampleArrayLayersAttachedEs31)
{
    expectSameAsNative(31, multisampleArrayLayersAttached);
}

TEST(HostileCallsAgainstNative, ImageOfTheDefaultTextureEs30) { expectSameAsNative(30, imageOfTheDefaultTexture); }
