// Mipmap generation, compressed sub-images, copies from framebuffers and
// between textures, buffer textures and multisample storage through the
// library's wrappers on real contexts: what the desktop textures end up
// holding, read back from the desktop driver and compared with the driver's
// own handling of the same data where it has one.
#include "gles3x_proxy/gles3x_proxy.h"

#include "../api/FrameTestSupport.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles3x_proxy/GLES32Api.h"
#include "gles/ErrorStack.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/gl33backend/IAPIBackend.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using frametest::RecordingContext;
using Bytes = std::vector<uint8_t>;

// A fixed pseudo-random sequence of bytes.
Bytes noise(std::size_t count, uint32_t seed)
{
    // The sequence depends on the seed alone, so a failing comparison repeats with the same bytes
    // on the next run. Unsigned arithmetic wraps at 32 bits by definition.
    Bytes out(count);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of a multiply-and-add generator repeat after
        // very short periods, which would give patterned texels.
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

// Fixture that gives a test its own context and two routes to the same textures: the ES wrappers
// under test, and the desktop function table underneath them. Work goes in through the first and
// is checked through the second, so helpers that touch desktop state must leave bindings as the
// backend last set them.
class RealTextureWork : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion here ends SetUp and makes the test framework skip the test body, so
        // the tests can rely on a current context served by the GLES32Api object.
        context.reset(new RecordingContext(nullptr, 3, 2));
        ASSERT_TRUE(context->ok());
        ASSERT_NE(nullptr, dynamic_cast<gles::GLES32Api*>(&RecordingContext::current().getGlesApi()));
    }
    void TearDown() override { context.reset(); }

    static gles::IGlesContext& es() { return RecordingContext::current(); }
    // Calls made through this table go straight to the driver's functions, without the ES
    // wrappers' checks and bookkeeping.
    static std::shared_ptr<GLApiInterface> desktop() { return es().getGLFunctionProxy(); }

    // Leaves the new texture bound to the target, which is what desktopLevel reads from. Nothing
    // here deletes the name; tests that need the texture again keep the returned value.
    GLuint texture(GLenum target)
    {
        GLuint name = 0;
        GLES::glGenTextures(1, &name);
        GLES::glBindTexture(target, name);
        return name;
    }

    // A level of the desktop texture behind the ES texture bound to `target`.
    static Bytes desktopLevel(GLenum target, GLint level, GLenum format, GLenum type, std::size_t bytes)
    {
        const auto gl = desktop();
        // ES names and desktop names are separate numberings, so the bound ES object has to be
        // translated before the driver can be asked about it.
        const GLuint name = gles::IAPIBackend::instance()->getTextureGLidTEMPORARY(
            es(), es().getActiveTextureUnit().getBoundTexture(target));
        // Only the 2D and 2D array targets are told apart. Another target would save and restore
        // the 2D binding, so callers must keep to these two.
        const GLenum binding = target == GL_TEXTURE_2D_ARRAY ? GL_TEXTURE_BINDING_2D_ARRAY : GL_TEXTURE_BINDING_2D;
        GLint previous = 0;
        // The binding is saved because this function changes it without the backend knowing. If it
        // stayed changed, later ES calls could act on the wrong desktop texture.
        gl->glGetIntegerv(binding, &previous);
        gl->glBindTexture(target, name);
        // Rows are written without padding, so the size a caller passes is simply width times
        // height times bytes per texel. Afterwards the setting goes to 4, the GL default, and not
        // to a saved value.
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Sixteen marked bytes follow the image. For a 64-byte level the buffer has 80 bytes, and
        // bytes 64 to 79 must still hold 0xAB after the read. The image part is filled the same
        // way, so a read that fails leaves 0xAB there and not plausible zeros.
        Bytes out(bytes + 16, 0xAB);
        gl->glGetTexImage(target, level, format, type, out.data());
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl->glBindTexture(target, static_cast<GLuint>(previous));
        EXPECT_EQ(Bytes(16, 0xAB), Bytes(out.end() - 16, out.end())) << "the driver wrote past the image";
        out.resize(bytes);
        return out;
    }

    // The desktop driver's own decode of a compressed image and sub-image
    // update, done behind the backend's back on a texture of its own.
    template <typename Fill>
    static Bytes desktopReference(GLenum target, std::size_t bytes, Fill&& fill)
    {
        // The size must be that of the whole level 0 as RGBA bytes. Unlike desktopLevel, this read
        // has no marked bytes behind it.
        Bytes out(bytes);
        onScratchDesktopTexture(target, [&](GLApiInterface& gl) {
            fill(gl);
            // A reference built from a refused upload would prove nothing, so errors raised by the
            // fill step are reported before the image is read.
            EXPECT_EQ(GLenum(GL_NO_ERROR), es().getErrorStack().lastResult());
            gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
            gl.glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
            gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        });
        return out;
    }

    // Runs `work` with a desktop texture of its own bound to `target`, out of
    // the backend's sight, and puts the previous binding back.
    template <typename Work>
    static void onScratchDesktopTexture(GLenum target, Work&& work)
    {
        // The scratch name comes from the driver itself and lives only while the callback runs.
        // Deleting a bound texture drops the binding to zero, which is why the earlier binding is
        // put back last.
        const auto gl = desktop();
        const GLenum binding = target == GL_TEXTURE_2D_ARRAY ? GL_TEXTURE_BINDING_2D_ARRAY : GL_TEXTURE_BINDING_2D;
        GLint previous = 0;
        gl->glGetIntegerv(binding, &previous);
        GLuint scratch = 0;
        gl->glGenTextures(1, &scratch);
        gl->glBindTexture(target, scratch);
        work(*gl);
        gl->glDeleteTextures(1, &scratch);
        gl->glBindTexture(target, static_cast<GLuint>(previous));
    }

    // The new framebuffer stays bound for both drawing and reading, so a following clear fills the
    // texture and a following copy reads from it. Level 0 of the texture must already have
    // storage.
    GLuint framebufferOn(GLuint colour)
    {
        GLuint fbo = 0;
        GLES::glGenFramebuffers(1, &fbo);
        GLES::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        GLES::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        // Copying out of an incomplete framebuffer raises an error of its own, which would hide
        // the format errors that the copy tests look for.
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER));
        return fbo;
    }

    // Owns the context for one test: created in SetUp, destroyed in TearDown. The static helpers
    // use whichever context is current, so they are usable only between the two.
    std::unique_ptr<RecordingContext> context;
};

