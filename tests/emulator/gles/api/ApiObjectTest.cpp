// The library's API object behind the frame, on real contexts of each ES
// version: the version gate as the wrappers meet it, the stubs of the
// unsupported extensions, the entry points not implemented yet and the ES 3.2
// core names that forward to the extension entry points.
#include "FrameTestSupport.h"

#include "gles/ErrorStack.h"
#include "gles/GLESTypes.h"
#include "gles/IGlesContext.h"
#include "gles/khrdebug/MessageStore.h"
#include "gles3x_proxy/GLES32Api.h"
#include "gles_frame_testing/ApiCases.h"
#include "gles_frame_testing/FrameCases.h"

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using frametest::LogCapture;
using frametest::RecordingContext;
using gles::test::ApiCase;
using gles::test::apiCases;
using gles::test::FrameCase;
using gles::test::frameCases;

// Builds the version list as the refusal message prints it, from the introducing version upwards.
// For 31 the result is "31, 32, "; the trailing comma and space belong to the expected text.
std::string list(unsigned int introduced)
{
    std::string text;
    for (unsigned int v : {20u, 30u, 31u, 32u})
        if (v >= introduced)
            text += std::to_string(v) + ", ";
    return text;
}

struct Version {
    const char* name;
    int major;
    int minor;
    unsigned int type;
};

class ContextVersionGate : public ::testing::TestWithParam<Version> {};

// The wrappers of every export meet the library's gate; behind it a recording
// object stands in for the entry points, which therefore never run on the
// made-up arguments.
TEST_P(ContextVersionGate, RefusesCoreFunctionsOutsideTheContextVersionWithOverride)
{
    gles::test::RecordingGlesApi api;
    // A GLES32Api is built from the current context, and none exists yet when the hook is set. The
    // gate is therefore created by the first version check, which runs inside an export call.
    std::unique_ptr<gles::GLES32Api> gate;
    api.versionGate = [&](const std::vector<unsigned int>& versions) {
        if (!gate)
            gate.reset(new gles::GLES32Api(RecordingContext::current()));
        return gate->checkAndThrowInUnsupportedAPIVersion(versions);
    };
    // Declared after the API object and the gate, so it is destroyed before both and the recording
    // object outlives the context that uses it.
    RecordingContext context(&api, GetParam().major, GetParam().minor);
    ASSERT_TRUE(context.ok());
    ASSERT_EQ(GetParam().type, unsigned(RecordingContext::current().getType()));
    gles::IErrorStack& errors = RecordingContext::current().getErrorStack();

    LogCapture capture(50000);
    std::size_t refused = 0;
    for (const FrameCase& c : frameCases()) {
        SCOPED_TRACE(c.exportName);
        // Drop what the last round left, then plant a pending error. A refusal has to replace it
        // with GL_INVALID_OPERATION, while an admitted call has to leave it as it is.
        errors.popCallResult();
        errors.addCallResult(GL_INVALID_VALUE, false);
        api.calls.clear();
        capture.clear();
        const uint64_t result = c.callExport();
        // Zero is below every context type, so extension functions take this branch on each
        // version and are never refused.
        if (c.introduced <= GetParam().type) { // extension functions have 0
            EXPECT_EQ(1u, api.calls.size());
            EXPECT_TRUE(capture.records().empty());
            EXPECT_EQ(GLenum(GL_INVALID_VALUE), errors.popCallResult());
            continue;
        }
        ++refused;
        EXPECT_TRUE(api.calls.empty());
        EXPECT_EQ(c.failureBits, result);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), errors.popCallResult());
        ASSERT_EQ(1u, capture.records().size());
        // For a function introduced in 30 and called on an ES 2.0 context the message ends in
        // "(current context: 20, supported by method: 30, 31, 32, )".
        EXPECT_EQ(std::string("Exception thrown in GLES32Api::") + c.entryPoint +
                      " -> Invalid API version (current context: " + std::to_string(GetParam().type) +
                      ", supported by method: " + list(c.introduced) + ")",
                  capture.records()[0].message);
    }
    // Keeps the loop from passing without testing a refusal: an ES 3.2 context must admit
    // everything, and each older one must have refused at least one function.
    if (GetParam().type == 32)
        EXPECT_EQ(0u, refused);
    else
        EXPECT_LT(0u, refused);
}

