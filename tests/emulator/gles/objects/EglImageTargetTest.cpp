/*
 * Checks how textures and renderbuffers behave as targets of an EGL image: attaching, clearing,
 * cloning away from it and being destroyed. A fake image is shared between the objects under test,
 * records the detach and clone calls it receives and can be told to fail its clones. The tests
 * compare that record with the return values, the posted messages and the image's reference count,
 * which shows whether a target has let go. The last test goes through a texture unit instead,
 * where the image supplies the texture seen in place of the default 2D one.
 */
#include "ObjectTestContext.h"
#include "../hostgl/LogCapture.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureParameters.h"
#include "gles/ITextureUnit.h"
#include "gles/LoggingManager.h"

#include <gtest/gtest.h>

namespace gles {
namespace test {
namespace {

// An EGL image that records what its targets tell it.
class FakeImage : public egl::imagekhr::IImageKHRInstance {
public:
    // Holds the calls in the order they arrive, across both kinds of target, so a test can check
    // the sequence as well as the number.
    std::vector<std::string> calls;
    // The result of both clone overloads. A failing clone is still recorded.
    bool cloneSucceeds = true;
    // What getInternalTexture2D hands out; null unless a test sets it.
    std::shared_ptr<ITextureObject> internal;

    // The comma operator records the call first and then yields true, so a detach never fails
    // here.
    bool detachTarget(IGlesContext&, const ITextureObject&) override { return calls.push_back("detach texture"), true; }
    bool detachTarget(IGlesContext&, const IRenderbufferObject&) override
    {
        return calls.push_back("detach renderbuffer"), true;
    }
    bool clone(IGlesContext&, const ITextureObject&) override { return calls.push_back("clone texture"), cloneSucceeds; }
    bool clone(IGlesContext&, const IRenderbufferObject&) override
    {
        return calls.push_back("clone renderbuffer"), cloneSucceeds;
    }
    unsigned getType() const override { return 3; }
    GLuint getSourceID() const override { return 0; }
    GLenum getSourceTarget() const override { return GL_TEXTURE_2D; }
    GLenum getSourceFormat() const override { return GL_RGBA; }
    GLenum getSourceInternalFormat() const override { return GL_RGBA8; }
    GLenum getSourceType() const override { return GL_UNSIGNED_BYTE; }
    GLuint getSourceWidth() const override { return 1; }
    GLuint getSourceHeight() const override { return 1; }
    GLuint getSourceMipmapLevel() const override { return 0; }
    GLuint getDrawFramebufferID() const override { return 0; }
    GLuint getReadFramebufferID() const override { return 0; }
    bool isTarget(IGlesContext&, const std::shared_ptr<IRenderbufferObject>&) const override { return false; }
    bool isTarget(IGlesContext&, const std::shared_ptr<ITextureObject>&) const override { return false; }
    bool releaseContext(IGlesContext&) override { return false; }
    bool updateSiblings(IGlesContext&, GLenum) override { return true; }
    bool markDirty(IGlesContext&, const std::shared_ptr<IRenderbufferObject>&) override { return true; }
    bool markDirty(IGlesContext&, const std::shared_ptr<ITextureObject>&) override { return true; }
    bool attachRenderbufferObject(IGlesContext&, const std::shared_ptr<IRenderbufferObject>&) override { return true; }
    bool attachTextureObject(IGlesContext&, const std::shared_ptr<ITextureObject>&) override { return true; }
    bool wasDestroyCalled() const override { return false; }
    void setDestroyWasCalled() override {}
    std::shared_ptr<ITextureObject> getInternalTexture2D() const override { return internal; }
};

TEST(EglImageTarget, ClearingTellsTheImageAndDropsIt)
{
    ObjectTestContext context;
    auto image = std::make_shared<FakeImage>();
    auto texture = ITextureObject::create(context, 1, GL_TEXTURE_2D);
    auto renderbuffer = IRenderbufferObject::create(11, 1);
    // Neither object has an image yet. These calls must do nothing, and the list checked below
    // would show any extra detach.
    texture->clearIsEGLImageTarget(context);
    renderbuffer->clearIsEGLImageTarget(context);
    texture->setIsEGLImageTarget(image);
    renderbuffer->setIsEGLImageTarget(image);
    EXPECT_EQ(image, texture->getEGLImageAttachedTo());
    texture->clearIsEGLImageTarget(context);
    renderbuffer->clearIsEGLImageTarget(context);
    EXPECT_EQ((std::vector<std::string>{"detach texture", "detach renderbuffer"}), image->calls);
    EXPECT_FALSE(texture->getEGLImageAttachedTo());
    EXPECT_FALSE(renderbuffer->getEGLImageAttachedTo());
    // Only the local pointer is left, so both targets gave up their shared ownership and not just
    // their answer to the getter.
    EXPECT_EQ(1, image.use_count());
}

TEST(EglImageTarget, OrphaningLeavesTheImageClonesAndReportsFailure)
{
    ObjectTestContext context;
    for (bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "clone succeeds" : "clone fails");
        auto image = std::make_shared<FakeImage>();
        image->cloneSucceeds = succeeds;
        auto texture = ITextureObject::create(context, 1, GL_TEXTURE_2D);
        auto renderbuffer = IRenderbufferObject::create(11, 1);
        texture->setIsEGLImageTarget(image);
        renderbuffer->setIsEGLImageTarget(image);
        // The message list outlives a pass of the loop, so it is emptied to keep one pass from
        // counting in the next.
        postedMessages().clear();
        // Set only around the two calls under test. It goes back to 50000 before the checks,
        // because a failing ASSERT leaves the function at once and would skip a later reset.
        LoggingManager::expectedLevel = 0;
        vorn::test::LogCapture log("libGLESv2");
        // The return value passes on the outcome of the image's clone.
        EXPECT_EQ(succeeds, texture->cloneAndReleaseEGLImageTarget(context));
        EXPECT_EQ(succeeds, renderbuffer->cloneAndReleaseEGLImageTarget(context));
        LoggingManager::expectedLevel = 50000;
        // Each object detaches before it clones, and the sequence is the same whether or not the
        // clone succeeds.
        EXPECT_EQ((std::vector<std::string>{"detach texture", "clone texture", "detach renderbuffer",
                                            "clone renderbuffer"}),
                  image->calls);
        // A failed clone does not keep the object attached; the image is released in both passes.
        EXPECT_FALSE(texture->getEGLImageAttachedTo());
        EXPECT_FALSE(renderbuffer->getEGLImageAttachedTo());
        // A failure posts one message per object, so two in all, and a success posts none.
        const std::vector<khrdebug::MessageId> expected =
            succeeds ? std::vector<khrdebug::MessageId>{} : std::vector<khrdebug::MessageId>{0x2111, 0x2111};
        EXPECT_EQ(expected, postedIds());
        // The log carries each posted text, line number included.
        ASSERT_EQ(postedMessages().size(), log.records().size());
        // The sizes were asserted equal above, so one index is valid in both lists.
        for (size_t i = 0; i < log.records().size(); ++i) {
            EXPECT_EQ(postedMessages()[i].text, log.records()[i].message);
        }
        // Both kinds use the renderbuffer wording.
        for (const PostedMessage& message : postedMessages()) {
            EXPECT_EQ(khrdebug::MEDIUM, message.severity);
            // Searching backwards from position 0 can match only at the start, so a result of 0
            // means the text begins with this prefix. The part between the prefix and the tail is
            // left unchecked.
            EXPECT_EQ(0u, message.text.rfind("GLES: (cloneAndReleaseEGLImageTarget ", 0)) << message.text;
            const std::string tail = ") Could not clone source renderbuffer object";
            // Stops the test if the text is shorter than the tail; otherwise the unsigned
            // subtraction below would wrap.
            ASSERT_GE(message.text.size(), tail.size());
            EXPECT_EQ(tail, message.text.substr(message.text.size() - tail.size()));
        }
    }
}

// No context object is created here, so the destructor has none to pass to detachTarget. The image
// must hear nothing, yet its reference must still be dropped.
TEST(EglImageTarget, RenderbufferDestroyedWithoutCurrentContextOnlyReleasesTheImage)
{
    auto image = std::make_shared<FakeImage>();
    auto renderbuffer = IRenderbufferObject::create(11, 1);
    renderbuffer->setIsEGLImageTarget(image);
    renderbuffer.reset();
    EXPECT_TRUE(image->calls.empty());
    EXPECT_EQ(1, image.use_count());
}

TEST(EglImageTarget, BindingNameZeroTo2DShowsTheImageOfANamedExternalTexture)
{
    ObjectTestContext context;
    auto unit = ITextureUnit::create(context);
    // With no external texture bound to the unit, the lookup falls back to the ordinary default
    // texture.
    EXPECT_EQ(unit->getDefaultTexture(GL_TEXTURE_2D), unit->getDefaultTextureOrExternalOESFor2D(GL_TEXTURE_2D));

    auto image = std::make_shared<FakeImage>();
    image->internal = ITextureObject::create(context, 0xFFFFFFFF, GL_TEXTURE_2D);
    auto external = ITextureObject::create(context, 4, GL_TEXTURE_EXTERNAL_OES);
    // The external texture now leads to the image, and the image to its internal 2D texture, which
    // is the path the lookup below has to follow.
    external->setIsEGLImageTarget(image);
    unit->setBoundTexture(GL_TEXTURE_EXTERNAL_OES, external);
    EXPECT_EQ(image->internal, unit->getDefaultTextureOrExternalOESFor2D(GL_TEXTURE_2D));
    // Only the 2D target is redirected; a 3D lookup still gives its own default with the external
    // texture bound.
    EXPECT_EQ(unit->getDefaultTexture(GL_TEXTURE_3D), unit->getDefaultTextureOrExternalOESFor2D(GL_TEXTURE_3D));
    // The filter is set through the external texture and read from the internal one, which shows
    // that both reach the same parameters and not a copy.
    external->getParamsofInternalTex2DofTexExtOES().setTextureMinFilter(GL_NEAREST);
    EXPECT_EQ(static_cast<GLenum>(GL_NEAREST), image->internal->getParameters().getTextureMinFilter());
    external->clearIsEGLImageTarget(context);
}

} // namespace
} // namespace test
} // namespace gles