// Generates a chain from a 4x4 base for a range of sized and unsized formats, then checks the
// library's record of the last level and the texel values of level 1.
TEST_F(RealTextureWork, MipmapsOfEachRenderableFamilyAverageTheBaseLevel)
{
    struct Family {
        GLenum internalformat, format, type;
        std::size_t bytesPerTexel;
        // Covers the rounding of coarse alpha. One-bit alpha stores 0 or 255, so two opaque texels
        // out of four average to 127 and may be stored as 255, a difference of 128. Two-bit alpha
        // has steps of 85, so rounding to the nearest step is off by at most 43.
        int alphaTolerance = 18;
    };
    for (const Family& f : {Family{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4}, Family{GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3},
                            Family{GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2}, Family{GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1},
                            Family{GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
                            Family{GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2},
                            Family{GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, 128},
                            Family{GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4, 43},
                            Family{GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
                            Family{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4},
                            Family{GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2},
                            Family{GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
                            Family{GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 1}}) {
        SCOPED_TRACE(std::to_string(f.internalformat));
        texture(GL_TEXTURE_2D);
        GLES::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Seeding with the format gives the formats different data. The size follows the upload
        // layout, for example 4 * 4 * 3 = 48 bytes for GL_RGB8.
        const Bytes base = noise(4 * 4 * f.bytesPerTexel, f.internalformat);
        GLES::glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internalformat), 4, 4, 0, f.format, f.type, base.data());
        ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        GLES::glGenerateMipmap(GL_TEXTURE_2D);
        ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        GLint width = 0;
        // A 4x4 base yields levels of 4, 2 and 1 texels, so level 2 is the last one and must be
        // one texel wide.
        GLES::glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(1, width) << "the desktop texture holds the whole chain";
        // The library keeps its own record per level. It has to list the generated level with the
        // ES internal format, GL_LUMINANCE for instance, whatever format the desktop texture uses.
        const auto& record = es().getActiveTextureUnit().getBoundTexture(GL_TEXTURE_2D)->getMipLevelByTarget(
            GL_TEXTURE_2D, 2);
        EXPECT_EQ(1u, record.getWidth());
        EXPECT_EQ(f.internalformat, record.getInternalFormat());

        // Level 1 is the 2x2 box average of level 0, as the desktop reads both.
        const Bytes zero = desktopLevel(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, 4 * 4 * 4);
        // Reading both levels as RGBA lets one loop serve all the formats: channels a format lacks
        // come back as the same constant in both levels and pass trivially.
        const Bytes one = desktopLevel(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, 2 * 2 * 4);
        // Only the colour channels are sRGB encoded. Alpha is linear even in this format, so it
        // keeps the ordinary tolerance below.
        const bool srgb = f.internalformat == GL_SRGB8_ALPHA8;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy) {
                        for (int dx = 0; dx < 2; ++dx) {
                            // Level 1 texel (x, y) covers the level 0 texels from (2x, 2y) to
                            // (2x+1, 2y+1). For x = 1, y = 0 with dx = dy = 1 and channel 0, the
                            // index is ((0 + 1) * 4 + 2 + 1) * 4 = 28, the first byte of texel (3,
                            // 1).
                            sum += zero[std::size_t(((2 * y + dy) * 4 + 2 * x + dx) * 4 + c)];
                        }
                    }
                    const int got = one[std::size_t((y * 2 + x) * 4 + c)];
                    // sRGB averages in linear space; the others within rounding
                    // and the precision of the packed formats.
                    const int tolerance = c == 3 ? f.alphaTolerance : (srgb ? 40 : 18);
                    // The integer division drops up to three quarters of a step, which the
                    // tolerance absorbs along with the driver's own rounding.
                    EXPECT_LE(std::abs(got - sum / 4), tolerance) << x << "," << y << " channel " << c;
                }
            }
        }
    }
    GLES::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Sends identical blocks through the library and straight to the driver, then compares the decoded
