// Textures compared with the machine's own OpenGL ES driver: ASTC images of
// every footprint, linear and sRGB, sampled and read back, also after a copy
// between two of them; buffer textures bound to image units; cube-map-array
// and layered framebuffer attachments; the debug output switches through
// every getter.
#include "NativeOracleRun.h"

#include "../decoders/OracleFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using nativeoracle::Gl;
using nativeoracle::buildProgram;
using nativeoracle::drawQuad;
using nativeoracle::readBlock;
using nativeoracle::Observations;

namespace {

// Pastes the identifier gl into the call, so it works only where a Gl with exactly that name is in
// scope; scenarios and helpers name their parameter gl for this reason, and the lambda in
// debugOutputState captures it.
#define GLX(name) ORACLE_GL(gl, name)

// Passes a scenario to the shared runner with this suite's options. Scenarios assert nothing
// themselves: they only record lines in their Observations, so whatever should be compared has to
// be added there. The tolerance is 1 for the tests that sample ASTC images and 0 for the others.
void expectSameAsNative(int version, bool debug, nativeoracle::Scenario scenario, int tolerance)
{
    nativeoracle::expectSameAsNative(version, scenario, {tolerance, debug, {}, {"linked 0"}});
}

// Writes no layer. Without a geometry shader to choose one, primitives drawn into a layered
// attachment land in layer 0, which cubeArrayAndLayeredAttachments relies on.
const char* const kQuad300 = "#version 300 es\n"
                             "in vec4 position;\n"
                             "void main() { gl_Position = position; }\n";

// ---------------------------------------------------------------------------
// ASTC images of every footprint, linear and sRGB, encoded by the reference
// codec from one pattern and sampled texel by texel.

struct Footprint {
    // Block width and height in texels.
    int x, y;
};
// The order is that of the GL enums: the scenarios add the index to the 4x4 format constant, so
// entry 7, 8x8, has to sit seven values after 4x4. Reordering or inserting an entry would pair
// blocks with the wrong format.
const Footprint kFootprints[14] = {{4, 4}, {5, 4},  {5, 5},  {6, 5},  {6, 6},   {8, 5},   {8, 6},
                                   {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};
const int kAstcSize = 20; // a multiple of no footprint but 4x4 and 5x5: edge blocks are cut

// Holds bare blocks without the file header, ready to hand to GL. A test has to fill it through
// encodeAstcImages before it starts the runner, since the scenarios only read it. Filling it again
// replaces the old contents.
std::vector<unsigned char> g_astcBlocks[2][14]; // [sRGB][footprint], filled before the fork

// Encodes the pattern with the reference codec for every footprint and
// profile; false when the codec is missing or fails.
bool encodeAstcImages()
{
    // Holds the source image and the encoder's output; the blocks are copied into g_astcBlocks, so
    // the scenarios need none of these files.
    decoder_test::TempDir dir;
    std::vector<uint8_t> rgba(size_t(kAstcSize * kAstcSize * 4));
    for (int y = 0; y < kAstcSize; ++y) {
        for (int x = 0; x < kAstcSize; ++x) {
            // Rows are tightly packed, four bytes a texel: x = 3, y = 2 starts at (2 * 20 + 3) * 4
            // = 172.
            uint8_t* p = &rgba[size_t((y * kAstcSize + x) * 4)];
            // Red and green are smooth ramps that stay inside a byte: at 19 they reach 233 and
            // 237.
            p[0] = uint8_t(x * 12 + 5);
            p[1] = uint8_t(y * 12 + 9);
            // Blue wraps on purpose of the mask, giving hard steps beside the ramps: x = y = 19
            // gives 2527, stored as 223.
            p[2] = uint8_t((x * y * 7) & 0xFF);
            // Alpha varies too but stays between 138 and 255, so it never vanishes or wraps.
            p[3] = uint8_t(255 - x * 3 - (y & 3) * 20);
        }
    }
    decoder_test::writeTga(dir.file("in.tga"), kAstcSize, kAstcSize, rgba);
    for (int srgb = 0; srgb < 2; ++srgb) {
        for (int f = 0; f < 14; ++f) {
            // One output name serves every pass, so each result must be read back before the next
            // encoding overwrites it.
            const std::string out = dir.file("out.astc");
            const std::string dims = std::to_string(kFootprints[f].x) + "x" + std::to_string(kFootprints[f].y);
            // Both profiles encode the same source bytes; -cs selects sRGB and -cl linear. A
            // failure returns at once and may leave the table partly filled, so callers must not
            // run a scenario after false.
            if (!decoder_test::run(std::string("astcenc ") + (srgb ? "-cs " : "-cl ") + dir.file("in.tga") + " " + out +
                                   " " + dims + " -fast -silent")) {
                return false;
            }
            const std::vector<uint8_t> file = decoder_test::readFile(out);
            // An .astc file opens with a 16-byte header; a file no longer than that carries no
            // block.
            if (file.size() <= 16) {
                return false;
            }
            // Drops the header, because GL takes the blocks alone and checks their byte count.
            // Each block is 16 bytes whatever its footprint: 8x8 needs 3 by 3 blocks for 20x20
            // texels, so 144 bytes remain.
            g_astcBlocks[srgb][f].assign(file.begin() + 16, file.end());
        }
    }
    return true;
}

// Fetches by integer coordinate, without filtering or normalised coordinates: the fragment centred
// at (3.5, 2.5) reads texel (3, 2). The sampler uniform is never set and so stays at its default,
// unit 0. For sRGB formats the fetch returns linearised colour.
const char* const kTexelFetch300 = "#version 300 es\n"
                                   "precision highp float;\n"
                                   "uniform highp sampler2D image;\n"
                                   "out vec4 colour;\n"
                                   "void main() { colour = texelFetch(image, ivec2(gl_FragCoord.xy), 0); }\n";

// Draws the bound texture's texels one to one into an RGBA8 target of the
// ASTC images' size, left bound for reading.
void drawTexelsIntoTarget(Gl& gl, Observations& seen)
{
    // Sets up everything the two ASTC scenarios share: program, target, framebuffer and viewport.
    // They call it once and afterwards change only the bound texture.
    const GLuint program = buildProgram(gl, seen, kQuad300, kTexelFetch300);
    GLuint target = 0;
    GLuint framebuffer = 0;
    GLX(glGenTextures)(1, &target);
    // The target is still bound here on return, so a caller must bind its own image before
    // drawing; otherwise the draw would sample the texture it renders into.
    GLX(glBindTexture)(GL_TEXTURE_2D, target);
    // A linear format: values decoded from sRGB are stored as linear 8-bit numbers, not encoded
    // again.
    GLX(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA8, kAstcSize, kAstcSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLX(glGenFramebuffers)(1, &framebuffer);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
    GLX(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    GLX(glViewport)(0, 0, kAstcSize, kAstcSize);
    // Stays current for the later drawQuad calls, which are given no program.
    GLX(glUseProgram)(program);
}

void astcImagesSampled(Gl& gl, Observations& seen)
{
    // One set-up serves all 56 images: two profiles, 14 footprints, two ways of uploading.
    drawTexelsIntoTarget(gl, seen);
    for (int srgb = 0; srgb < 2; ++srgb) {
        for (int f = 0; f < 14; ++f) {
            // The ASTC enums run consecutively within each profile, so the footprint index is the
            // offset: f = 4 gives the 6x6 format.
            const GLenum format =
                GLenum((srgb ? GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR : GL_COMPRESSED_RGBA_ASTC_4x4_KHR) + f);
            const std::vector<unsigned char>& blocks = g_astcBlocks[srgb][f];
            // Once as a whole image, once as storage written by a sub-image call.
            for (int bySubImage = 0; bySubImage < 2; ++bySubImage) {
                GLuint texture = 0;
                GLX(glGenTextures)(1, &texture);
                GLX(glBindTexture)(GL_TEXTURE_2D, texture);
                if (bySubImage) {
                    GLX(glTexStorage2D)(GL_TEXTURE_2D, 1, format, kAstcSize, kAstcSize);
                    // A compressed sub-image must consist of whole blocks unless it reaches the
                    // image's edge. This one covers the full level, so 20x20 is accepted even for
                    // 8x8 blocks.
                    GLX(glCompressedTexSubImage2D)(GL_TEXTURE_2D, 0, 0, 0, kAstcSize, kAstcSize, format,
                                                   GLsizei(blocks.size()), blocks.data());
                } else {
                    GLX(glCompressedTexImage2D)(GL_TEXTURE_2D, 0, format, kAstcSize, kAstcSize, 0,
                                                GLsizei(blocks.size()), blocks.data());
                }
                // The default minification filter expects mipmaps, and the image path supplies
                // only level 0. Without this the texture would be incomplete and the fetch would
                // not return its texels.
                GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                char what[96];
                snprintf(what, sizeof what, "%s %dx%d by %s", srgb ? "sRGB" : "RGBA", kFootprints[f].x,
                         kFootprints[f].y, bySubImage ? "storage and sub-image" : "image");
                // Read before the draw, so that an upload error is reported under its own label
                // and not mixed with errors from drawing.
                seen.add("%s: upload error 0x%x", what, GLX(glGetError)());
                drawQuad(gl);
                readBlock(gl, seen, what, kAstcSize, kAstcSize);
                // Deleting a bound texture also resets the binding to 0, so no image carries over
                // into the next pass.
                GLX(glDeleteTextures)(1, &texture);
            }
        }
    }
}


// One block copied between two ASTC images of the same format, the copy
// sampled: the image of the other profile's blocks with the first block of
// the pattern.
void astcBlocksCopied(Gl& gl, Observations& seen)
{
    drawTexelsIntoTarget(gl, seen);
    for (int srgb = 0; srgb < 2; ++srgb) {
        for (int f = 0; f < 14; ++f) {
            const GLenum format =
                GLenum((srgb ? GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR : GL_COMPRESSED_RGBA_ASTC_4x4_KHR) + f);
            GLuint textures[2] = {0, 0};
            GLX(glGenTextures)(2, textures);
            for (int i = 0; i < 2; ++i) {
                // The source gets the blocks of its own profile and the destination those of the
                // other, both uploaded under the same format. With srgb = 1, textures[0] takes
                // g_astcBlocks[1][f] and textures[1] takes g_astcBlocks[0][f]. Giving the images
                // different contents is what lets a copied block show.
                const std::vector<unsigned char>& blocks = g_astcBlocks[i == 0 ? srgb : 1 - srgb][f];
                // The destination is bound last and so remains bound for the draw below; reversing
                // the loop would sample the source instead.
                GLX(glBindTexture)(GL_TEXTURE_2D, textures[i]);
                GLX(glTexStorage2D)(GL_TEXTURE_2D, 1, format, kAstcSize, kAstcSize);
                GLX(glCompressedTexSubImage2D)(GL_TEXTURE_2D, 0, 0, 0, kAstcSize, kAstcSize, format,
                                               GLsizei(blocks.size()), blocks.data());
                GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            }
            // The extent is in texels and has to cover whole blocks, so it is exactly one
            // footprint: 10 by 6 for f = 9. The rest of the destination keeps its own blocks,
            // which the full read-back also checks.
            GLX(glCopyImageSubData)(textures[0], GL_TEXTURE_2D, 0, 0, 0, 0, textures[1], GL_TEXTURE_2D, 0, 0, 0, 0,
                                    kFootprints[f].x, kFootprints[f].y, 1);
            char what[64];
            snprintf(what, sizeof what, "%s %dx%d copied", srgb ? "sRGB" : "RGBA", kFootprints[f].x,
                     kFootprints[f].y);
            seen.add("%s: error 0x%x", what, GLX(glGetError)());
            drawQuad(gl);
            readBlock(gl, seen, what, kAstcSize, kAstcSize);
            GLX(glDeleteTextures)(2, textures);
        }
    }
}

// ---------------------------------------------------------------------------
// Buffer textures bound to image units, with formats that read their storage
// as other texels.

void bufferTexturesOnImageUnits(Gl& gl, Observations& seen)
{
    GLuint buffer = 0;
    GLX(glGenBuffers)(1, &buffer);
    GLX(glBindBuffer)(GL_TEXTURE_BUFFER, buffer);
    // The contents are left undefined, which does no harm here: the scenario records errors and
    // bindings and never reads a texel.
    GLX(glBufferData)(GL_TEXTURE_BUFFER, 256, nullptr, GL_STATIC_DRAW);
    const GLenum storages[] = {GL_RGBA8, GL_R32I, GL_RGBA32F, GL_R32F, GL_RGBA8UI};
    // These formats all take 4 bytes a texel, while the storages include the 16-byte GL_RGBA32F,
    // so the 35 pairs cover unequal texel sizes as well as unequal types.
    const GLenum images[] = {GL_R32I, GL_R32UI, GL_R32F, GL_RGBA8, GL_RGBA8_SNORM, GL_RGBA8I, GL_RGBA8UI};
    for (GLenum storage : storages) {
        GLuint texture = 0;
        GLX(glGenTextures)(1, &texture);
        GLX(glBindTexture)(GL_TEXTURE_BUFFER, texture);
        GLX(glTexBuffer)(GL_TEXTURE_BUFFER, storage, buffer);
        seen.add("buffer texture 0x%x: error 0x%x", storage, GLX(glGetError)());
        for (GLenum image : images) {
            GLX(glBindImageTexture)(1, texture, 0, GL_FALSE, 0, GL_READ_WRITE, image);
            // A value GL would not return for a binding, so a query that writes nothing shows up
            // as not bound.
            GLint bound = -1;
            GLX(glGetIntegeri_v)(GL_IMAGE_BINDING_NAME, 1, &bound);
            // Records whether the name matches, not the name, since two drivers may number their
            // textures differently. A refused bind leaves the unit as it was, so after the first
            // format the flag can still be 1 from an earlier bind; the error tells the formats
            // apart.
            seen.add("  as image 0x%x: error 0x%x, bound %d", image, GLX(glGetError)(), bound == GLint(texture));
        }
        // Deletion also clears the image unit, so the next storage format starts with nothing
        // bound there.
        GLX(glDeleteTextures)(1, &texture);
    }
    // A mutable 2D texture stays refused.
    GLuint plain = 0;
    GLX(glGenTextures)(1, &plain);
    GLX(glBindTexture)(GL_TEXTURE_2D, plain);
    // glTexImage2D makes a mutable texture; image units accept only immutable storage or buffer
    // textures, so the bind below should raise an error.
    GLX(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLX(glBindImageTexture)(1, plain, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA8);
    seen.add("mutable 2D texture: error 0x%x", GLX(glGetError)());
}

// ---------------------------------------------------------------------------
// Layers of cube-map arrays and whole 2D arrays as colour attachments.

void cubeArrayAndLayeredAttachments(Gl& gl, Observations& seen)
{
    GLuint framebuffer = 0;
    GLX(glGenFramebuffers)(1, &framebuffer);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);

    GLuint cubeArray = 0;
    GLX(glGenTextures)(1, &cubeArray);
    GLX(glBindTexture)(GL_TEXTURE_CUBE_MAP_ARRAY, cubeArray);
    // The depth counts layer-faces and must be a multiple of six: 12 makes two cubes. The two
    // levels measure 8x8 and 4x4.
    GLX(glTexStorage3D)(GL_TEXTURE_CUBE_MAP_ARRAY, 2, GL_RGBA32UI, 8, 8, 12);
    seen.add("cube-map array storage: error 0x%x", GLX(glGetError)());
    // A layer-face is cube * 6 + face: 0 is the first face of the first cube, 7 the second face of
    // the second cube, and 11 the last one.
    const int layers[] = {0, 7, 11};
    for (int level = 0; level < 2; ++level) {
        for (int layer : layers) {
            GLX(glFramebufferTextureLayer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, cubeArray, level, layer);
            // Taken before the status and the queries, so it belongs to the attach call alone.
            const GLenum error = GLX(glGetError)();
            const GLenum status = GLX(glCheckFramebufferStatus)(GL_FRAMEBUFFER);
            GLint queried[2] = {-1, -1};
            GLX(glGetFramebufferAttachmentParameteriv)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                      GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &queried[0]);
            GLX(glGetFramebufferAttachmentParameteriv)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                      GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &queried[1]);
            seen.add("cube-map array level %d layer %d: error 0x%x, status 0x%x, name %d, level %d", level, layer,
                     error, status, queried[0] == GLint(cubeArray), queried[1]);
            // The colour differs for each layer and level, so a clear that lands in the wrong
            // image is noticed: layer 7 of level 1 gets 17, 21, 30000, 4000000000. The last value
            // exceeds the signed 32-bit range and survives only an unsigned path.
            const GLuint clear[4] = {GLuint(10 + layer), GLuint(20 + level), 30000, 4000000000u};
            // Integer attachments need this typed clear; glClear leaves their contents undefined.
            GLX(glClearBufferuiv)(GL_COLOR, 0, clear);
            GLuint texel[4] = {0, 0, 0, 0};
            GLX(glReadPixels)(0, 0, 1, 1, GL_RGBA_INTEGER, GL_UNSIGNED_INT, texel);
            seen.add("  cleared and read: %u %u %u %u, error 0x%x", texel[0], texel[1], texel[2], texel[3],
                     GLX(glGetError)());
        }
    }
    // A layer past the array's depth is an incomplete attachment, and one
    // past the layer limit an error.
    GLint limit = 0;
    // Valid layers end at limit - 1, so the limit itself is the first value to be refused.
    GLX(glGetIntegerv)(GL_MAX_ARRAY_TEXTURE_LAYERS, &limit);
    GLX(glFramebufferTextureLayer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, cubeArray, 0, limit);
    seen.add("cube-map array layer at the limit: error 0x%x", GLX(glGetError)());
    // Texture 0 detaches. The refused call left level 1, layer 11 of the cube array attached, and
    // it must go before the framebuffer is reused.
    GLX(glFramebufferTextureLayer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 0, 0, 0);

    // A whole 2D array drawn into by a program that writes no layer.
    GLuint array = 0;
    GLX(glGenTextures)(1, &array);
    GLX(glBindTexture)(GL_TEXTURE_2D_ARRAY, array);
    GLX(glTexStorage3D)(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA8, 4, 4, 3);
    // Attaches level 0 with its three layers at once, unlike glFramebufferTextureLayer, which
    // picks one.
    GLX(glFramebufferTexture)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, array, 0);
    GLint layered = -1;
    GLX(glGetFramebufferAttachmentParameteriv)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_LAYERED, &layered);
    seen.add("layered 2D array: error 0x%x, status 0x%x, layered %d", GLX(glGetError)(),
             GLX(glCheckFramebufferStatus)(GL_FRAMEBUFFER), layered);
    const GLuint program = buildProgram(gl, seen, kQuad300,
                                        "#version 300 es\n"
                                        "out highp vec4 colour;\n"
                                        "void main() { colour = vec4(0.25, 0.5, 0.75, 1.0); }\n");
    GLX(glUseProgram)(program);
    GLX(glViewport)(0, 0, 4, 4);
    GLX(glClearColor)(0.0f, 0.0f, 0.0f, 0.0f);
    // Clearing a layered framebuffer clears every layer, so layers 1 and 2 should read back as
    // zeros.
    GLX(glClear)(GL_COLOR_BUFFER_BIT);
    seen.add("layered clear: error 0x%x", GLX(glGetError)());
    // Reaches layer 0 only; it should read about 64, 128, 191, 255 while the other layers keep the
    // clear colour.
    drawQuad(gl);
    seen.add("layered draw: error 0x%x", GLX(glGetError)());
    GLuint reader = 0;
    GLX(glGenFramebuffers)(1, &reader);
    // Only the read binding moves. The layered framebuffer stays bound for drawing, and the steps
    // after the loop depend on that.
    GLX(glBindFramebuffer)(GL_READ_FRAMEBUFFER, reader);
    for (int layer = 0; layer < 3; ++layer) {
        GLX(glFramebufferTextureLayer)(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, array, 0, layer);
        unsigned char texel[4] = {0, 0, 0, 0};
        GLX(glReadPixels)(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        seen.add("layer %d after the draw: %d %d %d %d, error 0x%x", layer, texel[0], texel[1], texel[2], texel[3],
                 GLX(glGetError)());
    }
    // Back to a single layer, then detached.
    GLX(glFramebufferTextureLayer)(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, array, 0, 2);
    GLX(glGetFramebufferAttachmentParameteriv)(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_LAYERED, &layered);
    seen.add("one layer again: error 0x%x, status 0x%x, layered %d", GLX(glGetError)(),
             GLX(glCheckFramebufferStatus)(GL_DRAW_FRAMEBUFFER), layered);
    // This was the sole attachment, so the framebuffer should no longer report itself complete.
    GLX(glFramebufferTexture)(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 0, 0);
    seen.add("detached: error 0x%x, status 0x%x", GLX(glGetError)(),
             GLX(glCheckFramebufferStatus)(GL_DRAW_FRAMEBUFFER));
}

// ---------------------------------------------------------------------------
// glFramebufferTexture given a name that is no texture: the call is refused,
// and the image already attached there stays attached, drawable and readable.

void layeredAttachmentOfNoTexture(Gl& gl, Observations& seen)
{
    GLuint framebuffer = 0;
    GLX(glGenFramebuffers)(1, &framebuffer);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
    GLuint texture = 0;
    GLX(glGenTextures)(1, &texture);
    GLX(glBindTexture)(GL_TEXTURE_2D, texture);
    GLX(glTexStorage2D)(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
    GLX(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    GLX(glViewport)(0, 0, 4, 4);
    // Neither value was handed out by glGenTextures here: one lies a little above the real name,
    // the other is the largest a GLuint holds.
    const GLuint names[] = {texture + 1000, 0xFFFFFFFFu};
    for (GLuint name : names) {
        GLX(glFramebufferTexture)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, 0);
        seen.add("name %u: error 0x%x", name, GLX(glGetError)());
        // If the query writes nothing, -1 cannot match the texture and is recorded as something
        // else.
        GLint attached = -1;
        GLX(glGetFramebufferAttachmentParameteriv)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
        seen.add("  status 0x%x, attached %s, error 0x%x", GLX(glCheckFramebufferStatus)(GL_FRAMEBUFFER),
                 GLuint(attached) == texture ? "the texture" : "something else", GLX(glGetError)());
        // Red changes between the passes, 1.0 and then 0.0, so the second read-back proves a fresh
        // clear and not pixels left from the first.
        GLX(glClearColor)(name == names[0] ? 1.0f : 0.0f, 0.5f, 0.25f, 1.0f);
        GLX(glClear)(GL_COLOR_BUFFER_BIT);
        seen.add("  clear: error 0x%x", GLX(glGetError)());
        readBlock(gl, seen, "  cleared", 4, 1);
    }
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
    GLX(glDeleteFramebuffers)(1, &framebuffer);
    GLX(glDeleteTextures)(1, &texture);
}

// ---------------------------------------------------------------------------
// Debug output: its switches through every getter.

// Drains the log of the messages that the driver posted on its own.
void drainDebugLog(Gl& gl)
{
    GLenum source = 0, type = 0, severity = 0;
    GLuint id = 0;
    GLsizei length = 0;
    char text[4096];
    // Each call fetches and removes one message and returns how many it got, so an empty log ends
    // the loop with 0. A message too long for the buffer also returns 0 and stops it.
    while (GLX(glGetDebugMessageLog)(1, sizeof text, &source, &type, &id, &severity, &length, text) == 1) {
    }
}

// The debug output switches through every getter, as glIsEnabled tells
// them, and the store's counts while output is on.
void debugOutputState(Gl& gl, Observations& seen)
{
    // Queries each switch through the four typed getters and glIsEnabled into one line, so a
    // getter that disagrees stands out. The starting values of -7 and 7 are no valid switch state
    // and reveal a getter that wrote nothing.
    const auto show = [&](const char* when) {
        for (GLenum pname : {GLenum(GL_DEBUG_OUTPUT), GLenum(GL_DEBUG_OUTPUT_SYNCHRONOUS)}) {
            GLint i = -7;
            GLint64 i64 = -7;
            GLboolean b = 7;
            GLfloat f = -7.0f;
            GLX(glGetIntegerv)(pname, &i);
            GLX(glGetInteger64v)(pname, &i64);
            GLX(glGetBooleanv)(pname, &b);
            GLX(glGetFloatv)(pname, &f);
            seen.add("%s 0x%x: %d %lld %d %g, enabled %d, error 0x%x", when, pname, i, static_cast<long long>(i64), b,
                     f, GLX(glIsEnabled)(pname), GLX(glGetError)());
        }
    };
    // Earlier messages would otherwise be counted in the log queries further down.
    drainDebugLog(gl);
    show("initially");
    GLX(glEnable)(GL_DEBUG_OUTPUT);
    show("enabled");
    // A length of -1 makes GL measure the null-terminated string itself. Pushing a group posts a
    // message of its own besides the one inserted next.
    GLX(glPushDebugGroup)(GL_DEBUG_SOURCE_APPLICATION, 3, -1, "group");
    GLX(glDebugMessageInsert)(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 5, GL_DEBUG_SEVERITY_HIGH, -1,
                              "twelve chars");
    // Read before the pop, which would lower the stack depth again. The depth counts the default
    // group, so it should be 2 here.
    for (GLenum pname : {GLenum(GL_DEBUG_LOGGED_MESSAGES), GLenum(GL_DEBUG_NEXT_LOGGED_MESSAGE_LENGTH),
                         GLenum(GL_DEBUG_GROUP_STACK_DEPTH)}) {
        GLint value = -7;
        GLX(glGetIntegerv)(pname, &value);
        seen.add("in a group with one message, 0x%x: %d, error 0x%x", pname, value, GLX(glGetError)());
    }
    // Balances the push, and comes before output is disabled so that the last check sees only the
    // switch change.
    GLX(glPopDebugGroup)();
    GLX(glDisable)(GL_DEBUG_OUTPUT);
    show("disabled");
}

} // namespace

// Encodes in the test body, before the runner starts, because the scenario only reads the finished
// table. The ES 3.0 context is enough for its fetches and uploads.
TEST(ImagesAgainstNative, AstcImagesOfEveryFootprintLinearAndSrgbEs30)
{
    if (!encodeAstcImages()) {
        VORN_SKIP_OR_FAIL("the reference ASTC codec (astcenc) is missing or failed");
    }
    // Both decoders round the 16-bit linear texels to 8 bits on their own way.
    expectSameAsNative(30, false, astcImagesSampled, 1);
}

// Needs ES 3.2, where both glCopyImageSubData and the ASTC LDR formats are core. The tolerance of
// 1 applies for the same rounding as in the test above.
TEST(ImagesAgainstNative, AstcBlocksCopiedBetweenImagesOfOneFormatEs32)
{
    if (!encodeAstcImages()) {
        VORN_SKIP_OR_FAIL("the reference ASTC codec (astcenc) is missing or failed");
    }
    expectSameAsNative(32, false, astcBlocksCopied, 1);
}

// Compares exactly, since the scenario records only error codes and binding flags.
TEST(ImagesAgainstNative, BufferTexturesOnImageUnitsEs32)
{
    expectSameAsNative(32, false, bufferTexturesOnImageUnits, 0);
}

// Even the drawn 8-bit colours must match exactly here, 0.5 included, which falls midway between
// 127 and 128.
TEST(ImagesAgainstNative, CubeMapArrayAndLayeredAttachmentsEs32)
{
    expectSameAsNative(32, false, cubeArrayAndLayeredAttachments, 0);
}

// The recorded clear colours are also compared without tolerance.
TEST(ImagesAgainstNative, LayeredAttachmentOfNoTextureRefusedEs32)
{
    expectSameAsNative(32, false, layeredAttachmentOfNoTexture, 0);
}

// On a context without the debug flag GL_DEBUG_OUTPUT starts disabled, so the scenario's glEnable
// really changes it.
TEST(ImagesAgainstNative, DebugOutputStateEs32) { expectSameAsNative(32, false, debugOutputState, 0); }

// The same scenario on a debug context, where GL_DEBUG_OUTPUT starts enabled; the initial line
// therefore covers the other default.
TEST(ImagesAgainstNative, DebugOutputStateOnADebugContextEs32) { expectSameAsNative(32, true, debugOutputState, 0); }
