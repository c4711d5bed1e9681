// The frame between an export and the context's API object, on a real EGL
// context whose API object records: arguments arrive bit for bit, results
// come back untouched, core functions are checked against their version set
// and extension functions never, and nothing thrown leaves an export.
#include "FrameTestSupport.h"

#include "gles_frame_testing/FrameCases.h"

#include "gles/GlesApiFactory.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

extern "C" void emulGLESv2_glStencilMask(GLuint mask);

namespace {

using frametest::LogCapture;
using frametest::RecordingContext;
using gles::test::FrameCase;
using gles::test::frameCases;
using gles::test::RecordingGlesApi;

// The versions a core function must be checked against, in ascending order: 30 gives {30, 31, 32}.
// The comparison with the recorded check depends on this order.
std::vector<unsigned int> versionSet(unsigned int introduced)
{
    std::vector<unsigned int> set;
    for (unsigned int v : {20u, 30u, 31u, 32u})
        if (v >= introduced)
            set.push_back(v);
    return set;
}

// Fixture with an ES 2.0 context whose entry points only record. The API object is a member of the
// fixture, and TearDown drops the context first, so the object is still alive while the context is
// being destroyed.
class FramePassThrough : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Results are derived from the entry point's name, which lets a test work out the expected
        // value for each export by itself.
        api.resultFor = &gles::test::frameResultBits;
        context.reset(new RecordingContext(&api, 2, 0));
        ASSERT_TRUE(context->ok());
    }
    void TearDown() override { context.reset(); }

    // Forgets the calls and version checks of the last round but leaves the hooks and the refusal
    // switch as they are set.
    void reset()
    {
        api.calls.clear();
        api.versionChecks.clear();
    }

    RecordingGlesApi api;
    std::unique_ptr<RecordingContext> context;
};

// Newer core functions are reached here although the context is ES 2.0, because the recording
// object admits them. What is tested is which version set the wrapper hands over.
TEST_F(FramePassThrough, ArgumentsAndResultsPassBitForBitAfterTheRightVersionCheck)
{
    LogCapture capture(50000);
    for (const FrameCase& c : frameCases()) {
        SCOPED_TRACE(c.exportName);
        reset();
        const uint64_t result = c.callExport();
        ASSERT_EQ(1u, api.calls.size());
        EXPECT_EQ(c.entryPoint, api.calls[0].name);
        EXPECT_EQ(c.expectedArgs, api.calls[0].args);
        EXPECT_EQ(c.hasResult ? gles::test::frameResultBits(c.entryPoint) : 0, result);
        // For an extension function the check must not be made at all; passing it would not be
        // enough.
        if (c.introduced == 0) {
            EXPECT_TRUE(api.versionChecks.empty());
        } else {
            ASSERT_EQ(1u, api.versionChecks.size());
            EXPECT_EQ(versionSet(c.introduced), api.versionChecks[0]);
        }
    }
    EXPECT_TRUE(capture.records().empty());
}

TEST_F(FramePassThrough, EveryCallIsTracedOnceBeforeItsEntryPointRuns)
{
    LogCapture capture(0);
    for (const FrameCase& c : frameCases()) {
        SCOPED_TRACE(c.exportName);
        reset();
        capture.clear();
        // A value that differs from the expected 1, so the test also fails if the hook never runs.
        std::size_t recordsAtEntry = 99;
        // The hook holds a reference to this round's local variable, so it has to be set again in
        // each round before the export is called.
        api.beforeEntry = [&](const std::string&) { recordsAtEntry = capture.records().size(); };
        c.callExport();
        EXPECT_EQ(1u, recordsAtEntry);
        ASSERT_EQ(1u, capture.records().size());
        const frametest::LogRecord& r = capture.records()[0];
        EXPECT_EQ(0, r.level);
        EXPECT_EQ(std::string("CALLING ") + c.entryPoint + " (" + c.entryPoint + " " + std::to_string(c.traceLine) +
                      ")",
                  r.message);
        EXPECT_EQ(c.signature, r.function);
        EXPECT_EQ(int(c.traceLine), r.line);
    }
}

// The refusal comes out as an exception, so a refused core function ends like any other failure:
// entry point not reached, failure value returned, one FATAL record. Extension functions skip the
// check and still run.
TEST_F(FramePassThrough, RefusedVersionStopsCoreFunctionsOnly)
{
    LogCapture capture(50000);
    api.refuseVersions = true;
    for (const FrameCase& c : frameCases()) {
        SCOPED_TRACE(c.exportName);
        reset();
        capture.clear();
        const uint64_t result = c.callExport();
        if (c.introduced == 0) {
            EXPECT_EQ(1u, api.calls.size());
            EXPECT_TRUE(capture.records().empty());
            continue;
        }
        EXPECT_TRUE(api.calls.empty());
        EXPECT_EQ(c.failureBits, result);
        ASSERT_EQ(1u, capture.records().size());
        EXPECT_EQ(std::string("Exception thrown in GLES32Api::") + c.entryPoint + " -> refused by the recording API",
                  capture.records()[0].message);
    }
}

struct ThrowCase {
    const char* name;
    // Installed as the hook that runs on entry and given the entry point's name. The exception
    // thus starts inside the API object, after the trace and the version check.
    void (*raise)(const std::string&);
    const char* messageStart;
};

