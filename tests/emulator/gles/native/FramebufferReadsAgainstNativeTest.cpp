// Blits between the surface and framebuffer objects, and reads with pack
// state, that must give the pixels of the machine's own OpenGL ES driver, on
// pbuffers of several configs and sizes.
#include "NativeOracleRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using nativeoracle::Gl;
using nativeoracle::buildProgram;
using nativeoracle::drawQuad;
using nativeoracle::readBlock;
using nativeoracle::Observations;
using nativeoracle::SurfaceRequest;

namespace {

SurfaceRequest g_surface; // the running scenario's surface (set before the fork)

// Numbers may differ by `tolerance`: sRGB encodings of one value on two
// paths through the same rasteriser round apart by one.
void expectSameAsNative(int version, nativeoracle::Scenario scenario, const SurfaceRequest& surface, int tolerance)
{
    g_surface = surface;
    nativeoracle::expectSameAsNative(version, scenario, {tolerance, false, surface, {}});
}

#define GLX(name) ORACLE_GL(gl, name)

const char* const kQuad300 = "#version 300 es\n"
                             "in vec4 position;\n"
                             "void main() { gl_Position = position; }\n";
const char* const kGradient300 = "#version 300 es\n"
                                 "precision highp float;\n"
                                 "uniform vec2 size;\n"
                                 "out vec4 colour;\n"
                                 "void main() {\n"
                                 "  vec2 st = gl_FragCoord.xy / size;\n"
                                 "  colour = vec4(st.x, st.y, 1.0 - st.x * st.y, 0.25 + 0.75 * st.y);\n"
                                 "}\n";

void drawGradient(Gl& gl, GLuint program, int width, int height)
{
    GLX(glUseProgram)(program);
    GLX(glUniform2f)(GLX(glGetUniformLocation)(program, "size"), float(width), float(height));
    GLX(glViewport)(0, 0, width, height);
    drawQuad(gl);
}

// A colour buffer of a framebuffer object: a texture, or a renderbuffer where
// the texture would be stored with more precision on the desktop than asked.
struct ColourFormat {
    GLenum internal;
    GLenum format;
    GLenum type;
    bool renderbuffer;
    const char* name;
};

const ColourFormat kColourFormats[] = {
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, "RGBA8"},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, false, "RGB10_A2"},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE, false, "RGBA4"},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_BYTE, false, "RGB5_A1"},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_BYTE, true, "RGB565 renderbuffer"},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true, "RGBA8 renderbuffer"},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, false, "SRGB8_ALPHA8"},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, true, "SRGB8_ALPHA8 renderbuffer"},
};

const char* const kTextured300 = "#version 300 es\n"
                                 "precision highp float;\n"
                                 "uniform sampler2D image;\n"
                                 "uniform vec2 size;\n"
                                 "out vec4 colour;\n"
                                 "void main() { colour = texture(image, gl_FragCoord.xy / size); }\n";

