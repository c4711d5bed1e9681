// Texture images that must sample as on the machine's own OpenGL ES driver:
// depth textures of every kind of specification, and packed 2_10_10_10
// colour words given as RGB. Each scenario runs through the library and
// through the driver and the observed lines (errors, pixels) are compared,
// numbers within a tolerance.
#include "NativeOracleRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using nativeoracle::Gl;
using nativeoracle::buildProgram;
using nativeoracle::drawQuad;
using nativeoracle::Observations;

namespace {

// Passes the tolerance on with false and two empty lists in the remaining option fields, so a
// scenario run through this wrapper is compared by its tolerance alone.
void expectSameAsNative(int version, nativeoracle::Scenario scenario, int tolerance)
{
    nativeoracle::expectSameAsNative(version, scenario, {tolerance, false, {}, {}});
}

// The macro refers to a variable named gl, so it works only inside functions and lambdas that have
// one in scope.
#define GLX(name) ORACLE_GL(gl, name)

// Reads a rectangle of the bound framebuffer and records one line of RGBA bytes per row, followed
// by the pending error. Row 0 is the bottom row, since GL counts y upwards.
void readBlock(Gl& gl, Observations& seen, const char* what, int x0, int y0, int width, int height)
{
    // Four bytes per pixel make every row a multiple of 4 bytes long, so the default pack
    // alignment adds no padding and this size is exact.
    std::vector<unsigned char> pixels(size_t(width * height * 4));
    GLX(glReadPixels)(x0, y0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            // In a 4x4 block, pixel x = 1 of row 2 starts at byte (2 * 4 + 1) * 4 = 36.
            const unsigned char* p = &pixels[size_t((y * width + x) * 4)];
            row += " " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " " +
                   std::to_string(p[3]) + " |";
        }
        seen.add("%s row %d:%s", what, y, row.c_str());
    }
    // glGetError also clears what it returns. An error raised by the draw before this call
    // therefore shows up here and does not spill into the next step.
    seen.add("%s read: error 0x%x", what, GLX(glGetError)());
}

// Maps clip positions from -1..1 to 0..1. On a 4x4 target the pixel centres get uv 0.125, 0.375,
// 0.625 and 0.875, which are the texel centres of a 4x4 texture, so each pixel shows exactly one
// texel.
const char* kVertex30 = "#version 300 es\nin vec4 position;\nout vec2 uv;\n"
                        "void main() { uv = position.xy * 0.5 + 0.5; gl_Position = position; }\n";

