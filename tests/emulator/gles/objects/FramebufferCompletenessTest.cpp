/*
 * Checks how a framebuffer object judges its completeness, when an earlier verdict stops holding,
 * and how attachment points, the framebuffer container and the system framebuffer behave. Table
 * rows carry a lambda that arranges or changes a framebuffer; the test body then calls
 * updateCompletenessStatus and compares verdict, reason and posted message ids. The verdict is
 * stored by that call, so it has to come between a change and the reading of the new result.
 * Messages collect in one list shared by all contexts, so tests that look at them clear it just
 * before the part they check.
 */
#include "ObjectTestContext.h"

#include "gles/FramebufferAttachmentPoint.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ITextureObject.h"
#include "gles/SystemFbo.h"

#include <gtest/gtest.h>

#include <functional>

namespace gles {
namespace test {
namespace {

// Describes storage through the setters alone, with channel sizes that follow the format:
// GL_DEPTH24_STENCIL8 gives 24 and 8, GL_DEPTH_COMPONENT16 gives 16 bits of depth. A new depth or
// stencil format needs a branch of its own here.
std::shared_ptr<IRenderbufferObject> renderbuffer(GLuint name, GLuint width, GLuint height, GLenum format,
                                                  GLint samples = 0)
{
    // The two ids differ by 100, so a check such as getAttachedObjectName() == 2 would notice 102
    // coming back.
    auto rb = IRenderbufferObject::create(name + 100, name);
    rb->setWidth(width);
    rb->setHeight(height);
    rb->setInternalFormat(static_cast<GLint>(format));
    rb->setSamples(samples);
    if (format == GL_DEPTH24_STENCIL8) {
        rb->setDepthSize(24);
        rb->setStencilSize(8);
    } else if (format == GL_DEPTH_COMPONENT16) {
        rb->setDepthSize(16);
    } else if (format == GL_STENCIL_INDEX8) {
        rb->setStencilSize(8);
    } else {
        // Any format not named above lands here and gets 8 bits in each colour channel,
        // GL_SRGB8_ALPHA8 as well as GL_RGBA8.
        rb->setRedSize(8);
        rb->setGreenSize(8);
        rb->setBlueSize(8);
        rb->setAlphaSize(8);
    }
    return rb;
}

// gtest builds a new fixture for each test, so every case starts with a fresh context and no
// framebuffers. texture2D() is public because the lambdas of the tables call it from outside the
// class; framebuffer() and context stay protected and reach those lambdas as arguments.
class FramebufferTest : public ::testing::Test {
public:
    // Only level 0 is specified. Attaching level 1 of the result therefore names an image that has
    // no size or format, which the first completeness case relies on.
    std::shared_ptr<ITextureObject> texture2D(GLuint name, GLuint width, GLuint height, GLenum format = GL_RGBA8)
    {
        auto texture = ITextureObject::create(context, name, GL_TEXTURE_2D);
        // The sizes go in as depth, height, width, the reverse of this helper's own parameters, so
        // swapping them would still compile.
        texture->getMipLevelByTarget(GL_TEXTURE_2D, 0).set(1, height, width, format, GL_RGBA, GL_UNSIGNED_BYTE);
        return texture;
    }

protected:
    // The container in the context hands out this object, so the reference must not be used after
    // its name is removed. The host name is the ES name plus 50, which keeps the two apart in
    // checks.
    IFramebufferObject& framebuffer(GLuint name = 1) { return *context.addFramebufferObject(name, name + 50); }

