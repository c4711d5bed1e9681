// Framebuffers, clears, blits and read-back through the library's wrappers on
// real contexts under X, with the desktop driver doing the rendering.
#include "gles3x_proxy/gles3x_proxy.h"

#include "../api/FrameTestSupport.h"

#include "gles3x_proxy/GLES32Api.h"
#include "gles/IGlesContext.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using frametest::RecordingContext;
using Pixel = std::array<GLubyte, 4>;

// Names one GLES version to run the tests against.
struct Version {
    int major;
    int minor;
    // Folds the version into one number, major times ten plus minor: 3.2 gives 32. versionName
    // turns it into the test suffix.
    int type() const { return major * 10 + minor; }
};

// Fixture shared by all tests here. Each TEST_P runs once per Version it is instantiated with, on
// a context made for that run, so bindings, clear colour and scissor state set by one test are not
// carried over by the fixture to the next.
class RealFramebuffers : public ::testing::TestWithParam<Version> {
protected:
    void SetUp() override
    {
        context.reset(new RecordingContext(nullptr, GetParam().major, GetParam().minor));
        ASSERT_TRUE(context->ok());
        // The API object must be a GLES32Api for every version under test, 2.0 included; the cast
        // gives null otherwise. A fatal failure in SetUp keeps the test body from running.
        ASSERT_NE(nullptr, dynamic_cast<gles::GLES32Api*>(&RecordingContext::current().getGlesApi()));
    }
    // Most tests leave their framebuffers, renderbuffers and textures undeleted and simply drop
    // the context here.
    void TearDown() override { context.reset(); }

    // Looks at the major version only, so 3.0 and 3.2 take the same branches everywhere.
    bool es2() const { return GetParam().major == 2; }

    // A framebuffer bound for drawing and reading, its colour a renderbuffer.
    GLuint colorFramebuffer(GLenum format, GLsizei size = 16)
    {
        // Makes a new pair of objects on each call and leaves both bound: the framebuffer for
        // drawing and reading, the renderbuffer on GL_RENDERBUFFER. Callers rely on both, for
        // instance to clear at once or to respecify the storage afterwards. Completeness and
        // errors are not checked here.
        GLuint fbo = 0;
        GLuint rbo = 0;
        GLES::glGenFramebuffers(1, &fbo);
        GLES::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        GLES::glGenRenderbuffers(1, &rbo);
        GLES::glBindRenderbuffer(GL_RENDERBUFFER, rbo);
        GLES::glRenderbufferStorage(GL_RENDERBUFFER, format, size, size);
        GLES::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo);
        return fbo;
    }
    void clearTo(float r, float g, float b, float a)
    {
        // Clears the current draw framebuffer and leaves the clear colour set. An enabled scissor
        // test limits the clear, which several tests use to paint only part of an image.
        GLES::glClearColor(r, g, b, a);
        GLES::glClear(GL_COLOR_BUFFER_BIT);
    }
    Pixel pixelAt(GLint x, GLint y)
    {
        // Starts as all zeros, so a refused read returns {0, 0, 0, 0}. Tests that expect exactly
        // that colour need their later glGetError check to tell the two apart.
        Pixel pixel{};
        // Reads from the read framebuffer, so a test that has split the two bindings must bind the
        // one it wants to inspect as GL_READ_FRAMEBUFFER first.
        GLES::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    std::unique_ptr<RecordingContext> context;
};

