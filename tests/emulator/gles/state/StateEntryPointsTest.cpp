// Error, identification-string and capability entry points on contexts of
// each ES version over the scripted desktop driver, which records every
// desktop call and can make one fail.
#include "gles3x_proxy/GLES32Api.h"

#include "../context/ContextTestSupport.h"

#include "gles/ContextTables.h"
#include "gles/ErrorStack.h"
#include "gles/entrypoints/CapabilitiesShared.h"
#include "platform/Version.h"

#include "XDisplay.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using gles::ContextType;

// The desktop enum expected when ES code switches GL_PRIMITIVE_RESTART_FIXED_INDEX. It is the one
// row of the table below where the ES and desktop values differ.
constexpr GLenum DESKTOP_PRIMITIVE_RESTART = 0x8F9D;

// Each test runs once per ES context type, on a fresh context whose API object is called directly.
// SetUp leaves the error slot, the message queue and the list of desktop calls empty, so the tests
// can assert exact counts and ids instead of differences.
class StateEntryPoints : public ::testing::TestWithParam<ContextType> {
protected:
    void SetUp() override
    {
        // The level is shared by the whole process, not kept per fixture. TearDown sets 50000
        // again, and gtest runs TearDown even when SetUp or the test body fails, so the 0 does not
        // leak into later tests.
        LoggingManager::expectedLevel = 0;
        context = gles::test::makeContext(egl, GetParam());
        context->doOnMakeCurrent();
        // The cast yields null if the context was built with another API class. The fatal
        // assertion then keeps gtest from running the test body, which would dereference api.
        api = dynamic_cast<gles::GLES32Api*>(&context->getGlesApi());
        ASSERT_NE(nullptr, api);
        // Creating the context and making it current may leave an error, messages and desktop
        // calls behind. All three are dropped here, after the last setup step, so that a test sees
        // only what it causes itself.
        context->getErrorStack().popCallResult();
        gles::test::drainMessages(*context);
        driver.gl->calls.clear();
    }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }

    ContextType type() const { return GetParam(); }
    // Reading clears the slot, so a second call without a new failure gives GL_NO_ERROR. Tests
    // therefore pop after every step whose error they want to tell apart.
    GLenum error() { return context->getErrorStack().popCallResult(); }
    // Returns the ids in the order they were raised and empties the queue, so the next call
    // reports only what was raised since this one.
    std::vector<khrdebug::MessageId> messageIds()
    {
        std::vector<khrdebug::MessageId> ids;
        for (const auto& m : gles::test::drainMessages(*context))
            ids.push_back(m.id);
        return ids;
    }
    // The desktop calls of one name, each as its first argument.
    std::vector<int64_t> desktop(const std::string& name) const
    {
        std::vector<int64_t> out;
        for (const auto& call : driver.callsOf(name))
            out.push_back(call.asInt(0));
        return out;
    }

    // The order of these members matters. The installation refers to the driver and so comes after
    // it, and the context comes after all three, so it is destroyed first, while the scripted
    // driver is still installed.
    gles::test::UnusedEglContext egl;
    gles::test::ScriptedDriver driver;
    gles::test::DriverInstallation installation{driver};
    std::unique_ptr<gles::ContextImpl> context;
    // Points into the context and owns nothing; it is valid only as long as the context lives.
    gles::GLES32Api* api = nullptr;
};

// ------------------------------------------------------------------ errors

TEST_P(StateEntryPoints, GetErrorPopsTheSlotWithoutAskingTheDriver)
{
    EXPECT_EQ(GLenum(GL_NO_ERROR), api->glGetError());
    api->glEnable(0x0DE1);
    // This call is refused with GL_INVALID_OPERATION. If a later error overwrote a pending one,
    // the next line would see that instead of the GL_INVALID_ENUM from glEnable.
    api->glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), api->glGetError()) << "the first error stays until popped";
    EXPECT_EQ(GLenum(GL_NO_ERROR), api->glGetError());
    // The second argument tells whether the error may replace a pending one. GL_INVALID_VALUE
    // fills the empty slot, then GL_INVALID_OPERATION with true takes its place, and a single pop
    // leaves nothing.
    context->getErrorStack().addCallResult(GL_INVALID_VALUE, false);
    context->getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), api->glGetError()) << "an override replaces the pending error";
    EXPECT_EQ(GLenum(GL_NO_ERROR), context->getErrorStack().lastResult());
    EXPECT_TRUE(driver.callsOf("glGetError").empty());
}

