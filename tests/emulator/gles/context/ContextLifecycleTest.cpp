/*
 * Runs context objects over a scripted desktop driver and checks their state from construction
 * through make-current and binding to release. Tests that need the driver's limits work on a
 * context that has been made current and had its start-up messages drained; others use a bare
 * context, which has no function proxy yet. Buffers live in the share group and carry a usage
 * count, which the tests raise by hand before each binding and expect to get back when the binding
 * goes. The tests that replace the API factory or the lifecycle handlers put them back before they
 * end, because both are set through free functions and outlast the fixture.
 */
#include "ContextTestSupport.h"

#include "gles/ErrorStack.h"
#include "gles/GlesApiFactory.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IBufferObject.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IIndexedBindings.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/ISamplerObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/IVertexArrayObject.h"
#include "platform/CriticalSection.h"

#include "XDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using gles::ContextType;
using gles::IGlesContext;
using gles::test::ScriptedDriver;

class Context : public ::testing::Test {
protected:
    // The log level is a static member, so a test that lowers it would change what later tests
    // log. Resetting it here also covers a test that leaves early through a failed ASSERT.
    void TearDown() override { LoggingManager::expectedLevel = 50000; }

    // Draining after the make-current means that a test which later reads messages sees only those
    // its own calls caused. Without a group argument the context gets a share group of its own;
    // with one it joins that group as a sibling.
    std::unique_ptr<gles::ContextImpl> madeCurrent(ContextType type,
                                                  const std::shared_ptr<gles::ISharedContext>& group = nullptr)
    {
        auto context = gles::test::makeContext(egl, type, group);
        context->doOnMakeCurrent();
        gles::test::drainMessages(*context);
        return context;
    }

    // The desktop name is the ES name plus 100, so buffer 7 is 107 on the desktop side and a
    // mix-up of the two name spaces shows in the result. A stored buffer starts with a usage count
    // of one, held by its name. The caller's pointer lets the count be read after the group has
    // dropped the object.
    std::shared_ptr<gles::IBufferObject> storedBuffer(gles::ISharedContext& store, GLuint name)
    {
        auto buffer = gles::IBufferObject::create(name, name + 100, 0, GL_STATIC_DRAW, nullptr);
        store.setBufferObject(name, buffer);
        return buffer;
    }

    gles::test::UnusedEglContext egl;
    ScriptedDriver driver;
    // Declared after the driver it refers to, so it is built later and destroyed first. Contexts
    // are locals of the test bodies and are gone before any of these members.
    gles::test::DriverInstallation installation{driver};
};

// ------------------------------------------------------------ construction

struct StateDefault {
    const char* name;
    // Returning double lets enums, booleans, integers and floats share one table. A double holds
    // every 32-bit integer exactly, so the 0xFFFFFFFF stencil masks compare without rounding; a
    // float would round them to 4294967296.
    std::function<double(const IGlesContext&)> get;
    double expected;
};