// Combines the recording fixture with a parameter, so each kind of exception runs on the same
// context setup.
class FrameExceptions : public FramePassThrough, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(FrameExceptions, AreLoggedOnceAndTheFailureValueReturned)
{
    LogCapture capture(50000);
    api.beforeEntry = GetParam().raise;
    for (const FrameCase& c : frameCases()) {
        SCOPED_TRACE(c.exportName);
        reset();
        capture.clear();
        EXPECT_EQ(c.failureBits, c.callExport());
        ASSERT_EQ(1u, capture.records().size());
        const frametest::LogRecord& r = capture.records()[0];
        EXPECT_EQ(50000, r.level);
        EXPECT_EQ(c.signature, r.function);
        // A standard exception brings its own text, which the record must repeat. Any other type
        // has none, so the record gives the entry point and a line number instead. The two kinds
        // are logged from different lines.
        if (std::string(GetParam().name) == "Standard") {
            EXPECT_EQ(std::string("Exception thrown in GLES32Api::") + c.entryPoint + " -> boom in " + c.entryPoint,
                      r.message);
            EXPECT_EQ(int(c.exceptionLine), r.line);
        } else {
            EXPECT_EQ(std::string("Exception of unexpected type thrown in GLES32Api::") + c.entryPoint + " (" +
                          c.entryPoint + " " + std::to_string(c.otherExceptionLine) + ")",
                      r.message);
            EXPECT_EQ(int(c.otherExceptionLine), r.line);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FrameExceptions,
    ::testing::Values(ThrowCase{"Standard", [](const std::string& n) { throw std::runtime_error("boom in " + n); }, ""},
                      ThrowCase{"Other", [](const std::string&) { throw 42; }, ""}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) { return info.param.name; });

// A logger that throws while the wrapper reports an exception: the export
// still returns its failure value instead of letting the exception out.
class ThrowingAppender : public log4cplus::Appender {
public:
    // log4cplus wants this call in the destructor of the most derived appender, so that the
    // appender is closed while its overrides still exist.
    ~ThrowingAppender() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent&) override { throw std::runtime_error("appender broke"); }
};

TEST_F(FramePassThrough, FailureWhileLoggingAnExceptionStaysInside)
{
    LogCapture capture(50000);
    log4cplus::Logger logger = LoggingManager::get(LOG_GLES);
    log4cplus::SharedAppenderPtr broken(new ThrowingAppender);
    logger.addAppender(broken);
    // The first exception leads the wrapper to log, and the appender then throws a second one from
    // inside that report.
    api.beforeEntry = [](const std::string&) { throw std::runtime_error("first"); };
    for (const FrameCase& c : frameCases()) {
        SCOPED_TRACE(c.exportName);
        EXPECT_EQ(c.failureBits, c.callExport());
    }
    // The logger is shared across the process, so an appender left on it would go on throwing in
    // later tests.
    logger.removeAppender(broken);
}

// Two threads, each with its own current context, call side by side; every
// call reaches the API object of the caller's own context.
TEST(FrameThreads, EachThreadReachesItsOwnContext)
{
    // The API factory is process-wide and the two contexts may end in either order, so it is saved
    // here and put back after both threads have joined.
    const gles::GlesApiFactory savedFactory = gles::getGlesApiFactory();
    RecordingGlesApi apis[2];
    std::mutex setup;
    std::atomic<int> ready{0};
    std::atomic<bool> failed{false};
    constexpr GLuint CALLS = 2000;
    auto worker = [&](int k) {
        std::unique_ptr<RecordingContext> context;
        {
            // Contexts are made, and their API objects created, one at a time.
            std::lock_guard<std::mutex> lock(setup);
            context.reset(new RecordingContext(&apis[k], 2, 0));
            if (!context->ok())
                failed = true;
            else
                emulGLESv2_glStencilMask(0x80000000u | k);
        }
        // Counted on failure too, and the wait also ends once failed is set, so neither thread can
        // be left spinning. Otherwise both begin their calls at about the same time.
        ++ready;
        while (ready < 2 && !failed)
            std::this_thread::yield();
        for (GLuint i = 0; i < CALLS && !failed; ++i)
            emulGLESv2_glStencilMask((GLuint(k) << 16) | i);
        // Tearing down takes the same lock as setting up, and happens on the thread that made the
        // context. The other thread may still be in its call loop.
        std::lock_guard<std::mutex> lock(setup);
        context.reset();
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    gles::setGlesApiFactory(savedFactory);
    ASSERT_FALSE(failed);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        // One setup call plus 2000 from the loop. The setup mask has the top bit set; the loop
        // masks hold the thread number above bit 16 and the counter below, which at 2000 never
        // reaches it. A call that went to the wrong context would therefore show up in the value
        // or the count.
        ASSERT_EQ(CALLS + 1, apis[k].calls.size());
        EXPECT_EQ(0x80000000u | k, apis[k].calls[0].args.at(0));
        for (GLuint i = 0; i < CALLS; ++i)
            ASSERT_EQ((uint64_t(k) << 16) | i, apis[k].calls[i + 1].args.at(0));
    }
}

} // namespace