// texels exactly. It covers client memory, a pixel unpack buffer and a single array layer.
TEST_F(RealTextureWork, CompressedSubImagesEqualTheDriversOwnDecode)
{
    struct Case {
        GLenum format;
        GLsizei blockBytes;
    };
    // 10x10 levels: the 6x6 region at (4, 4) ends at the edge, so its decoded
    // rows are no multiple of 4 bytes for the RGB formats.
    const GLsizei w = 10;
    // This counts blocks, not bytes. Ten texels round up to three 4x4 blocks a side, so 3 * 3 = 9
    // blocks, giving 72 bytes at 8 bytes a block and 144 at 16.
    const GLsizei imageSize = 9;
    for (const Case& c : {Case{GL_COMPRESSED_RGB8_ETC2, 8}, Case{GL_COMPRESSED_RGBA8_ETC2_EAC, 16},
                          Case{GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 8}}) {
        SCOPED_TRACE(std::to_string(c.format));
        texture(GL_TEXTURE_2D);
        const Bytes image = noise(std::size_t(imageSize * c.blockBytes), c.format);
        GLES::glCompressedTexImage2D(GL_TEXTURE_2D, 0, c.format, w, w, 0, imageSize * c.blockBytes, image.data());
        ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        // Six texels round up to two blocks a side, so the region takes 4 blocks. The width of 6
        // is legal only because 4 + 6 reaches the edge of the level. Another seed makes the region
        // differ from the image it replaces, so a lost update shows.
        const Bytes region = noise(std::size_t(4 * c.blockBytes), c.format + 1);
        GLES::glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 4, 4, 6, 6, c.format, 4 * c.blockBytes, region.data());
        ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        const Bytes ours = desktopLevel(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, std::size_t(w * w * 4));
        const Bytes theirs = desktopReference(GL_TEXTURE_2D, std::size_t(w * w * 4), [&](GLApiInterface& gl) {
            gl.glCompressedTexImage2D(GL_TEXTURE_2D, 0, c.format, w, w, 0, imageSize * c.blockBytes, image.data());
            gl.glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 4, 4, 6, 6, c.format, 4 * c.blockBytes, region.data());
        });
        EXPECT_EQ(theirs, ours);
    }

    // The same region from a pixel unpack buffer, at an offset into it.
    texture(GL_TEXTURE_2D);
    const Bytes image = noise(9 * 16, 5);
    GLES::glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA8_ETC2_EAC, w, w, 0, 9 * 16, image.data());
    const Bytes region = noise(4 * 16, 6);
    GLuint buffer = 0;
    GLES::glGenBuffers(1, &buffer);
    GLES::glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    // Sixteen zero bytes come first, so a library that ignored the offset would upload zeros in
    // place of the first block and fail the comparison below.
    Bytes store(16, 0);
    store.insert(store.end(), region.begin(), region.end());
    GLES::glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(store.size()), store.data(), GL_STATIC_DRAW);
    // With a buffer bound, the pointer argument is a byte offset. 16 + 64 = 80 is exactly the size
    // of the buffer, the last offset that fits.
    GLES::glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 4, 4, 6, 6, GL_COMPRESSED_RGBA8_ETC2_EAC, 64,
                                    reinterpret_cast<const void*>(uintptr_t(16)));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    // Here 32 + 64 = 96 runs past the 80 bytes. The refused call must also leave the texels alone,
    // which the comparison after it confirms.
    GLES::glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 4, 4, 6, 6, GL_COMPRESSED_RGBA8_ETC2_EAC, 64,
                                    reinterpret_cast<const void*>(uintptr_t(32)));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "the buffer ends before the region";
    GLint desktopBinding = 0;
    desktop()->glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &desktopBinding);
    EXPECT_EQ(GLint(es().getSharedContext()->getBufferObject(buffer)->getGlId()), desktopBinding)
        << "the desktop binding is back after the upload";
    // The reference below passes client pointers. With a buffer still bound the driver would take
    // them as offsets into it.
    GLES::glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    const Bytes ours = desktopLevel(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, std::size_t(w * w * 4));
    const Bytes theirs = desktopReference(GL_TEXTURE_2D, std::size_t(w * w * 4), [&](GLApiInterface& gl) {
        gl.glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA8_ETC2_EAC, w, w, 0, 9 * 16, image.data());
        gl.glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 4, 4, 6, 6, GL_COMPRESSED_RGBA8_ETC2_EAC, 64, region.data());
    });
    EXPECT_EQ(theirs, ours);

    // One layer of an array, the others untouched.
    texture(GL_TEXTURE_2D_ARRAY);
    // An 8x8 layer is 4 blocks of 8 bytes, so three layers take 96 bytes and one layer takes 32.
    const Bytes layers = noise(3 * 4 * 8, 7);
    GLES::glCompressedTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_COMPRESSED_RGB8_ETC2, 8, 8, 3, 0, 3 * 4 * 8,
                                 layers.data());
    const Bytes layer = noise(4 * 8, 8);
    // Replaces the middle layer, so that writing to a neighbour on either side would show up when
    // the whole array is compared.
    GLES::glCompressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 1, 8, 8, 1, GL_COMPRESSED_RGB8_ETC2, 4 * 8,
                                    layer.data());
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    const Bytes oursArray = desktopLevel(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, 8 * 8 * 3 * 4);
    const Bytes theirsArray = desktopReference(GL_TEXTURE_2D_ARRAY, 8 * 8 * 3 * 4, [&](GLApiInterface& gl) {
        gl.glCompressedTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_COMPRESSED_RGB8_ETC2, 8, 8, 3, 0, 3 * 4 * 8,
                                  layers.data());
        gl.glCompressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 1, 8, 8, 1, GL_COMPRESSED_RGB8_ETC2, 4 * 8,
                                     layer.data());
    });
    EXPECT_EQ(theirsArray, oursArray);
}