    ObjectTestContext context;
};

// One row of the table. setup fills an empty framebuffer in a context of the given type, and the
// test then compares the outcome with reason and message.
struct CompletenessCase {
    const char* rule;
    ContextType type;
    // The fixture is passed just for texture2D(); the context and the framebuffer come separately,
    // as they are protected members there.
    std::function<void(FramebufferTest&, IGlesContext&, IFramebufferObject&)> setup;
    // 0 stands for a complete framebuffer, and the expected isComplete() is derived from it.
    GLenum reason;
    khrdebug::MessageId message; // 0: none expected
};

// gtest finds this by argument-dependent lookup when it prints the parameter; without it a failing
// row would show as the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const CompletenessCase& c)
{
    return out << c.rule;
}

// WithParamInterface is added to the fixture instead of using TestWithParam, which would bring in
// a second ::testing::Test base.
class FramebufferCompleteness : public FramebufferTest, public ::testing::WithParamInterface<CompletenessCase> {};

TEST_P(FramebufferCompleteness, GivesTheReasonOfTheFirstFailingRule)
{
    const CompletenessCase& c = GetParam();
    // Set before anything uses the context, since the rules depend on it: images of 64 x 64 and 32
    // x 64 fail together under CONTEXT_TYPE_GLES20 and pass under CONTEXT_TYPE_GLES30.
    context.type = c.type;
    IFramebufferObject& fbo = framebuffer();
    c.setup(*this, context, fbo);
    // Drops what the set-up or an earlier test posted. The check for an empty list in the complete
    // cases holds only for messages of the update itself.
    postedMessages().clear();
    fbo.updateCompletenessStatus(context);
    // Both getters are checked, so a reason of 0 without a complete verdict, or the reverse, fails
    // as well.
    EXPECT_EQ(c.reason == 0, fbo.isComplete());
    EXPECT_EQ(c.reason, fbo.getIncompletenessReason());
    if (c.message != 0) {
        // Just the last message is compared; the update may post others before it.
        EXPECT_EQ(c.message, postedIds().back());
    } else {
        EXPECT_TRUE(postedMessages().empty());
    }
}

// Several rows stand in pairs, one breaking a rule and a close neighbour keeping it, so a rule
// that becomes too strict fails as surely as one that becomes too lax. Rows are independent of
// each other, because every one gets a new context.
const CompletenessCase COMPLETENESS_CASES[] = {
    {"attachment: unspecified image", CONTEXT_TYPE_GLES30,
     [](FramebufferTest& t, IGlesContext& ctx, IFramebufferObject& fbo) {
         // Level 1 was never specified, so the point is occupied but its image is undefined.
         fbo.getColorAttachment(0)->attachTexture(ctx, t.texture2D(1, 8, 8), GL_TEXTURE_2D, 1, 0);
     },
     GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, 0x2037},
    {"attachment: colour point with a depth format", CONTEXT_TYPE_GLES30,
     [](FramebufferTest&, IGlesContext& ctx, IFramebufferObject& fbo) {
         // The 8 x 8 size is valid, which leaves the format as the only ground for failing. Using
         // point 1 with point 0 empty also shows that the check goes past the first colour point.
         fbo.getColorAttachment(1)->attachRenderbuffer(ctx, renderbuffer(1, 8, 8, GL_DEPTH_COMPONENT16));
     },
     GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, 0x2037},
    {"attachment: checked before every later rule", CONTEXT_TYPE_GLES20,
     [](FramebufferTest& t, IGlesContext& ctx, IFramebufferObject& fbo) {
         // This set-up breaks several rules at once: renderbuffer 2 has width 0, its size and its
         // 4 samples differ from the texture, and depth and stencil come from two images. The
         // attachment reason must win, which fixes that check as the first one.
         fbo.getColorAttachment(0)->attachTexture(ctx, t.texture2D(1, 64, 64), GL_TEXTURE_2D, 0, 0);
         // Width 0 makes this the one attachment that is incomplete by itself.
         fbo.getColorAttachment(1)->attachRenderbuffer(ctx, renderbuffer(2, 0, 64, GL_RGBA8, 4));
         fbo.getDepthAttachment()->attachRenderbuffer(ctx, renderbuffer(3, 64, 64, GL_DEPTH_COMPONENT16));
         fbo.getStencilAttachment()->attachRenderbuffer(ctx, renderbuffer(4, 64, 64, GL_STENCIL_INDEX8));
     },
     GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, 0x2037},
    {"dimensions differ in OpenGL ES 2.0", CONTEXT_TYPE_GLES20,
     [](FramebufferTest& t, IGlesContext& ctx, IFramebufferObject& fbo) {
         // Both images are complete on their own and share the height of 64, so only the
         // comparison of the widths, 64 against 32, can fail.
         fbo.getColorAttachment(0)->attachTexture(ctx, t.texture2D(1, 64, 64), GL_TEXTURE_2D, 0, 0);
         fbo.getColorAttachment(1)->attachRenderbuffer(ctx, renderbuffer(2, 32, 64, GL_RGBA8));
     },
     GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS, 0x2030},
    {"dimensions may differ in OpenGL ES 3.0", CONTEXT_TYPE_GLES30,
     [](FramebufferTest& t, IGlesContext& ctx, IFramebufferObject& fbo) {
         // The same pair as in the row before; the context type is the sole difference, and the
         // verdict turns to complete.
         fbo.getColorAttachment(0)->attachTexture(ctx, t.texture2D(1, 64, 64), GL_TEXTURE_2D, 0, 0);
         fbo.getColorAttachment(1)->attachRenderbuffer(ctx, renderbuffer(2, 32, 64, GL_RGBA8));
     },
     0, 0},
    {"missing attachment without default size", CONTEXT_TYPE_GLES31,
     [](FramebufferTest&, IGlesContext&, IFramebufferObject& fbo) { fbo.setDefaultWidth(16); },
     GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT, 0x2635},
    {"no attachment with a default size", CONTEXT_TYPE_GLES31,
     [](FramebufferTest&, IGlesContext&, IFramebufferObject& fbo) {
         // A framebuffer without attachments needs both default dimensions above zero. The row
         // before sets the width of 16 alone and is reported as missing an attachment.
         fbo.setDefaultWidth(16);
         fbo.setDefaultHeight(8);
     },
     0, 0},
    {"depth and stencil from different images", CONTEXT_TYPE_GLES30,
     [](FramebufferTest&, IGlesContext& ctx, IFramebufferObject& fbo) {
         // Size and format suit their points in both cases, so what fails is that the two points
         // hold different objects.
         fbo.getDepthAttachment()->attachRenderbuffer(ctx, renderbuffer(3, 64, 64, GL_DEPTH_COMPONENT16));
         fbo.getStencilAttachment()->attachRenderbuffer(ctx, renderbuffer(4, 64, 64, GL_STENCIL_INDEX8));
     },
     GL_FRAMEBUFFER_UNSUPPORTED, 0x2204},
    {"depth and stencil from one image", CONTEXT_TYPE_GLES30,
     [](FramebufferTest&, IGlesContext& ctx, IFramebufferObject& fbo) {
         // One object goes to both points. Calling renderbuffer() twice would make two objects,
         // even with the same name 3.
         auto both = renderbuffer(3, 64, 64, GL_DEPTH24_STENCIL8);
         fbo.getDepthAttachment()->attachRenderbuffer(ctx, both);
         fbo.getStencilAttachment()->attachRenderbuffer(ctx, both);
     },
     0, 0},
    {"renderbuffer sample counts differ", CONTEXT_TYPE_GLES30,
     [](FramebufferTest&, IGlesContext& ctx, IFramebufferObject& fbo) {
         // 4 samples against 2, with size and format alike. The reason is the same as for a
         // renderbuffer mixed with a texture, but the message id 0x2210 tells it from the 0x2209
         // of that case.
         fbo.getColorAttachment(0)->attachRenderbuffer(ctx, renderbuffer(1, 64, 64, GL_RGBA8, 4));
         fbo.getColorAttachment(1)->attachRenderbuffer(ctx, renderbuffer(2, 64, 64, GL_RGBA8, 2));
     },
     GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE, 0x2210},
    {"multisampled renderbuffer with a plain texture", CONTEXT_TYPE_GLES30,
     [](FramebufferTest& t, IGlesContext& ctx, IFramebufferObject& fbo) {
         // The texture has no multisample support added, so it counts as single-sampled against
         // the 4 samples of the renderbuffer.
         fbo.getColorAttachment(0)->attachRenderbuffer(ctx, renderbuffer(1, 64, 64, GL_RGBA8, 4));
         fbo.getColorAttachment(1)->attachTexture(ctx, t.texture2D(2, 64, 64), GL_TEXTURE_2D, 0, 0);
     },
     GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE, 0x2209},
    {"multisampled renderbuffer with a texture rendered multisampled", CONTEXT_TYPE_GLES30,
     [](FramebufferTest& t, IGlesContext& ctx, IFramebufferObject& fbo) {
         fbo.getColorAttachment(0)->attachRenderbuffer(ctx, renderbuffer(1, 64, 64, GL_RGBA8, 4));
         fbo.getColorAttachment(1)->attachTexture(ctx, t.texture2D(2, 64, 64), GL_TEXTURE_2D, 0, 0);
         // Has to follow attachTexture, because the multisampled intermediate takes its size from
         // the attached texture. With 4 samples on this point as on the renderbuffer, the mix is
         // accepted.
         fbo.getColorAttachment(1)->addTextureMultisampleSupport(ctx, 4);
     },
     0, 0},
};

// gtest numbers the generated tests by position in the table, so a row inserted in the middle
// changes the names of those after it.
INSTANTIATE_TEST_SUITE_P(Rules, FramebufferCompleteness, ::testing::ValuesIn(COMPLETENESS_CASES));

// A complete framebuffer whose inputs then change, each by the means that
// the entry points use, with no attachment call on the framebuffer itself.
struct LaterChangeCase {
    const char* change;
    // Receives the texture held by colour point 0, the renderbuffer held by colour point 1, and
    // the framebuffer itself; a row uses just the one it changes.
    std::function<void(IGlesContext&, ITextureObject&, IRenderbufferObject&, IFramebufferObject&)> apply;
    // 0 would mean that the framebuffer is still complete after the change; the rows below all
    // expect a failure.
    GLenum reason;
};

// Lets a failing test name the change that was applied.
std::ostream& operator<<(std::ostream& out, const LaterChangeCase& c)
{
    return out << c.change;
}

class CompleteVerdictAfterAChange : public FramebufferTest, public ::testing::WithParamInterface<LaterChangeCase> {};

// Starts from a complete pair of 16 x 16 images, applies one change, and checks two things in
// turn: that the stored verdict is no longer taken as valid, and that judging again finds the
// expected reason.
TEST_P(CompleteVerdictAfterAChange, IsJudgedAgain)
{
    context.type = CONTEXT_TYPE_GLES30;
    IFramebufferObject& fbo = framebuffer();
    const auto texture = texture2D(1, 16, 16);
    const auto rb = renderbuffer(2, 16, 16, GL_RGBA8);
    fbo.getColorAttachment(0)->attachTexture(context, texture, GL_TEXTURE_2D, 0, 0);
    fbo.getColorAttachment(1)->attachRenderbuffer(context, rb);
    fbo.updateCompletenessStatus(context);
    // These are ASSERTs because a framebuffer that was incomplete from the start would make the
    // checks after the change meaningless.
    ASSERT_TRUE(fbo.isComplete());
    ASSERT_TRUE(fbo.completeVerdictHolds());

    GetParam().apply(context, *texture, *rb, fbo);
    // Asked before the next update, since that update would replace the verdict. The change by
    // itself has to be enough to void it, even when it was made on the texture or renderbuffer and
    // not on the framebuffer.
    EXPECT_FALSE(fbo.completeVerdictHolds());
    fbo.updateCompletenessStatus(context);
    EXPECT_EQ(GetParam().reason == 0, fbo.isComplete());
    EXPECT_EQ(GetParam().reason, fbo.getIncompletenessReason());
}

// Each row makes a kind of change that could leave a stale verdict behind: to the texture, to the
// renderbuffer, or to the points of the framebuffer. A new input of the completeness rules
// deserves a row here.
const LaterChangeCase LATER_CHANGES[] = {
    {"texture level respecified unrenderable",
     [](IGlesContext&, ITextureObject& t, IRenderbufferObject&, IFramebufferObject&) {
         // The level keeps its size of 16 x 16, so the format alone decides: GL_LUMINANCE cannot
         // be rendered to.
         t.getMipLevelByTarget(GL_TEXTURE_2D, 0).set(1, 16, 16, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE);
     },
     GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT},
    {"texture made immutable, its levels cleared",
     [](IGlesContext&, ITextureObject& t, IRenderbufferObject&, IFramebufferObject&) {
         // The texture stays attached, but clearing its levels takes away the description of level
         // 0 on which the verdict rested.
         t.setImmutableAndClearAllMipMaps(1);
     },
     GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT},
    {"renderbuffer storage of width 0",
     [](IGlesContext&, ITextureObject&, IRenderbufferObject& rb, IFramebufferObject&) { rb.setWidth(0); },
     GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT},
    {"renderbuffer storage of height 0",
     [](IGlesContext&, ITextureObject&, IRenderbufferObject& rb, IFramebufferObject&) { rb.setHeight(0); },
     GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT},
    {"renderbuffer storage in a depth format",
     [](IGlesContext&, ITextureObject&, IRenderbufferObject& rb, IFramebufferObject&) {
         // Only the format is rewritten; the 8-bit colour sizes set by renderbuffer() remain. The
         // verdict therefore has to watch the format and not just the channel sizes.
         rb.setInternalFormat(GL_DEPTH_COMPONENT16);
     },
     GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT},
    {"renderbuffer storage multisampled",
     [](IGlesContext&, ITextureObject&, IRenderbufferObject& rb, IFramebufferObject&) { rb.setSamples(4); },
     GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE},
    {"texture point rendered multisampled",
     [](IGlesContext& ctx, ITextureObject&, IRenderbufferObject&, IFramebufferObject& fbo) {
         // The texture point now has 4 samples while the renderbuffer keeps its 0, the mix of the
         // earlier table turned round.
         fbo.getColorAttachment(0)->addTextureMultisampleSupport(ctx, 4);
     },
     GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE},
    {"both points detached, no default size",
     [](IGlesContext& ctx, ITextureObject&, IRenderbufferObject&, IFramebufferObject& fbo) {
         // Both points have to be emptied, as one remaining image would still count as an
         // attachment. No default size was set, so nothing else can make the framebuffer complete.
         fbo.getColorAttachment(0)->detachObject(ctx);
         fbo.getColorAttachment(1)->detachObject(ctx);
     },
     GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT},
    {"a depth renderbuffer on the stencil point",
     [](IGlesContext& ctx, ITextureObject&, IRenderbufferObject&, IFramebufferObject& fbo) {
         // The image is complete and 16 x 16 like the others, but a depth format does not suit a
         // stencil point. It also shows that filling a point that was empty voids the verdict.
         fbo.getStencilAttachment()->attachRenderbuffer(ctx, renderbuffer(3, 16, 16, GL_DEPTH_COMPONENT16));
     },
     GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT},
};

INSTANTIATE_TEST_SUITE_P(Changes, CompleteVerdictAfterAChange, ::testing::ValuesIn(LATER_CHANGES));

// Covers the one input that has nothing to do with attachments: the default size of an empty
// framebuffer, first 16 x 8 and then 16 x 0.
TEST_F(FramebufferTest, EmptyFramebufferStaysCompleteUntilItsDefaultSizeChanges)
{
    context.type = CONTEXT_TYPE_GLES31;
    IFramebufferObject& fbo = framebuffer();
    fbo.setDefaultWidth(16);
    fbo.setDefaultHeight(8);
    fbo.updateCompletenessStatus(context);
    ASSERT_TRUE(fbo.completeVerdictHolds());
    // One dimension of 0 is enough to lose the default size, although the width is still 16.
    fbo.setDefaultHeight(0);
    fbo.updateCompletenessStatus(context);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT), fbo.getIncompletenessReason());
}

TEST_F(FramebufferTest, DefaultFramebufferIsCompleteAndCarriesTheSystemSizes)
{
    // Must be in place before addDefaultFramebufferObject, which gets at the sizes through the
    // context; the 24 and 8 are expected back from the depth and stencil points.
    context.systemFbo.reset(new SystemFBO(24, 8, 640, 480));
    IFramebufferObject& fbo = *context.framebuffers.addDefaultFramebufferObject(context);
    fbo.updateCompletenessStatus(context);
    EXPECT_TRUE(fbo.isComplete());
    EXPECT_EQ(0u, fbo.getIncompletenessReason());
    EXPECT_EQ(static_cast<GLenum>(GL_BACK), fbo.getReadBuffer());
    EXPECT_EQ(static_cast<GLenum>(GL_BACK), fbo.getDrawBuffer(0));
    EXPECT_EQ(24, fbo.getDepthAttachment()->getDepthSize());
    EXPECT_EQ(8, fbo.getStencilAttachment()->getStencilSize());
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_DEFAULT), fbo.getDepthAttachment()->getAttachedObjectType());
    EXPECT_EQ(0u, fbo.getDepthAttachment()->getAttachedObjectName());
    // Unlike depth and stencil, the colour point stays empty. The colour buffer of the default
    // framebuffer shows only as GL_BACK in the read and draw buffers.
    EXPECT_EQ(static_cast<GLenum>(GL_NONE), fbo.getColorAttachment(0)->getAttachedObjectType());
}

