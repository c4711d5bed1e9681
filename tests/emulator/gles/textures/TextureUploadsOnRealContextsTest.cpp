// Texture uploads through the library's wrappers on real contexts: the data
// the desktop texture ends up with, read back from the desktop driver, for
// each family of uncompressed formats, for sub-image updates, and for
// compressed images decoded on the CPU against the desktop driver's own
// decoding of the same blocks.
#include "gles3x_proxy/gles3x_proxy.h"

#include "../api/FrameTestSupport.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles3x_proxy/GLES32Api.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureParameters.h"
#include "gles/ITextureUnit.h"
#include "gles/gl33backend/IAPIBackend.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using frametest::RecordingContext;
using Bytes = std::vector<uint8_t>;

// Copies the values' in-memory bytes in host order, the layout GL reads and writes for types such
// as GL_UNSIGNED_SHORT_5_6_5 or GL_FLOAT. Two uint16_t values give four bytes, and special values
// such as NaN go through bit for bit.
template <typename T>
Bytes bytesOf(std::initializer_list<T> values)
{
    Bytes out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// Gives each test a fresh context with one new 2D texture already bound. The tests drive the
// library through the GLES wrappers and check the outcome through desktop(), so the two views stay
// independent of each other.
class TextureUploads : public ::testing::Test {
protected:
    void SetUp() override
    {
        context.reset(new RecordingContext(nullptr, 3, 0));
        // A fatal failure here makes googletest skip the test body, so the tests can assume a
        // working context whose API object is a GLES32Api.
        ASSERT_TRUE(context->ok());
        ASSERT_NE(nullptr, dynamic_cast<gles::GLES32Api*>(&RecordingContext::current().getGlesApi()));
        GLES::glGenTextures(1, &name);
        GLES::glBindTexture(GL_TEXTURE_2D, name);
    }
    void TearDown() override { context.reset(); }

    // Calls made on this proxy bypass the GLES wrappers. Whatever they change in bindings or
    // pixel-store state has to be put back by the caller, or later library calls run against state
    // they do not expect.
    std::shared_ptr<GLApiInterface> desktop() { return RecordingContext::current().getGLFunctionProxy(); }

    // Level 0 of the desktop texture that stands for the bound 2D texture.
    Bytes readBack(GLenum format, GLenum type, std::size_t bytes)
    {
        const auto gl = desktop();
        const GLuint glName = gles::IAPIBackend::instance()->getTextureGLidTEMPORARY(
            RecordingContext::current(), RecordingContext::current().getActiveTextureUnit().getBoundTexture(GL_TEXTURE_2D));
        // The desktop binding is saved here and restored after the read, so reading back does not
        // change which texture later uploads or queries hit.
        GLint previous = 0;
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        gl->glBindTexture(GL_TEXTURE_2D, glName);
        // Rows come back without padding, as the expected arrays are written. A 3x2 RGB image is
        // 18 bytes this way; with alignment 4 the first row would take 12 bytes and the image 21,
        // running into the guard bytes.
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The 16 extra bytes are a guard filled with 0xAB. If the driver produces more data than
        // the caller allowed for, the guard changes and the check below reports it instead of the
        // heap being damaged silently.
        Bytes out(bytes + 16, 0xAB);
        gl->glGetTexImage(GL_TEXTURE_2D, 0, format, type, out.data());
        // 4 is GL's initial pack alignment; the value is set outright, not saved and restored.
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        EXPECT_EQ(Bytes(16, 0xAB), Bytes(out.end() - 16, out.end())) << "the driver wrote past the image";
        out.resize(bytes);
        return out;
    }

    // After a commit, the desktop texture bound for the object holds the
    // sampling state of its parameter block. Read through the desktop
    // binding: asking the backend for the name would hand it out.
    void expectDesktopHolds(const gles::ITextureObject& object)
    {
        // The order of this list is tied to the expected array further down: entry i of one is
        // compared with entry i of the other. A new parameter has to be added at the same place in
        // both, and the count 13 raised in the arrays and loops.
        static const GLenum INTEGERS[] = {GL_TEXTURE_BASE_LEVEL, GL_TEXTURE_COMPARE_MODE, GL_TEXTURE_COMPARE_FUNC,
                                          GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MAX_LEVEL,    GL_TEXTURE_MIN_FILTER,
                                          GL_TEXTURE_SWIZZLE_R,  GL_TEXTURE_SWIZZLE_G,    GL_TEXTURE_SWIZZLE_B,
                                          GL_TEXTURE_SWIZZLE_A,  GL_TEXTURE_WRAP_S,       GL_TEXTURE_WRAP_T,
                                          GL_TEXTURE_WRAP_R};
        const auto gl = desktop();
        GLint bound = 0;
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        // With binding 0 the queries below would still succeed, answering for the default texture.
        // The helper does not check that the bound name belongs to the object passed in, so
        // callers must leave that object's texture bound on the desktop.
        ASSERT_NE(0, bound);
        GLint onDesktop[13] = {};
        for (size_t i = 0; i < 13; ++i) {
            gl->glGetTexParameteriv(GL_TEXTURE_2D, INTEGERS[i], &onDesktop[i]);
        }
        // These are queried as floats because an integer query would round a LOD such as 3.5 and
        // rescale the border colour.
        GLfloat maxLod = 0, minLod = 0, border[4] = {};
        gl->glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, &maxLod);
        gl->glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, &minLod);
        gl->glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);

        const gles::ITextureParameters& p = object.getParameters();
        const GLint expected[13] = {GLint(p.getTextureBaseLevel()), GLint(p.getTextureCompareMode()),
                                    GLint(p.getTextureCompareFunc()), GLint(p.getTextureMagFilter()),
                                    GLint(p.getTextureMaxLevel()),    GLint(p.getTextureMinFilter()),
                                    GLint(p.getTextureSwizzleR()),    GLint(p.getTextureSwizzleG()),
                                    GLint(p.getTextureSwizzleB()),    GLint(p.getTextureSwizzleA()),
                                    GLint(p.getTextureWrapS()),       GLint(p.getTextureWrapT()),
                                    GLint(p.getTextureWrapR())};
        for (size_t i = 0; i < 13; ++i) {
            EXPECT_EQ(expected[i], onDesktop[i]) << "parameter 0x" << std::hex << INTEGERS[i];
        }
        // Exact float comparison works because the LODs and colours used by the tests, such as 3.5
        // or 0.75, are exactly representable.
        EXPECT_EQ(p.getTextureMaxLod(), maxLod);
        EXPECT_EQ(p.getTextureMinLod(), minLod);
        float colour[4];
        p.getBorderColorEXT(colour);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(colour[i], border[i]) << "border component " << i;
        }
    }

    std::unique_ptr<RecordingContext> context;
    GLuint name = 0;
};