// An RGBA8 texture of width x height bound as the colour target of a new
// framebuffer, with the viewport on it.
void colourTarget(Gl& gl, GLsizei width, GLsizei height, GLuint* texture, GLuint* fb)
{
    // The texture stays bound to GL_TEXTURE_2D on the active unit and the framebuffer stays bound
    // when this returns. Callers rely on that for their draws, reads and uploads.
    GLX(glGenTextures)(1, texture);
    GLX(glBindTexture)(GL_TEXTURE_2D, *texture);
    GLX(glTexStorage2D)(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    GLX(glGenFramebuffers)(1, fb);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, *fb);
    GLX(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
    GLX(glViewport)(0, 0, width, height);
}

// Runs four depth textures in turn through the same 4x4 colour target: a 2D image, the second
// layer of an array, a depth-stencil image read from a buffer, and immutable storage filled by a
// sub-image. The steps share the active unit and the programs, so their order matters.
void depthTextures(Gl& gl, Observations& seen)
{
    const char* fragment2d = "#version 300 es\nprecision highp float;\nin vec2 uv;\nuniform highp sampler2D s;\n"
                             "out vec4 color;\nvoid main() { color = texture(s, uv); }\n";
    // The layer coordinate 1.0 selects the second layer, which is filled from words 16 to 31 of
    // the depth data.
    const char* fragmentArray = "#version 300 es\nprecision highp float;\nin vec2 uv;\n"
                                "uniform highp sampler2DArray s;\nout vec4 color;\n"
                                "void main() { color = texture(s, vec3(uv, 1.0)); }\n";
    GLuint fbTexture = 0, fb = 0;
    colourTarget(gl, 4, 4, &fbTexture, &fb);

    // Enough for two 4x4 layers. The 2D texture reads the first 16 words and the array reads all
    // 32.
    std::vector<GLuint> depth(16 * 2);
    for (size_t i = 0; i < depth.size(); ++i) {
        // The largest word, for i = 31, is 0xD9123456, so nothing wraps. Word 1 is 0x07123456,
        // about 0.0276 of the full range, which comes out near 7 in an 8-bit channel.
        depth[i] = GLuint(i) * 0x07000000u + 0x00123456u;
    }
    GLuint t = 0;
    // The colour target is still bound on unit 0. Working on unit 1 keeps it there and keeps the
    // shader from sampling the image it is drawing to.
    GLX(glActiveTexture)(GL_TEXTURE1);
    GLX(glGenTextures)(1, &t);
    GLX(glBindTexture)(GL_TEXTURE_2D, t);
    GLX(glTexImage2D)(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 4, 4, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                      depth.data());
    // The default minification filter needs mipmaps, and only level 0 exists, so the texture would
    // be incomplete without this. Sized depth formats also need nearest filtering when no
    // comparison mode is set.
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Nothing has asked for the error since the scenario began, so this line also covers the setup
    // of the colour target.
    seen.add("depth 2D: error 0x%x", GLX(glGetError)());
    GLuint program = buildProgram(gl, seen, kVertex30, fragment2d);
    GLX(glUseProgram)(program);
    // A sampler starts at unit 0, so it has to be pointed at unit 1. The program must already be
    // in use, because glUniform1i acts on the current one.
    GLX(glUniform1i)(GLX(glGetUniformLocation)(program, "s"), 1);
    drawQuad(gl);
    readBlock(gl, seen, "depth 2D", 0, 0, 4, 4);

    GLuint a = 0;
    GLX(glGenTextures)(1, &a);
    // A unit has a separate binding for each target, so the array joins the 2D texture on unit 1
    // and the sampler type in the shader decides which one is read.
    GLX(glBindTexture)(GL_TEXTURE_2D_ARRAY, a);
    GLX(glTexImage3D)(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT24, 4, 4, 2, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                      depth.data());
    GLX(glTexParameteri)(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLX(glTexParameteri)(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    seen.add("depth array: error 0x%x", GLX(glGetError)());
    GLuint programArray = buildProgram(gl, seen, kVertex30, fragmentArray);
    GLX(glUseProgram)(programArray);
    GLX(glUniform1i)(GLX(glGetUniformLocation)(programArray, "s"), 1);
    drawQuad(gl);
    readBlock(gl, seen, "depth array", 0, 0, 4, 4);

    // GL_DEPTH32F_STENCIL8 from a pixel unpack buffer.
    struct DepthStencil {
        // Together the two members form the 8-byte texel of GL_FLOAT_32_UNSIGNED_INT_24_8_REV: a
        // float depth first, then a word whose low 8 bits are the stencil.
        float depth;
        GLuint stencil;
    };
    std::vector<DepthStencil> ds(16);
    for (size_t i = 0; i < ds.size(); ++i) {
        // Depths run from 0 to 15/16 in steps that a float holds exactly. The stencil values reach
        // 15 * 13 = 195 and so fit in 8 bits.
        ds[i].depth = float(i) / 16.0f;
        ds[i].stencil = GLuint(i * 13);
    }
    GLuint pbo = 0;
    GLX(glGenBuffers)(1, &pbo);
    GLX(glBindBuffer)(GL_PIXEL_UNPACK_BUFFER, pbo);
    // 16 texels of 8 bytes plus 8 bytes in front make 136. The texels start at byte 8, so an
    // upload that ignored the offset would be shifted by one texel.
    GLX(glBufferData)(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(ds.size() * sizeof(DepthStencil) + 8), nullptr,
                      GL_STATIC_DRAW);
    GLX(glBufferSubData)(GL_PIXEL_UNPACK_BUFFER, 8, GLsizeiptr(ds.size() * sizeof(DepthStencil)), ds.data());
    GLuint f = 0;
    GLX(glGenTextures)(1, &f);
    GLX(glBindTexture)(GL_TEXTURE_2D, f);
    // With an unpack buffer bound, the last argument is a byte offset into it and not an address.
    GLX(glTexImage2D)(GL_TEXTURE_2D, 0, GL_DEPTH32F_STENCIL8, 4, 4, 0, GL_DEPTH_STENCIL,
                      GL_FLOAT_32_UNSIGNED_INT_24_8_REV, reinterpret_cast<const void*>(8));
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Must come before the glTexSubImage2D below, which passes a client pointer. With the buffer
    // still bound, that pointer would be taken as an offset.
    GLX(glBindBuffer)(GL_PIXEL_UNPACK_BUFFER, 0);
    seen.add("depth32f pbo: error 0x%x", GLX(glGetError)());
    // The sampler value belongs to the program object, so s is still 1 here and reads the new
    // texture that replaced the first one on that unit.
    GLX(glUseProgram)(program);
    drawQuad(gl);
    readBlock(gl, seen, "depth32f pbo", 0, 0, 4, 4);

    // Immutable storage, filled afterwards.
    GLuint s = 0;
    GLX(glGenTextures)(1, &s);
    GLX(glBindTexture)(GL_TEXTURE_2D, s);
    // Immutable storage cannot be specified again with glTexImage2D, so the texels have to arrive
    // through a sub-image upload.
    GLX(glTexStorage2D)(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT16, 4, 4);
    std::vector<GLushort> depth16(16);
    for (size_t i = 0; i < depth16.size(); ++i) {
        // Falls from 65535 to 65535 - 15 * 4000 = 5535, so the subtraction stays positive and the
        // first texel is exactly 1.0.
        depth16[i] = GLushort(65535 - i * 4000);
    }
    GLX(glTexSubImage2D)(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depth16.data());
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    seen.add("depth storage: error 0x%x", GLX(glGetError)());
    drawQuad(gl);
    readBlock(gl, seen, "depth storage", 0, 0, 4, 4);
}

// Uploads the same four packed words under three format combinations, samples them, then
// respecifies the texture without data and records whether it can be a colour attachment.
void rgb10Textures(Gl& gl, Observations& seen)
{
    const struct {
        GLenum internal, format, type;
    } cases[] = {
        {GL_RGB10_EXT, GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV_EXT},
        {GL_RGB, GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV_EXT},
        {GL_RGBA, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV_EXT},
    };
    const char* vertex = "attribute vec4 position;\nvarying vec2 uv;\n"
                         "void main() { uv = position.xy * 0.5 + 0.5; gl_Position = position; }\n";
    const char* fragment = "precision mediump float;\nvarying vec2 uv;\nuniform sampler2D s;\n"
                           "void main() { gl_FragColor = texture2D(s, uv); }\n";
    // The sampler is never set and so stays at its initial unit 0, where the loop binds its
    // textures.
    const GLuint program = buildProgram(gl, seen, vertex, fragment);
    // Words of 2 bits alpha and 10 bits blue, green and red.
    const GLuint words[4] = {0x3FFu | (0x200u << 10) | (0x0u << 20), 0x100u | (0x3FFu << 20) | (1u << 30),
                             (0x3FFu << 10) | (2u << 30), 0x155u | (0x2AAu << 10) | (0x155u << 20)};
    for (const auto& c : cases) {
        GLuint t = 0, fb = 0;
        GLX(glGenTextures)(1, &t);
        GLX(glBindTexture)(GL_TEXTURE_2D, t);
        GLX(glTexImage2D)(GL_TEXTURE_2D, 0, GLint(c.internal), 2, 2, 0, c.format, c.type, words);
        GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        seen.add("0x%x teximage with data: 0x%x", c.internal, GLX(glGetError)());
        GLX(glUseProgram)(program);
        GLX(glViewport)(0, 0, 2, 2);
        drawQuad(gl);
        readBlock(gl, seen, "sampled", 0, 0, 2, 2);
        // A null pointer leaves the contents undefined, so from here on only errors and the
        // framebuffer status are recorded, not pixels.
        GLX(glTexImage2D)(GL_TEXTURE_2D, 0, GLint(c.internal), 8, 8, 0, c.format, c.type, nullptr);
        seen.add("0x%x teximage: 0x%x", c.internal, GLX(glGetError)());
        GLX(glGenFramebuffers)(1, &fb);
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, fb);
        GLX(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
        seen.add("0x%x attach: 0x%x status 0x%x", c.internal, GLX(glGetError)(),
                 GLX(glCheckFramebufferStatus)(GL_FRAMEBUFFER));
        // The next case draws before it makes a framebuffer of its own, so the default one has to
        // be back in place.
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
        GLX(glDeleteFramebuffers)(1, &fb);
        GLX(glDeleteTextures)(1, &t);
    }
}

// Stencil-index textures of the two cube targets, which the stencil texture
// extension offers as it does 2D ones: storage and whole-image specification,
// an upload per face, and each face's value sampled back through a 6x1 target
// whose columns look along the six axes.
void stencilCubeTextures(Gl& gl, Observations& seen)
{
    GLuint target = 0, fb = 0;
    colourTarget(gl, 6, 1, &target, &fb);
    // Each face is 2 texels of one byte wide. The default alignment of 4 would expect the second
    // row at byte 4 and misread the tightly packed data.
    GLX(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);

    const char* vertex = "#version 310 es\nin vec4 position;\nvoid main() { gl_Position = position; }\n";
    const char* axes = "const vec3 axes[6] = vec3[6](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0),"
                       " vec3(0, 0, 1), vec3(0, 0, -1));\n";
    // Stencil-index textures return unsigned integers, hence usamplerCube. gl_FragCoord.x is 0.5
    // to 5.5 across the target, so the cast picks axis 0 to 5, and dividing by 255 carries the
    // stencil value unchanged into the red byte.
    const std::string cube = std::string("#version 310 es\nprecision highp float;\nuniform highp usamplerCube s;\n"
                                         "out vec4 color;\n") +
                             axes +
                             "void main() { color = vec4(float(texture(s, axes[int(gl_FragCoord.x)]).r) / 255.0,"
                             " 0.0, 0.0, 1.0); }\n";
    // The fourth coordinate, 1.0, selects the second cube, so the six columns should read 11, 51,
    // 91, 131, 171 and 211.
    const std::string cubeArray =
        std::string("#version 310 es\n#extension GL_EXT_texture_cube_map_array : require\n"
                    "precision highp float;\nuniform highp usamplerCubeArray s;\nout vec4 color;\n") +
        axes +
        "void main() { color = vec4(float(texture(s, vec4(axes[int(gl_FragCoord.x)], 1.0)).r) / 255.0,"
        " 0.0, 0.0, 1.0); }\n";
    const GLuint cubeProgram = buildProgram(gl, seen, vertex, cube.c_str());
    const GLuint arrayProgram = buildProgram(gl, seen, vertex, cubeArray.c_str());

    // Face f of layer l holds 4 texels of 10 + 40 * f + l.
    std::vector<GLubyte> faces(2 * 6 * 4);
    for (size_t i = 0; i < faces.size(); ++i) {
        // For i = 29 the face is (29 / 4) % 6 = 1 and the layer is 29 / 24 = 1, giving 10 + 40 + 1
        // = 51. The maximum, 211, fits in a byte.
        faces[i] = GLubyte(10 + 40 * ((i / 4) % 6) + i / 24);
    }
    // Expects the texture to be bound to the given target already, and deletes it at the end, so
    // the caller must not use the name afterwards.
    const auto sample = [&](GLenum bound, GLuint texture, GLuint program, const char* what) {
        // Integer textures are incomplete with any linear filter, so both filters must be nearest.
        GLX(glTexParameteri)(bound, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GLX(glTexParameteri)(bound, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        seen.add("%s specified: error 0x%x", what, GLX(glGetError)());
        GLX(glUseProgram)(program);
        // The shaders write blue as 0, so a pixel that the draw did not reach stands out as blue
        // 255.
        GLX(glClearColor)(0.0f, 0.0f, 1.0f, 1.0f);
        GLX(glClear)(GL_COLOR_BUFFER_BIT);
        drawQuad(gl);
        readBlock(gl, seen, what, 0, 0, 6, 1);
        GLX(glDeleteTextures)(1, &texture);
    };
    for (bool storage : {true, false}) {
        GLuint t = 0;
        GLX(glGenTextures)(1, &t);
        GLX(glBindTexture)(GL_TEXTURE_CUBE_MAP, t);
        if (storage) {
            GLX(glTexStorage2D)(GL_TEXTURE_CUBE_MAP, 1, GL_STENCIL_INDEX8, 2, 2);
            seen.add("cube storage: error 0x%x", GLX(glGetError)());
        }
        // The face enums are consecutive in the order +X, -X, +Y, -Y, +Z, -Z, the order of the
        // axes array too. Only the first layer's bytes are used: face 3 starts at byte 12 and
        // holds 130.
        for (GLenum f = 0; f < 6; ++f) {
            if (storage) {
                GLX(glTexSubImage2D)(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, 0, 0, 2, 2, GL_STENCIL_INDEX,
                                     GL_UNSIGNED_BYTE, &faces[f * 4]);
            } else {
                GLX(glTexImage2D)(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_STENCIL_INDEX8, 2, 2, 0,
                                  GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &faces[f * 4]);
            }
            seen.add("cube face %u %s: error 0x%x", f, storage ? "sub-image" : "image", GLX(glGetError)());
        }
        sample(GL_TEXTURE_CUBE_MAP, t, cubeProgram, storage ? "cube storage sampled" : "cube image sampled");
    }
    for (bool storage : {true, false}) {
        GLuint t = 0;
        GLX(glGenTextures)(1, &t);
        GLX(glBindTexture)(GL_TEXTURE_CUBE_MAP_ARRAY, t);
        if (storage) {
            // The depth of a cube-map array counts faces, not cubes, so two cubes need 12.
            GLX(glTexStorage3D)(GL_TEXTURE_CUBE_MAP_ARRAY, 1, GL_STENCIL_INDEX8, 2, 2, 12);
            seen.add("cube array storage: error 0x%x", GLX(glGetError)());
            // One call uploads all 48 bytes, because the data is already ordered by cube and then
            // by face, as the array expects.
            GLX(glTexSubImage3D)(GL_TEXTURE_CUBE_MAP_ARRAY, 0, 0, 0, 0, 2, 2, 12, GL_STENCIL_INDEX,
                                 GL_UNSIGNED_BYTE, faces.data());
        } else {
            GLX(glTexImage3D)(GL_TEXTURE_CUBE_MAP_ARRAY, 0, GL_STENCIL_INDEX8, 2, 2, 12, 0, GL_STENCIL_INDEX,
                              GL_UNSIGNED_BYTE, faces.data());
        }
        seen.add("cube array %s: error 0x%x", storage ? "sub-image" : "image", GLX(glGetError)());
        sample(GL_TEXTURE_CUBE_MAP_ARRAY, t, arrayProgram,
               storage ? "cube array storage sampled" : "cube array image sampled");
    }
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
    GLX(glDeleteFramebuffers)(1, &fb);
    GLX(glDeleteTextures)(1, &target);
}

// The unpack buffer that sub-image uploads read from follows every change
// of the binding: a bind, a bind of 0, and the deletion of the bound buffer,
// after which the upload's pointer is client memory again. An upload with
// a null pointer reads the bound buffer from offset 0.
void unpackBindingChanges(Gl& gl, Observations& seen)
{
    GLuint texture = 0, fb = 0;
    // The texture being uploaded to is also the framebuffer's colour image, so each upload can be
    // read back directly without a draw.
    colourTarget(gl, 2, 2, &texture, &fb);
    // Makes 16 bytes rising by 3. Bases 10, 100 and 200 give the ranges 10 to 55, 100 to 145 and
    // 200 to 245, which do not overlap, so the pixels tell which source an upload read.
    auto image = [](unsigned char base) {
        std::vector<unsigned char> texels(16);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<unsigned char>(base + i * 3);
        return texels;
    };
    const std::vector<unsigned char> inBuffer = image(10), inClient = image(100), later = image(200);
    auto upload = [&](const char* what, const void* pixels) {
        GLX(glTexSubImage2D)(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // Only whether a buffer is bound is recorded, not its name, since names need not agree
        // between the two sides. A query that failed would leave -1 and print as a buffer.
        GLint bound = -1;
        GLX(glGetIntegerv)(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
        seen.add("%s: upload error 0x%x, bound %s", what, GLX(glGetError)(), bound == 0 ? "none" : "a buffer");
        readBlock(gl, seen, what, 0, 0, 2, 2);
    };
    GLuint pbo = 0;
    GLX(glGenBuffers)(1, &pbo);
    GLX(glBindBuffer)(GL_PIXEL_UNPACK_BUFFER, pbo);
    GLX(glBufferData)(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(inBuffer.size()), inBuffer.data(), GL_STATIC_DRAW);
    upload("bound buffer, offset 0", nullptr);
    // Deleting a bound buffer resets its binding to 0 in the current context, so the next upload
    // must read from client memory without any bind call in between.
    GLX(glDeleteBuffers)(1, &pbo);
    upload("bound buffer deleted", inClient.data());
    GLuint other = 0;
    GLX(glGenBuffers)(1, &other);
    GLX(glBindBuffer)(GL_PIXEL_UNPACK_BUFFER, other);
    GLX(glBufferData)(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(inBuffer.size()), inBuffer.data(), GL_STATIC_DRAW);
    // Unbinding leaves the buffer's contents alone, and the last step relies on them when it binds
    // the same buffer again.
    GLX(glBindBuffer)(GL_PIXEL_UNPACK_BUFFER, 0);
    upload("binding 0", later.data());
    GLX(glBindBuffer)(GL_PIXEL_UNPACK_BUFFER, other);
    // The texture holds the bytes from 200 upwards at this point, so reading back 10 to 55 proves
    // that this upload took its data from the buffer.
    upload("bound again, offset 0", nullptr);
    GLX(glBindBuffer)(GL_PIXEL_UNPACK_BUFFER, 0);
    GLX(glDeleteBuffers)(1, &other);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
    GLX(glDeleteFramebuffers)(1, &fb);
    GLX(glDeleteTextures)(1, &texture);
}

// A desktop compatibility context samples depth as luminance.
TEST(TexturesAgainstNative, DepthTexturesSampleAsRed) { expectSameAsNative(30, depthTextures, 1); }

// The desktop takes packed 2_10_10_10 words only as RGBA.
TEST(TexturesAgainstNative, PackedRgbWordsEs20) { expectSameAsNative(20, rgb10Textures, 0); }

// Stencil textures are offered on cube maps and cube-map arrays too.
TEST(TexturesAgainstNative, StencilIndexCubeTextures) { expectSameAsNative(31, stencilCubeTextures, 1); }

// The bytes go in and out as RGBA8 with no shader in between, so nothing is rounded and the
// tolerance can be 0.
TEST(TexturesAgainstNative, SubImageUploadsFollowTheUnpackBinding) { expectSameAsNative(30, unpackBindingChanges, 0); }

} // namespace