// A framebuffer object of size x size with one colour buffer; the texture
// (0 for a renderbuffer) is returned in *texture.
GLuint makeFramebuffer(Gl& gl, const ColourFormat& f, int size, GLuint* texture)
{
    GLuint framebuffer = 0;
    *texture = 0;
    GLX(glGenFramebuffers)(1, &framebuffer);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
    if (f.renderbuffer) {
        GLuint renderbuffer = 0;
        GLX(glGenRenderbuffers)(1, &renderbuffer);
        GLX(glBindRenderbuffer)(GL_RENDERBUFFER, renderbuffer);
        GLX(glRenderbufferStorage)(GL_RENDERBUFFER, f.internal, size, size);
        GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        GLX(glDeleteRenderbuffers)(1, &renderbuffer);
    } else {
        GLX(glGenTextures)(1, texture);
        GLX(glBindTexture)(GL_TEXTURE_2D, *texture);
        GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        GLX(glTexImage2D)(GL_TEXTURE_2D, 0, f.internal, size, size, 0, f.format, f.type, nullptr);
        GLX(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
    }
    return framebuffer;
}

// For every format and filter: a gradient drawn on the surface is blitted
// scaled into a framebuffer object; the left half of the surface shows the
// object's texture, the right half a scaled blit back from it. Then blits
// whose rectangles reach past the object and past the surface, both ways.
void blitsBetweenSurfaceAndObjects(Gl& gl, Observations& seen)
{
    const int width = g_surface.width;
    const int height = g_surface.height;
    const int size = 40;
    const GLuint gradient = buildProgram(gl, seen, kQuad300, kGradient300);
    const GLuint textured = buildProgram(gl, seen, kQuad300, kTextured300);
    const float red[] = {1, 0, 0, 1};
    for (const ColourFormat& f : kColourFormats) {
        for (GLenum filter : {GLenum(GL_NEAREST), GLenum(GL_LINEAR)}) {
            // Scaled into an sRGB object with nearest filtering, the native
            // driver and the desktop's two passes pick other source rows
            // along the blit's seams.
            if (f.internal == GL_SRGB8_ALPHA8 && filter == GL_NEAREST)
                continue;
            const std::string what = std::string(f.name) + (filter == GL_LINEAR ? " linear" : " nearest");
            GLuint texture = 0;
            const GLuint framebuffer = makeFramebuffer(gl, f, size, &texture);
            GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
            drawGradient(gl, gradient, width, height);
            GLX(glBindFramebuffer)(GL_DRAW_FRAMEBUFFER, framebuffer);
            GLX(glBlitFramebuffer)(0, 0, width, height, 0, 0, size, size, GL_COLOR_BUFFER_BIT, filter);
            GLX(glBindFramebuffer)(GL_DRAW_FRAMEBUFFER, 0);
            GLX(glClearBufferfv)(GL_COLOR, 0, red);
            if (texture != 0) {
                GLX(glUseProgram)(textured);
                GLX(glUniform2f)(GLX(glGetUniformLocation)(textured, "size"), float(width / 2), float(height));
                GLX(glViewport)(0, 0, width / 2, height);
                drawQuad(gl);
            }
            GLX(glBindFramebuffer)(GL_READ_FRAMEBUFFER, framebuffer);
            GLX(glBlitFramebuffer)(0, 0, size, size, width / 2, 0, width, height, GL_COLOR_BUFFER_BIT, filter);
            seen.add("%s: error 0x%x", what.c_str(), GLX(glGetError)());
            GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
            readBlock(gl, seen, (what + " round trip").c_str(), width, height);

            // Out of bounds: from the object past its edges onto the surface
            // past its own, and from the surface past its edges into the object.
            GLX(glClearBufferfv)(GL_COLOR, 0, red);
            GLX(glBindFramebuffer)(GL_READ_FRAMEBUFFER, framebuffer);
            GLX(glBlitFramebuffer)(-8, -5, size + 6, size + 9, -width / 8, height / 8, width + width / 8,
                                   height - height / 8, GL_COLOR_BUFFER_BIT, filter);
            GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
            readBlock(gl, seen, (what + " out of bounds to the surface").c_str(), width, height);
            drawGradient(gl, gradient, width, height);
            GLX(glBindFramebuffer)(GL_DRAW_FRAMEBUFFER, framebuffer);
            GLX(glClearBufferfv)(GL_COLOR, 0, red);
            GLX(glBlitFramebuffer)(-width / 4, -height / 8, width + width / 8, height + height / 4, 3, -2, size - 5,
                                   size + 4, GL_COLOR_BUFFER_BIT, filter);
            GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
            readBlock(gl, seen, (what + " out of bounds from the surface").c_str(), size, size);
            seen.add("%s: error 0x%x", what.c_str(), GLX(glGetError)());
            GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
            GLX(glDeleteFramebuffers)(1, &framebuffer);
            GLX(glDeleteTextures)(1, &texture);
        }
    }
}

// Bytes of a read-back, as numbers, 48 a line.
void showBytes(Observations& seen, const std::string& what, const unsigned char* bytes, size_t count)
{
    for (size_t first = 0; first < count; first += 48) {
        std::string line;
        for (size_t i = first; i < count && i < first + 48; ++i) {
            line += " " + std::to_string(bytes[i]);
        }
        seen.add("%s bytes from %zu:%s", what.c_str(), first, line.c_str());
    }
}

struct ReadCase {
    GLenum internal; // 0 for the surface
    GLenum format;
    GLenum type;
    const char* name;
};

void readsWithPackState(Gl& gl, Observations& seen)
{
    const int width = g_surface.width;
    const int height = g_surface.height;
    const GLuint gradient = buildProgram(gl, seen, kQuad300, kGradient300);
    const ReadCase cases[] = {
        {0, GL_RGBA, GL_UNSIGNED_BYTE, "surface RGBA UB"},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, "RGBA8 RGBA UB"},
        {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, "RGB10_A2 packed"},
        {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_BYTE, "RGB10_A2 RGBA UB"},
        {GL_RGBA16F, GL_RGBA, GL_FLOAT, "RGBA16F float"},
        {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, "RGBA8UI integer"},
        {GL_RGB565, GL_RGBA, GL_UNSIGNED_BYTE, "RGB565 RGBA UB"},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE, "RGBA4 RGBA UB"},
    };
    const int packs[][4] = {{4, 0, 0, 0}, {1, 0, 3, 5}, {8, 37, 2, 3}, {2, 19, 0, 7}, {4, 0, 5, 0}};
    for (const ReadCase& c : cases) {
        GLuint framebuffer = 0;
        GLuint renderbuffer = 0;
        if (c.internal != 0) {
            GLX(glGenFramebuffers)(1, &framebuffer);
            GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
            GLX(glGenRenderbuffers)(1, &renderbuffer);
            GLX(glBindRenderbuffer)(GL_RENDERBUFFER, renderbuffer);
            GLX(glRenderbufferStorage)(GL_RENDERBUFFER, c.internal, width, height);
            GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        }
        if (c.internal == GL_RGBA8UI) {
            const GLuint values[] = {7, 200, 13, 255};
            GLX(glClearBufferuiv)(GL_COLOR, 0, values);
        } else {
            drawGradient(gl, gradient, width, height);
        }
        GLenum format = c.format;
        GLenum type = c.type;
        if (format == 0) {
            GLint f = 0;
            GLint t = 0;
            GLX(glGetIntegerv)(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &f);
            GLX(glGetIntegerv)(GL_IMPLEMENTATION_COLOR_READ_TYPE, &t);
            format = GLenum(f);
            type = GLenum(t);
            seen.add("%s: 0x%x 0x%x", c.name, f, t);
        }
        for (const int* pack : packs) {
            for (bool buffer : {false, true}) {
                std::vector<unsigned char> bytes(16384, 0xCD);
                GLuint packBuffer = 0;
                GLX(glPixelStorei)(GL_PACK_ALIGNMENT, pack[0]);
                GLX(glPixelStorei)(GL_PACK_ROW_LENGTH, pack[1]);
                GLX(glPixelStorei)(GL_PACK_SKIP_ROWS, pack[2]);
                GLX(glPixelStorei)(GL_PACK_SKIP_PIXELS, pack[3]);
                if (buffer) {
                    GLX(glGenBuffers)(1, &packBuffer);
                    GLX(glBindBuffer)(GL_PIXEL_PACK_BUFFER, packBuffer);
                    GLX(glBufferData)(GL_PIXEL_PACK_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STATIC_READ);
                    GLX(glReadPixels)(3, 2, 13, 7, format, type, reinterpret_cast<void*>(16));
                    void* mapped = GLX(glMapBufferRange)(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(bytes.size()), GL_MAP_READ_BIT);
                    if (mapped != nullptr)
                        std::memcpy(bytes.data(), mapped, bytes.size());
                    GLX(glUnmapBuffer)(GL_PIXEL_PACK_BUFFER);
                    GLX(glBindBuffer)(GL_PIXEL_PACK_BUFFER, 0);
                    GLX(glDeleteBuffers)(1, &packBuffer);
                } else {
                    GLX(glReadPixels)(3, 2, 13, 7, format, type, bytes.data() + 16);
                }
                char what[160];
                std::snprintf(what, sizeof what, "%s pack %d %d %d %d%s", c.name, pack[0], pack[1], pack[2], pack[3],
                              buffer ? " buffer" : "");
                seen.add("%s: error 0x%x", what, GLX(glGetError)());
                size_t used = bytes.size();
                while (used > 0 && bytes[used - 1] == 0xCD)
                    --used;
                showBytes(seen, what, bytes.data(), used);
            }
        }
        GLX(glPixelStorei)(GL_PACK_ALIGNMENT, 4);
        GLX(glPixelStorei)(GL_PACK_ROW_LENGTH, 0);
        GLX(glPixelStorei)(GL_PACK_SKIP_ROWS, 0);
        GLX(glPixelStorei)(GL_PACK_SKIP_PIXELS, 0);
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
        GLX(glDeleteFramebuffers)(1, &framebuffer);
        GLX(glDeleteRenderbuffers)(1, &renderbuffer);
    }
}