TEST_P(StateEntryPoints, ResetStatusIsTheDriversAndLeavesThePendingError)
{
    context->getErrorStack().addCallResult(GL_INVALID_VALUE, false);
    // No result is scripted yet, so the driver reports no reset. The pending GL_INVALID_VALUE must
    // neither be returned as the status nor be popped by either of the two queries.
    EXPECT_EQ(GLenum(GL_NO_ERROR), api->glGetGraphicsResetStatusKHR());
    driver.gl->setResult("glGetGraphicsResetStatusARB", GL_INNOCENT_CONTEXT_RESET_ARB);
    EXPECT_EQ(GLenum(GL_INNOCENT_CONTEXT_RESET_ARB), api->glGetGraphicsResetStatusKHR());
    EXPECT_EQ(2u, driver.callsOf("glGetGraphicsResetStatusARB").size());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
}

// ------------------------------------------------------------------ strings

std::string text(const GLubyte* bytes) { return bytes ? reinterpret_cast<const char*>(bytes) : "<null>"; }

TEST_P(StateEntryPoints, IdentificationStringsAreTheEmulatorsOwn)
{
    const char* versions[] = {"OpenGL ES 2.0", "OpenGL ES 3.0", "OpenGL ES 3.1", "OpenGL ES 3.2"};
    // Maps the types 20, 30, 31 and 32 to the indexes 0, 1, 2 and 3: 31 - 29 is 2, which selects
    // "OpenGL ES 3.1".
    const int slot = type() == 20 ? 0 : type() - 29;
    EXPECT_EQ("ZRV Ltd", text(api->glGetString(GL_VENDOR)));
    EXPECT_EQ(std::string(platform::getProductName()) + " " + platform::getVersion(),
              text(api->glGetString(GL_RENDERER)));
    // The check above only ties the string to the platform functions. This literal pins the text
    // itself, so a change of product name or version has to be made here too.
    EXPECT_EQ("Vorn OpenGL ES Emulator 3.0.4-2-d8a905", text(api->glGetString(GL_RENDERER)));
    // Compares addresses, not text: both queries must return the same storage, so an application
    // may keep the pointer.
    EXPECT_EQ(api->glGetString(GL_RENDERER), api->glGetString(GL_RENDERER));
    EXPECT_EQ(versions[slot], text(api->glGetString(GL_VERSION)));
    EXPECT_EQ("OpenGL ES GLSL ES 3.00", text(api->glGetString(GL_SHADING_LANGUAGE_VERSION)));

    // The expected string has the names in table order with one space between them and none at
    // either end.
    const auto& names = gles::embeddedExtensions(gles::ContextType(type()));
    std::string joined;
    for (const char* name : names)
        joined += (joined.empty() ? "" : " ") + std::string(name);
    EXPECT_EQ(joined, text(api->glGetString(GL_EXTENSIONS)));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_TRUE(desktop("glGetString").empty()) << "the driver's strings never show through";
}

TEST_P(StateEntryPoints, UnknownStringNameIsAnInvalidEnumThatKeepsAnEarlierError)
{
    EXPECT_EQ(nullptr, api->glGetString(0x1F04));
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    const auto messages = gles::test::drainMessages(*context);
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(12344u, messages[0].id);
    // The message prints the name in decimal: 0x1F04 is 7940.
    EXPECT_NE(std::string::npos, messages[0].text.find("Unrecognized name [7940] requested")) << messages[0].text;

    // GL_NONE is refused as well, but that error does not override, so the GL_OUT_OF_MEMORY
    // already pending is what the application sees.
    context->getErrorStack().addCallResult(GL_OUT_OF_MEMORY, false);
    EXPECT_EQ(nullptr, api->glGetString(GL_NONE));
    EXPECT_EQ(GLenum(GL_OUT_OF_MEMORY), error());
}