TEST_F(Context, NewContextHoldsTheOpenGlEsInitialState)
{
    auto context = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES30);
    const StateDefault defaults[] = {
        {"depth func", [](const IGlesContext& c) { return c.getDepthFunc(); }, GL_LESS},
        {"cull face", [](const IGlesContext& c) { return c.getCullFaceMode(); }, GL_BACK},
        {"front face", [](const IGlesContext& c) { return c.getFrontFace(); }, GL_CCW},
        {"mipmap hint", [](const IGlesContext& c) { return c.getGenerateMipmapHint(); }, GL_DONT_CARE},
        {"derivative hint", [](const IGlesContext& c) { return c.getFragmentShaderDerivativeHint(); }, GL_DONT_CARE},
        {"depth range near", [](const IGlesContext& c) { return c.getDepthRangeNear(); }, 0.0},
        {"depth range far", [](const IGlesContext& c) { return c.getDepthRangeFar(); }, 1.0},
        {"depth clear", [](const IGlesContext& c) { return c.getDepthClear(); }, 1.0},
        {"line width", [](const IGlesContext& c) { return c.getLineWidth(); }, 1.0},
        {"clear alpha", [](const IGlesContext& c) { return c.getClearColor(3); }, 0.0},
        {"colour mask alpha", [](const IGlesContext& c) { return c.getColorWriteMask(3); }, 1},
        {"depth mask", [](const IGlesContext& c) { return c.getDepthWriteMask(); }, 1},
        {"stencil func", [](const IGlesContext& c) { return c.getStencilFunc(); }, GL_ALWAYS},
        {"back stencil func", [](const IGlesContext& c) { return c.getStencilBackFunc(); }, GL_ALWAYS},
        {"stencil ref", [](const IGlesContext& c) { return c.getStencilRef(); }, 0},
        {"stencil value mask", [](const IGlesContext& c) { return c.getStencilValueMask(); }, 0xFFFFFFFFu},
        {"back stencil write mask", [](const IGlesContext& c) { return c.getStencilBackWritemask(); }, 0xFFFFFFFFu},
        {"stencil depth-pass", [](const IGlesContext& c) { return c.getStencilPassDepthPass(); }, GL_KEEP},
        {"back stencil fail", [](const IGlesContext& c) { return c.getStencilBackFail(); }, GL_KEEP},
        {"stencil clear", [](const IGlesContext& c) { return c.getStencilClearValue(); }, 0},
        {"sample coverage value", [](const IGlesContext& c) { return c.getSampleCoverageValue(); }, 1.0},
        {"sample coverage invert", [](const IGlesContext& c) { return c.getSampleCoverageInvert(); }, 0.0},
        {"scissor width", [](const IGlesContext& c) { return c.getScissorBoxSize(0); }, 0.0},
        {"viewport height", [](const IGlesContext& c) { return c.getViewportSize(1); }, 0.0},
        {"transform feedback mode", [](const IGlesContext& c) { return c.getTransformFeedbackOperatingMode(); },
         GL_INTERLEAVED_ATTRIBS},
        {"transform feedback status", [](const IGlesContext& c) { return c.getTransformFeedbackStatus(); }, 0},
    };
    for (const StateDefault& row : defaults) {
        EXPECT_EQ(row.expected, row.get(*context)) << row.name;
    }
    float box[8];
    // Eight floats are two corners of four components: the minimum (-1, -1, -1, 1) and the maximum
    // (1, 1, 1, 1). The fourth value is w, which is why it is 1 in both.
    context->getPrimitiveBoundingBox(box);
    EXPECT_EQ((std::vector<float>{-1, -1, -1, 1, 1, 1, 1, 1}), std::vector<float>(box, box + 8));

    // Dithering is the one mode that starts enabled. The walk relies on MODE_SAMPLE_SHADING being
    // the highest mode value; a mode numbered above it would not be checked here.
    for (int mode = 0; mode <= IGlesContext::MODE_SAMPLE_SHADING; ++mode) {
        EXPECT_EQ(mode == IGlesContext::MODE_DITHER, context->isModeEnabled(IGlesContext::Mode(mode))) << mode;
    }
    // The upper bound is the highest extension value this loop knows, as in the capability test
    // further down. An extension added after it needs both bounds moved.
    for (int ext = 0; ext <= IGlesContext::MULTISAMPLED_RENDER_TO_TEXTURE; ++ext) {
        EXPECT_FALSE(context->supportsExtension(IGlesContext::Extension(ext))) << ext;
    }
    // The function proxy and the limits are filled in later, from the driver. Until then the proxy
    // is null and a limit such as the maximum texture size reads zero, so code that runs before
    // the first make-current can't rely on either.
    EXPECT_EQ(nullptr, context->getGLFunctionProxy());
    EXPECT_EQ(0, context->getImplementationDependentConstants().getMaxTextureSize());
    EXPECT_EQ(0u, driver.gl->calls.size()) << "construction calls no desktop function";
}

TEST_F(Context, AdvertisesTheExtensionListOfItsVersion)
{
    const struct {
        ContextType type;
        const char* begins;
        const char* ends;
    } cases[] = {
        {gles::CONTEXT_TYPE_GLES20, "GL_OES_depth24 GL_OES_element_index_uint ", " GL_OES_read_format GL_KHR_debug"},
        {gles::CONTEXT_TYPE_GLES31, "GL_ZRV_rgba8 GL_EXT_texture_format_BGRA8888 ",
         " GL_OES_draw_elements_base_vertex GL_EXT_color_buffer_float"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        auto context = gles::test::makeContext(egl, c.type);
        const std::string& text = context->getActiveExtensions();
        EXPECT_EQ(0u, text.find(c.begins));
        // The suffix must sit exactly at the end: its last occurrence has to start at the text's
        // length minus its own. A trailing space after the last name would move the end by one and
        // fail this.
        EXPECT_EQ(text.size() - std::string(c.ends).size(), text.rfind(c.ends));
        // Two spaces in a row would mean an empty entry between two names, which a caller
        // splitting the list on spaces would read as a name.
        EXPECT_EQ(std::string::npos, text.find("  "));
    }
}

TEST_F(Context, ModesToggleAsASet)
{
    auto context = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES20);
    context->enableMode(IGlesContext::MODE_BLEND);
    context->enableMode(IGlesContext::MODE_BLEND);
    // One disable undoes two enables, so the modes are on or off and are not counted.
    context->disableMode(IGlesContext::MODE_BLEND);
    context->disableMode(IGlesContext::MODE_DITHER);
    EXPECT_FALSE(context->isModeEnabled(IGlesContext::MODE_BLEND));
    EXPECT_FALSE(context->isModeEnabled(IGlesContext::MODE_DITHER));
}

TEST_F(Context, ContextsJoinTheShareGroupTheyAreCreatedWith)
{
    std::unique_ptr<IGlesContext> none;
    // An empty pointer as the share context starts a new group, while passing the first context
    // joins its group. That is why the third context, made from the empty pointer again, is
    // neither a sibling of the others nor compatible with them.
    std::unique_ptr<IGlesContext> first = IGlesContext::create(egl, none, gles::CONTEXT_TYPE_GLES30);
    EXPECT_FALSE(first->hasSiblingContexts());
    std::unique_ptr<IGlesContext> second = IGlesContext::create(egl, first, gles::CONTEXT_TYPE_GLES30);
    std::unique_ptr<IGlesContext> unrelated = IGlesContext::create(egl, none, gles::CONTEXT_TYPE_GLES30);
    EXPECT_TRUE(first->hasSiblingContexts());
    EXPECT_TRUE(second->hasSiblingContexts());
    EXPECT_TRUE(first->isCompatibleContext(*second));
    EXPECT_FALSE(first->isCompatibleContext(*unrelated));
    EXPECT_FALSE(unrelated->hasSiblingContexts());

    // Holders of the group's pointer are no contexts; a context destroyed
    // without a release no longer counts.
    auto group = first->getSharedContext();
    second.reset();
    EXPECT_FALSE(first->hasSiblingContexts());
}