// The context's own API object: a refused call never reaches its entry
// point, so every refused export can be called with made-up arguments. With
// TRACE on, the call is traced first and then logged at FATAL.
TEST_P(ContextVersionGate, LibraryObjectIsTracedThenRefused)
{
    // With a null API object the context keeps the one it gets from the library, which the cast
    // below confirms. Nothing records the calls here, so only exports that must be refused may be
    // called.
    RecordingContext context(nullptr, GetParam().major, GetParam().minor);
    ASSERT_TRUE(context.ok());
    ASSERT_NE(nullptr, dynamic_cast<gles::GLES32Api*>(&RecordingContext::current().getGlesApi()));
    gles::IErrorStack& errors = RecordingContext::current().getErrorStack();
    LogCapture capture(0);
    for (const FrameCase& c : frameCases()) {
        if (c.introduced <= GetParam().type)
            continue;
        SCOPED_TRACE(c.exportName);
        errors.popCallResult();
        errors.addCallResult(GL_OUT_OF_MEMORY, false);
        capture.clear();
        EXPECT_EQ(c.failureBits, c.callExport());
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), errors.popCallResult());
        // The second pop must find nothing: the refusal overwrites the planted GL_OUT_OF_MEMORY
        // and does not queue behind it.
        EXPECT_EQ(GLenum(GL_NO_ERROR), errors.popCallResult());
        std::vector<frametest::LogRecord> frame;
        // At level 0 other sources may log as well. Only records carrying the frame's source name
        // count towards the two expected below, the trace and then the refusal.
        for (const auto& r : capture.records())
            if (r.file == gles::test::FRAME_SOURCE_NAME)
                frame.push_back(r);
        ASSERT_EQ(2u, frame.size());
        EXPECT_EQ(0, frame[0].level);
        EXPECT_EQ(int(c.traceLine), frame[0].line);
        EXPECT_EQ(50000, frame[1].level);
        EXPECT_EQ(std::string("Exception thrown in GLES32Api::") + c.entryPoint +
                      " -> Invalid API version (current context: " + std::to_string(GetParam().type) +
                      ", supported by method: " + list(c.introduced) + ")",
                  frame[1].message);
    }
}

INSTANTIATE_TEST_SUITE_P(Contexts, ContextVersionGate,
                         ::testing::Values(Version{"Es20", 2, 0, 20}, Version{"Es30", 3, 0, 30},
                                           Version{"Es31", 3, 1, 31}, Version{"Es32", 3, 2, 32}),
                         [](const ::testing::TestParamInfo<Version>& info) { return info.param.name; });

// Fixture with an ES 2.0 context that uses the library's own API object. Both raw pointers are
// obtained from that context, so they are good only until TearDown resets it.
class LibraryApiObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        context.reset(new RecordingContext(nullptr, 2, 0));
        ASSERT_TRUE(context->ok());
        api = dynamic_cast<gles::GLES32Api*>(&RecordingContext::current().getGlesApi());
        ASSERT_NE(nullptr, api) << "the context's API object is not the library's";
        errors = &RecordingContext::current().getErrorStack();
        // Start from an empty error state, so that the first error a test reads comes from its own
        // calls.
        errors->popCallResult();
    }
    void TearDown() override { context.reset(); }

    std::unique_ptr<RecordingContext> context;
    gles::GLES32Api* api = nullptr;
    gles::IErrorStack* errors = nullptr;
};

TEST_F(LibraryApiObject, StubsReportTheirExtensionRecordTheErrorAndTouchNothing)
{
    gles::IGlesContext& gc = RecordingContext::current();
    // Enabled for the whole loop, so the message count compared at the end is taken with the
    // control on. The stubs may log and set the error, but must not add to the message store.
    gc.filterControl().enable();
    const std::size_t messagesBefore = gc.messageStore().numMessages();
    LogCapture capture(50000);
    std::size_t stubs = 0;
    for (const ApiCase& c : apiCases()) {
        if (std::string(c.kind) != "stub")
            continue;
        ++stubs;
        SCOPED_TRACE(c.name);
        capture.clear();
        // Every pointer argument is a made-up address: touching one would crash.
        EXPECT_EQ(0u, c.call(*api));
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), errors->popCallResult());
        ASSERT_EQ(1u, capture.records().size());
        const frametest::LogRecord& r = capture.records()[0];
        EXPECT_EQ(50000, r.level);
        std::smatch m;
        // The message carries a line number in parentheses. It is captured as digits and compared
        // with the line of the log record, so the text and the record must name the same place.
        const std::regex text(std::string(R"(GLES: \(_gles20_stub_handle (\d+)\) Function \[)") + c.name +
                              R"(\] unavailable - extension \[)" + c.stubExtension + R"(\] not supported)");
        ASSERT_TRUE(std::regex_match(r.message, m, text)) << r.message;
        EXPECT_EQ(std::to_string(r.line), m[1].str());

        // An error already pending stays.
        errors->addCallResult(GL_INVALID_VALUE, false);
        // The second call meets a pending GL_INVALID_VALUE. That error must survive, and the pop
        // after it must find no GL_INVALID_OPERATION queued behind. This is the opposite of the
        // version gate, which overrides.
        c.call(*api);
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), errors->popCallResult());
        EXPECT_EQ(GLenum(GL_NO_ERROR), errors->popCallResult());
    }
    // A fixed count, so that a stub dropped from the case table or given another kind is noticed.
    // It has to change together with the table.
    EXPECT_EQ(124u, stubs);
    EXPECT_EQ(messagesBefore, gc.messageStore().numMessages());
    gc.filterControl().disable();
}

