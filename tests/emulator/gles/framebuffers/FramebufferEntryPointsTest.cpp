// Framebuffer and renderbuffer entry points on contexts of each ES version
// over the scripted desktop driver, which records every desktop call, hands
// out desktop names and can make one call fail.
#include "gles3x_proxy/GLES32Api.h"

#include "../context/ContextTestSupport.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IPixelStoreProperties.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/TextureObjectContainer.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "gles/entrypoints/ReadPixelsShared.h"
#include "gles/ITextureUnit.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using gles::ContextType;

// The desktop capability that switches sRGB conversion of framebuffer writes. The tests look for
// it as argument 0 of the recorded glDisable.
constexpr GLenum DESKTOP_FRAMEBUFFER_SRGB = 0x8DB9;

// Runs each test once per context type. A test builds its state through the API object, then
// compares three things: the error taken from the context, the context's own records, and the
// calls that the scripted driver saw. Where ES 2.0 differs, the test branches on es2().
class Framebuffers : public ::testing::TestWithParam<ContextType> {
protected:
    void SetUp() override
    {
        LoggingManager::expectedLevel = 0;
        // Desktop names are handed out from 100 on, as a driver would.
        driver.gl->setHandler("glGenFramebuffers", [this](const gles::test::RecordedGLCall& c) { name(c); });
        // Framebuffers and renderbuffers draw from the same counter, so no desktop name is given
        // out twice across the two kinds.
        driver.gl->setHandler("glGenRenderbuffers", [this](const gles::test::RecordedGLCall& c) { name(c); });
        // Answers a size query with the distance of its pname from the red one, plus one: red
        // gives 1, green 2, blue 3. The values differ, so a test can tell which query filled a
        // record.
        driver.gl->setHandler("glGetRenderbufferParameteriv", [this](const gles::test::RecordedGLCall& c) {
            *c.asPointer<GLint>(2) = GLint(c.asInt(1) - GL_RENDERBUFFER_RED_SIZE + 1);
        });
        context = gles::test::makeContext(egl, GetParam());
        context->doOnMakeCurrent();
        // The 3.2 interface is used for the 2.0 contexts too, so a test can call newer entry
        // points on them and check the refusal. The pointer owns nothing and is valid as long as
        // the context is. If the cast fails, the fatal assertion below keeps the test body from
        // running.
        api = dynamic_cast<gles::GLES32Api*>(&context->getGlesApi());
        ASSERT_NE(nullptr, api);
        // Making the context current may leave an error, messages and recorded calls. All three
        // are emptied here so that the tests count from nothing.
        context->getErrorStack().popCallResult();
        gles::test::drainMessages(*context);
        driver.gl->calls.clear();
    }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }

    // Plays the driver's part in a glGen call: argument 0 is the count and argument 1 the output
    // array. A count of 2 at the start writes 100 and 101. The tests expect 100 for their first
    // framebuffer, so making the context must not use up a name.
    void name(const gles::test::RecordedGLCall& c)
    {
        for (int64_t i = 0; i < c.asInt(0); ++i) {
            c.asPointer<GLuint>(1)[i] = nextDesktopName++;
        }
    }

    bool es2() const { return GetParam() == gles::CONTEXT_TYPE_GLES20; }
    // Reading takes the error away, so it has to be read after each call under test. An error left
    // unread would show up in a later check.
    GLenum error() { return context->getErrorStack().popCallResult(); }
    // Returns the ids of the messages logged since the last drain and removes them. Some tests
    // call it and drop the result, just to start from an empty log.
    std::vector<khrdebug::MessageId> messageIds()
    {
        std::vector<khrdebug::MessageId> ids;
        for (const auto& m : gles::test::drainMessages(*context)) {
            ids.push_back(m.id);
        }
        return ids;
    }
    // Counts from the last time the recorded calls were cleared, or from the end of SetUp if the
    // test never cleared them.
    size_t count(const std::string& desktopName) const { return driver.callsOf(desktopName).size(); }

    // A bound application framebuffer.
    GLuint boundFramebuffer()
    {
        GLuint fbo = 0;
        api->glGenFramebuffers(1, &fbo);
        // GL_FRAMEBUFFER sets the draw and the read binding together. Tests that need two
        // different framebuffers must rebind one of the targets afterwards.
        api->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        return fbo;
    }
    // A bound renderbuffer with storage of a format.
    GLuint renderbuffer(GLenum format, GLsizei samples = 0)
    {
        GLuint rbo = 0;
        api->glGenRenderbuffers(1, &rbo);
        api->glBindRenderbuffer(GL_RENDERBUFFER, rbo);
        // Even a single-sampled request takes the multisample entry point, which every context
        // version here accepts. The store is 16 wide and 8 high. The new renderbuffer stays bound
        // but is attached to nothing, and an error from this call is left for the caller to read.
        api->glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER, samples, format, 16, 8);
        return rbo;
    }
    // Asks the context every time, so the result follows the draw binding. A reference kept by a
    // test still means the framebuffer that was bound when it was taken.
    gles::IFramebufferObject& draw() { return *context->getBoundDrawFramebuffer(); }

    // The order of these members matters, as they are destroyed from the bottom up: the context
    // goes first, while the driver is still installed, then the installation, then the driver it
    // refers to.
    gles::test::UnusedEglContext egl;
    gles::test::ScriptedDriver driver;
    gles::test::DriverInstallation installation{driver};
    std::unique_ptr<gles::ContextImpl> context;
    gles::GLES32Api* api = nullptr;
    GLuint nextDesktopName = 100;
};

// ------------------------------------------------------------ framebuffers

TEST_P(Framebuffers, GeneratedNamesAreTheLowestFreeOnesPairedWithDesktopNames)
{
    GLuint names[2] = {};
    api->glGenFramebuffers(2, names);
    EXPECT_EQ(1u, names[0]);
    EXPECT_EQ(2u, names[1]);
    EXPECT_EQ(100u, context->getFramebufferObject(1)->getGLid());
    EXPECT_EQ(101u, context->getFramebufferObject(2)->getGLid());

    // Name 1 is free again and is reused, but with a new desktop object: 100 and 101 were given
    // out before, so the third one is 102.
    const GLuint first = 1;
    api->glDeleteFramebuffers(1, &first);
    GLuint again = 0;
    api->glGenFramebuffers(1, &again);
    EXPECT_EQ(1u, again);
    EXPECT_EQ(102u, context->getFramebufferObject(1)->getGLid());

    // A negative count and a null array are both invalid values.
    api->glGenFramebuffers(-1, names);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    api->glGenFramebuffers(1, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());

    // A failed desktop call leaves the desktop names and makes no object.
    driver.gl->failWith("glGenFramebuffers", GL_OUT_OF_MEMORY);
    GLuint failed = 0;
    api->glGenFramebuffers(1, &failed);
    // The handler still writes 103 into the caller's array although the call fails. Names 1 and 2
    // are in use, so a success would have replaced it with 3; hence the check that object 3 does
    // not exist.
    EXPECT_EQ(103u, failed);
    EXPECT_EQ(nullptr, context->getFramebufferObject(3));
    EXPECT_EQ(10377u, messageIds().back());
}