// Walks one framebuffer through a series of statuses. Each step removes the cause of the previous
// failure before adding the next, so each verdict has a single reason.
TEST_P(RealFramebuffers, CompletenessReasonsAndTheDriversVerdict)
{
    GLuint fbo = 0;
    GLES::glGenFramebuffers(1, &fbo);
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT), GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER));

    GLuint rbos[3] = {};
    GLES::glGenRenderbuffers(3, rbos);
    // Indexed in step with rbos: 0 is colour, 1 is depth, 2 is stencil. The attachments below
    // depend on this order.
    const GLenum formats[3] = {GL_RGBA4, GL_DEPTH_COMPONENT16, GL_STENCIL_INDEX8};
    for (int i = 0; i < 3; ++i) {
        GLES::glBindRenderbuffer(GL_RENDERBUFFER, rbos[i]);
        GLES::glRenderbufferStorage(GL_RENDERBUFFER, formats[i], 8, 8);
    }
    GLES::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbos[0]);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER));
    GLES::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rbos[1]);
    GLES::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rbos[2]);
    // Depth and stencil come from two different renderbuffers here. Each is valid on its own, but
    // ES 3 requires both points to share one image, and the same answer is expected on 2.0.
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_UNSUPPORTED), GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER));
    GLES::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);

    // A zero-sized image is attachment-incomplete.
    GLES::glBindRenderbuffer(GL_RENDERBUFFER, rbos[1]);
    // The renderbuffer is still attached to the depth point, so the status must follow a storage
    // change made without attaching it again.
    GLES::glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 0, 0);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT), GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER));
    GLES::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);

    GLES::glBindRenderbuffer(GL_RENDERBUFFER, rbos[2]);
    // Reuses the former stencil renderbuffer as a 4-sample colour image. The storage call runs on
    // every version; on 2.0 only the absence of an error is checked.
    GLES::glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER, 4, GL_RGBA4, 8, 8);
    if (!es2()) {
        // Colour attachment 0 is still single-sampled, so adding a 4-sample image at attachment 1
        // makes the sample counts differ.
        GLES::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_RENDERBUFFER, rbos[2]);
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE), GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER));
        Pixel pixel{};
        GLES::glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        // glGetError also clears the error, which lets the GL_NO_ERROR check below hold for the
        // rest of the test.
        EXPECT_EQ(GLenum(GL_INVALID_FRAMEBUFFER_OPERATION), GLES::glGetError()) << "the driver's refusal";
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Framebuffer 0 is judged apart from fbo, which on 3.x is still incomplete at this point.
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER));
}

// The desktop driver renders to a luminance texture (it holds it as RGB8),
// so only the emulator's own verdict, judged again at the bind, refuses it.
TEST_P(RealFramebuffers, RebindJudgesAnAttachedTextureRespecifiedSinceTheLastBind)
{
    GLuint texture = 0;
    GLES::glGenTextures(1, &texture);
    // The texture stays bound to GL_TEXTURE_2D for the whole test, so each later glTexImage2D
    // respecifies the attached image without touching the attachment.
    GLES::glBindTexture(GL_TEXTURE_2D, texture);
    GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint fbo = 0;
    GLES::glGenFramebuffers(1, &fbo);
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLES::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // An unbind and rebind with nothing changed must keep the complete verdict; this is the
    // baseline for the two changes below.
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER));

    GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The format changes while fbo is not bound, so the change can only show up when fbo is bound
    // again.
    GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 16, 16, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT), GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER));

    GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Going back to RGBA must make the framebuffer complete again without a new attach call: a
    // refusal may not stick.
    GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