// ------------------------------------------------------ capability probe

struct ProbeCase {
    // One row describes a driver by the string it advertises and by the extensions whose functions
    // it can resolve in full. The last field lists the capabilities that must come out true; all
    // others must come out false.
    const char* extensionString;
    std::set<std::string> complete; // what the function table has in full
    std::set<IGlesContext::Extension> supported;
};

TEST_F(Context, CapabilitiesNeedTheTokenAndEveryFunction)
{
    // The second and third rows differ only in the function table: the same token counts with its
    // functions and is refused without them. In the last row the advertised token merely begins
    // with the name of a known extension, so matching by substring would wrongly accept it. The
    // first row expects nothing, although its tokens and functions are both there.
    const ProbeCase cases[] = {
        {"GL_ARB_get_program_binary GL_ARB_internalformat_query",
         {"GL_ARB_get_program_binary", "GL_ARB_internalformat_query", "ARB_get_program_binary"},
         {}},
        {"GL_EXT_texture_storage", {"GL_EXT_texture_storage"}, {IGlesContext::TEXTURE_STORAGE}},
        {"GL_EXT_texture_storage", {}, {}},
        {"GL_ARB_transform_feedback2 GL_ARB_ES2_compatibility",
         {"GL_ARB_transform_feedback2", "GL_ARB_ES2_compatibility"},
         {IGlesContext::TRANSFORM_FEEDBACK2, IGlesContext::ES2_COMPATIBILITY}},
        {"GL_EXT_multisampled_render_to_texture2", {"GL_EXT_multisampled_render_to_texture"}, {}},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.extensionString);
        driver.strings[GL_EXTENSIONS] = c.extensionString;
        driver.gl->extensions = c.complete;
        auto context = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES30);
        // Set to true beforehand to show that the probe overwrites old answers and doesn't only
        // add to them. No row lists GET_PROGRAM_BINARY as supported, so the loop below fails if
        // this value survives.
        context->setExtensionSupported(IGlesContext::GET_PROGRAM_BINARY, true);
        context->initializeGLFunctionProxy();
        for (int ext = 0; ext <= IGlesContext::MULTISAMPLED_RENDER_TO_TEXTURE; ++ext) {
            EXPECT_EQ(c.supported.count(IGlesContext::Extension(ext)) != 0,
                      context->supportsExtension(IGlesContext::Extension(ext)))
                << ext;
        }
    }
}

// ------------------------------------------------------------- bad drivers

TEST_F(Context, DriverMissingItsLevelButNamingItselfStillServes)
{
    // The driver offers a single level, which is not the one this context type asks for, but its
    // name strings are left in place. The make-current then reports the problem and carries on.
    driver.gl->versions = {30};
    auto context = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES30);
    context->doOnMakeCurrent();
    EXPECT_TRUE(context->hasPreviouslyBeenMadeCurrent());
    std::vector<khrdebug::MessageId> fatal;
    for (const auto& m : gles::test::drainMessages(*context)) {
        // Only high-severity messages are compared, so notices of lower severity may come and go
        // without breaking the test. High severity alone doesn't stop the make-current: these
        // three are posted and the call still returns normally.
        if (m.severity == khrdebug::HIGH) {
            fatal.push_back(m.id);
        }
    }
    EXPECT_EQ((std::vector<khrdebug::MessageId>{0x2001, 0x2031, 0x3173}), fatal);
}

TEST_F(Context, UnusableDriverFailsTheMakeCurrentInsteadOfEndingTheProcess)
{
    // With no level at all and with null vendor and renderer strings there is nothing left to fall
    // back on. The same three messages appear as for the driver that still serves, followed by
    // 0x3174 and 0x3175, and then the call throws. The flag has to stay false, as the context was
    // not set up.
    driver.gl->versions.clear();
    driver.nullStrings = {GL_VENDOR, GL_RENDERER};
    auto context = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES20);
    EXPECT_THROW(context->doOnMakeCurrent(), gles::HostDriverUnusableError);
    EXPECT_FALSE(context->hasPreviouslyBeenMadeCurrent());
    std::vector<khrdebug::MessageId> ids;
    for (const auto& m : gles::test::drainMessages(*context)) {
        ids.push_back(m.id);
    }
    EXPECT_EQ((std::vector<khrdebug::MessageId>{0x2001, 0x2031, 0x3173, 0x3174, 0x3175}), ids);
    EXPECT_EQ(0u, driver.gl->count("glGetIntegerv")) << "no alignment was attempted";
}