// One upload and the read that checks it. The first fields are passed to glTexImage2D as they are;
// the read format and type are what the desktop driver is asked to convert the texture to.
struct FamilyCase {
    const char* name;
    GLenum internalformat, format, type;
    GLsizei width, height;
    GLint unpackAlignment;
    Bytes data;
    // Integer textures have to be read with an _INTEGER format, as desktop GL refuses to convert
    // between integer and non-integer pixel formats.
    GLenum readFormat, readType;
    // Compared byte by byte, and its size decides how much is read back. Float results must
    // therefore match in their bits: the clamped depth case wants positive zero for both -0.5 and
    // NaN, and exactly 1.0 for 2.0.
    Bytes expected;
};

// In the padded RGB case each 9-byte row starts on a 4-byte boundary, so three 0xEE bytes follow
// the first row and must not show up in the result; the last row needs no padding, which leaves 21
// source bytes. 0xF800 sets just the five red bits of 565 and gives 255, 0, 0. 0xC00003FF sets the
// low ten bits, red, and the top two, alpha. Half float 0x3C00 is 1.0, 0x3800 is 0.5 and 0xBC00 is
// -1.0.
const FamilyCase FAMILIES[] = {
    {"rgba8", GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 2, 1, 4, {1, 2, 3, 4, 5, 6, 7, 8}, GL_RGBA, GL_UNSIGNED_BYTE,
     {1, 2, 3, 4, 5, 6, 7, 8}},
    {"rgb8 rows padded to 4", GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3, 2, 4,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 11, 12, 13, 14, 15, 16, 17, 18, 19}, GL_RGB, GL_UNSIGNED_BYTE,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    {"luminance", GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 2, 1, 1, {10, 20}, GL_RGB, GL_UNSIGNED_BYTE,
     {10, 10, 10, 20, 20, 20}},
    {"luminance alpha", GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 1, 1, 1, {10, 250}, GL_RGBA,
     GL_UNSIGNED_BYTE, {10, 10, 10, 250}},
    {"alpha", GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 1, 1, 1, {77}, GL_RGBA, GL_UNSIGNED_BYTE, {0, 0, 0, 77}},
    {"r8", GL_R8, GL_RED, GL_UNSIGNED_BYTE, 3, 1, 1, {9, 99, 199}, GL_RED, GL_UNSIGNED_BYTE, {9, 99, 199}},
    {"rg8", GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, 1, 2, {1, 2, 3, 4}, GL_RG, GL_UNSIGNED_BYTE, {1, 2, 3, 4}},
    {"rgb565", GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, 1, 2, bytesOf<uint16_t>({0xF800, 0x07E0}), GL_RGB,
     GL_UNSIGNED_BYTE, {255, 0, 0, 0, 255, 0}},
    {"rgba4", GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 1, 1, 2, bytesOf<uint16_t>({0xF00F}), GL_RGBA,
     GL_UNSIGNED_BYTE, {255, 0, 0, 255}},
    {"half float", GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 1, 1, 4, bytesOf<uint16_t>({0x3C00, 0x3800, 0, 0xBC00}),
     GL_RGBA, GL_FLOAT, bytesOf<float>({1.0f, 0.5f, 0.0f, -1.0f})},
    {"float", GL_R32F, GL_RED, GL_FLOAT, 2, 1, 4, bytesOf<float>({0.25f, -3.5f}), GL_RED, GL_FLOAT,
     bytesOf<float>({0.25f, -3.5f})},
    {"unsigned integer", GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 1, 1, 4, {200, 1, 2, 3}, GL_RGBA_INTEGER,
     GL_UNSIGNED_BYTE, {200, 1, 2, 3}},
    {"signed integer", GL_R32I, GL_RED_INTEGER, GL_INT, 2, 1, 4, bytesOf<int32_t>({-7, 1 << 30}), GL_RED_INTEGER,
     GL_INT, bytesOf<int32_t>({-7, 1 << 30})},
    {"packed 10-bit", GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 1, 1, 4,
     bytesOf<uint32_t>({0xC00003FFu}), GL_RGBA, GL_UNSIGNED_BYTE, {255, 0, 0, 255}},
    {"depth clamped", GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, 1, 4,
     bytesOf<float>({-0.5f, 0.25f, 2.0f, std::numeric_limits<float>::quiet_NaN()}), GL_DEPTH_COMPONENT, GL_FLOAT,
     bytesOf<float>({0.0f, 0.25f, 1.0f, 0.0f})},
    {"depth 16", GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, 1, 2,
     bytesOf<uint16_t>({0, 0xFFFF}), GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, bytesOf<uint16_t>({0, 0xFFFF})},
};