TEST_P(RealFramebuffers, ClearsReachTheRenderbufferAndAreReadBack)
{
    colorFramebuffer(GL_RGBA8_OES);
    clearTo(0.2f, 0.4f, 0.6f, 1.0f);
    // Eight-bit channels hold the clear value times 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives
    // 153.
    EXPECT_EQ((Pixel{51, 102, 153, 255}), pixelAt(3, 3));
    GLES::glEnable(GL_SCISSOR_TEST);
    // The box covers columns and rows 0 and 1. Pixel (1, 1) is the last one inside and (2, 2) the
    // first one outside, so the two checks below pin its corner.
    GLES::glScissor(0, 0, 2, 2);
    clearTo(1.0f, 0.0f, 0.0f, 1.0f);
    // Must be off before glClearBufferfv, which obeys the scissor too; otherwise pixel (8, 8)
    // would keep its old colour.
    GLES::glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ((Pixel{255, 0, 0, 255}), pixelAt(1, 1));
    EXPECT_EQ((Pixel{51, 102, 153, 255}), pixelAt(2, 2));
    if (!es2()) {
        const GLfloat green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        // Takes its colour from the argument rather than from glClearColor, whose value is still
        // red here, so green proves that the argument was used.
        GLES::glClearBufferfv(GL_COLOR, 0, green);
        EXPECT_EQ((Pixel{0, 255, 0, 255}), pixelAt(8, 8));
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

TEST_P(RealFramebuffers, ScissoredBlitWritesOnlyTheBoxOfTheDestination)
{
    // glBlitFramebuffer is an ES 3.0 entry point, so there is nothing to run on 2.0.
    if (es2()) {
        return;
    }
    const GLuint source = colorFramebuffer(GL_RGBA8);
    clearTo(0.0f, 0.0f, 1.0f, 1.0f);
    // Created after the source, so the target is now bound for both drawing and reading. Only the
    // read binding is moved back to the source below, and the target stays the blit's destination.
    const GLuint target = colorFramebuffer(GL_RGBA8, 32);
    clearTo(0.0f, 0.0f, 0.0f, 1.0f);
    GLES::glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    GLES::glEnable(GL_SCISSOR_TEST);
    // Covers destination pixels 20 to 23 on both axes. The checks take (21, 21) and (23, 23)
    // inside, and (19, 21) and (24, 24) just outside.
    GLES::glScissor(20, 20, 4, 4);
    // Doubling 16x16 into 32x32: only the destination box may change.
    GLES::glBlitFramebuffer(0, 0, 16, 16, 0, 0, 32, 32, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    GLES::glDisable(GL_SCISSOR_TEST);
    // The read binding still names the source, which is blue all over; without this switch the
    // checks would look at the wrong image.
    GLES::glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    EXPECT_EQ((Pixel{0, 0, 255, 255}), pixelAt(21, 21));
    EXPECT_EQ((Pixel{0, 0, 255, 255}), pixelAt(23, 23));
    EXPECT_EQ((Pixel{0, 0, 0, 255}), pixelAt(19, 21));
    EXPECT_EQ((Pixel{0, 0, 0, 255}), pixelAt(24, 24));
    // With the doubling, destination pixel 20 comes from source pixel 10. Black here shows that
    // the box was not also applied at source coordinates.
    EXPECT_EQ((Pixel{0, 0, 0, 255}), pixelAt(10, 10));
    GLES::glEnable(GL_SCISSOR_TEST);
    // The context's own record of the scissor mode must agree with the GL calls after the
    // scissored blit and the toggling around it.
    EXPECT_TRUE(RecordingContext::current().isModeEnabled(gles::IGlesContext::MODE_SCISSOR_TEST));
}

// A texture specified with an unsized format holds the sized format its
// type implies: RGBA with unsigned bytes is RGBA8, so a multisampled RGBA8
// picture may be resolved into it.
TEST_P(RealFramebuffers, BlitsTreatUnsizedTexturesAsTheirSizedFormat)
{
    if (es2()) {
        return;
    }
    GLuint fbo = 0;
    GLuint rbo = 0;
    GLES::glGenFramebuffers(1, &fbo);
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLES::glGenRenderbuffers(1, &rbo);
    GLES::glBindRenderbuffer(GL_RENDERBUFFER, rbo);
    // Four samples per pixel, so each blit below is a resolve. A resolve needs equal rectangles on
    // both sides and matching formats, which is what the case table varies.
    GLES::glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, 16, 16);
    GLES::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo);
    clearTo(0.0f, 1.0f, 0.0f, 1.0f);

    const struct {
        GLenum internalformat;
        GLenum type;
        GLenum error;
    } cases[] = {
        {GL_RGBA, GL_UNSIGNED_BYTE, GL_NO_ERROR},
        {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GL_INVALID_OPERATION},  // RGBA4: formats differ
    };
    // Each case builds its own texture and framebuffer, while the multisampled source is cleared
    // once and shared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        GLuint texture = 0;
        GLES::glGenTextures(1, &texture);
        GLES::glBindTexture(GL_TEXTURE_2D, texture);
        GLES::glTexImage2D(GL_TEXTURE_2D, 0, c.internalformat, 16, 16, 0, GL_RGBA, c.type, nullptr);
        GLuint target = 0;
        GLES::glGenFramebuffers(1, &target);
        // Binds for drawing only. The new texture has one sample and a renderable format, so the
        // completeness check rules out the destination itself as a cause of a refused blit.
        GLES::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        GLES::glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), GLES::glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER));
        // Needed on every pass, because a successful case leaves its own target bound for reading.
        GLES::glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        GLES::glBlitFramebuffer(0, 0, 16, 16, 0, 0, 16, 16, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        EXPECT_EQ(c.error, GLES::glGetError());
        // A refused blit leaves the new texture's contents undefined, so the colour is checked
        // only when the resolve succeeds.
        if (c.error == GL_NO_ERROR) {
            GLES::glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
            EXPECT_EQ((Pixel{0, 255, 0, 255}), pixelAt(8, 8));
        }
    }
}

// One read: the storage of the renderbuffer, the format and type pair asked for, and the error
// expected in return.
struct ReadCase {
    GLenum internalformat;
    GLenum format;
    GLenum type;
    GLenum error;
};