TEST_P(Framebuffers, BindingMakesUnknownNamesAndFollowsTheTargetRules)
{
    EXPECT_EQ(GL_FALSE, api->glIsFramebuffer(42));
    // Binding a name that was never generated makes the object, and GL_FRAMEBUFFER puts it on both
    // bindings.
    api->glBindFramebuffer(GL_FRAMEBUFFER, 42);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(42u, draw().getGLESid());
    EXPECT_EQ(42u, context->getBoundReadFramebuffer()->getGLESid());
    EXPECT_EQ(GL_TRUE, api->glIsFramebuffer(42));
    EXPECT_EQ(GL_FALSE, api->glIsFramebuffer(0));
    GLuint generated = 0;
    api->glGenFramebuffers(1, &generated);
    // The lowest free name is 1, so the high name 42 taken by binding does not move generation on
    // to 43.
    EXPECT_EQ(1u, generated);
    EXPECT_EQ(GL_FALSE, api->glIsFramebuffer(generated)) << "never bound";

    // The sRGB conversion follows the draw binding only.
    driver.gl->calls.clear();
    api->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_EQ(1u, count("glDisable"));
    EXPECT_EQ(int64_t(DESKTOP_FRAMEBUFFER_SRGB), driver.callsOf("glDisable")[0].asInt(0));

    driver.gl->calls.clear();
    api->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, generated);
    // ES 2.0 knows only GL_FRAMEBUFFER. The refused call leaves framebuffer 0 bound and never
    // reaches the desktop. The rest of the test needs separate draw and read targets, so 2.0 stops
    // here.
    if (es2()) {
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
        EXPECT_EQ(0u, draw().getGLESid());
        EXPECT_EQ(0u, count("glBindFramebuffer"));
        return;
    }
    EXPECT_EQ(generated, draw().getGLESid());
    EXPECT_EQ(0u, context->getBoundReadFramebuffer()->getGLESid());
    EXPECT_EQ(1u, count("glEnable"));
    api->glBindFramebuffer(GL_READ_FRAMEBUFFER, 42);
    // The calls were last cleared before the draw binding, whose glEnable is the one counted here.
    // If the read binding switched sRGB either way, the sum would be 2.
    EXPECT_EQ(1u, count("glEnable") + count("glDisable")) << "a read binding leaves sRGB alone";
    api->glBindFramebuffer(GL_RENDERBUFFER, 42);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());

    // Deleting the read framebuffer leaves the draw binding and its sRGB state.
    driver.gl->calls.clear();
    // Framebuffer 42 is bound for reading only. Deleting it puts that binding back to 0, and the
    // draw side must not notice.
    const GLuint read = 42;
    api->glDeleteFramebuffers(1, &read);
    EXPECT_EQ(0u, context->getBoundReadFramebuffer()->getGLESid());
    EXPECT_EQ(generated, draw().getGLESid());
    EXPECT_EQ(0u, count("glDisable"));
    EXPECT_EQ(GL_FALSE, api->glIsFramebuffer(42));
}

TEST_P(Framebuffers, DeletingSkipsZeroUnknownAndRepeatedNames)
{
    const GLuint fbo = boundFramebuffer();
    // Zero and a name that was never used are passed over without an error and without a desktop
    // call.
    const GLuint nothing[] = {0, 77};
    api->glDeleteFramebuffers(2, nothing);
    EXPECT_EQ(0u, count("glDeleteFramebuffers"));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    // The first entry deletes the framebuffer, so the second one is already unknown when its turn
    // comes. The desktop sees a single delete of one name.
    const GLuint twice[] = {fbo, fbo, 0};
    api->glDeleteFramebuffers(3, twice);
    const auto deletes = driver.callsOf("glDeleteFramebuffers");
    ASSERT_EQ(1u, deletes.size());
    EXPECT_EQ(1, deletes[0].asInt(0));
    EXPECT_EQ(0u, draw().getGLESid());
    EXPECT_EQ(nullptr, context->getFramebufferObject(fbo));
    // Deleting the bound framebuffer falls back to framebuffer 0, which turns sRGB off just as
    // binding 0 does.
    EXPECT_EQ(int64_t(DESKTOP_FRAMEBUFFER_SRGB), driver.callsOf("glDisable").back().asInt(0));

    api->glDeleteFramebuffers(-1, twice);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
}

// ----------------------------------------------------------- renderbuffers

TEST_P(Framebuffers, RenderbufferNamesNeverGoBackBelowTheLastOneGiven)
{
    // Only the distances between names are checked, not the first number. If the three are n, n+1
    // and n+2, freeing n+1 still makes the next one n+3, and freeing n+3 brings n+3 back.
    GLuint names[3] = {};
    api->glGenRenderbuffers(3, names);
    EXPECT_EQ(names[0] + 1, names[1]);
    EXPECT_EQ(names[1] + 1, names[2]);
    api->glDeleteRenderbuffers(1, &names[1]);
    GLuint next = 0;
    api->glGenRenderbuffers(1, &next);
    EXPECT_EQ(names[2] + 1, next) << "a freed name below the counter is not reused";
    api->glDeleteRenderbuffers(1, &next);
    GLuint again = 0;
    api->glGenRenderbuffers(1, &again);
    EXPECT_EQ(next, again) << "the last name given out comes back once it is free";

    api->glGenRenderbuffers(-2, names);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    api->glGenRenderbuffers(0, names);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // The log is read once for the whole test, so a message from any of the calls above would show
    // up here as an extra id.
    EXPECT_EQ((std::vector<khrdebug::MessageId>{9732, 10064}), messageIds());
}

TEST_P(Framebuffers, RenderbufferBindingAndItsQueries)
{
    // As with framebuffers, binding an unknown name makes the object. It has had no storage yet,
    // and its internal format reads as the initial GL_RGBA4.
    api->glBindRenderbuffer(GL_RENDERBUFFER, 7000);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(GL_TRUE, api->glIsRenderbuffer(7000));
    GLint value = 0;
    api->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &value);
    EXPECT_EQ(GL_RGBA4, value);
    // A null output pointer is accepted for a valid query: no error, and nothing is written.
    api->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    api->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_TEXTURE_2D, &value);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());

    // A wrong target is refused before the binding changes, so 7000 stays bound although the call
    // asked for 0.
    api->glBindRenderbuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_EQ(7000u, context->getBoundRenderbufferGLESid());

    GLuint generated = 0;
    api->glGenRenderbuffers(1, &generated);
    // A generated name becomes a renderbuffer only once it has been bound.
    EXPECT_EQ(GL_FALSE, api->glIsRenderbuffer(generated));
    const GLuint bound = 7000;
    // Deleting the bound renderbuffer resets the binding to 0, so the query below has nothing to
    // answer from.
    api->glDeleteRenderbuffers(1, &bound);
    EXPECT_EQ(GL_FALSE, api->glIsRenderbuffer(7000));
    EXPECT_EQ(0u, context->getBoundRenderbufferGLESid());
    // The odd starting value makes a stray write visible.
    value = -5;
    api->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &value);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_EQ(-5, value) << "nothing written after a failure";

    driver.gl->calls.clear();
    const GLuint none[] = {0, 99999};
    api->glDeleteRenderbuffers(2, none);
    EXPECT_EQ(0u, count("glDeleteRenderbuffers"));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

TEST_P(Framebuffers, DeletingARenderbufferDetachesItFromTheBoundFramebuffersOnly)
{
    // Both framebuffers get the same renderbuffer, but only the second is bound when it is
    // deleted. The first must then still name the deleted renderbuffer at its colour point.
    GLuint unbound = 0;
    api->glGenFramebuffers(1, &unbound);
    const GLuint fbo = boundFramebuffer();
    const GLuint rbo = renderbuffer(GL_RGBA8);
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo);
    api->glBindFramebuffer(GL_FRAMEBUFFER, unbound);
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo);
    api->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    EXPECT_TRUE(draw().isComplete());
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    api->glDeleteRenderbuffers(1, &rbo);
    EXPECT_EQ(GLenum(GL_NONE), draw().getColorAttachment(0)->getAttachedObjectType());
    // The colour point was the only attachment, so losing it leaves the framebuffer with none at
    // all.
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT), draw().getIncompletenessReason());
    EXPECT_EQ(rbo, context->getFramebufferObject(unbound)->getColorAttachment(0)->getAttachedObjectName());
}

// ------------------------------------------------------------- attachments

struct AttachCase {
    const char* what;
    GLenum target;
    GLenum attachment;
    GLenum renderbuffertarget;
    // The same arguments can give different results by version. The second column serves 3.0, 3.1
    // and 3.2 alike.
    GLenum es2Error;
    GLenum es3Error;
};