TEST_F(FramebufferTest, NewFramebufferFollowsTheContextLimits)
{
    IFramebufferObject& fbo = framebuffer();
    // The context allows 4 colour attachments; with one depth and one stencil point that makes 4 +
    // 2 = 6.
    EXPECT_EQ(6u, fbo.getAttachmentPoints().size());
    EXPECT_EQ(4u, fbo.getNumColorAttachments());
    // Draw buffer 0 starts on the first colour point and the remaining three start at GL_NONE.
    EXPECT_EQ((std::vector<GLenum>{GL_COLOR_ATTACHMENT0, GL_NONE, GL_NONE, GL_NONE}),
              (std::vector<GLenum>{fbo.getDrawBuffer(0), fbo.getDrawBuffer(1), fbo.getDrawBuffer(2),
                                   fbo.getDrawBuffer(3)}));
    // Before the first update the framebuffer is not complete, yet its reason reads
    // GL_FRAMEBUFFER_COMPLETE and not 0. Code that wants the verdict has to ask isComplete(), not
    // the reason.
    EXPECT_FALSE(fbo.isComplete());
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), fbo.getIncompletenessReason());
    EXPECT_EQ(static_cast<GLenum>(GL_DEPTH_ATTACHMENT), fbo.getDepthAttachment()->getAttachmentType());
    EXPECT_EQ(static_cast<GLenum>(GL_STENCIL_ATTACHMENT), fbo.getStencilAttachment()->getAttachmentType());
    // The combined enum is no point of its own: hasAttachment says no and getAttachment throws, so
    // a caller has to address the depth and the stencil point separately.
    EXPECT_FALSE(fbo.hasAttachment(GL_DEPTH_STENCIL_ATTACHMENT));
    EXPECT_THROW(fbo.getAttachment(GL_DEPTH_STENCIL_ATTACHMENT), std::logic_error);
    // Valid indices run from 0 to 3 under the limits of the test context, so 4 is the first one
    // past the end.
    EXPECT_THROW(fbo.getColorAttachment(4), std::logic_error);
    EXPECT_THROW(fbo.getDrawBuffer(4), std::logic_error);
    // A label that is too long is cut, not refused: of 300 characters 256 remain.
    fbo.setLabel(std::string(300, 'f'));
    EXPECT_EQ(256u, fbo.getLabel().size());
}