TEST_F(TextureUploads, EachFormatFamilyReachesTheDesktopTextureIntact)
{
    // All cases upload to level 0 of the same texture, so each one after the first also replaces
    // an image of a different format and size.
    for (const FamilyCase& c : FAMILIES) {
        SCOPED_TRACE(c.name);
        GLES::glPixelStorei(GL_UNPACK_ALIGNMENT, c.unpackAlignment);
        GLES::glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(c.internalformat), c.width, c.height, 0, c.format,
                           c.type, c.data.data());
        // A fatal check: an upload that fails ends the whole loop, since the readback would
        // otherwise show the image of the case before it.
        ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        EXPECT_EQ(c.expected, readBack(c.readFormat, c.readType, c.expected.size()));
        // The desktop unpack state is the application's again.
        GLint alignment = 0;
        desktop()->glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(c.unpackAlignment, alignment);
        const gles::IMipmapProperties& level =
            RecordingContext::current().getActiveTextureUnit().getBoundTexture(GL_TEXTURE_2D)->getMipLevelByTarget(
                GL_TEXTURE_2D, 0);
        // The level reports the enum the application passed, sized or not: GL_LUMINANCE stays
        // GL_LUMINANCE however the desktop texture stores it.
        EXPECT_EQ(c.internalformat, level.getInternalFormat());
        EXPECT_EQ(GLuint(c.width), level.getWidth());
    }
}

