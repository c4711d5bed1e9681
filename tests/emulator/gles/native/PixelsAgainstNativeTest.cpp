// Pixels that must match the machine's own OpenGL ES driver: copies from the
// framebuffer into texture faces of every unsized format, cube maps sampled
// in vertex shaders, and EGL images of 16-bit and 8-bit formats after one
// sibling was written. Each scenario runs through the library and through the
// driver, both on llvmpipe, and the pixels read back are compared.
#include "NativeOracleRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using nativeoracle::Driver;
using nativeoracle::Gl;
using nativeoracle::buildProgram;
using nativeoracle::drawQuad;
using nativeoracle::readBlock;
using nativeoracle::Observations;

namespace {

int g_version = 0; // the version of the running scenario (set before the fork)

void expectSameAsNative(int version, nativeoracle::Scenario scenario, int tolerance)
{
    // A Scenario is a plain function pointer without a version argument, so the version reaches it
    // through this global. The child gets its copy at the fork, which is why the assignment has to
    // come before the run.
    g_version = version;
    // The two texts guard the native lines: "linked 0" is what buildProgram writes for a failed
    // link, and "read: error 0x5" is the start of what readBlock writes for GL errors such as
    // 0x502. Matching either means the native run measured nothing useful.
    nativeoracle::expectSameAsNative(version, scenario, {tolerance, false, {}, {"linked 0", "read: error 0x5"}});
}

// Expects a Gl variable or parameter called gl at the place of use.
#define GLX(name) ORACLE_GL(gl, name)

// A framebuffer with an RGBA8 colour texture of 64 x 64 to draw read-backs into.
GLuint makeReadbackFramebuffer(Gl& gl)
{
    GLuint texture = 0;
    GLuint framebuffer = 0;
    GLX(glGenTextures)(1, &texture);
    GLX(glBindTexture)(GL_TEXTURE_2D, texture);
    // 64 x 64 is the largest block the scenarios draw and read back; smaller ones use the lower
    // left corner through the viewport.
    GLX(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLX(glGenFramebuffers)(1, &framebuffer);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
    GLX(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    GLX(glBindTexture)(GL_TEXTURE_2D, 0);
    // The new framebuffer is still bound on return, while the 2D binding of the active unit is
    // back at 0. Scenarios that bind another framebuffer afterwards have to bind this one again
    // before drawing.
    return framebuffer;
}

// ---------------------------------------------------------------------------
// Copies from the framebuffer into faces of 2D and cube-map textures.

// Fetches texel (x, y) of one face (or of the 2D texture) at one level: the
// fragment at (x + 0.5, y + 0.5) looks in the direction of that texel's centre.
#define FACE_FETCH_START                                                                                             \
    "precision highp float;\n"                                                                                       \
    "uniform samplerCube cube;\n"                                                                                    \
    "uniform sampler2D plane;\n"                                                                                     \
    "uniform float face;\n"                                                                                          \
    "uniform float size;\n"                                                                                          \
    "uniform float lod;\n"                                                                                           \
    "vec3 direction(vec2 st) {\n"                                                                                    \
    "  vec2 c = st * 2.0 - 1.0;\n"                                                                                   \
    "  vec3 d = vec3(1.0, -c.y, -c.x);\n"                                                                            \
    "  if (face > 0.5) d = vec3(-1.0, -c.y, c.x);\n"                                                                 \
    "  if (face > 1.5) d = vec3(c.x, 1.0, c.y);\n"                                                                   \
    "  if (face > 2.5) d = vec3(c.x, -1.0, -c.y);\n"                                                                 \
    "  if (face > 3.5) d = vec3(c.x, -c.y, 1.0);\n"                                                                  \
    "  if (face > 4.5) d = vec3(-c.x, -c.y, -1.0);\n"                                                                \
    "  return d;\n"                                                                                                  \
    "}\n"
// A face of -1 selects the 2D texture, and 0 to 5 a cube face. The lod uniform goes unused here:
// ES 2.0 runs test level 0, and drawing one fragment per texel already leads the implicit level of
// detail there. For size 16, the fragment at 2.5 gives st 0.15625 and c -0.6875, the centre of
// texel 2.
const char* const kFaceFetch100 =
    FACE_FETCH_START "void main() {\n"
                     "  vec2 st = gl_FragCoord.xy / size;\n"
                     "  gl_FragColor = face < -0.5 ? texture2D(plane, st) : textureCube(cube, direction(st));\n"
                     "}\n";
// The version line has to be the first of the shader, so it stands before the shared start.
// textureLod takes the level from the uniform, which lets a step look at level 1 without changing
// the texture's parameters.
const char* const kFaceFetch300 = "#version 300 es\n" FACE_FETCH_START
                                  "out vec4 colour;\n"
                                  "void main() {\n"
                                  "  vec2 st = gl_FragCoord.xy / size;\n"
                                  "  colour = face < -0.5 ? textureLod(plane, st, lod) : textureLod(cube, direction(st), lod);\n"
                                  "}\n";
// drawQuad supplies two floats per vertex; GL fills the rest of the vec4 with z 0 and w 1, so the
// quad needs no further transformation.
const char* const kQuad100 = "attribute vec4 position;\n"
                             "void main() { gl_Position = position; }\n";
const char* const kQuad300 = "#version 300 es\n"
                             "in vec4 position;\n"
                             "void main() { gl_Position = position; }\n";

// One unsized format of the copy test. The bytes are those of a texel uploaded as
// GL_UNSIGNED_BYTE: they size the upload buffers, and formats of at most 2 bytes also get steps
// whose levels are made by copies.
struct CopyFormat {
    GLenum format;
    const char* name;
    int bytes;
};

// The channels of these formats can all be taken from an RGBA framebuffer, which glCopyTexImage2D
// and glCopyTexSubImage2D require of their source.
const CopyFormat kCopyFormats[] = {{GL_LUMINANCE, "GL_LUMINANCE", 1},
                                   {GL_ALPHA, "GL_ALPHA", 1},
                                   {GL_LUMINANCE_ALPHA, "GL_LUMINANCE_ALPHA", 2},
                                   {GL_RGB, "GL_RGB", 3},
                                   {GL_RGBA, "GL_RGBA", 4}};

unsigned char patternByte(int x, int y, int channel)
{
    // Channels follow different slopes in x and y, so a shifted, flipped or channel-swapped copy
    // changes the bytes. Texel (2, 3) is 35, 53, 47, 228. For coordinates 0 to 15 the values stay
    // within a byte, so the mask changes nothing.
    const int values[4] = {x * 16 + 3, y * 16 + 5, (x + y) * 8 + 7, 250 - x * 8 - y * 2};
    return static_cast<unsigned char>(values[channel] & 0xFF);
}

// Fills the bound read framebuffer (16 x 16) with a pattern of 2 x 2 blocks
// by scissored clears.
void clearPattern(Gl& gl)
{
    // glClear ignores the viewport but obeys the scissor, which is what confines each clear to its
    // block.
    GLX(glEnable)(GL_SCISSOR_TEST);
    for (int by = 0; by < 8; ++by) {
        for (int bx = 0; bx < 8; ++bx) {
            GLX(glScissor)(bx * 2, by * 2, 2, 2);
            // Dividing by 255 makes an 8-bit channel store the pattern byte itself. Block (1, 0)
            // covers pixels 2 and 3 of rows 0 and 1 and gets 19, 5, 15, 242.
            GLX(glClearColor)(patternByte(bx, by, 0) / 255.0f, patternByte(bx, by, 1) / 255.0f,
                              patternByte(bx, by, 2) / 255.0f, patternByte(bx, by, 3) / 255.0f);
            GLX(glClear)(GL_COLOR_BUFFER_BIT);
        }
    }
    // Left enabled, the scissor would clip the later quads to the last block, at (14, 14).
    GLX(glDisable)(GL_SCISSOR_TEST);
}

// Each innermost step builds a fresh texture with its full mipmap chain, copies a small rectangle
// from a framebuffer into one level, and draws that level texel by texel into the read-back
// framebuffer. The nested loops vary size, format, 2D or cube face, source framebuffer, level and
// how the levels were made. On ES 3.0 a step also checks that the copy left pixel-store state and
// pixel buffers alone.
void copiesIntoFaces(Gl& gl, Observations& seen)
{
    const bool es3 = g_version >= 30;
    const GLuint program = buildProgram(gl, seen, es3 ? kQuad300 : kQuad100, es3 ? kFaceFetch300 : kFaceFetch100, "data");
    const GLuint readback = makeReadbackFramebuffer(gl);
    // Uploads below have tightly packed rows. A luminance level 6 texels wide has 6-byte rows,
    // where the default alignment of 4 would expect 8.
    GLX(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);

    // The source framebuffer object: an RGBA8 texture with a texel pattern.
    GLuint sourceTexture = 0;
    GLuint sourceFramebuffer = 0;
    std::vector<unsigned char> pattern(16 * 16 * 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            for (int c = 0; c < 4; ++c) {
                pattern[size_t((y * 16 + x) * 4 + c)] = patternByte(x, y, c);
            }
        }
    }
    GLX(glGenTextures)(1, &sourceTexture);
    GLX(glBindTexture)(GL_TEXTURE_2D, sourceTexture);
    GLX(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, pattern.data());
    GLX(glGenFramebuffers)(1, &sourceFramebuffer);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, sourceFramebuffer);
    GLX(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sourceTexture, 0);
    // The status goes into the compared lines, so a source that is complete on one side alone
    // shows up here rather than as odd pixels later.
    seen.add("source framebuffer: status 0x%x", GLX(glCheckFramebufferStatus)(GL_FRAMEBUFFER));
    GLuint buffers[2] = {0, 0};
    if (es3) {
        // The values differ from one another, so the texel written from this buffer later tells
        // which offset it was read from.
        const unsigned char unpackBytes[8] = {201, 202, 203, 204, 205, 206, 207, 208};
        GLX(glGenBuffers)(2, buffers);
        GLX(glBindBuffer)(GL_PIXEL_PACK_BUFFER, buffers[0]);
        // Known zeros make the bytes that a later glReadPixels skips between its rows
        // recognisable.
        const std::vector<unsigned char> zeros(64, 0);
        GLX(glBufferData)(GL_PIXEL_PACK_BUFFER, 64, zeros.data(), GL_STREAM_READ);
        GLX(glBindBuffer)(GL_PIXEL_PACK_BUFFER, 0);
        GLX(glBindBuffer)(GL_PIXEL_UNPACK_BUFFER, buffers[1]);
        GLX(glBufferData)(GL_PIXEL_UNPACK_BUFFER, sizeof unpackBytes, unpackBytes, GL_STATIC_DRAW);
        // With an unpack buffer bound, glTexImage2D would take the client pointers of the uploads
        // below as offsets into it.
        GLX(glBindBuffer)(GL_PIXEL_UNPACK_BUFFER, 0);
    }

    // 16 has a chain of power-of-two levels, and 6 one that passes through an odd size: 6, 3, 1.
    const int sizes[] = {16, 6};
    for (int size : sizes) {
        if (size != 16 && !es3) {
            continue; // ES 2.0 cube maps with mipmaps are powers of two
        }
        int levels = 1;
        // Counts levels down to 1 x 1: size 16 gives 5 levels and size 6 gives 3.
        while ((size >> levels) > 0) {
            ++levels;
        }
        for (const CopyFormat& f : kCopyFormats) {
            // -1 stands for the 2D texture and 0 to 5 for the cube faces in GL's order. The same
            // number goes to the shader as its face uniform.
            for (int target = -1; target < 6; ++target) {
                for (int fromDefault = 0; fromDefault < 2; ++fromDefault) {
                    // The low part of step picks the level and the high part how the texture is
                    // made. For GL_ALPHA on ES 3.0, steps 0 and 1 are uploads tested at levels 0
                    // and 1, and steps 2 and 3 the same levels made by copies. On ES 2.0 its steps
                    // 0 and 1 both test level 0, and GL_RGBA has step 0 alone.
                    for (int step = 0; step < (es3 ? 2 : 1) * (f.bytes <= 2 ? 2 : 1); ++step) {
                        // Luminance and alpha levels made by copies too.
                        const int level = step % (es3 ? 2 : 1);
                        const bool definedByCopy = step >= (es3 ? 2 : 1);
                        const GLenum binding = target < 0 ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
                        const GLenum face = target < 0 ? GL_TEXTURE_2D : GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + target);
                        GLuint texture = 0;
                        GLX(glGenTextures)(1, &texture);
                        // The 2D texture goes to unit 1 and the cube map to unit 0, as the plane
                        // and cube uniforms say below. Samplers of different types must not share
                        // a unit, or the draw fails with an error.
                        GLX(glActiveTexture)(target < 0 ? GL_TEXTURE1 : GL_TEXTURE0);
                        GLX(glBindTexture)(binding, texture);
                        // The whole chain, and for a cube all six faces, has to be defined because
                        // the minification filter uses mipmaps. An incomplete texture would sample
                        // as black whatever the copy did.
                        for (int l = 0; l < levels; ++l) {
                            const int s = std::max(1, size >> l);
                            // A uniform fill makes texels outside the copied rectangle easy to
                            // tell from copied ones.
                            const std::vector<unsigned char> fill(size_t(s * s * f.bytes), 0x40);
                            for (int t = 0; t < (target < 0 ? 1 : 6); ++t) {
                                const GLenum each =
                                    target < 0 ? GLenum(GL_TEXTURE_2D) : GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + t);
                                if (definedByCopy) {
                                    // Earlier steps leave the read-back framebuffer bound, and the
                                    // copy reads whichever framebuffer is bound, so the source is
                                    // bound again here.
                                    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, sourceFramebuffer);
                                    GLX(glCopyTexImage2D)(each, l, f.format, t, l, s, s, 0);
                                } else {
                                    GLX(glTexImage2D)(each, l, f.format, s, s, 0, f.format, GL_UNSIGNED_BYTE,
                                                      fill.data());
                                }
                            }
                        }
                        // Nearest filters make the drawn pixel the stored texel itself, without
                        // blending neighbours or levels.
                        GLX(glTexParameteri)(binding, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
                        GLX(glTexParameteri)(binding, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                        GLX(glTexParameteri)(binding, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                        GLX(glTexParameteri)(binding, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                        const int s = std::max(1, size >> level);
                        if (fromDefault) {
                            // Framebuffer 0 is the context's own 16 x 16 pbuffer, which the lines
                            // call "window". Its pattern is made of 2 x 2 blocks, unlike the
                            // per-texel pattern of the framebuffer object.
                            GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
                            clearPattern(gl);
                        } else {
                            GLX(glBindFramebuffer)(GL_FRAMEBUFFER, sourceFramebuffer);
                        }
                        // The rectangle is at most 4 x 3 and shrinks to fit small levels: a level
                        // of 16 gives 4 x 3, and level 1 of size 6, which is 3 texels wide, gives
                        // 2 x 1.
                        const int w = std::max(1, std::min(4, s - 1));
                        const int h = std::max(1, std::min(3, s - 2));
                        if (es3) {
                            // Pixel-store state and buffers the copy must leave as they are.
                            GLX(glBindBuffer)(GL_PIXEL_PACK_BUFFER, buffers[0]);
                            // These settings apply to transfers between client or buffer memory
                            // and GL. A framebuffer-to-texture copy must not depend on them, nor
                            // may a copy carried out in several steps leave them changed.
                            GLX(glBindBuffer)(GL_PIXEL_UNPACK_BUFFER, buffers[1]);
                            GLX(glPixelStorei)(GL_PACK_ALIGNMENT, 8);
                            GLX(glPixelStorei)(GL_PACK_ROW_LENGTH, 3);
                            GLX(glPixelStorei)(GL_UNPACK_SKIP_PIXELS, 1);
                        }
                        // The rectangle ends at the right edge and starts at row 2 on levels
                        // larger than 2. For 16 it fills columns 12 to 15 of rows 2 to 4; for 3 it
                        // fills columns 1 and 2 of row 2. Its source starts at (3, 1), so mixing
                        // up source and destination offsets changes the picture.
                        GLX(glCopyTexSubImage2D)(face, level, s - w, s > 2 ? 2 : 0, 3, 1, w, h);
                        // Taken at once, so that an error of the copy is not mistaken for one of
                        // the probes below.
                        const GLenum copyError = GLX(glGetError)();
                        seen.add("%s %s size %d level %d from %s, made by %s: copy error 0x%x", f.name,
                                 target < 0 ? "2D" : "cube face", size, level, fromDefault ? "window" : "object",
                                 definedByCopy ? "a copy" : "an upload", copyError);
                        if (es3) {
                            // With a pack buffer bound, the null pointer means offset 0. Row
                            // length 3 gives 12 bytes, rounded up to 16 by the alignment of 8, so
                            // the two rows land at bytes 0 to 7 and 16 to 23. With default state
                            // the second row would start at byte 8.
                            GLX(glReadPixels)(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                            // Skipping one pixel, the upload starts at the second texel of the
                            // unpack buffer: byte 202 for GL_LUMINANCE, and 205 to 208 for
                            // GL_RGBA. It writes texel (0, 0), which lies outside the copied
                            // rectangle, so it shows separately in the read-back.
                            GLX(glTexSubImage2D)(face, level, 0, 0, 1, 1, f.format, GL_UNSIGNED_BYTE, nullptr);
                            const auto* packed = static_cast<const unsigned char*>(
                                GLX(glMapBufferRange)(GL_PIXEL_PACK_BUFFER, 0, 64, GL_MAP_READ_BIT));
                            std::string bytes;
                            // 40 bytes take in both rows and the untouched zeros around them. A
                            // failed mapping prints no bytes, and the line then differs from one
                            // that has them.
                            for (int i = 0; i < 40 && packed != nullptr; ++i) {
                                bytes += " " + std::to_string(packed[i]);
                            }
                            // The buffer has to be unmapped before the next step's glReadPixels
                            // can write into it.
                            GLX(glUnmapBuffer)(GL_PIXEL_PACK_BUFFER);
                            seen.add("after the copy: pack buffer%s, error 0x%x", bytes.c_str(), GLX(glGetError)());
                            // The defaults must be back before readBlock, whose client pointer
                            // would otherwise count as a buffer offset, and before the next step's
                            // uploads. The unpack alignment stays 1.
                            GLX(glBindBuffer)(GL_PIXEL_PACK_BUFFER, 0);
                            GLX(glBindBuffer)(GL_PIXEL_UNPACK_BUFFER, 0);
                            GLX(glPixelStorei)(GL_PACK_ALIGNMENT, 4);
                            GLX(glPixelStorei)(GL_PACK_ROW_LENGTH, 0);
                            GLX(glPixelStorei)(GL_UNPACK_SKIP_PIXELS, 0);
                        }

                        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, readback);
                        // A viewport as large as the level gives one fragment per texel, which the
                        // shader's division by size relies on.
                        GLX(glViewport)(0, 0, s, s);
                        GLX(glUseProgram)(program);
                        GLX(glUniform1i)(GLX(glGetUniformLocation)(program, "cube"), 0);
                        GLX(glUniform1i)(GLX(glGetUniformLocation)(program, "plane"), 1);
                        GLX(glUniform1f)(GLX(glGetUniformLocation)(program, "face"), float(target));
                        GLX(glUniform1f)(GLX(glGetUniformLocation)(program, "size"), float(s));
                        // The ES 2.0 shader does not use lod, so the uniform is set for the ES 3.0
                        // program alone.
                        if (es3) {
                            GLX(glUniform1f)(GLX(glGetUniformLocation)(program, "lod"), float(level));
                        }
                        drawQuad(gl);
                        char what[96];
                        snprintf(what, sizeof what, "%s target %d size %d level %d from %s made by %s", f.name,
                                 target, size, level, fromDefault ? "window" : "object",
                                 definedByCopy ? "a copy" : "an upload");
                        // Reads the framebuffer bound for the draw, and its last line carries an
                        // error left by the drawing calls too.
                        readBlock(gl, seen, what, s, s);
                        // Deleting a bound texture sets its unit back to texture 0, so the next
                        // step starts without a leftover binding.
                        GLX(glDeleteTextures)(1, &texture);
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// A cube map sampled in the vertex shader: one point per pixel, each with its
// own direction, near face centres and edges, at several levels of detail.

const char* const kVertexCube100 = "attribute vec2 position;\n"
                                   "attribute vec3 data;\n"
                                   "uniform highp samplerCube cube;\n"
                                   "uniform float lod;\n"
                                   "uniform bool implicitLod;\n"
                                   "varying mediump vec4 colour;\n"
                                   "void main() {\n"
                                   "  gl_Position = vec4(position, 0.0, 1.0);\n"
                                   "  gl_PointSize = 1.0;\n"
                                   "  colour = implicitLod ? textureCube(cube, data) : textureCubeLod(cube, data, lod);\n"
                                   "}\n";
const char* const kVaryingColour100 = "varying mediump vec4 colour;\n"
                                      "void main() { gl_FragColor = colour; }\n";
// Vertex shaders have no screen derivatives, so the implicit form reads the base level. The point
// size of 1 keeps each vertex's result in a single pixel.
const char* const kVertexCube300 = "#version 300 es\n"
                                   "in vec2 position;\n"
                                   "in vec3 data;\n"
                                   "uniform highp samplerCube cube;\n"
                                   "uniform float lod;\n"
                                   "uniform bool implicitLod;\n"
                                   "out mediump vec4 colour;\n"
                                   "void main() {\n"
                                   "  gl_Position = vec4(position, 0.0, 1.0);\n"
                                   "  gl_PointSize = 1.0;\n"
                                   "  colour = implicitLod ? texture(cube, data) : textureLod(cube, data, lod);\n"
                                   "}\n";
const char* const kVaryingColour300 = "#version 300 es\n"
                                      "in mediump vec4 colour;\n"
                                      "out mediump vec4 result;\n"
                                      "void main() { result = colour; }\n";

// Direction of face coordinates (sc, tc) in [-1, 1] on a face (+X, -X, +Y, -Y, +Z, -Z).
void faceDirection(int face, float sc, float tc, float* d)
{
    // The component along the face's axis is fixed at 1 or -1, and the others follow GL's
    // orientation of that face. Face 0 with sc 0.5 and tc -0.25 gives (1, 0.25, -0.5). The vector
    // is not normalised, since cube sampling depends on the ratios alone. The fetch shader's
    // direction() uses the same mapping.
    const float directions[6][3] = {{1, -tc, -sc}, {-1, -tc, sc}, {sc, 1, tc}, {sc, -1, -tc}, {sc, -tc, 1}, {-sc, -tc, -1}};
    for (int i = 0; i < 3; ++i) {
        // The caller provides room for three floats.
        d[i] = directions[face][i];
    }
}

// Draws 256 points whose colours are cube map samples taken in the vertex shader, and reads the 16
// x 16 result for each combination of filters, wrap mode and level of detail. On ES 3.0 a second
// part repeats the levels of detail on textures with a restricted level range. Attribute 0 is the
// pixel position and attribute 1, bound to "data", the sampling direction.
void cubeInVertexShader(Gl& gl, Observations& seen)
{
    const bool es3 = g_version >= 30;
    const GLuint program =
        buildProgram(gl, seen, es3 ? kVertexCube300 : kVertexCube100, es3 ? kVaryingColour300 : kVaryingColour100, "data");
    const GLuint readback = makeReadbackFramebuffer(gl);
    GLint vertexUnits = 0;
    GLX(glGetIntegerv)(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &vertexUnits);
    // Recorded as 0 or 1 rather than as a count, since two drivers may offer different numbers of
    // units.
    seen.add("vertex texture units above 0: %d", vertexUnits > 0);

    // 8 x 8 faces with four levels; every face and level has its own colours
    // and a texel pattern.
    const auto faceTexels = [](int face, int level) {
        // Levels 0 to 3 are 8, 4, 2 and 1 texels wide.
        const int s = 8 >> level;
        std::vector<unsigned char> texels(size_t(s * s * 4));
        for (int y = 0; y < s; ++y) {
            for (int x = 0; x < s; ++x) {
                unsigned char* t = &texels[size_t((y * s + x) * 4)];
                // Red tells the face and column, green the level and row, and alpha the level
                // alone, so a wrong pixel hints at what was chosen wrongly. Face 2, level 1, texel
                // (3, 1) is 95, 66, 178, 205. The formulas stay between 0 and 255 for 6 faces and
                // 4 levels, so the casts do not wrap.
                t[0] = static_cast<unsigned char>(face * 40 + x * 5);
                t[1] = static_cast<unsigned char>(level * 60 + y * 6);
                t[2] = static_cast<unsigned char>(250 - face * 30 - level * 12 - ((x + y) & 1) * 20);
                t[3] = static_cast<unsigned char>(255 - level * 50);
            }
        }
        return texels;
    };
    GLuint cube = 0;
    GLX(glGenTextures)(1, &cube);
    GLX(glActiveTexture)(GL_TEXTURE0);
    GLX(glBindTexture)(GL_TEXTURE_CUBE_MAP, cube);
    for (int level = 0; level < 4; ++level) {
        for (int face = 0; face < 6; ++face) {
            // The vector returned by faceTexels lives until the end of this full expression, long
            // enough for GL to read the texels during the call.
            GLX(glTexImage2D)(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, GL_RGBA, 8 >> level, 8 >> level, 0,
                              GL_RGBA, GL_UNSIGNED_BYTE, faceTexels(face, level).data());
        }
    }
    // One point a pixel of 16 x 16: 6 faces x 36 face positions (face
    // centres, inner texels and the outermost rims), the rest repeats.
    const float positions[6] = {-0.99f, -0.93f, -0.3f, 0.12f, 0.9f, 0.995f};
    std::vector<float> points;
    std::vector<float> directions;
    for (int i = 0; i < 256; ++i) {
        // 216 is 6 faces times 36 positions. k = 100 is face 2 with remainder 28, so both indices
        // are 4 and sc and tc are 0.9. Points 216 to 255 repeat the directions of points 0 to 39
        // at other pixels.
        const int k = i % 216;
        const int face = k / 36;
        float d[3];
        faceDirection(face, positions[(k % 36) % 6], positions[(k % 36) / 6], d);
        // Turns the pixel's centre into clip coordinates: point 17 is pixel (1, 1), and 1.5 / 8 -
        // 1 is -0.8125. Aiming at centres keeps each point from falling on a pixel border.
        points.push_back((float(i % 16) + 0.5f) / 8.0f - 1.0f);
        points.push_back((float(i / 16) + 0.5f) / 8.0f - 1.0f);
        directions.insert(directions.end(), d, d + 3);
    }
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, readback);
    GLX(glViewport)(0, 0, 16, 16);
    GLX(glUseProgram)(program);
    GLX(glUniform1i)(GLX(glGetUniformLocation)(program, "cube"), 0);
    GLX(glBindBuffer)(GL_ARRAY_BUFFER, 0);
    // These are client pointers that GL reads at each draw, so points and directions must not be
    // resized or destroyed before the last glDrawArrays of the scenario.
    GLX(glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 0, points.data());
    GLX(glVertexAttribPointer)(1, 3, GL_FLOAT, GL_FALSE, 0, directions.data());
    GLX(glEnableVertexAttribArray)(0);
    GLX(glEnableVertexAttribArray)(1);

    // The driver's contexts for ES 2.0 are ES 3.x contexts and filter across
    // face edges, where ES 2.0 samples each face alone: on ES 2.0 only the
    // filters that never reach past a face are compared.
    const GLenum minFilters[] = {GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR,
                                 GL_LINEAR};
    const GLenum magFilters[] = {GL_NEAREST, GL_LINEAR};
    // The order of the filter arrays matters: ES 2.0 takes the first two minification filters and
    // the first magnification filter, which pick one texel per level and so stay on one face.
    const size_t filterCount = es3 ? 4 : 2;
    const GLenum wraps[] = {GL_CLAMP_TO_EDGE, GL_REPEAT, GL_MIRRORED_REPEAT};
    // -1 selects the magnification filter, the fractions lie between two levels, and 6 is past the
    // last level, 3, and must be clamped to it.
    const float lods[] = {-1.0f, 0.0f, 0.4f, 1.0f, 1.7f, 2.5f, 6.0f};
    for (GLenum minFilter : std::vector<GLenum>(minFilters, minFilters + filterCount)) {
        for (GLenum magFilter : std::vector<GLenum>(magFilters, magFilters + (es3 ? 2 : 1))) {
            for (GLenum wrap : wraps) {
                GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, minFilter);
                GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, magFilter);
                GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, wrap);
                GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, wrap);
                // l = -1 is the pass with the implicit level. The cast to int is needed: compared
                // with the unsigned sizeof result, -1 would turn into a huge number and the loop
                // would not run at all.
                for (int l = -1; l < int(sizeof lods / sizeof lods[0]); ++l) {
                    GLX(glUniform1i)(GLX(glGetUniformLocation)(program, "implicitLod"), l < 0);
                    GLX(glUniform1f)(GLX(glGetUniformLocation)(program, "lod"), l < 0 ? 0.0f : lods[l]);
                    // Transparent black makes a point that was not drawn visible, as the texels
                    // have an alpha of at least 105.
                    GLX(glClearColor)(0, 0, 0, 0);
                    GLX(glClear)(GL_COLOR_BUFFER_BIT);
                    GLX(glDrawArrays)(GL_POINTS, 0, 256);
                    char what[96];
                    // The string made by std::to_string is a temporary that lasts until snprintf
                    // has returned, so its c_str() is valid here.
                    snprintf(what, sizeof what, "min 0x%x mag 0x%x wrap 0x%x lod %s", minFilter, magFilter, wrap,
                             l < 0 ? "implicit" : std::to_string(lods[l]).c_str());
                    readBlock(gl, seen, what, 16, 16);
                }
            }
        }
    }
    // Base levels and immutable storage belong to ES 3.0, so ES 2.0 runs end here.
    if (g_version < 30) {
        return;
    }
    // ES 3.0 level ranges: a base level above 0, and immutable storage of
    // two levels, whose last level ends the chain.
    GLuint immutable = 0;
    // Unit 0 is still active, so binding this texture replaces the first cube map there and the
    // program's sampler needs no change.
    GLX(glGenTextures)(1, &immutable);
    GLX(glBindTexture)(GL_TEXTURE_CUBE_MAP, immutable);
    GLX(glTexStorage2D)(GL_TEXTURE_CUBE_MAP, 2, GL_RGBA8, 8, 8);
    for (int level = 0; level < 2; ++level) {
        for (int face = 0; face < 6; ++face) {
            // Immutable storage cannot be given new images with glTexImage2D; its texels are
            // filled with sub-image uploads.
            GLX(glTexSubImage2D)(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, 0, 0, 8 >> level, 8 >> level,
                                 GL_RGBA, GL_UNSIGNED_BYTE, faceTexels(face, level).data());
        }
    }
    const struct {
        GLuint texture;
        GLint baseLevel;
        // The cube keeps its four levels but starts at level 1, so lod 0 now reads the 4 x 4
        // faces. The immutable one has levels 0 and 1, so the larger lods must stop at level 1.
        const char* name;
    } ranges[] = {{cube, 1, "base level 1"}, {immutable, 0, "two immutable levels"}};
    for (const auto& range : ranges) {
        GLX(glBindTexture)(GL_TEXTURE_CUBE_MAP, range.texture);
        // Level of detail counts from this base, so the same lods array reaches other levels than
        // in the loop above.
        GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, range.baseLevel);
        GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
        GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        for (int l = -1; l < int(sizeof lods / sizeof lods[0]); ++l) {
            GLX(glUniform1i)(GLX(glGetUniformLocation)(program, "implicitLod"), l < 0);
            GLX(glUniform1f)(GLX(glGetUniformLocation)(program, "lod"), l < 0 ? 0.0f : lods[l]);
            // The clear colour is still the transparent black set in the loops above.
            GLX(glClear)(GL_COLOR_BUFFER_BIT);
            GLX(glDrawArrays)(GL_POINTS, 0, 256);
            char what[96];
            snprintf(what, sizeof what, "%s lod %s", range.name, l < 0 ? "implicit" : std::to_string(lods[l]).c_str());
            readBlock(gl, seen, what, 16, 16);
        }
    }
}


// ---------------------------------------------------------------------------
// EGL images: one sibling written, the others read.

const char* const kTextured100 = "attribute vec4 position;\n"
                                 "varying vec2 st;\n"
                                 "void main() { gl_Position = position; st = position.xy * 0.5 + 0.5; }\n";
// With a viewport as large as the image, each fragment samples the centre of the texel at its own
// position, so the read-back shows the image one to one.
const char* const kTexturedFragment100 = "precision mediump float;\n"
                                         "uniform sampler2D image;\n"
                                         "varying vec2 st;\n"
                                         "void main() { gl_FragColor = texture2D(image, st); }\n";

// Describes the source of an image and the data used to fill and write it. The renderbuffer flag
// decides which kind of GL object writeOneImage creates and which EGL target it passes.
struct ImageFormat {
    const char* name;
    bool renderbuffer;
    GLenum internalformat; // renderbuffer storage, or texture internal format
    GLenum format;         // the data format of texture uploads and writes
    GLenum type;           // the packed type of the format, or GL_UNSIGNED_BYTE
};

// Texture rows use unsized internal formats equal to their data format, as ES 2.0 demands, with
// the type giving the precision. Renderbuffer storage takes sized formats, so those rows name one.
const ImageFormat kImageFormats[] = {
    {"texture RGB 565", false, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {"texture RGBA 5551", false, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {"texture RGBA 4444", false, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {"texture RGB 888", false, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
    {"texture RGBA 8888", false, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    {"renderbuffer GL_RGB565", true, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {"renderbuffer GL_RGB5_A1", true, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {"renderbuffer GL_RGBA4", true, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {"renderbuffer GL_RGBA8_OES", true, GL_RGBA8_OES, GL_RGBA, GL_UNSIGNED_BYTE},
};

// Texel data of a w x h block in the format, from a gradient pattern.
std::vector<unsigned char> imageData(GLenum format, GLenum type, int w, int h, int seed)
{
    std::vector<unsigned char> data;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The factors and the seed give the channels different gradients, each a multiple of
            // 1/63 between 0 and 1. Pixel (1, 0) with seed 1 has r 48/63, g 7/63, b 14/63 and a
            // 8/63. A different seed keeps a later write distinguishable from the first contents.
            const float r = float((x * 37 + seed * 11) % 64) / 63.0f;
            const float g = float((y * 29 + seed * 7) % 64) / 63.0f;
            const float b = float((x * 13 + y * 17 + seed) % 64) / 63.0f;
            const float a = float((x * 5 + y * 3 + seed * 3) % 64) / 63.0f;
            unsigned value = 0;
            switch (type) {
            case GL_UNSIGNED_SHORT_5_6_5:
                // Red takes the top five bits, green six, blue the low five. The pixel above
                // becomes 24, 7 and 7, packed as 0xC0E7.
                value = unsigned(std::lround(r * 31)) << 11 | unsigned(std::lround(g * 63)) << 5 |
                        unsigned(std::lround(b * 31));
                break;
            case GL_UNSIGNED_SHORT_5_5_5_1:
                // Alpha has a single bit, set when a is above one half.
                value = unsigned(std::lround(r * 31)) << 11 | unsigned(std::lround(g * 31)) << 6 |
                        unsigned(std::lround(b * 31)) << 1 | (a > 0.5f ? 1u : 0u);
                break;
            case GL_UNSIGNED_SHORT_4_4_4_4:
                value = unsigned(std::lround(r * 15)) << 12 | unsigned(std::lround(g * 15)) << 8 |
                        unsigned(std::lround(b * 15)) << 4 | unsigned(std::lround(a * 15));
                break;
            default: {
                const float channels[4] = {r, g, b, a};
                for (int c = 0; c < (format == GL_RGB ? 3 : 4); ++c) {
                    data.push_back(static_cast<unsigned char>(std::lround(channels[c] * 255)));
                }
                // Continues the x loop, not the switch, so the two-byte write below is skipped for
                // byte formats that have already added their channels.
                continue;
            }
            }
            // GL reads packed types as shorts in the machine's own byte order, and low byte first
            // matches a little-endian one. Rows get no padding, so callers set an unpack alignment
            // of 1.
            data.push_back(static_cast<unsigned char>(value & 0xFF));
            data.push_back(static_cast<unsigned char>(value >> 8));
        }
    }
    return data;
}

// Shows the image through two new targets: a texture drawn into the
// read-back framebuffer and a renderbuffer read directly.
void showImage(Gl& gl, Observations& seen, GLuint textured, GLuint readback, EGLImageKHR image,
               const char* name, int width, int height, const char* when)
{
    char what[128];
    GLuint texture = 0;
    GLX(glGenTextures)(1, &texture);
    GLX(glBindTexture)(GL_TEXTURE_2D, texture);
    // The texture takes the image's storage as its level 0 instead of getting a copy of its own,
    // so what is drawn below is the image's current contents.
    GLX(glEGLImageTargetTexture2DOES)(GL_TEXTURE_2D, image);
    seen.add("%s %s: texture target error 0x%x", name, when, GLX(glGetError)());
    // The default minification filter needs mipmaps, which this single-level texture lacks;
    // without the change it would be incomplete and sample as black.
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The block is read from the read-back framebuffer, so width and height may not exceed its 64.
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, readback);
    GLX(glViewport)(0, 0, width, height);
    // The program's image sampler reads unit 0, so callers keep that unit active for the bindings
    // made here.
    GLX(glUseProgram)(textured);
    drawQuad(gl);
    snprintf(what, sizeof what, "%s %s through a texture", name, when);
    readBlock(gl, seen, what, width, height);
    GLX(glBindTexture)(GL_TEXTURE_2D, 0);
    GLX(glDeleteTextures)(1, &texture);

    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
    GLX(glGenRenderbuffers)(1, &renderbuffer);
    GLX(glBindRenderbuffer)(GL_RENDERBUFFER, renderbuffer);
    // The second route involves no shader or sampler: attached to a framebuffer, the image's own
    // storage is read directly. A difference in one route but not the other narrows down where it
    // arises.
    GLX(glEGLImageTargetRenderbufferStorageOES)(GL_RENDERBUFFER, image);
    seen.add("%s %s: renderbuffer target error 0x%x", name, when, GLX(glGetError)());
    GLX(glGenFramebuffers)(1, &framebuffer);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
    GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    snprintf(what, sizeof what, "%s %s through a renderbuffer", name, when);
    readBlock(gl, seen, what, width, height);
    // Leaves framebuffer 0 bound, so code after this call that draws elsewhere binds its own
    // target.
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
    GLX(glDeleteFramebuffers)(1, &framebuffer);
    GLX(glDeleteRenderbuffers)(1, &renderbuffer);
}

// Names the sibling a write goes through: a texture or a renderbuffer newly made from the image,
// or the texture the image was created from. The renderbuffer is written by a clear, the two
// textures by a sub-image upload.
enum class Writer { NewTextureTarget, NewRenderbufferTarget, Source };

// Makes an image of the format, shows it, writes it through one sibling and
// shows it again through new targets.
void writeOneImage(Gl& gl, Observations& seen, GLuint textured, GLuint readback, const ImageFormat& f,
                   const char* name, int w, int h, GLenum writeType, Writer writer)
{
    const EGLDisplay display = GLX(eglGetCurrentDisplay)();
    const EGLContext context = GLX(eglGetCurrentContext)();
    // The function type is given explicitly because eglext.h declares the prototypes ORACLE_GL
    // relies on only when EGL_EGLEXT_PROTOTYPES is defined, which the shared header does not do.
    auto createImage = gl.fn<PFNEGLCREATEIMAGEKHRPROC>("eglCreateImageKHR");
    auto destroyImage = gl.fn<PFNEGLDESTROYIMAGEKHRPROC>("eglDestroyImageKHR");
    // The source: a texture with a pattern, or a renderbuffer cleared in
    // four quadrants.
    GLuint source = 0;
    EGLImageKHR image = EGL_NO_IMAGE_KHR;
    if (!f.renderbuffer) {
        GLX(glGenTextures)(1, &source);
        GLX(glBindTexture)(GL_TEXTURE_2D, source);
        const std::vector<unsigned char> data = imageData(f.format, f.type, w, h, 1);
        GLX(glTexImage2D)(GL_TEXTURE_2D, 0, f.internalformat, w, h, 0, f.format, f.type, data.data());
        GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        // EGL takes the GL object's name in a pointer-typed parameter, so the number is widened to
        // uintptr_t first and then reinterpreted.
        image = createImage(display, context, EGL_GL_TEXTURE_2D_KHR,
                            reinterpret_cast<EGLClientBuffer>(static_cast<uintptr_t>(source)), nullptr);
    } else {
        GLuint framebuffer = 0;
        GLX(glGenRenderbuffers)(1, &source);
        GLX(glBindRenderbuffer)(GL_RENDERBUFFER, source);
        GLX(glRenderbufferStorage)(GL_RENDERBUFFER, f.internalformat, w, h);
        GLX(glGenFramebuffers)(1, &framebuffer);
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
        // A renderbuffer has no upload call, so its first contents are drawn by clears through a
        // temporary framebuffer.
        GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                       GL_RENDERBUFFER, source);
        GLX(glEnable)(GL_SCISSOR_TEST);
        for (int q = 0; q < 4; ++q) {
            // The size is rounded up so that odd images are covered to the edge. For 33 x 17 the
            // offsets are 16 and 8 and the size 17 x 9, reaching column 32 and row 16; where
            // quadrants overlap, the later clear wins.
            GLX(glScissor)((q % 2) * (w / 2), (q / 2) * (h / 2), w - w / 2, h - h / 2);
            // Red rises from 0.2 to 0.8, green falls from 0.9 to 0.3 and alpha rises from 0.25 to
            // 1, so the quadrants stay distinct even in 4-bit channels.
            GLX(glClearColor)(0.2f + 0.2f * float(q), 0.9f - 0.2f * float(q), 0.5f, 0.25f * float(q + 1));
            GLX(glClear)(GL_COLOR_BUFFER_BIT);
        }
        GLX(glDisable)(GL_SCISSOR_TEST);
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
        // The renderbuffer outlives the framebuffer it was attached to; its name is kept in
        // source.
        GLX(glDeleteFramebuffers)(1, &framebuffer);
        image = createImage(display, context, EGL_GL_RENDERBUFFER_KHR,
                            reinterpret_cast<EGLClientBuffer>(static_cast<uintptr_t>(source)), nullptr);
    }
    seen.add("%s: image made %d, EGL error 0x%x, GL error 0x%x", name, image != EGL_NO_IMAGE_KHR,
             GLX(eglGetError)(), GLX(glGetError)());
    // Nothing further can be compared without an image. If one side alone stops here, its run has
    // fewer lines, which runOnBoth reports.
    if (image == EGL_NO_IMAGE_KHR) {
        return;
    }
    // Showing the image first records what it held, and makes a driver use its contents before the
    // write. A result kept from this use would be seen as stale in the second show.
    showImage(gl, seen, textured, readback, image, name, w, h, "as made");

    // The write, through a sibling that is deleted right after it.
    if (writer == Writer::NewTextureTarget || writer == Writer::Source) {
        // Writer::Source keeps the original texture here, and the comparison with source further
        // down then decides against deleting it.
        GLuint texture = source;
        if (writer == Writer::NewTextureTarget) {
            GLX(glGenTextures)(1, &texture);
            GLX(glBindTexture)(GL_TEXTURE_2D, texture);
            GLX(glEGLImageTargetTexture2DOES)(GL_TEXTURE_2D, image);
        }
        GLX(glBindTexture)(GL_TEXTURE_2D, texture);
        // Seed 5 makes the block differ from the seed 1 contents around it. The write type may
        // differ from the type the image was made with, in which case GL has to convert the bytes
        // to the stored precision.
        const std::vector<unsigned char> data = imageData(f.format, writeType, 7, 9, 5);
        // The 7 x 9 block stays inside the sizes in use: in 16 x 16 it starts at (5, 4) and ends
        // at (11, 12), and in 33 x 17 at (11, 4) and (17, 12).
        GLX(glTexSubImage2D)(GL_TEXTURE_2D, 0, w / 3, h / 4, 7, 9, f.format, writeType, data.data());
        seen.add("%s: sub-image error 0x%x", name, GLX(glGetError)());
        GLX(glBindTexture)(GL_TEXTURE_2D, 0);
        if (texture != source) {
            // Deleting one sibling must not take the written texels with it, since the image still
            // refers to the storage.
            GLX(glDeleteTextures)(1, &texture);
        }
    } else {
        GLuint renderbuffer = 0;
        GLuint framebuffer = 0;
        GLX(glGenRenderbuffers)(1, &renderbuffer);
        GLX(glBindRenderbuffer)(GL_RENDERBUFFER, renderbuffer);
        GLX(glEGLImageTargetRenderbufferStorageOES)(GL_RENDERBUFFER, image);
        GLX(glGenFramebuffers)(1, &framebuffer);
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
        GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                       GL_RENDERBUFFER, renderbuffer);
        GLX(glViewport)(0, 0, w, h);
        GLX(glClearColor)(0.3f, 0.5f, 0.3f, 1.0f);
        // The scissor test is off at this point, so the clear replaces the whole image and not
        // just a block.
        GLX(glClear)(GL_COLOR_BUFFER_BIT);
        // GL keeps an error until it is asked for, so this also reports one from attaching the
        // image or the framebuffer above.
        seen.add("%s: clear error 0x%x", name, GLX(glGetError)());
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
        GLX(glDeleteFramebuffers)(1, &framebuffer);
        GLX(glDeleteRenderbuffers)(1, &renderbuffer);
    }
    // Targets made after the writing sibling is finished can get the new texels only from the
    // storage the siblings share.
    showImage(gl, seen, textured, readback, image, name, w, h, "after the write");
    // The source is deleted after the image, so it exists for as long as the image made from it.
    seen.add("%s: destroyed %d", name, destroyImage(display, image));
    if (f.renderbuffer) {
        GLX(glDeleteRenderbuffers)(1, &source);
    } else {
        GLX(glDeleteTextures)(1, &source);
    }
    // Catches errors of the clean-up, which would otherwise be counted against the next case.
    seen.add("%s: end error 0x%x", name, GLX(glGetError)());
}

// Sets up the program, read-back framebuffer and unpack state that writeOneImage and showImage
// rely on, then walks through sizes, formats and write types for a single Writer.
void imageSiblingsWritten(Gl& gl, Observations& seen, Writer writer)
{
    const GLuint textured = buildProgram(gl, seen, kTextured100, kTexturedFragment100, "data");
    const GLuint readback = makeReadbackFramebuffer(gl);
    GLX(glUseProgram)(textured);
    GLX(glUniform1i)(GLX(glGetUniformLocation)(textured, "image"), 0);
    GLX(glActiveTexture)(GL_TEXTURE0);
    // imageData packs its rows tightly; three-byte texels at width 33 make rows of 99 bytes, which
    // the default alignment of 4 would misread.
    GLX(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    // 64 x 64 fills the read-back framebuffer completely, and 33 x 17 has odd sides that are no
    // powers of two.
    const int sizes[][2] = {{16, 16}, {64, 64}, {33, 17}};
    for (const auto& size : sizes) {
        const int w = size[0];
        const int h = size[1];
        for (const ImageFormat& f : kImageFormats) {
            // Texture writes carry the image's own packed type or bytes.
            const GLenum writeTypes[] = {f.type, GL_UNSIGNED_BYTE};
            for (GLenum writeType : writeTypes) {
                // A renderbuffer source has no sub-image upload, so Writer::Source leaves those
                // formats out. A clear carries no data type, so the renderbuffer writer does not
                // repeat a format for bytes. A 565 texture written through a new texture runs
                // twice, as 0x8363 and as 0x1401.
                if ((writer == Writer::Source && f.renderbuffer) ||
                    (writeType == GL_UNSIGNED_BYTE && (writer == Writer::NewRenderbufferTarget || f.type == writeType))) {
                    continue;
                }
                char name[96];
                // The name includes the size and write type, which makes a differing line identify
                // its case.
                snprintf(name, sizeof name, "%s %dx%d written as 0x%x", f.name, w, h, writeType);
                writeOneImage(gl, seen, textured, readback, f, name, w, h, writeType, writer);
            }
        }
    }
}

// A target made before its source is written shows the write when it is
// next drawn.
void imageSourceWrittenUnderATarget(Gl& gl, Observations& seen)
{
    // The image uniform is not set here: it starts at 0, which is also the unit active in a new
    // context.
    const GLuint textured = buildProgram(gl, seen, kTextured100, kTexturedFragment100, "data");
    const GLuint readback = makeReadbackFramebuffer(gl);
    GLX(glUseProgram)(textured);
    GLX(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    auto createImage = gl.fn<PFNEGLCREATEIMAGEKHRPROC>("eglCreateImageKHR");
    for (const ImageFormat& f : kImageFormats) {
        // The write below is a texture upload into the source, so renderbuffer formats are left
        // out.
        if (f.renderbuffer) {
            continue;
        }
        // The first texture is the source and the second the target that shares its storage.
        GLuint textures[2] = {0, 0};
        GLX(glGenTextures)(2, textures);
        GLX(glBindTexture)(GL_TEXTURE_2D, textures[0]);
        const std::vector<unsigned char> data = imageData(f.format, f.type, 16, 16, 1);
        GLX(glTexImage2D)(GL_TEXTURE_2D, 0, f.internalformat, 16, 16, 0, f.format, f.type, data.data());
        const EGLImageKHR image =
            createImage(GLX(eglGetCurrentDisplay)(), GLX(eglGetCurrentContext)(), EGL_GL_TEXTURE_2D_KHR,
                        reinterpret_cast<EGLClientBuffer>(static_cast<uintptr_t>(textures[0])), nullptr);
        GLX(glBindTexture)(GL_TEXTURE_2D, textures[1]);
        // The target is tied to the image before the write and is not tied to it again afterwards.
        GLX(glEGLImageTargetTexture2DOES)(GL_TEXTURE_2D, image);
        GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, readback);
        GLX(glViewport)(0, 0, 16, 16);
        // This draw makes the driver use the target's first contents, so the second draw shows
        // whether the later write reaches a texture already in use.
        drawQuad(gl);
        char what[96];
        snprintf(what, sizeof what, "%s target before the write", f.name);
        readBlock(gl, seen, what, 16, 16);
        GLX(glBindTexture)(GL_TEXTURE_2D, textures[0]);
        const std::vector<unsigned char> written = imageData(f.format, f.type, 7, 9, 5);
        // The block covers columns 3 to 9 and rows 2 to 10, leaving a rim of the first pattern on
        // each side that must stay unchanged.
        GLX(glTexSubImage2D)(GL_TEXTURE_2D, 0, 3, 2, 7, 9, f.format, f.type, written.data());
        GLX(glBindTexture)(GL_TEXTURE_2D, textures[1]);
        drawQuad(gl);
        snprintf(what, sizeof what, "%s target after the source was written", f.name);
        // Errors of the calls since the last read are not noted one by one; they surface in the
        // error line that ends this block, where a native 0x5 error also fails the comparison.
        readBlock(gl, seen, what, 16, 16);
        gl.fn<PFNEGLDESTROYIMAGEKHRPROC>("eglDestroyImageKHR")(GLX(eglGetCurrentDisplay)(), image);
        GLX(glDeleteTextures)(2, textures);
    }
}

// A Scenario cannot carry extra arguments, being a plain function pointer, so each Writer gets a
// small function of its own.
void imageWrittenThroughATexture(Gl& gl, Observations& seen)
{
    imageSiblingsWritten(gl, seen, Writer::NewTextureTarget);
}
void imageWrittenThroughARenderbuffer(Gl& gl, Observations& seen)
{
    imageSiblingsWritten(gl, seen, Writer::NewRenderbufferTarget);
}
void imageWrittenThroughItsSource(Gl& gl, Observations& seen) { imageSiblingsWritten(gl, seen, Writer::Source); }

} // namespace

// ---------------------------------------------------------------------------
// GL_EXT_texture_border_clamp: the colour outside a texture, from its own
// parameters and from a sampler object.

const char* const kBorderFragment100 = "precision mediump float;\n"
                                       "uniform sampler2D image;\n"
                                       "varying vec2 st;\n"
                                       "void main() { gl_FragColor = texture2D(image, st * 2.0 - 0.5); }\n";

// The shader maps the quad to coordinates from -0.5 to 1.5, so the texture fills the middle. In
// the 8 x 8 viewport pixel 0 samples -0.375 and pixel 6 samples 1.125, both outside, while pixels
// 2 and 3 show the first texel and 4 and 5 the second. The outer two pixels on each side therefore
// show what the wrap mode yields.
void borderColours(Gl& gl, Observations& seen)
{
    const GLuint program = buildProgram(gl, seen, kTextured100, kBorderFragment100, "data");
    const GLuint readback = makeReadbackFramebuffer(gl);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, readback);
    GLX(glViewport)(0, 0, 8, 8);
    GLX(glUseProgram)(program);
    GLX(glUniform1i)(GLX(glGetUniformLocation)(program, "image"), 0);
    // Four RGBA texels of 2 x 2, each a different colour and none equal to a border colour used
    // below.
    const unsigned char texels[] = {200, 40, 40, 255, 40, 200, 40, 255, 40, 40, 200, 255, 200, 200, 40, 255};
    GLuint texture = 0;
    GLX(glGenTextures)(1, &texture);
    GLX(glBindTexture)(GL_TEXTURE_2D, texture);
    GLX(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER_EXT);
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER_EXT);
    const GLfloat colour[] = {0.25f, 0.5f, 1.0f, 1.0f};
    GLX(glTexParameterfv)(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR_EXT, colour);
    seen.add("texture border: error 0x%x", GLX(glGetError)());
    drawQuad(gl);
    readBlock(gl, seen, "texture border", 8, 8);

    // Integer border colours are normalised: the largest int means 1.0 and 1073741824 about 0.5,
    // so this border is (1, 0, 0.5, 1).
    const GLint normalised[] = {2147483647, 0, 1073741824, 2147483647};
    GLX(glTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR_EXT, normalised);
    drawQuad(gl);
    readBlock(gl, seen, "normalised integers", 8, 8);

    GLuint sampler = 0;
    GLX(glGenSamplers)(1, &sampler);
    GLX(glSamplerParameteri)(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLX(glSamplerParameteri)(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GLX(glSamplerParameteri)(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER_EXT);
    // Repeating in T but not in S leaves the border on the left and right sides alone; above and
    // below, the texture continues. A sampler whose wrap modes were ignored would give the earlier
    // picture.
    GLX(glSamplerParameteri)(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const GLfloat samplerColour[] = {1.0f, 0.0f, 0.5f, 1.0f};
    GLX(glSamplerParameterfv)(sampler, GL_TEXTURE_BORDER_COLOR_EXT, samplerColour);
    // While bound to unit 0, the sampler's filters, wrap modes and border colour replace the
    // texture's own, so the colour shown must change to samplerColour.
    GLX(glBindSampler)(0, sampler);
    seen.add("sampler border: error 0x%x", GLX(glGetError)());
    drawQuad(gl);
    readBlock(gl, seen, "sampler border", 8, 8);
    // Unbinding gives the texture's own parameters effect again.
    GLX(glBindSampler)(0, 0);
}

// No tolerance: nearest fetches of 8-bit texels involve no blending, so the numbers have to be
// equal.
TEST(PixelsAgainstNative, CopiesIntoFacesOfEveryUnsizedFormatEs20) { expectSameAsNative(20, copiesIntoFaces, 0); }

TEST(PixelsAgainstNative, CopiesIntoFacesOfEveryUnsizedFormatEs30) { expectSameAsNative(30, copiesIntoFaces, 0); }

// The tolerance of 1 allows for a half value such as 0.5, which is 127.5 in 8 bits, being rounded
// either way.
TEST(PixelsAgainstNative, BorderColoursEs30) { expectSameAsNative(30, borderColours, 1); }

// Blending between levels rounds in the sampler and again in the framebuffer, hence the tolerance
// of 1.
TEST(PixelsAgainstNative, CubeMapsSampledInVertexShadersEs20) { expectSameAsNative(20, cubeInVertexShader, 1); }

TEST(PixelsAgainstNative, CubeMapsSampledInVertexShadersEs30) { expectSameAsNative(30, cubeInVertexShader, 1); }

// Faces of one colour each, sampled with linear filtering just inside the
// rim of +X. ES 3.0 filters across the edge into the neighbouring face; ES
// 2.0 clamps to the face's own texels, so the face colour comes back whole.
void cubeFaceRims(Gl& gl, Observations& seen)
{
    // The version picks the shader language here, as in cubeInVertexShader; filtering at the edges
    // is left to the context and the library.
    const bool es3 = g_version >= 30;
    const GLuint program = buildProgram(gl, seen, es3 ? kVertexCube300 : kVertexCube100,
                                        es3 ? kVaryingColour300 : kVaryingColour100, "data");
    const GLuint readback = makeReadbackFramebuffer(gl);
    GLuint cube = 0;
    GLX(glGenTextures)(1, &cube);
    GLX(glBindTexture)(GL_TEXTURE_CUBE_MAP, cube);
    for (int face = 0; face < 6; ++face) {
        std::vector<unsigned char> texels(4 * 4 * 4, 0);
        for (size_t i = 0; i < texels.size(); i += 4) {
            // Gives +X, -X and +Y full red, green and blue, and -Y, +Z and -Z the same channels at
            // 128. Next to the full red of +X, a neighbour's share thus shows as less red, with
            // blue or green added where the neighbour has it.
            texels[i + size_t(face % 3)] = face < 3 ? 255 : 128;
            texels[i + 3] = 255;
        }
        GLX(glTexImage2D)(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGBA, 4, 4, 0, GL_RGBA,
                          GL_UNSIGNED_BYTE, texels.data());
    }
    // The faces have one level, so both filters avoid mipmaps to keep the cube map complete.
    GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Four points: +X near its edges with +Y, -Y, +Z and -Z.
    const float points[] = {-0.75f, 0, -0.25f, 0, 0.25f, 0, 0.75f, 0};
    float directions[12];
    // tc -0.99 gives the direction (1, 0.99, 0), close to +Y. On a 4-texel face that is coordinate
    // 3.98, or 0.48 texels past the last centre at 3.5, so filtering across the edge takes 48
    // percent from the neighbour. The order of these calls is the order of the rims.
    faceDirection(0, 0.0f, -0.99f, directions);
    faceDirection(0, 0.0f, 0.99f, directions + 3);
    faceDirection(0, -0.99f, 0.0f, directions + 6);
    faceDirection(0, 0.99f, 0.0f, directions + 9);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, readback);
    GLX(glViewport)(0, 0, 4, 1);
    GLX(glUseProgram)(program);
    GLX(glUniform1i)(GLX(glGetUniformLocation)(program, "cube"), 0);
    // The explicit form with lod 0 is used, so the result does not depend on how an implicit level
    // is chosen.
    GLX(glUniform1i)(GLX(glGetUniformLocation)(program, "implicitLod"), 0);
    GLX(glUniform1f)(GLX(glGetUniformLocation)(program, "lod"), 0.0f);
    GLX(glBindBuffer)(GL_ARRAY_BUFFER, 0);
    GLX(glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 0, points);
    GLX(glVertexAttribPointer)(1, 3, GL_FLOAT, GL_FALSE, 0, directions);
    GLX(glEnableVertexAttribArray)(0);
    GLX(glEnableVertexAttribArray)(1);
    GLX(glClearColor)(0, 0, 0, 0);
    GLX(glClear)(GL_COLOR_BUFFER_BIT);
    GLX(glDrawArrays)(GL_POINTS, 0, 4);
    unsigned char pixels[16] = {};
    // Four RGBA pixels fill the 16 bytes exactly.
    GLX(glReadPixels)(0, 0, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    for (int i = 0; i < 4; ++i) {
        seen.add("rim %d: %d %d %d %d", i, pixels[i * 4], pixels[i * 4 + 1], pixels[i * 4 + 2], pixels[i * 4 + 3]);
    }
}

// Runs the library alone against written-out values, because the native driver filters across face
// edges even for an ES 2.0 request and cannot serve as the reference.
TEST(PixelsAgainstNative, CubeFaceRimsStayOnTheirFaceEs20)
{
    // run() is called directly here, so the version and the compiler path, which
    // expectSameAsNative and runOnBoth set for the other tests, have to be set by hand before the
    // fork.
    g_version = 20;
    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", nativeoracle::kCompilerManagerDir, 1);
    const nativeoracle::Result library = nativeoracle::run(Driver::Library, 20, false, cubeFaceRims);
    ASSERT_EQ("", library.failure);
    // Full red of +X at each rim: a share of the neighbour would lower the 255 or add another
    // channel. Comparing whole vectors also checks the number and order of lines.
    const std::vector<std::string> expected = {"program linked 1", "rim 0: 255 0 0 255", "rim 1: 255 0 0 255",
                                               "rim 2: 255 0 0 255", "rim 3: 255 0 0 255"};
    EXPECT_EQ(expected, library.lines);
}

// The same rims on ES 3.0 take nearly half of the neighbouring face.
TEST(PixelsAgainstNative, CubeFaceRimsFilterAcrossEdgesEs30) { expectSameAsNative(30, cubeFaceRims, 1); }

// GL_RGB565 levels keep 8 bits a channel on the desktop, so bytes written
// into one keep up to 4 levels more than the driver's 5-bit channels keep;
// a picture that is not passed on differs by far more.
const int kImageTolerance = 4;

// Writes through a temporary texture, with packed data and with bytes for the 16-bit formats, so
// conversion on upload is covered as well.
TEST(PixelsAgainstNative, ImageWrittenThroughATextureTarget)
{
    expectSameAsNative(20, imageWrittenThroughATexture, kImageTolerance);
}

// The clear's red of 0.3 is 9 of 31 in a 5-bit channel and reads back as 74, while an 8-bit
// channel gives 76 or 77; the tolerance covers such a gap.
TEST(PixelsAgainstNative, ImageWrittenThroughARenderbufferTarget)
{
    expectSameAsNative(20, imageWrittenThroughARenderbuffer, kImageTolerance);
}

// Needs no new target for the write: the upload goes to the texture the image was made from, and
// targets created afterwards must show it.
TEST(PixelsAgainstNative, ImageWrittenThroughItsSource)
{
    expectSameAsNative(20, imageWrittenThroughItsSource, kImageTolerance);
}

// Differs from the test above in that the target exists, and has been drawn, before its source
// changes.
TEST(PixelsAgainstNative, ImageSourceWrittenUnderATarget)
{
    expectSameAsNative(20, imageSourceWrittenUnderATarget, kImageTolerance);
}