TEST_P(Framebuffers, RenderbufferAttachmentArgumentsAreCheckedBeforeTheDesktopCall)
{
    // One past the last colour attachment: with a maximum of n, the valid ones run from 0 to n-1.
    const GLenum atLimit =
        GL_COLOR_ATTACHMENT0 + GLenum(context->getImplementationDependentConstants().getMaxColorAttachments());
    const AttachCase cases[] = {
        {"colour 0", GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, GL_NO_ERROR, GL_NO_ERROR},
        {"colour 1", GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_RENDERBUFFER, GL_INVALID_ENUM, GL_NO_ERROR},
        {"colour at the limit", GL_FRAMEBUFFER, atLimit, GL_RENDERBUFFER, GL_INVALID_ENUM,
         GL_INVALID_ENUM},
        {"depth-stencil", GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, GL_INVALID_ENUM, GL_NO_ERROR},
        {"draw target", GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, GL_INVALID_ENUM, GL_NO_ERROR},
        {"renderbuffer target", GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, GL_INVALID_ENUM, GL_INVALID_ENUM},
        {"read target, default bound", GL_READ_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, GL_INVALID_ENUM,
         GL_INVALID_OPERATION},
    };
    boundFramebuffer();
    // On 3.x the read binding goes back to the default framebuffer while the draw binding keeps
    // the application's. The last row relies on this: its target is valid, but no attachment can
    // be made to the default framebuffer. On 2.0 the same target is refused as an enum.
    if (!es2()) {
        api->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    const GLuint rbo = renderbuffer(GL_DEPTH24_STENCIL8);
    for (const AttachCase& c : cases) {
        // Cleared for each row, so the desktop count is exactly 1 for an accepted call and 0 for a
        // refused one.
        driver.gl->calls.clear();
        api->glFramebufferRenderbuffer(c.target, c.attachment, c.renderbuffertarget, rbo);
        const GLenum expected = es2() ? c.es2Error : c.es3Error;
        EXPECT_EQ(expected, error()) << c.what;
        EXPECT_EQ(expected == GL_NO_ERROR ? 1u : 0u, count("glFramebufferRenderbuffer")) << c.what;
    }
    // Attaching does not create an unknown renderbuffer the way binding does.
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 4242);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
}

TEST_P(Framebuffers, RenderbufferAttachmentRecordsOnlyWhatTheDesktopAccepted)
{
    boundFramebuffer();
    const GLuint depthStencil = renderbuffer(GL_DEPTH24_STENCIL8);
    // The combined depth-stencil point is refused on 2.0, so that version attaches to depth alone.
    const GLenum attachment = es2() ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT;
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depthStencil);
    EXPECT_EQ(depthStencil, draw().getDepthAttachment()->getAttachedObjectName());
    if (!es2()) {
        // One call on the combined point fills both the depth and the stencil record. The desktop
        // receives GL_DRAW_FRAMEBUFFER although the application passed GL_FRAMEBUFFER.
        EXPECT_EQ(depthStencil, draw().getStencilAttachment()->getAttachedObjectName());
        EXPECT_EQ(int64_t(GL_DRAW_FRAMEBUFFER), driver.callsOf("glFramebufferRenderbuffer")[0].asInt(0));
    }
    const GLuint other = renderbuffer(GL_RGBA8);
    // The arguments are valid and only the desktop refuses. Its error reaches the application, and
    // the depth record keeps the earlier renderbuffer.
    driver.gl->failWith("glFramebufferRenderbuffer", GL_INVALID_OPERATION);
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, other);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_EQ(depthStencil, draw().getDepthAttachment()->getAttachedObjectName());
}

// A texture object of the share group with level 0 specified.
std::shared_ptr<gles::ITextureObject> makeTexture(gles::IGlesContext& context, GLuint name, GLenum target,
                                                  GLenum internalformat, GLenum format, GLenum type)
{
    // The texture is entered straight into the share group's container, without glGenTextures or
    // glTexImage2D, so making it adds nothing to the recorded calls that the tests count.
    auto texture =
        context.getSharedContext()->getTextureObjectContainer().addTextureObject(context, name, target);
    // The levels of a cube map belong to its faces, so the positive X face is the one that gets
    // specified.
    const GLenum levelTarget = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : target;
    // Height comes before width here: the multisample test below reads this level back as 16 wide
    // and 8 high.
    texture->getMipLevelByTarget(levelTarget, 0).set(1, 8, 16, internalformat, format, type);
    return texture;
}

// Gives the code under test a desktop name for a texture: 500 plus its ES name, so texture 11
// becomes 511. As the two names differ, a recorded call shows which one was passed on.
unsigned desktopTextureName(gles::IGlesContext&, const std::shared_ptr<const gles::ITextureObject>& texture)
{
    return 500 + texture->getGLESid();
}

TEST_P(Framebuffers, TextureAttachmentChecksTheTextureFirstAndRecordsBothDepthStencilPoints)
{
    gles::ContextLifecycleHandlers handlers;
    handlers.textureGLid = &desktopTextureName;
    // The handlers are set for the whole process, not for this context. The last line of the test
    // puts the defaults back, so that later tests do not get these names.
    gles::setContextLifecycleHandlers(handlers);
    makeTexture(*context, 11, GL_TEXTURE_2D, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    makeTexture(*context, 12, GL_TEXTURE_CUBE_MAP, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);

    // Texture checks come before the target and binding checks.
    api->glFramebufferTexture2D(0x1234, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 99, 0);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 11, 0);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "the default framebuffer is bound";
    boundFramebuffer();
    api->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 12, 0);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "a cube map needs a face";
    api->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 11, 15);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "16384 allows levels up to 14";
    // Level 14 of this cube map was never specified, and neither was this face. Attaching checks
    // the level against the limit only, so the call goes through.
    api->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 12, 14);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(int64_t(512), driver.callsOf("glFramebufferTexture2D").back().asInt(3)) << "the desktop name";

    if (es2()) {
        api->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 11, 0);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    } else {
        api->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 11, 0);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        GLint depthName = 0;
        GLint stencilName = 0;
        // The texture was attached once, at the combined point. Asking the two single points shows
        // that both records were filled.
        api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depthName);
        api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &stencilName);
        EXPECT_EQ(11, depthName);
        EXPECT_EQ(11, stencilName);
        GLint layer = -1;
        api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                   GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER, &layer);
        // A plain 2D texture reads as layer 0.
        EXPECT_EQ(0, layer);
    }
    GLint samples = -1;
    api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                               GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_SAMPLES_EXT, &samples);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error()) << "no render-to-texture entry";
    EXPECT_EQ(-1, samples);

    // Texture 0 detaches without looking at textarget or level.
    api->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 0x1234, 0, -3);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(GLenum(GL_NONE), draw().getColorAttachment(0)->getAttachedObjectType());
    gles::setContextLifecycleHandlers(gles::ContextLifecycleHandlers());
}