// A type without a desktop level fails its make-current with the map's own
// error and stays not made current; an attribute without a generic value
// fails the same way.
TEST_F(Context, MissingKeysFailWithTheMapError)
{
    // The value 25 is cast in because it matches no known context type. It can be constructed
    // without complaint; the failure comes only at the make-current.
    auto odd = gles::test::makeContext(egl, ContextType(25));
    try {
        odd->doOnMakeCurrent();
        ADD_FAILURE() << "a type without a desktop level was made current";
    } catch (const std::out_of_range& error) {
        // The text is checked as well as the type, because other containers throw
        // std::out_of_range too. That also explains the try block, as EXPECT_THROW can't look at
        // the message.
        EXPECT_NE(std::string::npos, std::string(error.what()).find("map::at"));
    }
    EXPECT_FALSE(odd->hasPreviouslyBeenMadeCurrent());
    EXPECT_EQ(nullptr, odd->getGLFunctionProxy());

    auto context = madeCurrent(gles::CONTEXT_TYPE_GLES20);
    const unsigned n = unsigned(context->getImplementationDependentConstants().getMaxVertexAttribs());
    // The two calls sit on either side of the limit: with 16 attributes, index 15 has a generic
    // value and index 16 has none.
    EXPECT_NE(nullptr, context->getGenericVertexAttributeData(n - 1));
    try {
        context->getGenericVertexAttributeData(n);
        ADD_FAILURE() << "an attribute without a generic value was answered";
    } catch (const std::out_of_range& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find("map::at"));
    }
}

// ------------------------------------------------------------- API object

std::shared_ptr<GLES32ApiInterface> fakeApi(IGlesContext&)
{
    // Any distinct non-null object stands for the API object here.
    static int made = 0;
    ++made;
    // The pointer is only compared, so an int can stand behind it. The deleter casts it back to
    // int* first, since deleting an int through the interface type would be undefined behaviour.
    return std::shared_ptr<GLES32ApiInterface>(reinterpret_cast<GLES32ApiInterface*>(new int(made)),
                                               [](GLES32ApiInterface* p) { delete reinterpret_cast<int*>(p); });
}

TEST_F(Context, ApiObjectIsMadeOnceAndOnlyForKnownTypes)
{
    // The factory is shared by the whole process, so the previous one is kept and put back at the
    // end for the tests that follow.
    const gles::GlesApiFactory saved = gles::getGlesApiFactory();
    gles::setGlesApiFactory(fakeApi);
    auto context = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES32);
    // Each run of the factory allocates a new object, so equal addresses show that the second call
    // got the stored one and did not build another.
    EXPECT_EQ(&context->getGlesApi(), &context->getGlesApi());
    auto odd = gles::test::makeContext(egl, ContextType(25));
    EXPECT_THROW(odd->getGlesApi(), std::logic_error);
    gles::setGlesApiFactory(saved);
}

// -------------------------------------------------------------- bindings

TEST_F(Context, DeletedBufferLeavesEveryTargetAndGivesBackEachUsage)
{
    auto context = madeCurrent(gles::CONTEXT_TYPE_GLES30);
    auto& store = *context->getSharedContext();
    auto buffer = storedBuffer(store, 7);
    // Held to the end of the test, since usage counts and bindings of shared buffers are changed
    // under the group's lock.
    platform::CriticalSection::Lock lock(store.getCriticalSection());
    for (GLenum target : {GLenum(GL_ARRAY_BUFFER), GLenum(GL_UNIFORM_BUFFER)}) {
        // Binding does not raise the count itself; the caller does that first. Two targets on top
        // of the name's own usage give 1 + 2 = 3. A setter that also counted would give 5 at the
        // assertion below.
        buffer->incUsageCount();
        context->setBufferObjectTargetBinding(target, buffer);
    }
    ASSERT_EQ(3u, buffer->getUsageCount());

    // One call by ES name clears both targets and gives back two usages, from 3 to 1. The one that
    // remains belongs to the name in the share group, which this call does not touch.
    context->releaseBufferObjectTargetBindingByGLESId(7);
    EXPECT_EQ(nullptr, context->getBufferObjectTargetBinding(GL_ARRAY_BUFFER));
    EXPECT_EQ(nullptr, context->getBufferObjectTargetBinding(GL_UNIFORM_BUFFER));
    EXPECT_EQ(1u, buffer->getUsageCount());

    context->releaseBufferObjectTargetBinding(GL_ELEMENT_ARRAY_BUFFER); // nothing bound: nothing happens
    EXPECT_EQ(1u, buffer->getUsageCount());
}

TEST_F(Context, BufferNamesTranslateThroughTheShareGroup)
{
    auto context = madeCurrent(gles::CONTEXT_TYPE_GLES30);
    storedBuffer(*context->getSharedContext(), 3);
    storedBuffer(*context->getSharedContext(), 4);
    // With the offset of 100, ES name 4 becomes 104 and desktop name 103 becomes 3. Two buffers
    // are stored so that a lookup returning whichever comes first would be caught.
    EXPECT_EQ(104u, context->getBufferObjectGLId(4));
    EXPECT_EQ(3u, context->getBufferObjectGLESId(103));
    // Name 0 means no buffer, so it translates to 0 in both directions without a message. An
    // unknown name such as 9 also gives 0 but does post one, and that is how the two cases can be
    // told apart.
    EXPECT_EQ(0u, context->getBufferObjectGLId(0));
    EXPECT_EQ(0u, context->getBufferObjectGLESId(0));
    EXPECT_TRUE(gles::test::drainMessages(*context).empty());

    // Lowered so that the log line for the unknown name gets through to the capture. TearDown
    // restores the level.
    LoggingManager::expectedLevel = 0;
    vorn::test::LogCapture log("libGLESv2");
    EXPECT_EQ(0u, context->getBufferObjectGLId(9));
    const auto messages = gles::test::drainMessages(*context);
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(0x2405u, messages[0].id);
    EXPECT_NE(std::string::npos, messages[0].text.find("GLES buffer object id [9] has not been recognized"));
    // The log line and the posted message are one text, line number included.
    ASSERT_EQ(1u, log.records().size());
    EXPECT_EQ(messages[0].text, log.records()[0].message);
}