// The outputs are filled with recognisable values first, since an unsupported function must not
// write even a zero through its pointers. Functions with a result return null or GL_FALSE.
TEST_F(LibraryApiObject, StubOutputsStayAsTheApplicationLeftThem)
{
    GLuint fences[3] = {7, 8, 9};
    api->glGenFencesNV(3, fences);
    EXPECT_EQ((std::vector<GLuint>{7, 8, 9}), std::vector<GLuint>(fences, fences + 3));
    GLint groups = -5;
    GLuint groupIds[2] = {11, 12};
    api->glGetPerfMonitorGroupsAMD(&groups, 2, groupIds);
    EXPECT_EQ(-5, groups);
    EXPECT_EQ(11u, groupIds[0]);
    GLint64 value = 0x123456789;
    api->glGetInteger64vAPPLE(GL_MAX_TEXTURE_SIZE, &value);
    EXPECT_EQ(0x123456789, value);
    EXPECT_EQ(nullptr, api->glMapBufferRangeEXT(GL_ARRAY_BUFFER, 0, 4, GL_MAP_READ_BIT));
    EXPECT_EQ(GL_FALSE, api->glIsSyncAPPLE(nullptr));
    // Five stubs have been called by now, and the one code read back is still
    // GL_INVALID_OPERATION.
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), errors->popCallResult());
}

TEST_F(LibraryApiObject, StubsUnderOffStillRecordTheError)
{
    // The stubs log at 50000, below this threshold, so no record passes. Setting the error must
    // therefore not depend on whether the message is logged.
    LogCapture capture(60000);
    api->glGenFencesNV(0, nullptr);
    api->glProgramUniform4uivEXT(1, 2, 3, nullptr);
    EXPECT_TRUE(capture.records().empty());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), errors->popCallResult());
}

TEST_F(LibraryApiObject, NoEntryPointIsLeftToTheNotAvailableDefault)
{
    // The generated default answers "not available yet" for an entry point
    // without a handwritten body; every entry point has one.
    std::vector<std::string> pending;
    for (const ApiCase& c : apiCases())
        if (std::string(c.kind) == "pending")
            pending.push_back(c.name);
    // Comparing the names instead of a count makes a failure print which entry points are still
    // pending.
    EXPECT_EQ(std::vector<std::string>{}, pending);
}

// Each core name is called on a spy that records the entry point it ends up in. There must be
// exactly one such call, to the listed target, with the arguments unchanged.
TEST_F(LibraryApiObject, Es32CoreNamesForwardToTheirEntryPointsUnchanged)
{
    gles::test::ForwardSpy spy(RecordingContext::current());
    std::size_t forwards = 0;
    for (const ApiCase& c : apiCases()) {
        if (std::string(c.kind) != "forward")
            continue;
        ++forwards;
        SCOPED_TRACE(c.name);
        spy.calls.clear();
        const uint64_t result = c.call(spy);
        ASSERT_EQ(1u, spy.calls.size());
        EXPECT_EQ(c.forwardTarget, spy.calls[0].name);
        EXPECT_EQ(c.args, spy.calls[0].args);
        // 0x5a is what the spy hands back, so seeing it here shows that the forwarder returns the
        // target's result. Forwarders without a result are reported as 0.
        EXPECT_EQ(c.hasResult ? 0x5au : 0u, result);
    }
    EXPECT_EQ(44u, forwards);
}

} // namespace