TEST_F(RealTextureWork, CompressedSubImagesOutsideTheLevelAreRefusedAsTheDriverRefusesThem)
{
    // Each region is tried with data and without: only a call with data
    // reaches the desktop's own check. The desktop driver's verdict on the
    // same call, on a texture of its own, is the reference.
    struct Case {
        GLint x, y;
        GLsizei w, h;
    };
    // Sixteen blocks of 16 bytes, enough for the full 16x16 level and for the largest region
    // tried. Smaller uploads read just the start of it.
    const Bytes blocks = noise(16 * 16, 11);
    // Builds a valid level on a scratch texture, makes the sub-image call and returns the
    // resulting error. Reading the error also clears it, so it cannot be mistaken for the result
    // of the ES call that follows.
    const auto driverVerdict = [&](GLenum target, GLsizei levelSize, const Case& c, GLsizei size) {
        GLenum verdict = GL_NO_ERROR;
        onScratchDesktopTexture(target, [&](GLApiInterface& gl) {
            const GLsizei blockCount = (levelSize / 4) * (levelSize / 4);
            if (target == GL_TEXTURE_2D) {
                gl.glCompressedTexImage2D(target, 0, GL_COMPRESSED_RGBA8_ETC2_EAC, levelSize, levelSize, 0,
                                          blockCount * 16, blocks.data());
                gl.glCompressedTexSubImage2D(target, 0, c.x, c.y, c.w, c.h, GL_COMPRESSED_RGBA8_ETC2_EAC, size,
                                             blocks.data());
            } else {
                gl.glCompressedTexImage3D(target, 0, GL_COMPRESSED_RGBA8_ETC2_EAC, levelSize, levelSize, 1, 0,
                                          blockCount * 16, blocks.data());
                gl.glCompressedTexSubImage3D(target, 0, c.x, c.y, 0, c.w, c.h, 1, GL_COMPRESSED_RGBA8_ETC2_EAC,
                                             size, blocks.data());
            }
            // The desktop's errors land in the context's error slot.
            verdict = GLES::glGetError();
        });
        return verdict;
    };
    // Against the 16-texel level the first four reach or start beyond an edge, such as 12 + 8 =
    // 20, and one of them has zero width; the last two fit exactly. The array level is 8 texels
    // wide, so there none of the six fits.
    for (const Case& c : {Case{12, 0, 8, 4}, Case{0, 12, 4, 8}, Case{16, 0, 4, 4}, Case{20, 0, 0, 4},
                          Case{12, 12, 4, 4}, Case{0, 0, 16, 16}}) {
        // Dimensions round up to whole blocks: 8x4 gives 2 * 1 * 16 = 32 bytes, a zero width gives
        // 0, and 16x16 gives 256. The size thus matches the region, leaving its position as the
        // thing being judged.
        const GLsizei size = ((c.w + 3) / 4) * ((c.h + 3) / 4) * 16;
        for (const GLenum target : {GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_2D_ARRAY)}) {
            const GLsizei levelSize = target == GL_TEXTURE_2D ? 16 : 8;
            const GLenum theirs = driverVerdict(target, levelSize, c, size);
            for (const bool withData : {true, false}) {
                SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                             std::to_string(c.h) + (target == GL_TEXTURE_2D ? " 2D" : " array") +
                             (withData ? " with data" : " without data"));
                const void* data = withData ? blocks.data() : nullptr;
                // A new texture for each attempt keeps an earlier accepted or refused update from
                // influencing the next one.
                texture(target);
                const GLsizei blockCount = (levelSize / 4) * (levelSize / 4);
                if (target == GL_TEXTURE_2D) {
                    GLES::glCompressedTexImage2D(target, 0, GL_COMPRESSED_RGBA8_ETC2_EAC, levelSize, levelSize, 0,
                                                 blockCount * 16, blocks.data());
                    // Checking here ties the error compared at the end to the sub-image call and
                    // not to the creation of the level.
                    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
                    GLES::glCompressedTexSubImage2D(target, 0, c.x, c.y, c.w, c.h, GL_COMPRESSED_RGBA8_ETC2_EAC, size,
                                                    data);
                } else {
                    GLES::glCompressedTexImage3D(target, 0, GL_COMPRESSED_RGBA8_ETC2_EAC, levelSize, levelSize, 1, 0,
                                                 blockCount * 16, blocks.data());
                    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
                    GLES::glCompressedTexSubImage3D(target, 0, c.x, c.y, 0, c.w, c.h, 1,
                                                    GL_COMPRESSED_RGBA8_ETC2_EAC, size, data);
                }
                EXPECT_EQ(theirs, GLES::glGetError());
            }
        }
    }
}