TEST_P(Framebuffers, LayerAndSliceAttachmentsCheckTheirTexturesLimitsAndFormats)
{
    gles::ContextLifecycleHandlers handlers;
    handlers.textureGLid = &desktopTextureName;
    gles::setContextLifecycleHandlers(handlers);
    const gles::IImplementationDependentValues& limits = context->getImplementationDependentConstants();
    // Three kinds of texture: an array and a 3D one for the accepted calls, and a 2D one that has
    // no layers to choose from. Each has only level 0 specified.
    makeTexture(*context, 21, GL_TEXTURE_2D_ARRAY, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    makeTexture(*context, 22, GL_TEXTURE_3D, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE);
    makeTexture(*context, 23, GL_TEXTURE_2D, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);

    if (es2()) {
        // 3D slices are the 2.0 form; the layer entry point is not the context's.
        api->glFramebufferTexture3DOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_3D, 22, 0, 0);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "no framebuffer bound";
        EXPECT_EQ(std::vector<khrdebug::MessageId>({8277}), messageIds());
        boundFramebuffer();
        // Drops whatever making and binding the framebuffer logged, so that the next comparison
        // holds the two refused calls alone.
        messageIds();
        api->glFramebufferTexture3DOES(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_3D, 22, 0, 0);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
        api->glFramebufferTexture3DOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_3D, 23, 0, 0);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "a 2D texture";
        EXPECT_EQ(std::vector<khrdebug::MessageId>({10274, 10311}), messageIds());
        // Slices count from 0, so the maximum size itself is already one too many.
        api->glFramebufferTexture3DOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_3D, 22, 0,
                                       limits.getMax3dTextureSize());
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
        // The limit on levels follows from the largest 3D size: one above the highest level is
        // refused here, and the highest one itself is accepted below.
        const GLint topLevel = gles::highestMipLevel(limits.getMax3dTextureSize());
        api->glFramebufferTexture3DOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_3D, 22, topLevel + 1, 0);
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
        EXPECT_EQ(0u, count("glFramebufferTexture3D")) << "refusals never reach the desktop";
        // Slice 3 is accepted although the texture was specified only at level 0 and with a depth
        // of 1, so the slice is held against the limit and not against the texture's own size.
        api->glFramebufferTexture3DOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_3D, 22, topLevel, 3);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        ASSERT_EQ(1u, count("glFramebufferTexture3D"));
        // The desktop name again: 500 + 22.
        EXPECT_EQ(int64_t(522), driver.callsOf("glFramebufferTexture3D").back().asInt(3));
        GLint layer = -1;
        api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                   GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_3D_ZOFFSET_OES, &layer);
        EXPECT_EQ(3, layer);
    } else {
        // The arguments are the same as in the 2.0 branch. Here the entry point itself is refused,
        // and the separate message id tells this apart from an unbound framebuffer.
        api->glFramebufferTexture3DOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_3D, 22, 0, 0);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "2.0 contexts only";
        EXPECT_EQ(std::vector<khrdebug::MessageId>({9251}), messageIds());

        api->glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 21, 0, 0);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "no framebuffer bound";
        EXPECT_EQ(std::vector<khrdebug::MessageId>({9778}), messageIds());
        boundFramebuffer();
        messageIds();
        const GLint layers = limits.getMaxArrayTextureLayers();
        struct {
            GLenum target, attachment;
            GLuint texture;
            GLint level, layer;
            GLenum error;
            khrdebug::MessageId id;
        } const cases[] = {
            {0x1234, GL_COLOR_ATTACHMENT0, 21, 0, 0, GL_INVALID_ENUM, 9590},
            {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(limits.getMaxColorAttachments()), 21, 0, 0,
             GL_INVALID_ENUM, 8245},
            {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 99, 0, 0, GL_INVALID_OPERATION, 8513},
            {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 23, 0, 0, GL_INVALID_OPERATION, 10308},
            {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 21, 0, layers, GL_INVALID_VALUE, 9511},
            {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 21, 0, -1, GL_INVALID_VALUE, 9511},
            {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 21, gles::highestMipLevel(limits.getMaxTextureSize()) + 1, 0,
             GL_INVALID_VALUE, 9512},
            {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 22, 0, 0, GL_INVALID_VALUE, 9555},
        };
        // Each row breaks one rule, and the message id names the check that refused it. The error
        // alone would not do: the unknown texture 99 and the 2D texture 23 both give an invalid
        // operation, but with ids 8513 and 10308. Layers are valid from 0 to the maximum less one,
        // so the maximum and -1 share an id.
        for (const auto& c : cases) {
            api->glFramebufferTextureLayer(c.target, c.attachment, c.texture, c.level, c.layer);
            EXPECT_EQ(c.error, error()) << c.texture << " " << c.level << " " << c.layer;
            EXPECT_EQ(std::vector<khrdebug::MessageId>({c.id}), messageIds());
        }
        EXPECT_EQ(0u, count("glFramebufferTextureLayer")) << "refusals never reach the desktop";

        // An unspecified level of the SNORM texture and the last array layer go through.
        api->glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, 22, 1, 0);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        // An RGBA8 texture is accepted at the depth-stencil point: this call does not match the
        // format to the attachment.
        api->glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, 21, 0, layers - 1);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        const auto call = driver.callsOf("glFramebufferTextureLayer").back();
        EXPECT_EQ(int64_t(GL_DRAW_FRAMEBUFFER), call.asInt(0)) << "GL_FRAMEBUFFER is the draw binding";
        EXPECT_EQ(int64_t(521), call.asInt(2));
        // As with the 2D form, one call on the combined point must leave the same layer in both
        // records.
        for (GLenum point : {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}) {
            GLint layer = -1;
            api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER,
                                                       &layer);
            EXPECT_EQ(layers - 1, layer);
        }

        // Texture 0 detaches whatever level and layer say; so does the layered form.
        api->glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, 0, -5, -5);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        EXPECT_EQ(GLenum(GL_NONE), draw().getColorAttachment(1)->getAttachedObjectType());
        api->glFramebufferTextureEXT(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        EXPECT_EQ(GLenum(GL_NONE), draw().getDepthAttachment()->getAttachedObjectType());
        EXPECT_EQ(GLenum(GL_NONE), draw().getStencilAttachment()->getAttachedObjectType());

        // A desktop refusal leaves the record as it was.
        api->glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 21, 0, 1);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        driver.gl->failWith("glFramebufferTextureLayer", GL_INVALID_OPERATION);
        // This asks for a detach, which the desktop refuses. The record must go on naming the
        // texture attached just before.
        api->glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 0, 0, 0);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_EQ(GLenum(GL_TEXTURE), draw().getColorAttachment(0)->getAttachedObjectType());
    }
    gles::setContextLifecycleHandlers(gles::ContextLifecycleHandlers());
}