TEST_P(RealFramebuffers, ReadPixelsFormatAndTypePairs)
{
    // RGBA with unsigned bytes is accepted for any fixed-point colour buffer, so these two rows
    // run on every version.
    std::vector<ReadCase> cases = {
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE, GL_NO_ERROR},
        {GL_RGB565, GL_RGBA, GL_UNSIGNED_BYTE, GL_NO_ERROR},
    };
    if (es2()) {
        cases.push_back({GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_5_6_5, GL_INVALID_OPERATION});
        // The read buffer's own pair is judged before the format lists.
        cases.push_back({GL_RGBA4, GL_RGBA, GL_FLOAT, GL_INVALID_OPERATION});
        // Refused although the type matches the layout of the RGBA4 storage.
        cases.push_back({GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GL_INVALID_OPERATION});
    } else {
        // An integer format cannot read a fixed-point buffer, whatever the type.
        cases.push_back({GL_RGBA8, GL_RGBA_INTEGER, GL_INT, GL_INVALID_OPERATION});
        cases.push_back({GL_RGBA8, GL_RGBA, GL_FLOAT, GL_INVALID_OPERATION});
        cases.push_back({GL_RGBA8, GL_RGBA, GL_HALF_FLOAT, GL_INVALID_OPERATION});
        // Unsigned integer buffers pair with GL_UNSIGNED_INT and signed ones with GL_INT. The
        // float row after them has the right format and the wrong type.
        cases.push_back({GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, GL_NO_ERROR});
        cases.push_back({GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, GL_NO_ERROR});
        cases.push_back({GL_RGBA32I, GL_RGBA_INTEGER, GL_FLOAT, GL_INVALID_OPERATION});
        // The same pair is accepted for RGB10_A2 and refused for RGBA8 in the next row, so the
        // verdict depends on the buffer and not on the pair alone.
        cases.push_back({GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, GL_NO_ERROR});
        cases.push_back({GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, GL_INVALID_OPERATION});
    }
    for (const ReadCase& c : cases) {
        colorFramebuffer(c.internalformat, 4);
        // Stops here if the setup raised an error, which would otherwise be taken for the result
        // of the read.
        ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError()) << std::hex << c.internalformat;
        // Sized for the widest case: 4x4 pixels of four 32-bit channels, 256 bytes. Smaller pixels
        // use only the front of it.
        GLuint pixels[4 * 4 * 4] = {};
        GLES::glReadPixels(0, 0, 4, 4, c.format, c.type, pixels);
        EXPECT_EQ(c.error, GLES::glGetError()) << std::hex << c.internalformat << " " << c.format << " " << c.type;
    }
    // The default framebuffer takes any listed pair.
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Pixel pixel{};
    GLES::glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    GLES::glReadPixels(0, 0, -1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());

    // A bounded read that does not fit is refused and writes nothing.
    GLubyte bounded[16];
    // A known fill shows whether the refused call wrote anything. The read needs 2 x 2 x 4 = 16
    // bytes but is told it has 8, and all 16 must keep the mark.
    std::fill(std::begin(bounded), std::end(bounded), GLubyte(0xAB));
    GLES::glReadnPixelsKHR(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 8, bounded);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());
    EXPECT_EQ(std::vector<GLubyte>(16, 0xAB), std::vector<GLubyte>(std::begin(bounded), std::end(bounded)));
}