TEST_F(Context, TextureUnitEnumsAreCheckedUnsigned)
{
    auto context = madeCurrent(gles::CONTEXT_TYPE_GLES20);
    const unsigned n = unsigned(context->getImplementationDependentConstants().getMaxCombinedTextureImageUnits());
    EXPECT_TRUE(context->isTextureUnitEnum(GL_TEXTURE0 + n - 1));
    EXPECT_FALSE(context->isTextureUnitEnum(GL_TEXTURE0 + n));
    // One below GL_TEXTURE0 is an offset of -1. A signed comparison with the limit would accept
    // it, while as an unsigned number it is 4294967295 and is refused.
    EXPECT_FALSE(context->isTextureUnitEnum(GL_TEXTURE0 - 1));
    EXPECT_THROW(context->getTextureUnitData(n), std::out_of_range);
}

TEST_F(Context, SamplerIsUnboundFromEveryUnitAndErasedOnlyWhenAsked)
{
    auto context = madeCurrent(gles::CONTEXT_TYPE_GLES30);
    auto& store = *context->getSharedContext();
    auto sampler = gles::ISamplerObject::create(5);
    store.setSamplerObject(5, sampler);
    context->getTextureUnitData(0).setBoundSampler(sampler);
    // Units 1 and 2 are left without a sampler, so a walk that stopped at the first empty unit
    // would miss this one.
    context->getTextureUnitData(3).setBoundSampler(sampler);

    context->unbindSamplerObject(sampler, false);
    EXPECT_EQ(nullptr, context->getTextureUnitData(0).getBoundSampler());
    EXPECT_EQ(nullptr, context->getTextureUnitData(3).getBoundSampler());
    EXPECT_EQ(sampler, store.getSamplerObject(5));
    // Nothing is bound any more at this point, so the call shows that erasing the name from the
    // share group does not depend on finding a binding.
    context->unbindSamplerObject(sampler, true);
    EXPECT_EQ(nullptr, store.getSamplerObject(5));
}

TEST_F(Context, DeletingTheBoundFramebufferBindsFramebufferZero)
{
    auto context = madeCurrent(gles::CONTEXT_TYPE_GLES30);
    gles::IFramebufferObject* framebuffer = context->addFramebufferObject(1, 11);
    ASSERT_NE(nullptr, framebuffer);
    EXPECT_EQ(2u, context->getFirstUnusedFramebufferObjectGLESid());
    // Bound for both drawing and reading, so the delete has two bindings to replace. Both must
    // fall back to the object held under name 0. The raw pointer is not used again after the
    // delete.
    context->bindDrawFramebuffer(*framebuffer);
    context->bindReadFramebuffer(*framebuffer);
    context->deleteFramebufferObject(*framebuffer);
    EXPECT_EQ(context->getFramebufferObject(0), context->getBoundDrawFramebuffer());
    EXPECT_EQ(context->getFramebufferObject(0), context->getBoundReadFramebuffer());
    EXPECT_EQ(nullptr, context->getFramebufferObject(1));
}

TEST_F(Context, DeletedTextureLeavesEveryUnitAndTheBoundFramebuffersAttachments)
{
    auto context = madeCurrent(gles::CONTEXT_TYPE_GLES30);
    auto texture = gles::ITextureObject::create(*context, 3, GL_TEXTURE_2D);
    auto other = gles::ITextureObject::create(*context, 4, GL_TEXTURE_2D);
    for (unsigned unit : {0u, 5u}) {
        context->getTextureUnitData(unit).setBoundTexture(GL_TEXTURE_2D, texture);
    }
    // A different texture on a unit between the two affected ones must stay bound, which shows
    // that units are matched by texture name and not simply cleared.
    context->getTextureUnitData(2).setBoundTexture(GL_TEXTURE_2D, other);
    std::vector<gles::IFramebufferAttachmentPoint*> points;
    for (unsigned name : {1u, 2u}) {
        gles::IFramebufferAttachmentPoint* point = context->addFramebufferObject(name, name + 10)->getColorAttachment(0);
        point->attachTexture(*context, texture, GL_TEXTURE_2D, 0, 0);
        points.push_back(point);
    }
    // Framebuffer 1 is bound for drawing; framebuffer 2 is bound nowhere and
    // keeps its attachment, as ES keeps it until it is detached there.
    context->bindDrawFramebuffer(*context->getFramebufferObject(1));

    // Units and framebuffer attachments are cleared by separate calls, so deleting a texture takes
    // both. The second reaches only framebuffers that are currently bound.
    context->releaseAllTextureUnitTextureTargetMappings(3);
    context->unbindTextureFromFBOAttachmentPointByTextureID(3);
    for (unsigned unit : {0u, 5u}) {
        auto& data = context->getTextureUnitData(unit);
        // A unit without a texture of the application goes back to its default texture for the
        // target, so the expected value is that object and not null.
        EXPECT_EQ(data.getDefaultTextureOrExternalOESFor2D(GL_TEXTURE_2D), data.getBoundTexture(GL_TEXTURE_2D)) << unit;
    }
    EXPECT_EQ(other, context->getTextureUnitData(2).getBoundTexture(GL_TEXTURE_2D));
    EXPECT_NE(GLenum(GL_TEXTURE), points[0]->getAttachedObjectType());
    EXPECT_EQ(GLenum(GL_TEXTURE), points[1]->getAttachedObjectType());
    EXPECT_EQ(3u, points[1]->getAttachedObjectName());
}