TEST_P(Framebuffers, MultisampledRenderToTextureChecksThenSetsUpIntermediatesOnce)
{
    gles::ContextLifecycleHandlers handlers;
    handlers.textureGLid = &desktopTextureName;
    gles::setContextLifecycleHandlers(handlers);
    makeTexture(*context, 11, GL_TEXTURE_2D, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const GLint maxSamples = context->getImplementationDependentConstants().getMaxSamples();
    const GLint topLevel = gles::highestMipLevel(context->getImplementationDependentConstants().getMaxTextureSize());
    struct {
        GLenum target, attachment, textarget;
        GLuint texture;
        GLint level;
        GLsizei samples;
        GLenum error;
    } const refusals[] = {
        {GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 11, 0, 4, GL_INVALID_ENUM},
        {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 11, 0, 4, GL_INVALID_ENUM},
        {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0, 4, GL_INVALID_ENUM},
        {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_3D, 11, 0, 4, GL_INVALID_ENUM},
        {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 11, 0, maxSamples + 1, GL_INVALID_VALUE},
        {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 11, 0, -1, GL_INVALID_VALUE},
        {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 11, topLevel + 1, 4, GL_INVALID_VALUE},
        {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 11, 0, 4, GL_INVALID_OPERATION},  // default bound
    };
    for (const auto& r : refusals) {
        api->glFramebufferTexture2DMultisampleEXT(r.target, r.attachment, r.textarget, r.texture, r.level, r.samples);
        EXPECT_EQ(r.error, error()) << r.texture << " " << r.level << " " << r.samples;
    }
    // Nothing has been cleared since SetUp, so this covers the making of the texture as well as
    // all the refused calls.
    EXPECT_TRUE(driver.gl->calls.empty()) << "refusals never reach the desktop";

    boundFramebuffer();
    api->glFramebufferTexture2DMultisampleEXT(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 77, 0, 2);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << "an unknown texture is only logged";

    driver.gl->calls.clear();
    // The texture has no multisample store, so the call makes a renderbuffer with the format and
    // size of the texture's level 0, and framebuffers to resolve it into the texture. Drawing then
    // goes to the renderbuffer.
    api->glFramebufferTexture2DMultisampleEXT(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 11, 0, 2);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    const auto storage = driver.callsOf("glRenderbufferStorageMultisample");
    ASSERT_EQ(1u, storage.size());
    EXPECT_EQ(int64_t(maxSamples), storage[0].asInt(1)) << "any request allocates the maximum";
    EXPECT_EQ(int64_t(GL_RGBA8), storage[0].asInt(2));
    EXPECT_EQ(int64_t(16), storage[0].asInt(3));
    EXPECT_EQ(int64_t(8), storage[0].asInt(4));
    const auto texture2D = driver.callsOf("glFramebufferTexture2D");
    ASSERT_EQ(1u, texture2D.size());
    EXPECT_EQ(int64_t(511), texture2D[0].asInt(3)) << "the intermediate holds the desktop texture";
    // Taken once and used to the end of the test. The same framebuffer stays bound, so the later
    // calls change this very record.
    gles::IFramebufferAttachmentPoint& point = *draw().getColorAttachment(0);
    EXPECT_NE(0u, point.getTextureMultisampleIntermediateRBOid());
    EXPECT_NE(0u, point.getTextureMultisampleIntermediateDrawFBOid());
    EXPECT_NE(0u, point.getTextureMultisampleIntermediateReadFBOid());
    EXPECT_EQ(2, point.getTextureMultisampleIntermediateSamples()) << "the requested count is recorded";
    EXPECT_EQ(GLenum(GL_TEXTURE), point.getAttachedObjectType());
    EXPECT_EQ(11u, point.getAttachedObjectName());
    EXPECT_TRUE(context->getSharedContext()->getTextureToMultisampledRTT(11) != nullptr);
    // Setting up the intermediates binds other framebuffers on the way. Only the last draw binding
    // matters, and -1 remains if there was none.
    int64_t lastDraw = -1;
    for (const auto& call : driver.callsOf("glBindFramebuffer")) {
        if (call.asInt(0) == GL_DRAW_FRAMEBUFFER)
            lastDraw = call.asInt(1);
    }
    EXPECT_EQ(int64_t(draw().getGLid()), lastDraw) << "the application's framebuffer is bound again";

    // The same request again: nothing for the desktop to do.
    driver.gl->calls.clear();
    // Texture, level and sample count all match the record, so the existing intermediates serve
    // again without a single desktop call.
    api->glFramebufferTexture2DMultisampleEXT(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 11, 0, 2);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_TRUE(driver.gl->calls.empty());
    EXPECT_NE(0u, point.getTextureMultisampleIntermediateRBOid()) << "the reused intermediates stay";

    // A refused storage deletes what this call made and reports out of memory.
    api->glFramebufferTexture2DMultisampleEXT(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 11, 0, 4);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << "another sample count replaces the intermediates";
    driver.gl->failWith("glRenderbufferStorageMultisample", GL_INVALID_VALUE);
    api->glFramebufferTexture2DMultisampleEXT(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 11, 0, 1);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "the driver's error comes first";
    // The ids are 0 and not those of the 4-sample setup: after the failure the point keeps neither
    // the new intermediates nor the old ones.
    EXPECT_EQ(0u, point.getTextureMultisampleIntermediateRBOid());
    EXPECT_EQ(0u, point.getTextureMultisampleIntermediateDrawFBOid());
    gles::setContextLifecycleHandlers(gles::ContextLifecycleHandlers());
}

// ---------------------------------------------------- completeness, queries

TEST_P(Framebuffers, CompletenessReasonsComeFromTheRecordBeforeTheDriverIsAsked)
{
    driver.gl->setResult("glCheckFramebufferStatus", GL_FRAMEBUFFER_COMPLETE);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), api->glCheckFramebufferStatus(GL_FRAMEBUFFER));
    EXPECT_EQ(1u, count("glCheckFramebufferStatus")) << "the default framebuffer is the driver's to judge";
    boundFramebuffer();
    driver.gl->calls.clear();
    // The driver is still set to answer complete, so this reason can only come from the context's
    // own record of the empty framebuffer.
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT), api->glCheckFramebufferStatus(GL_FRAMEBUFFER));
    EXPECT_EQ(0u, count("glCheckFramebufferStatus"));

    const GLuint depth = renderbuffer(GL_DEPTH_COMPONENT16);
    const GLuint stencil = renderbuffer(GL_STENCIL_INDEX8);
    // Depth and stencil are two different renderbuffers. That counts as unsupported, while one
    // shared depth-stencil renderbuffer would serve both points.
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_UNSUPPORTED), api->glCheckFramebufferStatus(GL_FRAMEBUFFER));
    // Name 0 detaches the stencil, which leaves depth alone for the next step.
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);

    // Colour now has 2 samples and depth has none, so the sample counts disagree.
    const GLuint multisampled = renderbuffer(GL_RGBA8, 2);
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisampled);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE), api->glCheckFramebufferStatus(GL_FRAMEBUFFER));
    EXPECT_EQ(2u, draw().getNumSamples());

    // A single-sampled colour buffer matches the depth buffer again. The record has no objection
    // left, and the driver's answer is returned as it is.
    const GLuint color = renderbuffer(GL_RGBA8);
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    driver.gl->setResult("glCheckFramebufferStatus", GL_FRAMEBUFFER_UNSUPPORTED);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_UNSUPPORTED), api->glCheckFramebufferStatus(GL_FRAMEBUFFER))
        << "a complete record puts the question to the driver";
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    // On 2.0 the draw target is an unknown enum, and the return value for an error is 0.
    EXPECT_EQ(es2() ? GLenum(0) : GLenum(GL_FRAMEBUFFER_UNSUPPORTED), api->glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER));
    EXPECT_EQ(es2() ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(0u, api->glCheckFramebufferStatus(GL_RENDERBUFFER));
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
}

TEST_P(Framebuffers, AttachmentQueriesAnswerFromTheRecords)
{
    GLint value = -1;
    // The default framebuffer is addressed by names such as GL_BACK, and the application's by
    // attachment points. Using the colour attachment name while the default one is bound is an
    // invalid operation, as the third query shows.
    api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &value);
    EXPECT_EQ(GL_FRAMEBUFFER_DEFAULT, value);
    api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &value);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &value);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "the default framebuffer has GL_BACK";

    boundFramebuffer();
    struct Row {
        GLenum pname;
        GLenum es2Error;
        GLenum es3Error;
        GLint value;
    };
    // What a point with nothing attached answers. The type reads as none in all versions, and the
    // name reads as 0 from 3.0 on only. Where an error is expected, the value must stay at the -1
    // that the loop sets before each query.
    const Row emptyPoint[] = {
        {GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, GL_NO_ERROR, GL_NO_ERROR, GL_NONE},
        {GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, GL_INVALID_ENUM, GL_NO_ERROR, 0},
        {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_INVALID_ENUM, GL_INVALID_OPERATION, -1},
        {GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, GL_INVALID_OPERATION, GL_INVALID_OPERATION, -1},
    };
    for (const Row& row : emptyPoint) {
        value = -1;
        api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, row.pname, &value);
        const GLenum expected = es2() ? row.es2Error : row.es3Error;
        EXPECT_EQ(expected, error()) << std::hex << row.pname;
        EXPECT_EQ(expected == GL_NO_ERROR ? row.value : -1, value) << std::hex << row.pname;
    }

    const GLuint rbo = renderbuffer(GL_RGBA8);
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo);
    api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &value);
    EXPECT_EQ(GLint(rbo), value);
    api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                               GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &value);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error()) << "a renderbuffer has no level";
    // The output pointer is null, so this checks the error alone: 2.0 does not know the component
    // sizes, while 3.x accepts the query.
    api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                               GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE, nullptr);
    if (es2()) {
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
        api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &value);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
        return;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << "a null params pointer is written to by nobody";
    value = -1;
    api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                               GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE, &value);
    // Green lies one after red, so the fixture's handler answered 1 + 1 = 2.
    EXPECT_EQ(2, value) << "the size the driver reported at storage time";

    const GLuint depth = renderbuffer(GL_DEPTH_COMPONENT16);
    const GLuint stencil = renderbuffer(GL_STENCIL_INDEX8);
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
    // The combined point can name just one object, so the query is an error while depth and
    // stencil hold different renderbuffers.
    api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &value);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + 16,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &value);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glGetFramebufferAttachmentParameteriv(GL_RENDERBUFFER, GL_COLOR_ATTACHMENT0,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &value);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
}

// ----------------------------------------------------------------- storage