TEST_P(StateEntryPoints, StringiListsTheExtensionsOfThreeContextsOnly)
{
    if (type() == 20) {
        // An ordinary error would lose to this pending one. Seeing GL_INVALID_OPERATION afterwards
        // shows that the refusal replaces it.
        context->getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        EXPECT_EQ(nullptr, api->glGetStringi(GL_EXTENSIONS, 0));
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "refused with override";
        EXPECT_EQ(std::vector<khrdebug::MessageId>{9300}, messageIds());
        return;
    }
    const auto& names = gles::embeddedExtensions(gles::ContextType(type()));
    // The names come from the library's own table, so comparing with it alone would not notice a
    // lost or added entry. These counts do: 32 names for ES 3.0, 42 for ES 3.1 and 3.2.
    ASSERT_EQ(type() == 30 ? 32u : 42u, names.size()) << "an ES 3.0 context leaves out what needs ES 3.1";
    std::string joined;
    for (GLuint i = 0; i < names.size(); ++i) {
        const std::string name = text(api->glGetStringi(GL_EXTENSIONS, i));
        EXPECT_EQ(names[i], name);
        joined += (i ? " " : "") + name;
    }
    EXPECT_EQ(text(api->glGetString(GL_EXTENSIONS)), joined);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    vorn::test::LogCapture log("libGLESv2");
    // The first index past the end and the largest possible one. A bounds check that added one or
    // used a signed int would turn 0xFFFFFFFF into 0 or -1 and let it pass.
    for (GLuint index : {GLuint(names.size()), 0xFFFFFFFFu}) {
        EXPECT_EQ(nullptr, api->glGetStringi(GL_EXTENSIONS, index));
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    }
    EXPECT_TRUE(messageIds().empty());
    // A bad index gives the error alone: no debug message, and no log record of level 40000 or
    // more from a GLES32Api function. Records from other functions are tolerated.
    for (const auto& record : log.records())
        EXPECT_FALSE(record.level >= 40000 && record.function.find("GLES32Api") != std::string::npos)
            << record.function << ": " << record.message;

    // GL_VENDOR is valid for glGetString but has no indexed form, so it is refused by name. Unlike
    // a bad index, this refusal does leave a message.
    EXPECT_EQ(nullptr, api->glGetStringi(GL_VENDOR, 0));
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_EQ(std::vector<khrdebug::MessageId>{12343}, messageIds());
}

// ------------------------------------------------------------- capabilities

struct Capability {
    GLenum cap;
    GLenum desktopCap;
    int switchableFrom;  // lowest context type on which glEnable/glDisable accept it
    int queryableFrom;   // the same for glIsEnabled
    // Compared only when the context type is below switchableFrom. Rows that start at 20 are
    // accepted by all four types, so their zeros are never looked at.
    khrdebug::MessageId enableId, disableId;
};

// GL_SAMPLE_SHADING_OES is the row whose two limits differ: an ES 2.0 context answers glIsEnabled
// for it without an error but refuses to switch it.
const Capability CAPABILITIES[] = {
    {GL_PRIMITIVE_RESTART_FIXED_INDEX, DESKTOP_PRIMITIVE_RESTART, 30, 30, 8995, 8996},
    {GL_CULL_FACE, GL_CULL_FACE, 20, 20, 0, 0},
    {GL_BLEND, GL_BLEND, 20, 20, 0, 0},
    {GL_DITHER, GL_DITHER, 20, 20, 0, 0},
    {GL_STENCIL_TEST, GL_STENCIL_TEST, 20, 20, 0, 0},
    {GL_DEPTH_TEST, GL_DEPTH_TEST, 20, 20, 0, 0},
    {GL_SCISSOR_TEST, GL_SCISSOR_TEST, 20, 20, 0, 0},
    {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_FILL, 20, 20, 0, 0},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_COVERAGE, 20, 20, 0, 0},
    {GL_SAMPLE_COVERAGE, GL_SAMPLE_COVERAGE, 20, 20, 0, 0},
    {GL_RASTERIZER_DISCARD, GL_RASTERIZER_DISCARD, 30, 30, 9001, 9008},
    {GL_SAMPLE_MASK, GL_SAMPLE_MASK, 20, 20, 0, 0},
    {GL_SAMPLE_SHADING_OES, GL_SAMPLE_SHADING_OES, 30, 20, 8979, 8979},
};