// Rectangles at and across the edges of a 4x4 image, its column 0 blue and
// the others red: each pixel of the image that a rectangle covers reads as
// its column's colour, the others keep what the destination held. Then the
// states under which the same RGBA read of unsigned bytes is refused or goes
// elsewhere.
TEST_P(RealFramebuffers, ReadPixelsRectanglesAtTheImageEdges)
{
    // Both formats hold channel values 0 and 1 exactly, so red and blue read back as 0 and 255
    // even with four bits per channel.
    colorFramebuffer(es2() ? GL_RGBA4 : GL_RGBA8, 4);
    clearTo(1.0f, 0.0f, 0.0f, 1.0f);
    GLES::glEnable(GL_SCISSOR_TEST);
    // One column wide and full height, so the second clear turns only column 0 blue.
    GLES::glScissor(0, 0, 1, 4);
    clearTo(0.0f, 0.0f, 1.0f, 1.0f);
    GLES::glDisable(GL_SCISSOR_TEST);
    const Pixel red{255, 0, 0, 255};
    const Pixel blue{0, 0, 255, 255};
    // Differs from both image colours, so an untouched destination pixel cannot pass for one that
    // was read.
    const Pixel mark{0xAB, 0xAB, 0xAB, 0xAB};
    const struct {
        GLint x;
        GLint y;
        GLsizei width;
        GLsizei height;
    } cases[] = {
        {0, 0, 1, 1},  {3, 3, 1, 1}, {1, 2, 3, 1},  {3, 0, 2, 1},          {2, 3, 4, 1}, {4, 0, 1, 1},
        {0, 4, 1, 1},  {-1, 0, 2, 1}, {-2, 0, 1, 1}, {1, 0, 0x7fffffff, 1}, {0, 0, 0, 1}, {0, -1, 1, 1},
    };
    // In the case {-1, 0, 2, 1} the first pixel lies left of the image and keeps the mark, and the
    // second is column 0, blue. In {1, 0, 0x7fffffff, 1}, x plus width does not fit a signed
    // 32-bit integer; clipping must still deliver columns 1 to 3 and nothing else.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        // Row 0 of the destination is the image's row y.
        Pixel row[4];
        // Four pixels are enough even for the huge width, as the image has only four columns and
        // pixels outside it are not written. Refilled for each case so that earlier results don't
        // leak in.
        std::fill(std::begin(row), std::end(row), mark);
        GLES::glReadPixels(c.x, c.y, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, row);
        EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        for (int i = 0; i < 4; ++i) {
            const int column = c.x + i;
            // Pixel i is expected to be written only if it lies inside both the requested
            // rectangle and the image. A width of 0 therefore leaves the whole row marked.
            const bool inImage = i < c.width && column >= 0 && column < 4 && c.y >= 0 && c.y < 4;
            EXPECT_EQ(!inImage ? mark : column == 0 ? blue : red, row[i]) << i;
        }
    }

    Pixel pixel = mark;
    GLES::glReadPixels(0, 0, 1, -1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "negative height";
    // The refused call must leave the destination alone.
    EXPECT_EQ(mark, pixel);
    if (es2()) {
        return;
    }
    // An integer read buffer: the pair is refused, though it is the one
    // every fixed-point buffer accepts.
    colorFramebuffer(GL_RGBA8UI, 4);
    GLES::glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "integer read buffer";
    // A multisampled one.
    colorFramebuffer(GL_RGBA8, 4);
    // Respecifies the renderbuffer that colorFramebuffer left bound and attached, turning the read
    // buffer multisampled.
    GLES::glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, 4, 4);
    // Completeness is asserted so that the refusal that follows comes from the sample count and
    // not from an incomplete framebuffer.
    ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), GLES::glCheckFramebufferStatus(GL_READ_FRAMEBUFFER));
    GLES::glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "multisampled read buffer";
    // No read buffer.
    colorFramebuffer(GL_RGBA8, 4);
    clearTo(0.0f, 1.0f, 0.0f, 1.0f);
    GLES::glReadBuffer(GL_NONE);
    GLES::glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "read buffer GL_NONE";
    // The pack buffer reads below use this same green framebuffer, so its read buffer has to be
    // restored.
    GLES::glReadBuffer(GL_COLOR_ATTACHMENT0);
    // A pack buffer takes the pixels at the offset, and refuses a read
    // past its end.
    GLuint buffer = 0;
    GLES::glGenBuffers(1, &buffer);
    GLES::glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    // Eight bytes: one RGBA pixel at offset 4 ends exactly at 8 and fits, while two pixels would
    // end at 12 and are refused.
    GLES::glBufferData(GL_PIXEL_PACK_BUFFER, 8, nullptr, GL_STREAM_READ);
    // With a pack buffer bound, the pointer argument is a byte offset into that buffer and not an
    // address.
    GLES::glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, reinterpret_cast<void*>(4));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    GLES::glReadPixels(0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, reinterpret_cast<void*>(4));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "past the pack buffer's end";
    // Maps bytes 4 to 7, where the first read stored its pixel. Green there also shows that the
    // refused read did not disturb it.
    const auto* stored =
        static_cast<const GLubyte*>(GLES::glMapBufferRange(GL_PIXEL_PACK_BUFFER, 4, 4, GL_MAP_READ_BIT));
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ((Pixel{0, 255, 0, 255}), (Pixel{stored[0], stored[1], stored[2], stored[3]}));
    GLES::glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    // Unbinding makes the pointer argument of later reads an address again.
    GLES::glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