TEST_P(Framebuffers, StorageChecksInOrderAndAllocatesTheMaximumSampleCount)
{
    struct Row {
        const char* what;
        GLenum format;
        GLsizei samples;
        GLsizei width;
        GLenum error;
    };
    // Too many samples give a different error by version. The limit here is 8, as the allocation
    // below shows, so the 9 in the table is the first count beyond it.
    const GLenum tooMany = es2() ? GL_INVALID_VALUE : GL_INVALID_OPERATION;
    const GLsizei maxSize = context->getImplementationDependentConstants().getMaxRenderbufferSize();
    // Integer formats are not renderable in ES 2.0.
    const auto integerError = [&](GLenum es3Error) { return es2() ? GLenum(GL_INVALID_ENUM) : es3Error; };
    const Row rows[] = {
        {"largest size", GL_RGBA8, 0, maxSize, GL_NO_ERROR},
        {"too wide", GL_RGBA8, 0, maxSize + 1, GL_INVALID_VALUE},
        {"negative width", GL_RGBA8, 0, -1, GL_INVALID_VALUE},
        {"unsized", GL_RGBA, 0, 4, GL_INVALID_ENUM},
        {"integer, multisampled", GL_RGBA8UI, 1, 4, integerError(GL_INVALID_OPERATION)},
        {"integer, single-sampled", GL_RGBA8UI, 0, 4, integerError(GL_NO_ERROR)},
        {"too many samples", GL_RGBA8, 9, 4, tooMany},
        {"negative samples", GL_RGBA8, -1, 4, GL_INVALID_VALUE},
    };
    GLuint rbo = 0;
    api->glGenRenderbuffers(1, &rbo);
    api->glBindRenderbuffer(GL_RENDERBUFFER, rbo);
    for (const Row& row : rows) {
        driver.gl->calls.clear();
        // The height is always 1, so a size error can only come from the width of the row.
        api->glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER, row.samples, row.format, row.width, 1);
        EXPECT_EQ(row.error, error()) << row.what;
        EXPECT_EQ(row.error == GL_NO_ERROR ? 1u : 0u, count("glRenderbufferStorageMultisample")) << row.what;
    }

    // Two samples are requested and the desktop allocates 8, but a query must answer with the 2
    // that the application asked for.
    api->glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER, 2, GL_RGBA8, 4, 4);
    EXPECT_EQ(8, driver.callsOf("glRenderbufferStorageMultisample").back().asInt(1));
    GLint samples = 0;
    api->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    EXPECT_EQ(2, samples);

    // A failed allocation keeps the earlier record.
    driver.gl->failWith("glRenderbufferStorageMultisample", GL_OUT_OF_MEMORY);
    api->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, 8, 8);
    EXPECT_EQ(GLenum(GL_OUT_OF_MEMORY), error());
    GLint width = 0;
    // The failed call asked for a width of 8. The answer is still 4, from the 4 by 4 storage made
    // before it.
    api->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    EXPECT_EQ(4, width);

    api->glRenderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_RGBA8, 4, 4);
    // The failure scripted above still applies on 3.x. On 2.0 the entry point is refused before
    // the desktop is asked, hence the other error.
    EXPECT_EQ(es2() ? GLenum(GL_INVALID_OPERATION) : GLenum(GL_OUT_OF_MEMORY), error());
}

TEST_P(Framebuffers, Rgb565WithoutEs2CompatibilityIsStoredAsRgb8AndReportsItsOwnSizes)
{
    // Must come before the storage is made, as the stored format is chosen at that time.
    context->setExtensionSupported(gles::IGlesContext::ES2_COMPATIBILITY, false);
    renderbuffer(GL_RGB565);
    const auto storage = driver.callsOf("glRenderbufferStorageMultisample");
    ASSERT_EQ(1u, storage.size());
    EXPECT_EQ(int64_t(GL_RGB8), storage[0].asInt(2));
    GLint sizes[3] = {};
    api->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_RED_SIZE, &sizes[0]);
    api->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_GREEN_SIZE, &sizes[1]);
    api->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_BLUE_SIZE, &sizes[2]);
    // The fixture's handler would have given 1, 2 and 3. Getting 5, 6 and 5 shows that the sizes
    // come from the format the application asked for, not from the desktop's GL_RGB8 store.
    EXPECT_EQ((std::vector<GLint>{5, 6, 5}), std::vector<GLint>(sizes, sizes + 3));

    // No renderbuffer bound: an error on 2.0, a log line only on 3.x.
    api->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    api->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    EXPECT_EQ(es2() ? GLenum(GL_INVALID_OPERATION) : GLenum(GL_NO_ERROR), error());
}

// ------------------------------------------------------------------ clears

TEST_P(Framebuffers, ClearsCheckTheirSelection)
{
    // An empty mask ends without an error and without a desktop call.
    api->glClear(0);
    EXPECT_EQ(0u, count("glClear"));
    // 0x4500 is the colour, depth and stencil bits together, and the 1 is a bit that no buffer
    // has. One unknown bit refuses the whole clear, including its valid part.
    api->glClear(0x4501);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_EQ(0u, count("glClear"));
    api->glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    EXPECT_EQ(1u, count("glClear"));
    if (es2()) {
        return;
    }
    // Colour draw buffers are valid from 0 to this number less one.
    const GLint maxDraw = context->getImplementationDependentConstants().getMaxDrawBuffers();
    const GLfloat f[4] = {};
    const GLint i[4] = {};
    const GLuint u[4] = {};
    struct Row {
        const char* what;
        std::function<void()> call;
        GLenum error;
        const char* desktop;
    };
    // Each entry point takes its own buffers: fv refuses stencil, iv refuses depth, uiv refuses
    // stencil, and fi takes only the combined depth-stencil. Stencil and depth-stencil allow draw
    // buffer 0 alone. The lambdas refer to the arrays above, so they must run within this
    // function.
    const Row rows[] = {
        {"fv colour", [&] { api->glClearBufferfv(GL_COLOR, maxDraw - 1, f); }, GL_NO_ERROR, "glClearBufferfv"},
        {"fv colour at the limit", [&] { api->glClearBufferfv(GL_COLOR, maxDraw, f); }, GL_INVALID_VALUE, "glClearBufferfv"},
        {"fv colour -1", [&] { api->glClearBufferfv(GL_COLOR, -1, f); }, GL_INVALID_VALUE, "glClearBufferfv"},
        {"fv stencil", [&] { api->glClearBufferfv(GL_STENCIL, 0, f); }, GL_INVALID_ENUM, "glClearBufferfv"},
        {"iv depth", [&] { api->glClearBufferiv(GL_DEPTH, 0, i); }, GL_INVALID_ENUM, "glClearBufferiv"},
        {"iv stencil 1", [&] { api->glClearBufferiv(GL_STENCIL, 1, i); }, GL_INVALID_VALUE, "glClearBufferiv"},
        {"iv stencil", [&] { api->glClearBufferiv(GL_STENCIL, 0, i); }, GL_NO_ERROR, "glClearBufferiv"},
        {"uiv stencil", [&] { api->glClearBufferuiv(GL_STENCIL, 0, u); }, GL_INVALID_ENUM, "glClearBufferuiv"},
        {"uiv colour", [&] { api->glClearBufferuiv(GL_COLOR, 0, u); }, GL_NO_ERROR, "glClearBufferuiv"},
        {"fi drawbuffer 1", [&] { api->glClearBufferfi(GL_DEPTH_STENCIL, 1, 1.0f, 0); }, GL_INVALID_VALUE,
         "glClearBufferfi"},
        {"fi colour", [&] { api->glClearBufferfi(GL_COLOR, 0, 1.0f, 0); }, GL_INVALID_ENUM, "glClearBufferfi"},
        {"fi depth-stencil", [&] { api->glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0); }, GL_NO_ERROR,
         "glClearBufferfi"},
    };
    for (const Row& row : rows) {
        driver.gl->calls.clear();
        row.call();
        EXPECT_EQ(row.error, error()) << row.what;
        EXPECT_EQ(row.error == GL_NO_ERROR ? 1u : 0u, count(row.desktop)) << row.what;
    }

    // A depth clear of a framebuffer without depth does nothing.
    boundFramebuffer();
    driver.gl->calls.clear();
    api->glClearBufferfv(GL_DEPTH, 0, f);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(0u, count("glClearBufferfv"));
}

// ------------------------------------------------------------------- blits

TEST_P(Framebuffers, BlitChecksComeBeforeAnyFramebufferIsLookedAt)
{
    if (es2()) {
        api->glBlitFramebuffer(0, 0, 1, 1, 0, 0, 1, 1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_EQ(0u, count("glBlitFramebuffer"));
        return;
    }
    struct Row {
        const char* what;
        GLbitfield mask;
        GLenum filter;
        GLenum error;
    };
    // The default framebuffer is bound for both reading and drawing during the whole table. Only
    // the last row reports that; the other rows are settled before it matters, and an empty mask
    // even ends without an error.
    const Row rows[] = {
        {"mask 0", 0, GL_LINEAR, GL_NO_ERROR},
        {"unknown bit", 0x4501, GL_NEAREST, GL_INVALID_VALUE},
        {"unknown filter", GL_COLOR_BUFFER_BIT, GL_LINEAR_MIPMAP_LINEAR, GL_INVALID_ENUM},
        {"linear depth", GL_DEPTH_BUFFER_BIT, GL_LINEAR, GL_INVALID_OPERATION},
        {"same framebuffer", GL_COLOR_BUFFER_BIT, GL_NEAREST, GL_INVALID_OPERATION},
    };
    for (const Row& row : rows) {
        api->glBlitFramebuffer(0, 0, 4, 4, 0, 0, 4, 4, row.mask, row.filter);
        EXPECT_EQ(row.error, error()) << row.what;
    }
    EXPECT_EQ(0u, count("glBlitFramebuffer"));

    // Integer read buffer into a normalised draw buffer.
    const GLuint read = boundFramebuffer();
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer(GL_RGBA8));
    const GLuint drawFbo = boundFramebuffer();
    // The draw buffer holds unsigned integers while the read buffer is normalised RGBA8. A colour
    // blit cannot convert between the two, so it is refused.
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer(GL_RGBA32UI));
    api->glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    api->glBlitFramebuffer(0, 0, 4, 4, 0, 0, 4, 4, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer(GL_RGBA8));
    // With RGBA8 on both sides the blit is allowed, and linear filtering is valid for colour. The
    // count of 1 covers the whole test, so none of the refused blits reached the desktop.
    api->glBlitFramebuffer(0, 0, 4, 4, 0, 0, 4, 4, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(1u, count("glBlitFramebuffer"));
    EXPECT_EQ(drawFbo, draw().getGLESid());
}