TEST_F(TextureUploads, SubImagesReplaceOnlyTheirRegion)
{
    // 4x4 texels of 4 bytes, all zero, so any texel touched outside the region stands out.
    const Bytes zeros(4 * 4 * 4, 0);
    GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
    // A 2x2 region taken from the middle of a 3-pixel-wide source image.
    GLES::glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
    // With a row length of 3 and one pixel skipped, each 12-byte source row is read from its
    // second pixel: row 0 yields the 1s and 2s, row 1 the 3s and 4s. The zero pixels in front must
    // not arrive.
    GLES::glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1);
    const Bytes source = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 3, 3, 3, 3, 4, 4, 4, 4};
    // The region covers x 2 to 3 and y 1 to 2, touching the right edge of the level, so it also
    // shows that an offset plus size equal to the level's width is accepted.
    GLES::glTexSubImage2D(GL_TEXTURE_2D, 0, 2, 1, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, source.data());
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    Bytes expected = zeros;
    // Fills the four bytes of one texel in the expected image. Texel (3, 2) starts at (2 * 4 + 3)
    // * 4 = 44.
    auto put = [&](int x, int y, uint8_t v) { std::fill_n(expected.begin() + (y * 4 + x) * 4, 4, v); };
    put(2, 1, 1);
    put(3, 1, 2);
    put(2, 2, 3);
    put(3, 2, 4);
    EXPECT_EQ(expected, readBack(GL_RGBA, GL_UNSIGNED_BYTE, expected.size()));

    // Regions outside the level, and wrapping sums, are refused before the driver.
    struct Bad {
        GLint x, y;
        GLsizei w, h;
        GLenum error;
    };
    // The first two reach one texel past the 4x4 level: 3 + 2 and 0 + 5 are both 5. In the third,
    // 0x7FFFFFFF added to itself wraps to -2 in 32 bits, which a plain "sum greater than width"
    // test would let through. The last has a negative offset.
    for (const Bad& b : {Bad{3, 0, 2, 1, GL_INVALID_VALUE}, Bad{0, 0, 1, 5, GL_INVALID_VALUE},
                         Bad{0x7FFFFFFF, 0, 0x7FFFFFFF, 1, GL_INVALID_VALUE}, Bad{-1, 0, 1, 1, GL_INVALID_VALUE}}) {
        // The source holds 24 bytes and the row length of 3 is still set, so the 1x5 case depends
        // on being refused before its pixels are read.
        GLES::glTexSubImage2D(GL_TEXTURE_2D, 0, b.x, b.y, b.w, b.h, GL_RGBA, GL_UNSIGNED_BYTE, source.data());
        EXPECT_EQ(b.error, GLES::glGetError()) << b.x << "," << b.y << " " << b.w << "x" << b.h;
    }
    GLES::glTexSubImage2D(GL_TEXTURE_2D, 1, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, source.data());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "level 1 was never specified";
    GLES::glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_FLOAT, source.data());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "float data for an RGBA8 level";
}