TEST_P(RealFramebuffers, ImplementationReadPairFollowsTheReadBuffer)
{
    if (es2()) {
        return;
    }
    struct Row {
        GLenum internalformat;
        GLint format;
        GLint type;
    };
    // The announced type is the 32-bit one even for 16-bit storage: GL_RGBA16I is expected to
    // report GL_INT.
    const Row rows[] = {{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
                        {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
                        {GL_RGBA16I, GL_RGBA_INTEGER, GL_INT}};
    for (const Row& row : rows) {
        colorFramebuffer(row.internalformat, 4);
        GLint format = 0;
        GLint type = 0;
        // The answer belongs to the currently bound read framebuffer, which colorFramebuffer has
        // just replaced.
        GLES::glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
        GLES::glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
        EXPECT_EQ(row.format, format) << std::hex << row.internalformat;
        EXPECT_EQ(row.type, type) << std::hex << row.internalformat;
        // Room for 16 bytes per pixel, which the 32-bit integer pairs need.
        std::vector<GLuint> pixels(4 * 4 * 4);
        GLES::glReadPixels(0, 0, 4, 4, GLenum(format), GLenum(type), pixels.data());
        EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError()) << "the announced pair reads";
    }
}

TEST_P(RealFramebuffers, OcclusionQueriesAndFencesOnTheDriver)
{
    GLuint query = 0;
    GLES::glGenQueriesEXT(1, &query);
    GLES::glBeginQueryEXT(GL_ANY_SAMPLES_PASSED_EXT, query);
    clearTo(0.0f, 0.0f, 0.0f, 1.0f);
    GLES::glEndQueryEXT(GL_ANY_SAMPLES_PASSED_EXT);
    // Neither GL_FALSE nor GL_TRUE, so a query that writes nothing back is noticed.
    GLuint result = 7;
    // Asking for the result waits until it is ready, which is why availability must be GL_TRUE
    // right after.
    GLES::glGetQueryObjectuivEXT(query, GL_QUERY_RESULT_EXT, &result);
    EXPECT_EQ(GLuint(GL_FALSE), result) << "a clear draws no samples";
    GLuint available = 0;
    GLES::glGetQueryObjectuivEXT(query, GL_QUERY_RESULT_AVAILABLE_EXT, &available);
    EXPECT_EQ(GLuint(GL_TRUE), available);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    if (es2()) {
        return;
    }
    GLsync fence = GLES::glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ASSERT_NE(nullptr, fence);
    // Completes every earlier command, the fence included, so the wait below should not have to
    // block.
    GLES::glFinish();
    // The timeout is in nanoseconds, so this allows one second. Both success codes are accepted; a
    // timeout or a failed wait is not.
    const GLenum waited = GLES::glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000u);
    EXPECT_TRUE(waited == GL_ALREADY_SIGNALED || waited == GL_CONDITION_SATISFIED) << std::hex << waited;
    GLint status = 0;
    GLsizei length = 0;
    GLES::glGetSynciv(fence, GL_SYNC_STATUS, 1, &length, &status);
    EXPECT_EQ(GL_SIGNALED, status);
    GLES::glDeleteSync(fence);
    // Nothing is waiting on the fence any more, so its name must be invalid as soon as it is
    // deleted.
    EXPECT_EQ(GL_FALSE, GLES::glIsSync(fence));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

// Each layer (3.x) or slice (2.0) is its own render target: a clear reaches
// only the attached one.
TEST_P(RealFramebuffers, ClearsReachOnlyTheAttachedLayerOrSlice)
{
    GLuint texture = 0;
    GLES::glGenTextures(1, &texture);
    // 2.0 reaches layered images through the 3D texture extension, 3.x through a 2D array. The
    // rest of the test goes through attach and is the same for both.
    const GLenum target = es2() ? GL_TEXTURE_3D_OES : GL_TEXTURE_2D_ARRAY;
    GLES::glBindTexture(target, texture);
    // 4 x 4 texels, 3 layers, 4 bytes each: 192 zero bytes. An untouched layer thus reads {0, 0,
    // 0, 0}, alpha included, unlike the opaque clear.
    const std::vector<GLubyte> zeros(4 * 4 * 3 * 4, 0);
    if (es2())
        GLES::glTexImage3DOES(target, 0, GL_RGBA, 4, 4, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
    else
        GLES::glTexImage3D(target, 0, GL_RGBA8, 4, 4, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
    GLuint fbo = 0;
    GLES::glGenFramebuffers(1, &fbo);
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Replaces the colour attachment of the bound framebuffer with the given layer, so the test
    // moves between layers without rebinding.
    auto attach = [&](GLint layer) {
        if (es2())
            GLES::glFramebufferTexture3DOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_3D_OES, texture, 0, layer);
        else
            GLES::glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, 0, layer);
    };
    attach(2);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER));
    clearTo(1, 0, 0, 1);
    EXPECT_EQ((Pixel{255, 0, 0, 255}), pixelAt(1, 1));
    attach(1);
    EXPECT_EQ((Pixel{0, 0, 0, 0}), pixelAt(1, 1)) << "the neighbouring layer is untouched";
    // Attaching another layer and coming back must not lose the earlier clear.
    attach(2);
    EXPECT_EQ((Pixel{255, 0, 0, 255}), pixelAt(3, 3));
    // Not a valid layer, so an answer that was never written fails the check.
    GLint layer = -1;
    GLES::glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER, &layer);
    EXPECT_EQ(2, layer);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