// One blit with the scissor test on. Rectangles are given as x0, y0, x1, y1 in the order of the
// glBlitFramebuffer arguments, and the expected ones are what the desktop should receive. They are
// unused when no blit is expected.
struct ScissorCase {
    const char* what;
    GLint src[4];
    GLint dst[4];
    GLint expectSrc[4];
    GLint expectDst[4];
    bool blits;
};

TEST_P(Framebuffers, ScissoredBlitsAreClippedOnTheDestination)
{
    if (es2()) {
        return;
    }
    // The scissor box runs from 10 to 30 on both axes. For the doubled destination, 10 to 30 maps
    // back to 5 to 15 in the source. For the mirrored one, x runs from 100 down to 0, so the
    // clipped destination goes from 30 to 10 and its source, 100 minus x, from 70 to 90.
    const ScissorCase cases[] = {
        {"same rectangles", {0, 0, 100, 100}, {0, 0, 100, 100}, {10, 10, 30, 30}, {10, 10, 30, 30}, true},
        {"shifted destination", {0, 0, 20, 20}, {10, 10, 30, 30}, {0, 0, 20, 20}, {10, 10, 30, 30}, true},
        {"doubled destination", {0, 0, 50, 50}, {0, 0, 100, 100}, {5, 5, 15, 15}, {10, 10, 30, 30}, true},
        {"mirrored destination", {0, 0, 100, 100}, {100, 0, 0, 100}, {70, 10, 90, 30}, {30, 10, 10, 30}, true},
        {"destination outside the box", {10, 10, 30, 30}, {50, 50, 70, 70}, {}, {}, false},
    };
    const GLuint read = boundFramebuffer();
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer(GL_RGBA8));
    boundFramebuffer();
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer(GL_RGBA8));
    api->glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    api->glEnable(GL_SCISSOR_TEST);
    context->setScissorBoxXY(10, 10);
    // Size 20 from corner (10, 10), so the box ends at (30, 30).
    context->setScissorBoxSize(20, 20);
    for (const ScissorCase& c : cases) {
        driver.gl->calls.clear();
        api->glBlitFramebuffer(c.src[0], c.src[1], c.src[2], c.src[3], c.dst[0], c.dst[1], c.dst[2], c.dst[3],
                               GL_COLOR_BUFFER_BIT, GL_NEAREST);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << c.what;
        const auto blits = driver.callsOf("glBlitFramebuffer");
        if (!c.blits) {
            EXPECT_TRUE(blits.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(1u, blits.size()) << c.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.expectSrc[i], blits[0].asInt(size_t(i))) << c.what << " source " << i;
            // Arguments 0 to 3 are the source corners and 4 to 7 the destination ones.
            EXPECT_EQ(c.expectDst[i], blits[0].asInt(size_t(4 + i))) << c.what << " destination " << i;
        }
        const auto names = driver.gl->callNames();
        std::vector<std::string> switches;
        for (const auto& n : names) {
            if (n == "glDisable" || n == "glBlitFramebuffer" || n == "glEnable") {
                switches.push_back(n);
            }
        }
        // The rectangles are already clipped, so the desktop's scissor test is off during the blit
        // and must be on again after it, as the application had it. Other calls are left out, so
        // only the order of these three is compared.
        EXPECT_EQ((std::vector<std::string>{"glDisable", "glBlitFramebuffer", "glEnable"}), switches) << c.what;
    }
}

// --------------------------------------------------------------- read-back

TEST_P(Framebuffers, ReadPixelsRefusalsAndTheOneCallWithoutChecks)
{
    GLubyte pixels[64] = {};
    // A negative width is reported here as an invalid operation, not as an invalid value.
    api->glReadPixels(0, 0, -1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    if (es2()) {
        api->glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_SHORT_5_6_5, pixels);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "a 2.0 misfit";
    }
    api->glReadPixels(0, 0, 1, 1, GL_RGBA, GL_HALF_FLOAT, pixels);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_EQ(0u, count("glReadPixels"));

    // The extra bit in the format turns the checks off for this one call. The width of -1, refused
    // above, now goes through to the desktop.
    api->glReadPixels(0, 0, -1, 1, GL_RGBA | 0x40000000, GL_UNSIGNED_BYTE, pixels);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    ASSERT_EQ(1u, count("glReadPixels"));
    EXPECT_EQ(int64_t(GL_RGBA), driver.callsOf("glReadPixels")[0].asInt(4)) << "the bit is cleared";
    api->glReadPixels(0, 0, -1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "the next call is checked again";

    boundFramebuffer();
    if (!es2()) {
        // The framebuffer is also incomplete at this point, so the invalid operation shows that
        // the read buffer is checked before completeness. It is put back afterwards, so that the
        // next read fails for completeness instead.
        draw().setReadBuffer(GL_NONE);
        api->glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        draw().setReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    api->glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    EXPECT_EQ(GLenum(GL_INVALID_FRAMEBUFFER_OPERATION), error()) << "nothing attached, incomplete";
    api->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer(GL_RGBA8));
    if (!es2()) {
        // The attached buffer is normalised RGBA8, so it can be read neither as integers nor, in
        // the next call, as floats.
        api->glReadPixels(0, 0, 1, 1, GL_RGBA_INTEGER, GL_INT, pixels);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        api->glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, pixels);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "float only from float read buffers";
    }
    driver.gl->calls.clear();
    api->glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(1u, count("glReadPixels"));
}

TEST_P(Framebuffers, ReadsIntoAPackBufferMustFitItsStore)
{
    if (es2()) {
        return;
    }
    // ES name 5, desktop name 77 and a store of 64 bytes; the checks below look for the 64 and the
    // 77.
    auto buffer = gles::IBufferObject::create(5, 77, 64, GL_STREAM_READ, nullptr);
    // With a pack buffer bound, the pointer argument of glReadPixels is a byte offset into its
    // store.
    context->setBufferObjectTargetBinding(GL_PIXEL_PACK_BUFFER, buffer);
    struct Row {
        const char* what;
        uintptr_t offset;
        GLsizei width;
        GLsizei height;
        bool fits;
    };
    // RGBA bytes take 4 per pixel. 4 by 4 is 64 bytes and fills the store; 16 + 48 is 64 and still
    // fits; 16 + 64 is 80 and does not. The huge rectangle needs 2 to the power 42 bytes, which
    // would wrap to 0 in 32 bits and seem to fit.
    const Row rows[] = {
        {"whole store", 0, 4, 4, true},
        {"at offset 16", 16, 4, 3, true},
        {"one byte over", 16, 4, 4, false},
        {"offset beyond the store", 128, 1, 1, false},
        {"huge rectangle", 0, 1 << 20, 1 << 20, false},
    };
    for (const Row& row : rows) {
        driver.gl->calls.clear();
        api->glReadPixels(0, 0, row.width, row.height, GL_RGBA, GL_UNSIGNED_BYTE, reinterpret_cast<void*>(row.offset));
        EXPECT_EQ(row.fits ? GLenum(GL_NO_ERROR) : GLenum(GL_INVALID_OPERATION), error()) << row.what;
        const auto reads = driver.callsOf("glReadPixels");
        if (!row.fits) {
            EXPECT_TRUE(reads.empty()) << row.what;
            continue;
        }
        ASSERT_EQ(1u, reads.size()) << row.what;
        // The desktop reads into the emulated store's own memory at the offset. That memory is
        // then uploaded to the desktop buffer, which must be 77.
        EXPECT_EQ(buffer->getData() + row.offset, reads[0].asPointer<char>(6)) << row.what;
        const auto uploads = driver.callsOf("glBufferData");
        ASSERT_EQ(1u, uploads.size()) << row.what;
        EXPECT_EQ(64, uploads[0].asInt(1)) << "the whole store goes up again";
        EXPECT_EQ(int64_t(77), driver.callsOf("glBindBuffer").back().asInt(1));
    }

    // Rows are padded to the pack alignment, except the last.
    context->getPixelStoreProperties().setPackAlignment(8);
    EXPECT_EQ(uint64_t(16 * 2 + 3 * 3), gles::packedImageBytes(context->getPixelStoreProperties(), GL_RGB,
                                                               GL_UNSIGNED_BYTE, 3, 3));
    // Takes the buffer off the binding so that the context no longer uses it.
    context->setBufferObjectTargetBinding(GL_PIXEL_PACK_BUFFER, nullptr);
}