TEST_P(StateEntryPoints, EachCapabilitySwitchesTheDriverOnceAndIsReportedFromTheContext)
{
    for (const Capability& c : CAPABILITIES) {
        SCOPED_TRACE(c.cap);
        driver.gl->calls.clear();
        // On ES 2.0 the primitive restart row gives 20 >= 30, so the query must return false,
        // raise GL_INVALID_ENUM and leave message 9238. On ES 3.0 it is silent.
        const bool queryable = type() >= c.queryableFrom;
        EXPECT_EQ(queryable && c.cap == GL_DITHER, api->glIsEnabled(c.cap)) << "a new context dithers only";
        EXPECT_EQ(queryable ? GLenum(GL_NO_ERROR) : GLenum(GL_INVALID_ENUM), error());
        EXPECT_EQ(queryable ? std::vector<khrdebug::MessageId>{} : std::vector<khrdebug::MessageId>{9238},
                  messageIds());

        // The error is popped after each call so that both refusals are seen, while the messages
        // are left to gather and are compared as an ordered pair.
        if (type() < c.switchableFrom) {
            api->glEnable(c.cap);
            EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
            api->glDisable(c.cap);
            EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
            EXPECT_EQ((std::vector<khrdebug::MessageId>{c.enableId, c.disableId}), messageIds());
            EXPECT_EQ(GLboolean(GL_FALSE), api->glIsEnabled(c.cap));
            // The query just above may itself be refused, as for primitive restart on ES 2.0. Its
            // error and message are dropped here, or the next row's first check would pick them
            // up.
            error();
            messageIds();
            EXPECT_TRUE(desktop("glEnable").empty());
            EXPECT_TRUE(desktop("glDisable").empty());
            continue;
        }
        const bool initially = c.cap == GL_DITHER;
        // Blending is also switched per draw buffer past the record, so every
        // glEnable and glDisable of it reaches the driver.
        const std::vector<int64_t> twice = {c.desktopCap, c.desktopCap};
        const std::vector<int64_t> once = {c.desktopCap};
        const bool blend = c.cap == GL_BLEND;
        api->glEnable(c.cap);
        api->glEnable(c.cap);
        EXPECT_EQ(GLboolean(GL_TRUE), api->glIsEnabled(c.cap));
        // Two enables in a row: GL_DITHER is already on and sends nothing, GL_CULL_FACE sends one
        // call, GL_BLEND sends both.
        EXPECT_EQ(initially ? std::vector<int64_t>{} : blend ? twice : once, desktop("glEnable"));
        api->glDisable(c.cap);
        api->glDisable(c.cap);
        EXPECT_EQ(GLboolean(GL_FALSE), api->glIsEnabled(c.cap));
        EXPECT_EQ(blend ? twice : once, desktop("glDisable"));
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        EXPECT_TRUE(messageIds().empty());
        // Puts the default back, so the row leaves the context as it found it.
        if (initially)
            api->glEnable(c.cap);
    }
    EXPECT_TRUE(desktop("glIsEnabled").empty()) << "glIsEnabled answers from the context's record";
}