// Rendering into a 4-sample render-to-texture attachment reaches the texture
// once something needs its contents: a flush, a finish or a change of
// framebuffer binding.
TEST_P(RealFramebuffers, MultisampledRenderToTextureReachesTheTexture)
{
    // One texture per event, so no pass can see a colour left by an earlier one.
    GLuint textures[3] = {};
    GLES::glGenTextures(3, textures);
    for (GLuint texture : textures) {
        GLES::glBindTexture(GL_TEXTURE_2D, texture);
        GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    GLuint fbos[2] = {};
    GLES::glGenFramebuffers(2, fbos);
    // Reads the texture through a framebuffer of its own.
    auto textureColour = [&](GLuint texture) {
        GLES::glBindFramebuffer(GL_FRAMEBUFFER, fbos[1]);
        GLES::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        return pixelAt(4, 4);
    };
    const std::function<void()> events[3] = {
        [] { GLES::glFlush(); },
        [] { GLES::glFinish(); },
        [] { GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0); },
    };
    for (int i = 0; i < 3; ++i) {
        GLES::glBindFramebuffer(GL_FRAMEBUFFER, fbos[0]);
        GLES::glFramebufferTexture2DMultisampleEXT(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0,
                                                   4);
        ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError()) << i;
        ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER)) << i;
        GLint samples = 0;
        GLES::glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                    GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_SAMPLES_EXT, &samples);
        EXPECT_EQ(4, samples) << i;
        clearTo(0, 1, 0, 1);
        // Runs between the clear and the read. Entry i works on textures[i], and the failure
        // message names the event by the same index.
        events[i]();
        EXPECT_EQ((Pixel{0, 255, 0, 255}), textureColour(textures[i])) << "event " << i;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

// Immutable storage records only the internal format; every sized format
// still answers its channel sizes. The expected sizes are the native ES
// driver's answers on this machine, which are those of the ES 3.0 table of
// sized internal formats.
// glTexStorage2D is an ES 3.0 entry point: these run on ES 3.x contexts only.
class RealEs3Framebuffers : public RealFramebuffers {};