TEST_F(Context, VertexArrayWalkStopsWhenAskedAndGivesBackElementBuffers)
{
    auto context = madeCurrent(gles::CONTEXT_TYPE_GLES30);
    auto& store = *context->getSharedContext();
    auto buffer = storedBuffer(store, 2);
    for (unsigned name : {1u, 5u}) {
        auto vertexArray = gles::IVertexArrayObject::create(16, 16);
        buffer->incUsageCount();
        vertexArray->setElementArrayBuffer(buffer);
        context->setVertexArrayObject(name, vertexArray);
    }
    std::vector<unsigned> visited;
    // The callback returns true to go on and false to stop. Array 0 exists from the start and
    // answers true, array 1 answers false, and array 5 is therefore not visited.
    context->forEachVertexArrayObject([&](unsigned name, const std::shared_ptr<gles::IVertexArrayObject>&) {
        visited.push_back(name);
        return name < 1;
    });
    EXPECT_EQ((std::vector<unsigned>{0, 1}), visited);

    platform::CriticalSection::Lock lock(store.getCriticalSection());
    // Two vertex arrays hold the buffer, so the count goes from 3 back to 1. All arrays have to be
    // searched, not only the bound one.
    context->releaseVertexArrayObjectBufferByGLESId(2);
    EXPECT_EQ(nullptr, context->getVertexArrayObject(1)->getElementArrayBuffer());
    EXPECT_EQ(nullptr, context->getVertexArrayObject(5)->getElementArrayBuffer());
    EXPECT_EQ(1u, buffer->getUsageCount());
}

TEST_F(Context, SmallStateKeepsWhatItIsGiven)
{
    auto context = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES32);
    const float box[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    context->setPrimitiveBoundingBox(box);
    float out[8] = {};
    context->getPrimitiveBoundingBox(out);
    EXPECT_EQ(std::vector<float>(box, box + 8), std::vector<float>(out, out + 8));

    auto texture = gles::ITextureObject::create(*context, 0, GL_TEXTURE_2D);
    context->setEGLImageDefaultTextureObject(texture);
    context->setEGLImageDefaultTextureBeingInitialized();
    EXPECT_TRUE(context->isEGLImageDefaultTextureBeingInitialized());
    EXPECT_EQ(texture, context->getEGLImageDefaultTextureObject());
    context->clearEGLImageDefaultTextureObject();
    EXPECT_FALSE(context->isEGLImageDefaultTextureBeingInitialized());
    EXPECT_EQ(nullptr, context->getEGLImageDefaultTextureObject());

    // A program in use wins over a bound pipeline; without either nothing is in use.
    EXPECT_EQ(0u, context->getUsedProgramObjectID());
    context->setBoundProgramPipelineObjectID(4);
    EXPECT_EQ(0u, context->getUsedProgramObjectID()) << "a pipeline name the group does not hold";
    context->setUsedProgramObjectID(5);
    EXPECT_EQ(5u, context->getUsedProgramObjectID());

    context->setTransformFeedbackState(9, GL_TRIANGLES, IGlesContext::TFO_STATUS_ACTIVE);
    EXPECT_EQ(9u, context->getTransformFeedbackOwnerProgramId());
    EXPECT_EQ(GLenum(GL_TRIANGLES), context->getTransformFeedbackPrimitiveMode());
    EXPECT_EQ(IGlesContext::TFO_STATUS_ACTIVE, context->getTransformFeedbackStatus());
    context->setQueryTargetID(GL_ANY_SAMPLES_PASSED, 3);
    EXPECT_EQ(3u, context->getQueryTargetID(GL_ANY_SAMPLES_PASSED));
    // A target that was not set answers 0 and is not an error.
    EXPECT_EQ(0u, context->getQueryTargetID(GL_TIME_ELAPSED_EXT));
}