// ------------------------------------------------- draw and read buffers

TEST_P(Framebuffers, DrawAndReadBufferSelections)
{
    if (es2()) {
        const GLenum attachments[] = {GL_DEPTH_STENCIL_ATTACHMENT};
        boundFramebuffer();
        // The combined point is no valid attachment name on 2.0, here as for attaching.
        api->glDiscardFramebufferEXT(GL_FRAMEBUFFER, 1, attachments);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
        return;
    }
    const GLenum back = GL_BACK;
    const GLenum two[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    api->glDrawBuffers(1, &back);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    api->glDrawBuffers(2, two);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "the default framebuffer takes one";
    api->glReadBuffer(GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());

    boundFramebuffer();
    driver.gl->calls.clear();
    api->glDrawBuffers(2, two);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(1u, count("glDrawBuffers"));
    EXPECT_EQ(GLenum(GL_COLOR_ATTACHMENT1), draw().getDrawBuffer(1));
    // Entries beyond the given list read as none.
    EXPECT_EQ(GLenum(GL_NONE), draw().getDrawBuffer(2));
    GLint value = 0;
    api->glGetIntegerv(GL_DRAW_BUFFER1, &value);
    EXPECT_EQ(GL_COLOR_ATTACHMENT1, value);

    const GLenum one = GL_COLOR_ATTACHMENT0;
    api->glDrawBuffers(1, &one);
    EXPECT_EQ(1u, count("glDrawBuffer")) << "one buffer goes through glDrawBuffer";
    // The second entry was colour attachment 1 before. A shorter list must clear it and not leave
    // the old value behind.
    EXPECT_EQ(GLenum(GL_NONE), draw().getDrawBuffer(1));

    // In an application's framebuffer, entry i may only be colour attachment i or none. Attachment
    // 1 at entry 0 breaks that, while the gap has it at entry 1, where it belongs. GL_BACK belongs
    // to the default framebuffer.
    const GLenum shifted[] = {GL_COLOR_ATTACHMENT1, GL_NONE};
    const GLenum gap[] = {GL_NONE, GL_COLOR_ATTACHMENT1};
    const GLenum backInFbo[] = {GL_BACK};
    api->glDrawBuffers(2, shifted);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glDrawBuffers(1, backInFbo);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glDrawBuffers(2, gap);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    api->glDrawBuffers(-1, gap);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());

    driver.gl->calls.clear();
    // Reading from nothing is kept in the context's record alone and never passed to the desktop.
    api->glReadBuffer(GL_NONE);
    EXPECT_EQ(0u, count("glReadBuffer"));
    EXPECT_EQ(GLenum(GL_NONE), context->getBoundReadFramebuffer()->getReadBuffer());
    api->glReadBuffer(GL_BACK);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glReadBuffer(GL_COLOR_ATTACHMENT1);
    EXPECT_EQ(GLenum(GL_COLOR_ATTACHMENT1), context->getBoundReadFramebuffer()->getReadBuffer());

    const GLenum color0[] = {GL_COLOR_ATTACHMENT0};
    // GL_COLOR names a buffer of the default framebuffer, so it is refused while an application's
    // framebuffer is bound.
    const GLenum colorOfDefault[] = {GL_COLOR};
    api->glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, color0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    api->glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, colorOfDefault);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glInvalidateSubFramebuffer(GL_RENDERBUFFER, 1, color0, 0, 0, 1, 1);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
}

// ----------------------------------------- render-to-texture resolve hooks

TEST_P(Framebuffers, ResolveHooksBlitOncePerBindingAndRestoreTheBindings)
{
    const GLuint fbo = boundFramebuffer();
    auto texture = makeTexture(*context, 11, GL_TEXTURE_2D, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    gles::IFramebufferAttachmentPoint& point = *draw().getColorAttachment(0);
    // The multisampled state is put together by hand instead of through the entry point. The
    // made-up ids 900 and 901 are then easy to find among the recorded binds.
    point.attachTexture(*context, texture, GL_TEXTURE_2D, 0, 0);
    point.addTextureMultisampleSupport(*context, 4);
    point.setTextureMultisampleIntermediateDrawFBOid(900);
    point.setTextureMultisampleIntermediateReadFBOid(901);
    // The texture is bound to two units, so the resolve for a draw finds it twice.
    context->getTextureUnitData(0).setBoundTexture(GL_TEXTURE_2D, texture);
    context->getTextureUnitData(1).setBoundTexture(GL_TEXTURE_2D, texture);

    driver.gl->calls.clear();
    gles::mrtt_do_a_draw_call_resolve_check(*context);
    const auto blits = driver.callsOf("glBlitFramebuffer");
    ASSERT_EQ(2u, blits.size()) << "one resolve per binding, and no more";
    // The blit covers the texture's level 0, which is 16 wide and 8 high.
    EXPECT_EQ(16, blits[0].asInt(2));
    EXPECT_EQ(8, blits[0].asInt(3));
    const auto binds = driver.callsOf("glBindFramebuffer");
    // Four binds per resolve: two to set up the blit and two to restore. With two resolves that
    // makes 8, and the bind at index 2 is the first one that restores.
    ASSERT_EQ(8u, binds.size());
    EXPECT_EQ(900, binds[0].asInt(1));
    EXPECT_EQ(int64_t(draw().getGLid()), binds[2].asInt(1)) << "the context's own bindings come back";

    // A copy into another level resolves nothing; into the attached one it does.
    driver.gl->calls.clear();
    // Only level 0 is attached, so a copy into level 1 does not touch what the multisampled store
    // holds.
    gles::mrtt_do_a_copy_texsubimage_call_resolve_check(*context, GL_TEXTURE_2D, 1);
    EXPECT_TRUE(driver.callsOf("glBlitFramebuffer").empty());
    gles::mrtt_do_a_copy_texsubimage_call_resolve_check(*context, GL_TEXTURE_2D, 0);
    EXPECT_EQ(1u, driver.callsOf("glBlitFramebuffer").size());

    // Leaving the framebuffer resolves it; reading does too.
    driver.gl->calls.clear();
    // Drawing into the framebuffer ends with this bind, so its samples must reach the texture now.
    // One attachment gives one blit, whatever the number of units the texture is bound to.
    api->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(1u, driver.callsOf("glBlitFramebuffer").size());
    driver.gl->calls.clear();
    api->glFlush();
    EXPECT_TRUE(driver.callsOf("glBlitFramebuffer").empty()) << "the default framebuffer resolves nothing";
    EXPECT_NE(nullptr, context->getFramebufferObject(fbo));
}

// Runs every test of the fixture on the four versions. The suffix is the number of the context
// type, since test names must be unique and may hold only letters and digits here.
INSTANTIATE_TEST_SUITE_P(Versions, Framebuffers,
                         ::testing::Values(gles::CONTEXT_TYPE_GLES20, gles::CONTEXT_TYPE_GLES30,
                                           gles::CONTEXT_TYPE_GLES31, gles::CONTEXT_TYPE_GLES32),
                         [](const ::testing::TestParamInfo<ContextType>& info) {
                             return "Es" + std::to_string(int(info.param));
                         });

} // namespace