// Copies from the window surface and from texture attachments, checks which texels change, then
// tries format pairs that must be refused next to pairs that must be accepted.
TEST_F(RealTextureWork, CopiesFromFramebuffersLandInTheTexture)
{
    // From the window: the pbuffer cleared to one colour.
    GLES::glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    GLES::glClear(GL_COLOR_BUFFER_BIT);
    texture(GL_TEXTURE_2D);
    GLES::glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 4, 4, 0);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    Bytes expected;
    for (int i = 0; i < 16; ++i) {
        // The clear colour in bytes: 0.2 * 255 = 51, 0.4 * 255 = 102, 0.6 * 255 = 153 and full
        // alpha, repeated for 16 texels to make 64 bytes.
        expected.insert(expected.end(), {51, 102, 153, 255});
    }
    EXPECT_EQ(expected, desktopLevel(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, 64));

    // From a texture attachment into part of another texture.
    const GLuint source = texture(GL_TEXTURE_2D);
    GLES::glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 8, 8);
    const GLuint destination = texture(GL_TEXTURE_2D);
    // Starts out as zeros so that untouched texels can be told from copied red ones. The temporary
    // vector lives until the end of the statement, long enough for the call to read it.
    GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, Bytes(64, 0).data());
    framebufferOn(source);
    GLES::glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    GLES::glClear(GL_COLOR_BUFFER_BIT);
    GLES::glBindTexture(GL_TEXTURE_2D, destination);
    // The destination offset comes first, then the source corner, then the size: the 2x2 corner of
    // the red attachment goes to texels (2, 2) to (3, 3).
    GLES::glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 2, 2, 0, 0, 2, 2);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    const Bytes copied = desktopLevel(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, 64);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 2 && y >= 2;
            // Looks at the red byte alone, which is 255 in the source and 0 in the untouched
            // destination.
            EXPECT_EQ(inside ? 255 : 0, copied[std::size_t((y * 4 + x) * 4)]) << x << "," << y;
        }
    }

    // An unsized destination takes what the attachment's layout allows.
    texture(GL_TEXTURE_2D);
    GLES::glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, 2, 2, 0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(Bytes({255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}),
              desktopLevel(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, 16));
    GLES::glBindTexture(GL_TEXTURE_2D, destination);

    // Into one layer of an array.
    texture(GL_TEXTURE_2D_ARRAY);
    GLES::glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 2, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, Bytes(32, 0).data());
    // The framebuffer on the red texture is still bound and supplies the data. The 1 selects the
    // layer to write.
    GLES::glCopyTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 1, 0, 0, 2, 2);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    // A 2x2 RGBA layer takes 16 bytes, so index 0 is the first red byte of layer 0 and index 16
    // that of layer 1.
    const Bytes layers = desktopLevel(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, 32);
    EXPECT_EQ(0, layers[0]) << "layer 0 untouched";
    EXPECT_EQ(255, layers[16]) << "layer 1 copied";

    // The format rules, before the driver sees the copy.
    const GLuint integer = texture(GL_TEXTURE_2D);
    GLES::glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8UI, 4, 4);
    // From here copies read unsigned integer data, so the outcome depends on the class of the
    // destination format.
    framebufferOn(integer);
    texture(GL_TEXTURE_2D);
    GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLES::glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 2, 2);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "integer into fixed-point";
    GLES::glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8I, 0, 0, 2, 2, 0);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "unsigned into signed";
    // The accepted counterpart: unsigned to unsigned works from the same framebuffer, so the
    // refusals above come from the formats and not from the attachment.
    GLES::glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8UI, 0, 0, 2, 2, 0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    texture(GL_TEXTURE_2D_ARRAY);
    GLES::glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 2, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLES::glCopyTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, 0, 0, 2, 2);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "no conversion from integer data";

    const GLuint srgb = texture(GL_TEXTURE_2D);
    GLES::glTexStorage2D(GL_TEXTURE_2D, 1, GL_SRGB8_ALPHA8, 4, 4);
    framebufferOn(srgb);
    texture(GL_TEXTURE_2D);
    GLES::glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, 2, 2, 0);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "sRGB into linear";
    // Same attachment and region as the refused copy; only the destination encoding changes, and
    // with sRGB on both sides the copy goes through.
    GLES::glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, 0, 0, 2, 2, 0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(RealTextureWork, CopiesBetweenTexturesBuffersAndMultisampleStorage)
{
    const GLuint source = texture(GL_TEXTURE_2D);
    const Bytes texels = noise(4 * 4 * 4, 9);
    // One level only: complete once it needs no mipmaps.
    GLES::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    const GLuint destination = texture(GL_TEXTURE_2D);
    // Immutable storage with one level is complete as it stands, so this texture needs no filter
    // change before the copy.
    GLES::glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
    GLES::glCopyImageSubData(source, GL_TEXTURE_2D, 0, 0, 0, 0, destination, GL_TEXTURE_2D, 0, 0, 0, 0, 4, 4, 1);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    // The destination was bound last, so desktopLevel reads that texture and not the source.
    EXPECT_EQ(texels, desktopLevel(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.size()));
    const GLuint small = texture(GL_TEXTURE_2D);
    // GL_R8 has one byte per texel and GL_RGBA8 has four. Image copies move raw texels without
    // conversion, so the sizes must agree.
    GLES::glTexStorage2D(GL_TEXTURE_2D, 1, GL_R8, 4, 4);
    GLES::glCopyImageSubData(source, GL_TEXTURE_2D, 0, 0, 0, 0, small, GL_TEXTURE_2D, 0, 0, 0, 0, 4, 4, 1);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "the driver's verdict on incompatible formats";

    // A buffer texture reads the desktop buffer behind the ES name.
    GLuint buffer = 0;
    GLES::glGenBuffers(1, &buffer);
    GLES::glBindBuffer(GL_TEXTURE_BUFFER, buffer);
    const float values[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    GLES::glBufferData(GL_TEXTURE_BUFFER, sizeof(values), values, GL_STATIC_DRAW);
    texture(GL_TEXTURE_BUFFER);
    GLES::glTexBuffer(GL_TEXTURE_BUFFER, GL_R32F, buffer);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    GLint store = 0;
    GLES::glGetTexLevelParameteriv(GL_TEXTURE_BUFFER, 0, GL_TEXTURE_BUFFER_DATA_STORE_BINDING, &store);
    // The expected value is the desktop id, not the ES name, since the point is which driver
    // buffer the texture reads.
    EXPECT_EQ(GLint(es().getSharedContext()->getBufferObject(buffer)->getGlId()), store);
    GLint size = 0;
    // Eight bytes is half of the 16-byte store, two GL_R32F texels, so the size query can tell the
    // range from the whole buffer.
    GLES::glTexBufferRange(GL_TEXTURE_BUFFER, GL_R32F, buffer, 0, 8);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    GLES::glGetTexLevelParameteriv(GL_TEXTURE_BUFFER, 0, GL_TEXTURE_BUFFER_SIZE, &size);
    EXPECT_EQ(8, size);
    // 3 + 8 = 11 still lies within the 16 bytes, so the range itself is fine and the offset is
    // what gets refused.
    GLES::glTexBufferRange(GL_TEXTURE_BUFFER, GL_R32F, buffer, 3, 8);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError()) << "an offset off the driver's alignment";

    // Multisample storage: the driver holds at least the samples asked for.
    texture(GL_TEXTURE_2D_MULTISAMPLE);
    GLES::glTexStorage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 3, GL_RGBA8, 8, 4, GL_TRUE);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    // Multisample images cannot be read back with glGetTexImage, so these textures are checked
    // through level queries instead of texel values.
    GLint samples = 0;
    GLint width = 0;
    GLES::glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &samples);
    GLES::glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_WIDTH, &width);
    // Three samples are requested and at least four expected: the check counts on the driver
    // rounding the request up to a count it supports.
    EXPECT_GE(samples, 4);
    EXPECT_EQ(8, width);
    GLint immutable = 0;
    GLES::glGetTexParameteriv(GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    EXPECT_EQ(GL_TRUE, immutable);
    texture(GL_TEXTURE_2D_MULTISAMPLE_ARRAY);
    GLES::glTexStorage3DMultisampleOES(GL_TEXTURE_2D_MULTISAMPLE_ARRAY, 2, GL_RGBA8, 4, 4, 3, GL_TRUE);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    GLint depth = 0;
    GLES::glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE_ARRAY, 0, GL_TEXTURE_DEPTH, &depth);
    EXPECT_EQ(3, depth) << "the array's own desktop texture";
}