// A bound pipeline answers for the program in use by its compute stage,
// else its vertex stage, else its fragment stage; a program in use wins.
TEST_F(Context, PipelineStagesStandInForTheProgramInUse)
{
    struct Stages {
        const char* name;
        GLuint used, compute, vertex, fragment;
        GLuint expected;
    };
    const Stages cases[] = {
        {"program in use wins", 5, 3, 7, 9, 5},
        {"compute first", 0, 3, 7, 9, 3},
        {"vertex when no compute", 0, 0, 7, 9, 7},
        {"fragment alone", 0, 0, 0, 9, 9},
        {"empty pipeline", 0, 0, 0, 0, 0},
    };
    for (const Stages& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES31);
        auto& store = *context->getSharedContext();
        auto pipeline = gles::IProgramPipelineObject::create(4);
        const std::pair<GLuint, void (gles::IProgramPipelineObject::*)(gles::IProgramPipelineObject::ProgramPtr)>
            stages[] = {{c.compute, &gles::IProgramPipelineObject::setComputeShaderStageProgram},
                        {c.vertex, &gles::IProgramPipelineObject::setVertexShaderStageProgram},
                        {c.fragment, &gles::IProgramPipelineObject::setFragmentShaderStageProgram}};
        for (const auto& stage : stages) {
            // A zero in the table means that the stage is left unset. The third row, for example,
            // has no compute program, so the vertex program 7 answers ahead of the fragment
            // program 9.
            if (stage.first != 0) {
                (pipeline.get()->*stage.second)(gles::IProgramObject::create(stage.first));
            }
        }
        store.setProgramPipelineObject(4, pipeline);
        context->setBoundProgramPipelineObjectID(4);
        context->setUsedProgramObjectID(c.used);
        EXPECT_EQ(c.expected, context->getUsedProgramObjectID());
    }
}

// ---------------------------------------------------------------- release

// What the host backend hears when a context goes: whether siblings remain.
std::vector<bool>* siblingAnswers = nullptr;
// A free function has no access to the test's locals, so it writes through the global pointer. The
// pointer must be set before the handler is installed and cleared only after the handler has been
// removed.
void recordSiblings(IGlesContext& context) { siblingAnswers->push_back(context.hasSiblingContexts()); }

struct ReleaseHolderCase {
    const char* name;
    // Whatever else holds the first context or its share group's pointer
    // while the second context is released.
    bool keepFirstContext;
    // When set, the test keeps its own copy of the group's pointer through the second release.
    // Such a copy must not be mistaken for another context.
    bool keepGroupPointer;
};

TEST_F(Context, OnlyTheLastContextOfAGroupReleasesTheSharedObjects)
{
    // The last three rows keep the group's pointer in extra hands. Deciding which context is last
    // from the pointer's use count would pass the first row and fail these.
    const ReleaseHolderCase cases[] = {
        {"nothing else", false, false},
        {"the released first context, not yet destroyed", true, false},
        {"a copy of the group's pointer", false, true},
        {"both", true, true},
    };
    std::vector<GLuint> deleted;
    driver.gl->setHandler("glDeleteBuffers", [&](const gles::test::RecordedGLCall& call) {
        // The name is copied out during the call, as the array is only sure to be valid until it
        // returns. Only its first entry is read, which is enough because each round stores a
        // single buffer.
        deleted.push_back(*call.asPointer<const GLuint>(1));
    });
    std::vector<bool> answers;
    siblingAnswers = &answers;
    gles::ContextLifecycleHandlers handlers;
    handlers.onContextDeleted = &recordSiblings;
    gles::setContextLifecycleHandlers(handlers);
    for (const ReleaseHolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        deleted.clear();
        answers.clear();
        auto first = madeCurrent(gles::CONTEXT_TYPE_GLES30);
        auto second = madeCurrent(gles::CONTEXT_TYPE_GLES30, first->getSharedContext());
        auto group = first->getSharedContext();
        storedBuffer(*group, 6);

        first->doRelease();
        EXPECT_NE(nullptr, group->getBufferObject(6));
        EXPECT_TRUE(deleted.empty());
        if (!c.keepFirstContext)
            first.reset();
        // A weak pointer watches the group without becoming one more holder, so it doesn't disturb
        // the lifetime being measured.
        std::weak_ptr<gles::ISharedContext> watched = group;
        if (!c.keepGroupPointer)
            group.reset();

        second->doRelease();
        EXPECT_EQ(nullptr, second->getSharedContext()->getBufferObject(6));
        // Buffer 6 has the desktop name 106. Comparing the whole list also catches a second delete
        // of the same name, which would give two entries.
        EXPECT_EQ(std::vector<GLuint>{106}, deleted) << "released once, by the last context";
        EXPECT_EQ((std::vector<bool>{true, false}), answers) << "the backend keeps the group's records until the last";
        second.reset();
        // A released context still holds its group's pointer until it is destroyed. So the group
        // outlives the second context only where the row kept the first context or the extra copy.
        EXPECT_EQ(c.keepFirstContext || c.keepGroupPointer, !watched.expired());
    }
    gles::setContextLifecycleHandlers(gles::ContextLifecycleHandlers{});
    siblingAnswers = nullptr;
}