TEST_P(RealEs3Framebuffers, ImmutableTexturesAnswerTheChannelSizesOfTheirSizedFormat)
{
    struct Case {
        GLenum format;
        // The order must match pnames below, since both are walked with one index.
        GLint sizes[6]; // red green blue alpha depth stencil
    };
    const Case cases[] = {
        {GL_R8, {8, 0, 0, 0, 0, 0}},           {GL_R8_SNORM, {8, 0, 0, 0, 0, 0}},
        {GL_RG8, {8, 8, 0, 0, 0, 0}},          {GL_RG8_SNORM, {8, 8, 0, 0, 0, 0}},
        {GL_RGB8, {8, 8, 8, 0, 0, 0}},         {GL_RGB8_SNORM, {8, 8, 8, 0, 0, 0}},
        {GL_RGB565, {5, 6, 5, 0, 0, 0}},       {GL_RGBA4, {4, 4, 4, 4, 0, 0}},
        {GL_RGB5_A1, {5, 5, 5, 1, 0, 0}},      {GL_RGBA8, {8, 8, 8, 8, 0, 0}},
        {GL_RGBA8_SNORM, {8, 8, 8, 8, 0, 0}},  {GL_RGB10_A2, {10, 10, 10, 2, 0, 0}},
        {GL_RGB10_A2UI, {10, 10, 10, 2, 0, 0}}, {GL_SRGB8, {8, 8, 8, 0, 0, 0}},
        {GL_SRGB8_ALPHA8, {8, 8, 8, 8, 0, 0}}, {GL_R16F, {16, 0, 0, 0, 0, 0}},
        {GL_RG16F, {16, 16, 0, 0, 0, 0}},      {GL_RGB16F, {16, 16, 16, 0, 0, 0}},
        {GL_RGBA16F, {16, 16, 16, 16, 0, 0}},  {GL_R32F, {32, 0, 0, 0, 0, 0}},
        {GL_RG32F, {32, 32, 0, 0, 0, 0}},      {GL_RGB32F, {32, 32, 32, 0, 0, 0}},
        {GL_RGBA32F, {32, 32, 32, 32, 0, 0}},  {GL_R11F_G11F_B10F, {11, 11, 10, 0, 0, 0}},
        {GL_RGB9_E5, {9, 9, 9, 0, 0, 0}},      {GL_R8I, {8, 0, 0, 0, 0, 0}},
        {GL_R8UI, {8, 0, 0, 0, 0, 0}},         {GL_R16I, {16, 0, 0, 0, 0, 0}},
        {GL_R16UI, {16, 0, 0, 0, 0, 0}},       {GL_R32I, {32, 0, 0, 0, 0, 0}},
        {GL_R32UI, {32, 0, 0, 0, 0, 0}},       {GL_RG8I, {8, 8, 0, 0, 0, 0}},
        {GL_RG8UI, {8, 8, 0, 0, 0, 0}},        {GL_RG16I, {16, 16, 0, 0, 0, 0}},
        {GL_RG16UI, {16, 16, 0, 0, 0, 0}},     {GL_RG32I, {32, 32, 0, 0, 0, 0}},
        {GL_RG32UI, {32, 32, 0, 0, 0, 0}},     {GL_RGB8I, {8, 8, 8, 0, 0, 0}},
        {GL_RGB8UI, {8, 8, 8, 0, 0, 0}},       {GL_RGB16I, {16, 16, 16, 0, 0, 0}},
        {GL_RGB16UI, {16, 16, 16, 0, 0, 0}},   {GL_RGB32I, {32, 32, 32, 0, 0, 0}},
        {GL_RGB32UI, {32, 32, 32, 0, 0, 0}},   {GL_RGBA8I, {8, 8, 8, 8, 0, 0}},
        {GL_RGBA8UI, {8, 8, 8, 8, 0, 0}},      {GL_RGBA16I, {16, 16, 16, 16, 0, 0}},
        {GL_RGBA16UI, {16, 16, 16, 16, 0, 0}}, {GL_RGBA32I, {32, 32, 32, 32, 0, 0}},
        {GL_RGBA32UI, {32, 32, 32, 32, 0, 0}}, {GL_DEPTH_COMPONENT16, {0, 0, 0, 0, 16, 0}},
        {GL_DEPTH_COMPONENT24, {0, 0, 0, 0, 24, 0}}, {GL_DEPTH_COMPONENT32F, {0, 0, 0, 0, 32, 0}},
        {GL_DEPTH24_STENCIL8, {0, 0, 0, 0, 24, 8}}, {GL_DEPTH32F_STENCIL8, {0, 0, 0, 0, 32, 8}},
    };
    const GLenum pnames[6] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE,   GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                              GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE,  GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE,
                              GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE};
    // One framebuffer serves all formats, and its completeness is not checked: some formats, such
    // as GL_RGB9_E5, are not colour-renderable in ES 3.0, yet their attachments must still report
    // channel sizes.
    GLuint fbo = 0;
    GLES::glGenFramebuffers(1, &fbo);
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    for (const Case& c : cases) {
        // Each depth format has a non-zero fifth entry, which picks the attachment point. Packed
        // formats go to the depth point alone and must still report their 8 stencil bits there.
        const bool depth = c.sizes[4] != 0;
        const GLenum point = depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0;
        GLuint texture = 0;
        // Immutable storage cannot be given a new format, so every case needs a fresh texture.
        GLES::glGenTextures(1, &texture);
        GLES::glBindTexture(GL_TEXTURE_2D, texture);
        GLES::glTexStorage2D(GL_TEXTURE_2D, 1, c.format, 4, 4);
        GLES::glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, texture, 0);
        for (int i = 0; i < 6; ++i) {
            GLint size = -1;
            GLES::glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, pnames[i], &size);
            EXPECT_EQ(c.sizes[i], size) << std::hex << "format 0x" << c.format << " pname 0x" << pnames[i];
        }
        EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError()) << std::hex << c.format;
        // Detaches at the point this case used, so that nothing stays on the shared framebuffer
        // when the next case uses the other point.
        GLES::glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
        GLES::glDeleteTextures(1, &texture);
    }
}

// Gives suffixes such as ES20 and ES32. GoogleTest accepts only letters, digits and underscores
// here, and the names must be unique, so the version is written without a dot.
std::string versionName(const ::testing::TestParamInfo<Version>& info)
{
    return "ES" + std::to_string(info.param.type());
}

INSTANTIATE_TEST_SUITE_P(Versions, RealFramebuffers, ::testing::Values(Version{2, 0}, Version{3, 0}, Version{3, 2}),
                         versionName);
// Runs only the tests declared on RealEs3Framebuffers; those declared on the base fixture are not
// repeated through the derived class.
INSTANTIATE_TEST_SUITE_P(Versions, RealEs3Framebuffers, ::testing::Values(Version{3, 0}, Version{3, 2}), versionName);

} // namespace