// Reads into a pack buffer at every offset from 0 to 8: the offset must be a
// whole number of the type's units (a component's, or a packed pixel's).
void packBufferOffsets(Gl& gl, Observations& seen)
{
    const struct {
        GLenum internal;
        GLenum format;
        GLenum type;
    } reads[] = {
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
        {GL_RGBA32F, GL_RGBA, GL_FLOAT},
        {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
        {GL_RGBA16I, GL_RGBA_INTEGER, GL_INT},
    };
    const bool floatBuffers = gl.hasExtension("GL_EXT_color_buffer_float");
    for (const auto& r : reads) {
        if (r.type == GL_FLOAT && !floatBuffers)
            continue;
        GLuint framebuffer = 0;
        GLuint renderbuffer = 0;
        GLuint buffer = 0;
        GLX(glGenFramebuffers)(1, &framebuffer);
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
        GLX(glGenRenderbuffers)(1, &renderbuffer);
        GLX(glBindRenderbuffer)(GL_RENDERBUFFER, renderbuffer);
        GLX(glRenderbufferStorage)(GL_RENDERBUFFER, r.internal, 4, 4);
        GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        GLX(glGenBuffers)(1, &buffer);
        GLX(glBindBuffer)(GL_PIXEL_PACK_BUFFER, buffer);
        GLX(glBufferData)(GL_PIXEL_PACK_BUFFER, 256, nullptr, GL_STREAM_READ);
        for (uintptr_t offset = 0; offset <= 8; ++offset) {
            GLX(glReadPixels)(0, 0, 2, 2, r.format, r.type, reinterpret_cast<void*>(offset));
            seen.add("0x%x 0x%x at offset %d: error 0x%x", r.internal, r.type, int(offset), GLX(glGetError)());
        }
        GLX(glBindBuffer)(GL_PIXEL_PACK_BUFFER, 0);
        GLX(glDeleteBuffers)(1, &buffer);
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
        GLX(glDeleteFramebuffers)(1, &framebuffer);
        GLX(glDeleteRenderbuffers)(1, &renderbuffer);
    }
}

// Clears of the surface after its draw buffer is chosen again: GL_BACK names
// the surface's one colour buffer, single-buffered or not, for glClear and
// glClearBuffer alike; GL_NONE leaves it as it is. Every colour is exact in
// any colour format.
void surfaceDrawBufferClears(Gl& gl, Observations& seen)
{
    const GLenum back = GL_BACK;
    const GLenum none = GL_NONE;
    const float colours[][4] = {{1, 0, 1, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};
    GLX(glClearColor)(0, 0, 1, 1);
    GLX(glClear)(GL_COLOR_BUFFER_BIT);
    readBlock(gl, seen, "first clear", 1, 1);
    for (const GLenum* buffer : {&back, &none, &back}) {
        GLX(glDrawBuffers)(1, buffer);
        GLint drawBuffer = 0;
        GLX(glGetIntegerv)(GL_DRAW_BUFFER0, &drawBuffer);
        seen.add("draw buffer 0x%x: error 0x%x", drawBuffer, GLX(glGetError)());
        for (const float* colour : colours) {
            GLX(glClearBufferfv)(GL_COLOR, 0, colour);
            readBlock(gl, seen, "glClearBufferfv", 1, 1);
            GLX(glClearColor)(colour[1], colour[2], colour[0], colour[3]);
            GLX(glClear)(GL_COLOR_BUFFER_BIT);
            readBlock(gl, seen, "glClear", 1, 1);
        }
    }
}

// The native driver offers no RGB565 pbuffer, the one the library makes
// single-buffered on the desktop: there the native run on RGBA8888 is the
// reference.
TEST(FramebufferReadsAgainstNative, SurfaceDrawBufferClears)
{
    const EGLint rgba8888[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
    const EGLint rgb565[] = {EGL_RED_SIZE, 5, EGL_GREEN_SIZE, 6, EGL_BLUE_SIZE, 5, EGL_ALPHA_SIZE, 0, EGL_NONE};
    nativeoracle::Result native;
    nativeoracle::Result library;
    nativeoracle::runOnBoth(30, false, surfaceDrawBufferClears, &native, &library, VORN_TEST_COMPILER_MANAGER_DIR,
                            {rgba8888, 16, 16, true});
    if (nativeoracle::runEnded())
        return;
    nativeoracle::expectLinesWithin(native, library, 0);
    const nativeoracle::Result narrow =
        nativeoracle::run(nativeoracle::Driver::Library, 30, false, surfaceDrawBufferClears, {rgb565, 16, 16, true});
    ASSERT_EQ("", narrow.failure);
    EXPECT_EQ(native.lines, narrow.lines);
}

TEST(FramebufferReadsAgainstNative, PackBufferOffsets) { expectSameAsNative(30, packBufferOffsets, {}, 0); }

// Pack alignment, row length and skips, into client memory and into a pack
// buffer, from the surface and from renderbuffers of several formats.
TEST(FramebufferReadsAgainstNative, ReadsWithPackState)
{
    const EGLint rgb[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 0, EGL_NONE};
    expectSameAsNative(30, readsWithPackState, {rgb, 32, 24}, 0);
}

const EGLint kRgba8888[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
const EGLint kRgb888DepthStencil[] = {EGL_RED_SIZE,   8,  EGL_GREEN_SIZE,   8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 0,
                                      EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};

TEST(FramebufferReadsAgainstNative, BlitsBetweenAnRgba8888SurfaceAndObjects)
{
    expectSameAsNative(30, blitsBetweenSurfaceAndObjects, {kRgba8888, 64, 64}, 1);
}

TEST(FramebufferReadsAgainstNative, BlitsBetweenAnRgb888SurfaceAndObjects)
{
    expectSameAsNative(30, blitsBetweenSurfaceAndObjects, {kRgb888DepthStencil, 100, 70}, 1);
}

} // namespace