TEST_F(FramebufferTest, ContainerNamesAndRemoval)
{
    FramebufferObjectContainer& container = context.framebuffers;
    // The search starts at 0, the name of the default framebuffer. As long as that one has not
    // been added, 0 is the lowest free name, even with 1 and 2 taken.
    EXPECT_EQ(0u, container.getFirstUnusedFramebufferObjectGLESid());
    container.addFramebufferObject(context, 1, 51);
    container.addFramebufferObject(context, 2, 52);
    EXPECT_EQ(0u, container.getFirstUnusedFramebufferObjectGLESid());
    context.systemFbo.reset(new SystemFBO(0, 0, 1, 1));
    container.addDefaultFramebufferObject(context);
    IFramebufferObject* first = container.getFramebufferObject(1);
    // Adding a name that exists returns the object already there and ignores the new host name, so
    // 51 stays and 99 is dropped.
    EXPECT_EQ(first, container.addFramebufferObject(context, 1, 99));
    EXPECT_EQ(51u, first->getGLid());
    // 0, 1 and 2 are taken now. Once 1 is removed below, the search returns that gap and not 3.
    EXPECT_EQ(3u, container.getFirstUnusedFramebufferObjectGLESid());
    container.removeFramebufferObject(context, 1);
    EXPECT_EQ(1u, container.getFirstUnusedFramebufferObjectGLESid());
    // Names just looked up are no longer found once removed, and a name made
    // again is its new object.
    EXPECT_EQ(nullptr, container.getFramebufferObject(1));
    EXPECT_NE(nullptr, container.getFramebufferObject(0));
    container.removeFramebufferObject(context, 0);
    EXPECT_EQ(nullptr, container.getFramebufferObject(0));
    // The host name 61 identifies the new object. Comparing its address with first would prove
    // nothing, since a new object may be placed where the old one was.
    IFramebufferObject* again = container.addFramebufferObject(context, 1, 61);
    EXPECT_EQ(again, container.getFramebufferObject(1));
    EXPECT_EQ(61u, container.getFramebufferObject(1)->getGLid());
    EXPECT_EQ(52u, container.getFramebufferObject(2)->getGLid());
    container.clear(context);
    EXPECT_EQ(nullptr, container.getFramebufferObject(2));
    EXPECT_EQ(nullptr, container.getFramebufferObject(1));
}