// A new texture's first upload makes its desktop texture: whatever the
// application set before, the desktop driver must then report the same
// sampling state as the texture, one parameter changed at a time (and none).
TEST_F(TextureUploads, TheFirstUploadLeavesTheDesktopTextureWithTheTexturesParameters)
{
    using Setter = void (*)(gles::ITextureParameters&);
    // The lambdas capture nothing, so they convert to the plain function pointer type and the
    // table needs no std::function.
    const struct {
        const char* name;
        Setter set;
    } CASES[] = {
        {"defaults", [](gles::ITextureParameters&) {}},
        {"base level", [](gles::ITextureParameters& p) { p.setTextureBaseLevel(1); }},
        {"compare mode", [](gles::ITextureParameters& p) { p.setTextureCompareMode(GL_COMPARE_REF_TO_TEXTURE); }},
        {"compare func", [](gles::ITextureParameters& p) { p.setTextureCompareFunc(GL_GREATER); }},
        {"mag filter", [](gles::ITextureParameters& p) { p.setTextureMagFilter(GL_NEAREST); }},
        {"max level", [](gles::ITextureParameters& p) { p.setTextureMaxLevel(5); }},
        {"min filter", [](gles::ITextureParameters& p) { p.setTextureMinFilter(GL_LINEAR); }},
        {"swizzle r", [](gles::ITextureParameters& p) { p.setTextureSwizzleR(GL_GREEN); }},
        {"swizzle g", [](gles::ITextureParameters& p) { p.setTextureSwizzleG(GL_BLUE); }},
        {"swizzle b", [](gles::ITextureParameters& p) { p.setTextureSwizzleB(GL_ALPHA); }},
        {"swizzle a", [](gles::ITextureParameters& p) { p.setTextureSwizzleA(GL_ZERO); }},
        {"wrap s", [](gles::ITextureParameters& p) { p.setTextureWrapS(GL_CLAMP_TO_EDGE); }},
        {"wrap t", [](gles::ITextureParameters& p) { p.setTextureWrapT(GL_MIRRORED_REPEAT); }},
        {"wrap r", [](gles::ITextureParameters& p) { p.setTextureWrapR(GL_CLAMP_TO_EDGE); }},
        {"max lod", [](gles::ITextureParameters& p) { p.setTextureMaxLod(4.0f); }},
        {"min lod", [](gles::ITextureParameters& p) { p.setTextureMinLod(-2.0f); }},
        {"border colour",
         [](gles::ITextureParameters& p) {
             // Four different components, so that two swapped channels would be noticed.
             const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
             p.setBorderColorEXT(colour);
         }},
    };
    const uint8_t texel[4] = {1, 2, 3, 4};
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        // A new texture for every case: the first upload is what is being tested, and a reused
        // texture would already have its desktop counterpart.
        GLuint texture = 0;
        GLES::glGenTextures(1, &texture);
        GLES::glBindTexture(GL_TEXTURE_2D, texture);
        const auto object = RecordingContext::current().getActiveTextureUnit().getBoundTexture(GL_TEXTURE_2D);
        // The value is written straight into the parameter block with no glTexParameter call. The
        // upload that follows is then the one GL entry point in the case that can carry it to the
        // desktop texture.
        auto& parameters = const_cast<gles::ITextureParameters&>(object->getParameters());
        c.set(parameters);
        GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

        // Must run before the texture is deleted, because it reads through the desktop binding
        // that the upload left in place.
        expectDesktopHolds(*object);
        GLES::glDeleteTextures(1, &texture);
    }
}