TEST_P(StateEntryPoints, UnknownCapabilitiesAreInvalidEnumsWithTheirNumber)
{
    struct Call {
        const char* name;
        std::function<void(GLenum)> call;
    };
    // Wrapping the entry points in one signature sends all three through the same checks. The
    // glIsEnabled wrapper also checks the return value, which the common part cannot see.
    const Call calls[] = {{"glEnable", [&](GLenum c) { api->glEnable(c); }},
                          {"glDisable", [&](GLenum c) { api->glDisable(c); }},
                          {"glIsEnabled", [&](GLenum c) { EXPECT_EQ(GL_FALSE, api->glIsEnabled(c)); }}};
    for (const Call& call : calls) {
        // GL_FRAMEBUFFER_SRGB_EXT is a real capability name from the extension header, yet it is
        // refused just like the arbitrary number. In the message 0x0DE1 appears as 3553.
        for (GLenum cap : {GLenum(0x0DE1), GLenum(GL_FRAMEBUFFER_SRGB_EXT)}) {
            SCOPED_TRACE(std::string(call.name) + " " + std::to_string(cap));
            call.call(cap);
            EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
            const auto messages = gles::test::drainMessages(*context);
            // Fatal, because the next lines index messages[0].
            ASSERT_EQ(1u, messages.size());
            EXPECT_EQ(12342u, messages[0].id);
            EXPECT_NE(std::string::npos,
                      messages[0].text.find("Unrecognized mode [" + std::to_string(cap) + "] requested"))
                << messages[0].text;
        }
    }
    EXPECT_TRUE(driver.gl->calls.empty());
}

TEST_P(StateEntryPoints, DebugOutputIsTheContextsFilterAndSynchronousOutputIsRefused)
{
    // The filter object is read as well as glIsEnabled, so the test does not merely compare the
    // entry points with each other.
    api->glDisable(GL_DEBUG_OUTPUT);
    EXPECT_FALSE(context->filterControl().isEnabled());
    EXPECT_EQ(GLboolean(GL_FALSE), api->glIsEnabled(GL_DEBUG_OUTPUT));
    api->glEnable(GL_DEBUG_OUTPUT);
    EXPECT_TRUE(context->filterControl().isEnabled());
    EXPECT_EQ(GLboolean(GL_TRUE), api->glIsEnabled(GL_DEBUG_OUTPUT));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    vorn::test::LogCapture log("libGLESv2");
    // Switching synchronous output either way gives GL_INVALID_OPERATION and no message, while
    // querying it is allowed and answers false without an error.
    api->glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_EQ(GLboolean(GL_FALSE), api->glIsEnabled(GL_DEBUG_OUTPUT_SYNCHRONOUS));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_TRUE(messageIds().empty());
    for (const auto& record : log.records())
        EXPECT_FALSE(record.level >= 40000 && record.function.find("GLES32Api") != std::string::npos)
            << record.function << ": " << record.message;
    EXPECT_TRUE(driver.gl->calls.empty()) << "neither reaches the driver";
}

TEST_P(StateEntryPoints, ADesktopErrorLeavesTheRecordAsItWas)
{
    // GL_BLEND starts off, so this enable reaches the driver and fails there. The record may
    // change only after the driver has accepted, otherwise glIsEnabled would report a state the
    // driver does not have.
    driver.gl->failWith("glEnable", GL_OUT_OF_MEMORY);
    api->glEnable(GL_BLEND);
    EXPECT_EQ(GLboolean(GL_FALSE), api->glIsEnabled(GL_BLEND));
    EXPECT_EQ(GLenum(GL_OUT_OF_MEMORY), error());

    api->glEnable(GL_DITHER);  // already on: the failing driver is not called
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    driver.gl->failWith("glDisable", GL_OUT_OF_MEMORY);
    // The same in the other direction: dithering is on, the driver fails to turn it off, and the
    // record still says on.
    api->glDisable(GL_DITHER);
    EXPECT_EQ(GLboolean(GL_TRUE), api->glIsEnabled(GL_DITHER));
    EXPECT_EQ(GLenum(GL_OUT_OF_MEMORY), error());
}