// Uploads a window of a larger image using row length and skips, from client memory and from an
// unpack buffer, and compares the result with the same window cut out by hand. A compressed upload
// from a buffer follows.
TEST_F(RealTextureWork, UnpackStateAndUnpackBuffersAreReadAsEsReadsThem)
{
    // A 4x4 window of a 6-texel-wide image, one row and one texel in.
    const auto window = [](const Bytes& image, std::size_t texel) {
        Bytes out;
        for (std::size_t y = 0; y < 4; ++y) {
            // Skips one row of 6 texels and one texel more. For RGBA the first row starts at (6 +
            // 1) * 4 = 28 and the last at (4 * 6 + 1) * 4 = 100, ending at byte 116 of 120.
            const std::size_t from = ((y + 1) * 6 + 1) * texel;
            out.insert(out.end(), image.begin() + long(from), image.begin() + long(from + 4 * texel));
        }
        return out;
    };
    // Five rows are enough: one skipped and four read.
    const Bytes rgba = noise(6 * 5 * 4, 21);
    const Bytes luminance = noise(6 * 5, 22);
    // Luminance rows are 6 bytes long. Under the default alignment of 4 they would be taken as 8
    // bytes apart, and the window would drift with each row.
    GLES::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLES::glPixelStorei(GL_UNPACK_ROW_LENGTH, 6);
    GLES::glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1);
    GLES::glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);

    // Data the desktop takes as it is, and data repacked for it.
    texture(GL_TEXTURE_2D);
    GLES::glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
    GLES::glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(window(rgba, 4), desktopLevel(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, 64));
    texture(GL_TEXTURE_2D);
    GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 4, 4, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, luminance.data());
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    // One channel is read back, so the 16 result bytes compare directly with the one-byte
    // luminance texels.
    EXPECT_EQ(window(luminance, 1), desktopLevel(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, 16));

    // The same from a pixel unpack buffer, at an offset into it.
    GLuint buffer = 0;
    GLES::glGenBuffers(1, &buffer);
    GLES::glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    // The image starts 32 bytes in, making the store 152 bytes. The window's last byte ends at 32
    // + 116 = 148, so the offset has to be combined with the skips and still fits.
    Bytes store(32, 0);
    store.insert(store.end(), rgba.begin(), rgba.end());
    GLES::glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(store.size()), store.data(), GL_STATIC_DRAW);
    const void* offset = reinterpret_cast<const void*>(uintptr_t(32));
    texture(GL_TEXTURE_2D);
    GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, offset);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(window(rgba, 4), desktopLevel(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, 64));
    texture(GL_TEXTURE_2D);
    // Repeats the upload as a sub-image into immutable storage, since defining a level and
    // updating one are separate entry points that must both honour the buffer offset.
    GLES::glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
    GLES::glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, offset);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(window(rgba, 4), desktopLevel(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, 64));
    // From offset 64 the window would end at 64 + 116 = 180, past the 152 bytes stored.
    GLES::glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE,
                          reinterpret_cast<const void*>(uintptr_t(64)));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "the buffer ends before the data";

    // Back to the GL defaults, so that the compressed part below depends on the buffer alone.
    GLES::glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    GLES::glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    GLES::glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    GLES::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    // A compressed image from the buffer decodes like the same bytes given directly.
    const Bytes blocks = noise(4 * 16, 23);
    // Replaces the contents of the buffer that is still bound. An 8x8 image is 4 blocks of 16
    // bytes, so the store is now exactly 64 bytes.
    GLES::glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(blocks.size()), blocks.data(), GL_STATIC_DRAW);
    texture(GL_TEXTURE_2D);
    // With an unpack buffer bound, a null pointer means offset 0, so this uploads the blocks and
    // does not merely reserve space.
    GLES::glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA8_ETC2_EAC, 8, 8, 0, 64, nullptr);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    // 16 + 64 = 80 exceeds the 64 bytes. The image from the previous call must survive the
    // refusal, as it is what gets compared below.
    GLES::glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA8_ETC2_EAC, 8, 8, 0, 64,
                                 reinterpret_cast<const void*>(uintptr_t(16)));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "the buffer ends before the blocks";
    // Unbound first so that the driver reads the reference blocks from client memory and does not
    // treat their address as an offset.
    GLES::glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    const Bytes ours = desktopLevel(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, 8 * 8 * 4);
    const Bytes theirs = desktopReference(GL_TEXTURE_2D, 8 * 8 * 4, [&](GLApiInterface& gl) {
        gl.glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA8_ETC2_EAC, 8, 8, 0, 64, blocks.data());
    });
    EXPECT_EQ(theirs, ours);
}

} // namespace