// Each later change reaches the desktop texture, a change back to a value it
// once had too; once the desktop name has been handed out, a change to its
// parameters made directly on the desktop is undone by the next one.
TEST_F(TextureUploads, LaterParameterChangesReachTheDesktopTexture)
{
    const uint8_t texel[4] = {1, 2, 3, 4};
    // The upload comes first so that the changes below are updates to an existing desktop texture,
    // not part of its creation.
    GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    const auto object = RecordingContext::current().getActiveTextureUnit().getBoundTexture(GL_TEXTURE_2D);
    gles::IGlesContext& current = RecordingContext::current();
    // The changes add up on one texture. GL_NEAREST_MIPMAP_LINEAR and 1000 are the initial values
    // of the min filter and max LOD, so those two steps return to an earlier value; a cache
    // comparing against stale state would drop them.
    const struct {
        GLenum pname;
        GLfloat value;
    } CHANGES[] = {{GL_TEXTURE_MIN_FILTER, GL_NEAREST},
                   {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
                   {GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR},
                   {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                   {GL_TEXTURE_MAX_LOD, 3.5f},
                   {GL_TEXTURE_MAX_LOD, 1000.0f},
                   {GL_TEXTURE_SWIZZLE_B, GL_ONE}};
    for (const auto& c : CHANGES) {
        SCOPED_TRACE(::testing::Message() << "0x" << std::hex << c.pname << " " << c.value);
        // Enums pass through the float entry point unharmed, as their values are far below 2^24,
        // up to which a float holds every integer exactly.
        GLES::glTexParameterf(GL_TEXTURE_2D, c.pname, c.value);
        ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        // Nothing in this loop draws or uploads, so the commit is asked for explicitly before the
        // desktop state is compared.
        gles::hostBackendCommitChanges(current);
        // Compares the full parameter set each time, so a change that disturbs another parameter
        // fails as well as one that does not arrive.
        expectDesktopHolds(*object);
    }

    // This has to come before the direct desktop changes: handing out the name is what tells the
    // backend that its record of the desktop parameters may no longer hold.
    const GLuint name = gles::IAPIBackend::instance()->getTextureGLidTEMPORARY(current, object);
    const auto gl = desktop();
    gl->glBindTexture(GL_TEXTURE_2D, name);
    // Wrap T and min LOD are not set through the library in this test, so the next commit has to
    // restore values that it has no pending change for.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    gl->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, 5.0f);
    // The mag filter was GL_NEAREST until now, so this is a real change. It names neither of the
    // two parameters altered above, yet both must be back after the commit.
    GLES::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gles::hostBackendCommitChanges(current);
    expectDesktopHolds(*object);
}

TEST_F(TextureUploads, ImageChecksRefuseBeforeTheDriverSeesAnything)
{
    const Bytes pixel(16, 0);
    // A case may break more than one rule, and the expected error then fixes the order of the
    // checks. Keep that order in mind when moving checks around.
    struct Bad {
        GLenum target;
        GLint level, internalformat;
        GLsizei w, h;
        GLint border;
        GLenum format, type, error;
    };
    // The first two share an invalid target, yet the depth format yields GL_INVALID_OPERATION and
    // the colour format GL_INVALID_ENUM, so the depth check comes first. The 4x8 case fails
    // because cube faces must be square. 65536 x 65536 texels of 4 bytes make 2^34 bytes, which a
    // 32-bit product would wrap to 0.
    for (const Bad& b :
         {Bad{GL_TEXTURE_CUBE_MAP, 0, GL_DEPTH_COMPONENT, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
              GL_INVALID_OPERATION},
          Bad{GL_TEXTURE_CUBE_MAP, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, GL_INVALID_ENUM},
          Bad{GL_TEXTURE_2D, -1, GL_RGBA, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, GL_INVALID_VALUE},
          Bad{GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RED_INTEGER, GL_UNSIGNED_BYTE, GL_INVALID_OPERATION},
          Bad{GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, 0x1234, GL_INVALID_ENUM},
          Bad{GL_TEXTURE_2D, 0, 0x1234, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, GL_INVALID_VALUE},
          Bad{GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA, 4, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, GL_INVALID_VALUE},
          Bad{GL_TEXTURE_2D, 100, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, GL_INVALID_VALUE},
          // Products of these sizes leave 32 bits; the level check refuses them first.
          Bad{GL_TEXTURE_2D, 0, GL_RGBA, 65536, 65536, 0, GL_RGBA, GL_UNSIGNED_BYTE, GL_INVALID_VALUE}}) {
        // The source is just 16 bytes, while 4x8 RGBA would need 128, so these calls rely on being
        // refused before the pixels are read.
        GLES::glTexImage2D(b.target, b.level, b.internalformat, b.w, b.h, b.border, b.format, b.type, pixel.data());
        EXPECT_EQ(b.error, GLES::glGetError()) << std::hex << b.target << " " << b.internalformat;
    }
    // Held by reference, not copied: the same object is asked again after the zero-sized upload
    // and must have turned to specified by then.
    const auto& level =
        RecordingContext::current().getActiveTextureUnit().getBoundTexture(GL_TEXTURE_2D)->getMipLevelByTarget(
            GL_TEXTURE_2D, 0);
    EXPECT_FALSE(level.hasBeenSpecified());

    // A zero-sized image is an image.
    GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_TRUE(level.hasBeenSpecified());

    // 3D: version gates and the array layer limit.
    GLES::glTexImage3DOES(GL_TEXTURE_3D, 0, GL_RGBA, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    // The arguments are otherwise plain, a 1x1x1 RGBA image with matching data, so the error comes
    // from the entry point not being available to this context.
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());
    GLint layers = 0;
    GLES::glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &layers);
    // Discards an error the query may have raised, so it is not mistaken for the result of the
    // calls below.
    GLES::glGetError();
    GLuint array = 0;
    GLES::glGenTextures(1, &array);
    GLES::glBindTexture(GL_TEXTURE_2D_ARRAY, array);
    // With no limit reported, layers stays 0 and layers + 1 would be an ordinary one-layer array,
    // so the limit check is left out.
    if (layers > 0) {
        // One layer past the limit. No data is passed, so the size of the request costs no memory
        // here.
        GLES::glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, 1, 1, layers + 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    }
    GLES::glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 2, 2, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    const Bytes layer = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Offset 2 with depth 1 is the last of the three layers, and its 2x2 RGBA texels use exactly
    // the 16 bytes given.
    GLES::glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 2, 2, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, layer.data());
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    // Same offset with depth 2 ends at 4, past the depth of 3. It would also need 32 bytes, twice
    // what the buffer has, so the refusal must come before the data is read.
    GLES::glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 2, 2, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, layer.data());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError()) << "layers 2 and 3 of 3";
}

const Bytes& shortData()
{
    // Zero bytes to pass to calls that are expected to fail; a static, so the returned reference
    // stays valid between calls.
    static const Bytes data(64, 0);
    return data;
}