// Removing a framebuffer deletes the host intermediates of its points
// exactly once and forgets the multisampled record of their textures.
TEST_F(FramebufferTest, RemovalDeletesMultisampleIntermediatesOnce)
{
    // Installed before the removal, because the handlers copy the names while the delete calls are
    // running.
    auto deletedFramebuffers = recordDeletedNames(*context.gl, "glDeleteFramebuffers");
    auto deletedRenderbuffers = recordDeletedNames(*context.gl, "glDeleteRenderbuffers");
    IFramebufferObject& fbo = framebuffer(3);
    IFramebufferAttachmentPoint& point = *fbo.getColorAttachment(0);
    point.attachTexture(context, texture2D(7, 64, 64), GL_TEXTURE_2D, 0, 0);
    // Also enters texture 7 in the share group as rendered multisampled by framebuffer 3, the
    // record that is read back below.
    point.addTextureMultisampleSupport(context, 4);
    // Three different made-up host names let each deletion be matched to its object: 11 is the
    // renderbuffer, 12 the draw framebuffer, 13 the read framebuffer.
    point.setTextureMultisampleIntermediateRBOid(11);
    point.setTextureMultisampleIntermediateDrawFBOid(12);
    point.setTextureMultisampleIntermediateReadFBOid(13);
    ASSERT_TRUE(context.shared->getTextureToMultisampledRTT(7));
    EXPECT_EQ(3u, context.shared->getTextureToMultisampledRTT(7)->getId());

    context.framebuffers.removeFramebufferObject(context, 3);
    // callNames() lists the host calls so far, so attaching and adding the support made none. The
    // renderbuffer goes first, then the draw and the read framebuffer. The host framebuffer 53
    // itself is not deleted here.
    EXPECT_EQ((std::vector<std::string>{"glDeleteRenderbuffers", "glDeleteFramebuffers", "glDeleteFramebuffers"}),
              context.gl->callNames());
    EXPECT_EQ((std::vector<GLuint>{11}), *deletedRenderbuffers);
    EXPECT_EQ((std::vector<GLuint>{12, 13}), *deletedFramebuffers);
    EXPECT_FALSE(context.shared->getTextureToMultisampledRTT(7));
    // Framebuffer 3 has left the container, so clearing finds nothing to delete again and the
    // count stays at 3.
    context.framebuffers.clear(context);
    EXPECT_EQ(3u, context.gl->calls.size());
}