TEST_P(StateEntryPoints, IndexedCapabilitiesGoStraightToTheDriverOnThreeZeroAndAbove)
{
    // Scripted to true so that the GL_FALSE expected on ES 2.0 cannot have come from the driver.
    driver.gl->setResult("glIsEnabledi", GL_TRUE);
    if (type() < 30) {
        api->glEnableiEXT(GL_BLEND, 0);
        api->glDisableiEXT(GL_BLEND, 0);
        EXPECT_EQ(GLboolean(GL_FALSE), api->glIsEnablediEXT(GL_BLEND, 0));
        // Three refused calls share one error slot but leave three messages, so one pop is enough
        // here and the ids tell the calls apart.
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_EQ((std::vector<khrdebug::MessageId>{9217, 9111, 9315}), messageIds());
        EXPECT_TRUE(driver.gl->calls.empty());
        return;
    }
    // The EXT and the core form end in the same desktop function. The buffer index is argument 1,
    // after the capability.
    api->glEnableiEXT(GL_BLEND, 7);
    api->glEnablei(GL_BLEND, 3);
    ASSERT_EQ(2u, driver.callsOf("glEnablei").size());
    EXPECT_EQ(7, driver.callsOf("glEnablei")[0].asInt(1));
    EXPECT_EQ(3, driver.callsOf("glEnablei")[1].asInt(1));
    EXPECT_EQ(GLboolean(GL_TRUE), api->glIsEnablediEXT(GL_BLEND, 7));
    // Buffer 7 is on in the driver while the context-wide record still says off. This is why
    // glEnable and glDisable of GL_BLEND cannot be skipped on the strength of the record.
    EXPECT_EQ(GLboolean(GL_FALSE), api->glIsEnabled(GL_BLEND)) << "the indexed form is not recorded";
    api->glEnable(GL_BLEND);
    EXPECT_EQ(std::vector<int64_t>{GL_BLEND}, desktop("glEnable"));
    api->glDisableiEXT(GL_BLEND, 7);
    EXPECT_EQ(std::vector<int64_t>{GL_BLEND}, desktop("glDisablei"));
    EXPECT_EQ(GLboolean(GL_TRUE), api->glIsEnabled(GL_BLEND));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    driver.gl->failWith("glEnablei", GL_INVALID_VALUE);
    // The emulator does not check the index range itself; 1000 is passed on and the driver
    // decides.
    api->glEnableiEXT(GL_BLEND, 1000);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "the driver's error reaches the application";
}

INSTANTIATE_TEST_SUITE_P(Types, StateEntryPoints,
                         ::testing::Values(gles::CONTEXT_TYPE_GLES20, gles::CONTEXT_TYPE_GLES30,
                                           gles::CONTEXT_TYPE_GLES31, gles::CONTEXT_TYPE_GLES32),
                         [](const ::testing::TestParamInfo<ContextType>& info) {
                             return "ES" + std::to_string(int(info.param));
                         });

// The capability lookup finds exactly what a walk of the table finds, for
// every 16-bit enum and for wider ones that share a capability's low bits.
TEST(CapabilityTable, LookupAgreesWithAWalkOfTheTable)
{
    // The plain linear search serves as the reference for the lookup. It reads gles::CAPABILITIES,
    // the library's table, not the table of expectations above.
    const auto walk = [](GLenum cap) -> const gles::CapabilityEntry* {
        for (const gles::CapabilityEntry& entry : gles::CAPABILITIES) {
            if (entry.cap == cap) {
                return &entry;
            }
        }
        return nullptr;
    };
    size_t found = 0;
    for (GLenum cap = 0; cap <= 0xFFFF; ++cap) {
        // Both sides are pointers, so the lookup must return the table's own entry, not an equal
        // copy.
        ASSERT_EQ(walk(cap), gles::findCapability(cap)) << "cap 0x" << std::hex << cap;
        found += walk(cap) != nullptr ? 1 : 0;
    }
    // The sum equals the table size only if all entries fit in 16 bits and no two share a
    // capability, since the walk would count a duplicate once.
    EXPECT_EQ(sizeof gles::CAPABILITIES / sizeof gles::CAPABILITIES[0], found);
    // A lookup that cut its argument to 16 bits would take 0x10000 | GL_BLEND for GL_BLEND and
    // return an entry instead of null.
    for (GLenum cap : {0x10000u | GL_BLEND, 0x20000u | GL_SAMPLE_SHADING, 0xFFFFFFFFu, 0x80000000u | GL_CULL_FACE}) {
        EXPECT_EQ(nullptr, gles::findCapability(cap)) << "cap 0x" << std::hex << cap;
    }
}

} // namespace