// A fixed pseudo-random sequence of bytes.
Bytes blocks(std::size_t count, uint32_t seed)
{
    Bytes out(count);
    for (auto& b : out) {
        // A linear congruential step that relies on unsigned wraparound. The top byte is taken
        // because the low bits of such a generator repeat after short periods. The same seed gives
        // the same bytes, so a decoding mismatch can be reproduced.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

TEST_F(TextureUploads, CompressedImagesDecodeLikeTheDesktopDriver)
{
    struct Case {
        GLenum format;
        unsigned blockBytes;
    };
    // Neither side is a multiple of 4, so the right column and bottom row of blocks are partly
    // outside the image and the decoder has to crop them.
    const GLsizei w = 10;
    const GLsizei h = 7;
    for (const Case& c : {Case{GL_COMPRESSED_RGBA8_ETC2_EAC, 16}, Case{GL_COMPRESSED_RGB8_ETC2, 8},
                          Case{GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 8}}) {
        SCOPED_TRACE(std::to_string(c.format));
        // Rounds each side up to whole 4x4 blocks: 10x7 becomes 3 by 2, six blocks, so 96 bytes at
        // 16 per block and 48 at 8.
        const GLsizei size = static_cast<GLsizei>(((w + 3) / 4) * ((h + 3) / 4) * c.blockBytes);
        const Bytes data = blocks(static_cast<std::size_t>(size), c.format);
        GLES::glCompressedTexImage2D(GL_TEXTURE_2D, 0, c.format, w, h, 0, size, data.data());
        ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        // Read as RGBA for the formats without alpha too, so the alpha they come back with is
        // compared as well.
        const Bytes ours = readBack(GL_RGBA, GL_UNSIGNED_BYTE, std::size_t(w * h * 4));

        // The desktop driver decodes the same blocks into a texture of its own.
        // Behind the backend's back: the desktop binding is put back after.
        const auto gl = desktop();
        GLint previous = 0;
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        GLuint reference = 0;
        gl->glGenTextures(1, &reference);
        gl->glBindTexture(GL_TEXTURE_2D, reference);
        gl->glCompressedTexImage2D(GL_TEXTURE_2D, 0, c.format, w, h, 0, size, data.data());
        // The reference upload went to the desktop directly, so its result is looked up in the
        // context's error stack and not with the GLES glGetError.
        ASSERT_EQ(GLenum(GL_NO_ERROR), RecordingContext::current().getErrorStack().lastResult());
        Bytes theirs(std::size_t(w * h * 4));
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, theirs.data());
        // Deleting a bound texture resets the binding to 0, so the previous name is bound again
        // after the delete, not before.
        gl->glDeleteTextures(1, &reference);
        gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        EXPECT_EQ(theirs, ours);
    }

    // Paletted: 256 RGBA8 entries, then one index byte per texel.
    Bytes paletted(256 * 4 + 2, 0);
    // Entry i is the colour (i, 0, 0, 255), so the red value read back tells which palette entry
    // was used.
    for (int i = 0; i < 256; ++i) {
        paletted[std::size_t(i) * 4] = static_cast<uint8_t>(i);
        paletted[std::size_t(i) * 4 + 3] = 255;
    }
    // The indices start right after the palette, at 256 * 4 = 1024. The two texels pick entries 7
    // and 200.
    paletted[1024] = 7;
    paletted[1025] = 200;
    GLES::glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_PALETTE8_RGBA8_OES, 2, 1, 0, GLsizei(paletted.size()),
                                 paletted.data());
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    const auto& level =
        RecordingContext::current().getActiveTextureUnit().getBoundTexture(GL_TEXTURE_2D)->getMipLevelByTarget(
            GL_TEXTURE_2D, 0);
    // The level keeps the paletted enum although the texture reads back as plain RGBA, and its
    // format is 0 because a compressed upload is given none.
    EXPECT_EQ(GLenum(GL_PALETTE8_RGBA8_OES), level.getInternalFormat());
    EXPECT_EQ(0u, level.getFormat());
    EXPECT_EQ(Bytes({7, 0, 0, 255, 200, 0, 0, 255}), readBack(GL_RGBA, GL_UNSIGNED_BYTE, 8));

    // Sizes that do not fit the format are refused before anything is read.
    struct Bad {
        GLenum target, format;
        GLsizei w, h, size;
        GLint border;
        GLenum error;
    };
    // ETC1 at 5x5 takes 2x2 blocks of 8 bytes, 32 and not 33. The 4-bit palette needs 16 * 4 bytes
    // of colours plus 8 of indices, 72 and not 8. 2^17 squared at 16 bytes per block is 2^34
    // bytes, beyond 32 bits. The 3D target also has a border, but the target's error wins. The
    // last has the right size for 8x4 and fails because a cube face must be square.
    for (const Bad& b : {Bad{GL_TEXTURE_2D, GL_ETC1_RGB8_OES, 5, 5, 33, 0, GL_INVALID_VALUE},
                         Bad{GL_TEXTURE_2D, GL_PALETTE4_RGBA8_OES, 4, 4, 8, 0, GL_INVALID_VALUE},
                         Bad{GL_TEXTURE_2D, GL_COMPRESSED_RGBA8_ETC2_EAC, 1 << 17, 1 << 17, 16, 0, GL_INVALID_VALUE},
                         Bad{GL_TEXTURE_2D, 0x93C0, 4, 4, 16, 0, GL_INVALID_ENUM},
                         Bad{GL_TEXTURE_3D, GL_ETC1_RGB8_OES, 4, 4, 8, 1, GL_INVALID_ENUM},
                         Bad{GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_ETC1_RGB8_OES, 8, 4, 16, 0, GL_INVALID_VALUE}}) {
        GLES::glCompressedTexImage2D(b.target, 0, b.format, b.w, b.h, b.border, b.size, shortData().data());
        EXPECT_EQ(b.error, GLES::glGetError()) << std::hex << b.format;
    }
    GLuint array = 0;
    GLES::glGenTextures(1, &array);
    GLES::glBindTexture(GL_TEXTURE_3D, array);
    // 8 bytes is the correct size for one 4x4 ETC1 block, so the error is about the format with a
    // 3D target, not about the size.
    GLES::glCompressedTexImage3D(GL_TEXTURE_3D, 0, GL_ETC1_RGB8_OES, 4, 4, 1, 0, 8, shortData().data());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());

    // Layers of an array each land at their own place, at the full depth.
    GLuint layered = 0;
    GLES::glGenTextures(1, &layered);
    GLES::glBindTexture(GL_TEXTURE_2D_ARRAY, layered);
    // An 8x8 layer is 2x2 blocks of 16 bytes, 64 in all.
    const GLsizei layerSize = 2 * 2 * 16;
    // One sequence runs across the three layers, so their blocks differ and a layer decoded to the
    // wrong place cannot pass for another.
    const Bytes layers = blocks(3 * layerSize, 77);
    GLES::glCompressedTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_COMPRESSED_RGBA8_ETC2_EAC, 8, 8, 3, 0, 3 * layerSize,
                                 layers.data());
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    {
        const auto gl = desktop();
        GLint previous = 0;
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &previous);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        Bytes ours(8 * 8 * 3 * 4);
        // readBack() handles GL_TEXTURE_2D alone, so the array is read here through the desktop
        // binding that the upload left. This must happen before the reference texture is bound.
        gl->glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, ours.data());
        GLuint reference = 0;
        gl->glGenTextures(1, &reference);
        gl->glBindTexture(GL_TEXTURE_2D_ARRAY, reference);
        gl->glCompressedTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_COMPRESSED_RGBA8_ETC2_EAC, 8, 8, 3, 0, 3 * layerSize,
                                   layers.data());
        Bytes theirs(ours.size());
        gl->glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, theirs.data());
        gl->glDeleteTextures(1, &reference);
        gl->glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(previous));
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // A single comparison covers the three layers, 8 * 8 * 3 * 4 = 768 bytes.
        EXPECT_EQ(theirs, ours);
    }

    // Data that is not enough for its blocks never reaches the driver as texels.
    const Bytes shortData(8, 0);
    // Calls the backend directly, past the wrapper's own size check, so the backend has to notice
    // by itself that 8 bytes cannot hold the 72 this image needs. The error is returned to the
    // caller, and any code other than GL_NO_ERROR is accepted.
    EXPECT_NE(GLenum(GL_NO_ERROR),
              gles::IAPIBackend::instance()->onGLESCompressedTexImage2D(RecordingContext::current(), GL_TEXTURE_2D, 0,
                                                                        GL_PALETTE4_RGBA8_OES, 4, 4, 0, 8,
                                                                        shortData.data()));
}

} // namespace