TEST_F(FramebufferTest, MultisampleSizeComesFromLevelZeroWhenTheLevelIsUnspecified)
{
    auto texture = ITextureObject::create(context, 5, GL_TEXTURE_2D);
    // Height 16 and width 64, since depth and height come before the width.
    texture->getMipLevelByTarget(GL_TEXTURE_2D, 0).set(1, 16, 64, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    auto first = IFramebufferAttachmentPoint::create(GL_COLOR_ATTACHMENT0, 1);
    // Level 2 has no size of its own, so it is worked out from level 0 by halving twice: 64
    // becomes 16 and 16 becomes 4.
    first->attachTexture(context, texture, GL_TEXTURE_2D, 2, 0);
    first->addTextureMultisampleSupport(context, 4);
    EXPECT_EQ(16, first->getTextureMultisampleIntermediateWidth());
    EXPECT_EQ(4, first->getTextureMultisampleIntermediateHeight());
    EXPECT_EQ(4, first->getTextureMultisampleIntermediateSamples());

    postedMessages().clear();
    auto second = IFramebufferAttachmentPoint::create(GL_COLOR_ATTACHMENT0, 2);
    second->attachTexture(context, texture, GL_TEXTURE_2D, 0, 0);
    // Texture 5 is already recorded for id 1 with 4 samples. Asking for 2 samples from a point of
    // id 2 posts 0x3011, and the record keeps its first owner.
    second->addTextureMultisampleSupport(context, 2);
    EXPECT_EQ((std::vector<khrdebug::MessageId>{0x3011}), postedIds());
    EXPECT_EQ(1u, context.shared->getTextureToMultisampledRTT(5)->getId());
    // These points were created directly and belong to no framebuffer in the container, so the
    // clear() of the context would not detach them.
    second->detachObject(context);
    first->detachObject(context);
}

TEST_F(FramebufferTest, AttachmentPointCompletenessAndEncoding)
{
    auto point = IFramebufferAttachmentPoint::create(GL_COLOR_ATTACHMENT0, 1);
    EXPECT_EQ(static_cast<GLenum>(GL_NONE), point->getAttachedObjectType());
    EXPECT_EQ(static_cast<GLenum>(GL_LINEAR), point->getColorEncoding());
    // An empty point counts as complete. Whether the framebuffer has any attachment at all is
    // judged for the whole, not here.
    EXPECT_TRUE(point->isComplete(context));

    point->attachRenderbuffer(context, renderbuffer(2, 4, 4, GL_SRGB8_ALPHA8));
    EXPECT_EQ(static_cast<GLenum>(GL_SRGB), point->getColorEncoding());
    EXPECT_EQ(2u, point->getAttachedObjectName());
    auto depth = IFramebufferAttachmentPoint::create(GL_DEPTH_ATTACHMENT, 1);
    depth->attachRenderbuffer(context, renderbuffer(3, 4, 4, GL_SRGB8_ALPHA8));
    // The depth point holds the same sRGB format as the colour point, yet reports GL_LINEAR: the
    // encoding is taken from the format on colour points only.
    EXPECT_EQ(static_cast<GLenum>(GL_LINEAR), depth->getColorEncoding());

    auto volume = ITextureObject::create(context, 4, GL_TEXTURE_3D);
    volume->getMipLevelByTarget(GL_TEXTURE_3D, 0).set(4, 8, 8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // The volume is 4 deep, so its layers are 0 to 3: layer 3 is the last valid one and layer 4,
    // attached next, is the first outside. Attaching again replaces what the point held, with no
    // detach in between.
    point->attachTexture(context, volume, GL_TEXTURE_3D, 0, 3);
    EXPECT_TRUE(point->isComplete(context));
    point->attachTexture(context, volume, GL_TEXTURE_3D, 0, 4);
    EXPECT_FALSE(point->isComplete(context));

    auto cube = ITextureObject::create(context, 5, GL_TEXTURE_CUBE_MAP);
    // Only the negative Y face gets a level. Attaching the positive X face then fails, because
    // each face has an image of its own.
    cube->getMipLevelByTarget(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0).set(1, 8, 8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    point->attachTexture(context, cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, 0);
    EXPECT_TRUE(point->isComplete(context));
    point->attachTexture(context, cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, 0);
    EXPECT_FALSE(point->isComplete(context));

    postedMessages().clear();
    // A point of the default framebuffer is never complete by itself here, although the default
    // framebuffer as a whole is. Its verdict therefore cannot be put together from its points.
    point->attachDefaultFramebuffer(context);
    EXPECT_FALSE(point->isComplete(context));
    EXPECT_EQ((std::vector<khrdebug::MessageId>{0x3119}), postedIds());
}

struct ChannelCase {
    GLenum format;
    GLenum type;
    GLenum internalFormat;
    // Bits of red, green, blue, alpha, depth and stencil, in that order.
    std::array<GLint, 6> sizes;
    // 0 when no layout could be determined.
    GLenum layout;
    // 0 when nothing may be posted; otherwise the id of the first message.
    khrdebug::MessageId message;
};

class ChannelSizes : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelSizes, FollowTheFormatTable)
{
    const ChannelCase& c = GetParam();
    ObjectTestContext context;
    FramebufferAttachmentPoint point(GL_COLOR_ATTACHMENT0, 1);
    postedMessages().clear();
    // The call takes the internal format before the type, while ChannelCase lists the type first.
    // All three are GLenum, so a swap would compile without a warning.
    point.setTextureChannelSizes(c.format, c.internalFormat, c.type, context);
    point.determineInternalFormat(context);
    EXPECT_EQ(c.sizes, (std::array<GLint, 6>{point.getRedSize(), point.getGreenSize(), point.getBlueSize(),
                                             point.getAlphaSize(), point.getDepthSize(), point.getStencilSize()}));
    EXPECT_EQ(c.layout, point.getComponentLayout());
    if (c.message != 0) {
        ASSERT_FALSE(postedMessages().empty());
        // The first message names the cause; any that follow are not looked at.
        EXPECT_EQ(c.message, postedMessages().front().id);
    } else {
        EXPECT_TRUE(postedMessages().empty());
    }
}

// The type matters as well as the internal format: unsized GL_DEPTH_COMPONENT has 32 bits with
// GL_UNSIGNED_INT, and GL_LUMINANCE_ALPHA counts 8 bits in all four channels. A combination that
// is not supported leaves sizes and layout at 0, and the message id tells which lookup failed.
// GL_ALPHA differs: it gets its 8 bits, but no layout.
INSTANTIATE_TEST_SUITE_P(
    Table, ChannelSizes,
    ::testing::Values(
        ChannelCase{GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, GL_RGBA, {5, 5, 5, 1, 0, 0}, GL_RGBA, 0},
        ChannelCase{GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA, {4, 4, 4, 4, 0, 0}, GL_RGBA, 0},
        ChannelCase{GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB, {5, 6, 5, 0, 0, 0}, GL_RGB, 0},
        ChannelCase{GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, GL_RGB10_A2, {10, 10, 10, 2, 0, 0}, GL_RGBA, 0},
        ChannelCase{GL_RGB, GL_HALF_FLOAT, GL_RGB9_E5, {9, 9, 9, 0, 0, 0}, GL_RGB, 0},
        ChannelCase{GL_RG_INTEGER, GL_SHORT, GL_RG16I, {16, 16, 0, 0, 0, 0}, GL_RG, 0},
        ChannelCase{GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, GL_LUMINANCE_ALPHA, {8, 8, 8, 8, 0, 0}, GL_RGBA, 0},
        ChannelCase{GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_DEPTH_COMPONENT, {0, 0, 0, 0, 32, 0}, GL_DEPTH_COMPONENT, 0},
        ChannelCase{0, GL_FLOAT, GL_DEPTH24_STENCIL8, {0, 0, 0, 0, 24, 8}, GL_DEPTH_STENCIL, 0},
        ChannelCase{GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT24, {0, 0, 0, 0, 0, 0}, 0, 0x3063},
        // Immutable storage records no format: a sized internal format
        // still gives its sizes, an unsized one cannot.
        ChannelCase{0, 0, GL_RGBA8, {8, 8, 8, 8, 0, 0}, GL_RGBA, 0},
        ChannelCase{0, 0, GL_RGB565, {5, 6, 5, 0, 0, 0}, GL_RGB, 0},
        ChannelCase{0, 0, GL_BGRA8_EXT, {8, 8, 8, 8, 0, 0}, GL_RGBA, 0},
        ChannelCase{0, GL_UNSIGNED_BYTE, GL_RGBA, {0, 0, 0, 0, 0, 0}, 0, 0x3059},
        ChannelCase{GL_RGBA, GL_HALF_FLOAT_OES, GL_RGBA16F, {0, 0, 0, 0, 0, 0}, 0, 0x3141},
        ChannelCase{GL_BGRA_EXT, GL_UNSIGNED_BYTE, GL_RGBA8, {0, 0, 0, 0, 0, 0}, 0, 0x3053},
        ChannelCase{GL_ALPHA, GL_UNSIGNED_BYTE, GL_ALPHA, {0, 0, 0, 8, 0, 0}, 0, 0x3164}));

struct SystemCase {
    const char* name;
    // Red, green, blue, alpha, depth and stencil bits, then width and height.
    EGLSizeData data;
    std::array<GLuint, 4> expected; // depth, stencil, width, height
    // Compared with the last message, so what is posted on the way there does not matter.
    khrdebug::MessageId lastMessage;
};

std::ostream& operator<<(std::ostream& out, const SystemCase& c)
{
    return out << c.name;
}

class SystemFramebufferChoice : public ::testing::TestWithParam<SystemCase> {};

TEST_P(SystemFramebufferChoice, PicksTheFirstMatchingRows)
{
    const SystemCase& c = GetParam();
    ObjectTestContext context;
    postedMessages().clear();
    auto system = SystemFBO::createFromSizeData(context, c.data);
    EXPECT_EQ(c.expected, (std::array<GLuint, 4>{system->getDepthSize(), system->getStencilSize(), system->getWidth(),
                                                 system->getHeight()}));
    // Holds whether or not a row matched, as the system framebuffer has host name 0.
    EXPECT_EQ(0u, system->getFboId());
    // A successful choice posts a message too, so an empty list is wrong in every case, and back()
    // below needs at least one entry.
    ASSERT_FALSE(postedMessages().empty());
    EXPECT_EQ(c.lastMessage, postedMessages().back().id);
}

// A configuration without a matching row loses its width and height too: 4 x 4 comes back as 0 x
// 0. The rgb10a2 row has the 24 and 8 of the first row, so there the colour part fails, with
// 0x3044, while d16s8 and d12 fail on depth and stencil, with 0x3046.
INSTANTIATE_TEST_SUITE_P(
    Table, SystemFramebufferChoice,
    ::testing::Values(
        SystemCase{"rgba8 d24s8", {8, 8, 8, 8, 24, 8, 640, 480}, {24, 8, 640, 480}, 0x3150},
        SystemCase{"d32 without stencil", {8, 8, 8, 8, 32, 0, 4, 4}, {32, 0, 4, 4}, 0x3150},
        SystemCase{"d32s8", {8, 8, 8, 8, 32, 8, 4, 4}, {32, 8, 4, 4}, 0x3150},
        SystemCase{"rgb565 d16", {5, 6, 5, 0, 16, 0, 4, 4}, {16, 0, 4, 4}, 0x3150},
        SystemCase{"d16s8 has no row", {8, 8, 8, 8, 16, 8, 4, 4}, {0, 0, 0, 0}, 0x3046},
        SystemCase{"d12 has no row", {8, 8, 8, 8, 12, 0, 4, 4}, {0, 0, 0, 0}, 0x3046},
        SystemCase{"rgb10a2 has no row", {10, 10, 10, 2, 24, 8, 4, 4}, {0, 0, 0, 0}, 0x3044},
        SystemCase{"no depth buffer", {8, 8, 8, 8, 0, 0, 320, 200}, {0, 0, 320, 200}, 0x3150},
        SystemCase{"stencil without depth", {8, 8, 8, 0, 0, 8, 320, 200}, {0, 8, 320, 200}, 0x3150}));

// The test context has EGL switched off by default. That is an ordinary state and not a failed
// choice, so the sizes are 0 and no message is posted.
TEST(SystemFramebuffer, ContextWithoutEglGetsZeros)
{
    ObjectTestContext context;
    postedMessages().clear();
    auto system = ISystemFBO::create(context);
    EXPECT_EQ(0u, system->getDepthSize() + system->getStencilSize() + system->getWidth() + system->getHeight());
    EXPECT_TRUE(postedMessages().empty());
}

} // namespace
} // namespace test
} // namespace gles