// The backend's answer is read, then the thread dawdles: a sibling released
// at the same moment must not find this context still in the group.
std::atomic<int> lastAnswers{0};
void recordLastSlowly(IGlesContext& context)
{
    if (!context.hasSiblingContexts())
        ++lastAnswers;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
void noEglImages(IGlesContext&) {}

TEST_F(Context, TwoContextsReleasedAtOnceReleaseTheirGroupOnce)
{
    gles::ContextLifecycleHandlers handlers;
    handlers.onContextDeleted = &recordLastSlowly;
    handlers.externalDeinit = &noEglImages;
    gles::setContextLifecycleHandlers(handlers);
    // A race may not show in a single run, so it is repeated with fresh contexts and a fresh group
    // each time.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        lastAnswers = 0;
        // Never made current: no desktop call, so the two threads share no
        // recording driver.
        auto first = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES30);
        auto second = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES30, first->getSharedContext());
        // Keeps the group alive after both contexts are gone, so that its contents can still be
        // checked.
        auto group = first->getSharedContext();
        storedBuffer(*group, 6);
        std::atomic<int> ready{0};
        auto release = [&ready](std::unique_ptr<gles::ContextImpl>& context) {
            ++ready;
            // Each thread announces itself and spins until the other has done so too, which makes
            // the two releases start as close together as possible.
            while (ready.load() < 2) {
            }
            context->doRelease();
            context.reset();
        };
        // std::thread copies or moves its arguments, so std::ref is needed to hand over the test's
        // own unique_ptr. The thread can then destroy the context through it right after the
        // release.
        std::thread one(release, std::ref(first));
        std::thread two(release, std::ref(second));
        one.join();
        two.join();
        // A count of 0 would mean that each context still saw the other and nobody released the
        // group; 2 would mean that both took themselves for the last.
        EXPECT_EQ(1, lastAnswers.load()) << "one context hears it is the last";
        EXPECT_EQ(nullptr, group->getBufferObject(6)) << "the group's objects were released";
    }
    gles::setContextLifecycleHandlers(gles::ContextLifecycleHandlers{});
}

TEST_F(Context, ReleaseGivesBackTheUsagesOfItsBindings)
{
    auto context = madeCurrent(gles::CONTEXT_TYPE_GLES31);
    // Stays in the group so that the release below is not the last one. The stored buffer then
    // survives, and any drop in its count comes from the bindings alone.
    auto sibling = madeCurrent(gles::CONTEXT_TYPE_GLES31, context->getSharedContext());
    auto& store = *context->getSharedContext();
    auto buffer = storedBuffer(store, 8);
    {
        platform::CriticalSection::Lock lock(store.getCriticalSection());
        buffer->incUsageCount();
        context->setBufferObjectTargetBinding(GL_ARRAY_BUFFER, buffer);
        buffer->incUsageCount();
        context->getUniformBlockBindingPoint(0)->setBindingPointBufferObjectDescriptor(buffer);
        buffer->incUsageCount();
        context->getVertexArrayObject(0)->setElementArrayBuffer(buffer);
    }
    // The indexed binding points and the owners of indexed bindings, the
    // owners at their first and last index.
    const auto& limits = context->getImplementationDependentConstants();
    // The limit itself is used as the index, not the limit minus one. The assertion further down
    // requires the owners to have a binding there.
    const GLuint lastFeedback = GLuint(limits.getMaxTransformFeedbackSeparateAttribs());
    const GLuint lastCounter = GLuint(limits.getMaxAtomicCounterBufferBindings());
    const GLuint lastStorage = GLuint(limits.getMaxShaderStorageBufferBindings());
    const std::vector<std::shared_ptr<gles::IIndexedBufferObjectBinding>> indexed = {
        context->getShaderStorageBlockBindingPoint(0),
        context->getAtomicCounterBlockBindingPoint(0),
        context->getTransformFeedbackObject(0)->getAttribBinding(0),
        context->getTransformFeedbackObject(0)->getAttribBinding(lastFeedback),
        context->getAtomicCounterObject(0)->getBinding(0),
        context->getAtomicCounterObject(0)->getBinding(lastCounter),
        context->getShaderStorageObject(0)->getBinding(0),
        context->getShaderStorageObject(0)->getBinding(lastStorage),
    };
    {
        platform::CriticalSection::Lock lock(store.getCriticalSection());
        for (const auto& binding : indexed) {
            ASSERT_NE(nullptr, binding);
            buffer->incUsageCount();
            binding->setBindingPointBufferObjectDescriptor(buffer);
        }
    }
    // The 4 are the name's own usage, the array buffer target, the uniform block point and the
    // vertex array's element buffer. The eight indexed bindings bring the total to 12, and the
    // release must give back 11 of them.
    ASSERT_EQ(4u + indexed.size(), buffer->getUsageCount());
    context->doRelease();
    EXPECT_EQ(1u, buffer->getUsageCount()) << "only the name's own usage remains";
    EXPECT_NE(nullptr, store.getBufferObject(8));
    // The list shares ownership of the bindings, so they can still be read after the context has
    // let go of them.
    for (const auto& binding : indexed) {
        EXPECT_EQ(nullptr, binding->getBindingPointBufferObjectDescriptor());
    }
}

TEST_F(Context, LastContextNeverMadeCurrentReleasesItsGroupWithoutADesktopContext)
{
    auto first = madeCurrent(gles::CONTEXT_TYPE_GLES30);
    auto idle = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES30, first->getSharedContext());
    storedBuffer(*first->getSharedContext(), 9);
    first->doRelease();
    first.reset();
    // Taken after the first context is released and destroyed, so that its own desktop calls don't
    // count against the idle one.
    const size_t calls = driver.gl->calls.size();

    ASSERT_EQ(nullptr, idle->getGLFunctionProxy());
    // The idle context is now the last of the group and has to release the shared objects, yet it
    // has no proxy to call the desktop through. The buffer must leave the group without a desktop
    // delete.
    idle->doRelease();
    EXPECT_EQ(nullptr, idle->getSharedContext()->getBufferObject(9));
    EXPECT_EQ(calls, driver.gl->calls.size()) << "no desktop call without a desktop context";
}

} // namespace
