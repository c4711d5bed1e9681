// Every export called on a thread without a current context: the failure
// value of its function and exactly one FATAL record, which names the
// function, nothing at all under OFF.
#include "FrameTestSupport.h"

#include "XDisplay.h"
#include "gles_frame_testing/FrameCases.h"

#include <map>
#include <string>

namespace {

using frametest::LogCapture;
using gles::test::FrameCase;
using gles::test::frameCases;

// The text names the entry point and not the export, so a call through an alias is logged under
// the name of the function it stands for.
std::string missingContextText(const FrameCase& c)
{
    return std::string("Exception thrown in GLES32Api::") + c.entryPoint +
           " -> FATAL: No EGL context available for type GLES32Api when calling " + c.entryPoint;
}

// The level is the logging threshold. The record is FATAL at 50000, so it passes thresholds 0 and
// 50000 but not 60000.
struct LevelCase {
    const char* name;
    int level;
    bool logged;
};

class NoContext : public ::testing::TestWithParam<LevelCase> {};

// Even at level 0 there is just one record: the lookup of the context fails before the call would
// be traced.
TEST_P(NoContext, EveryExportReturnsItsFailureValueAndLogsOnce)
{
    LogCapture capture(GetParam().level);
    for (const FrameCase& c : frameCases()) {
        SCOPED_TRACE(c.exportName);
        capture.clear();
        EXPECT_EQ(c.failureBits, c.callExport());
        if (!GetParam().logged) {
            EXPECT_TRUE(capture.records().empty());
            continue;
        }
        ASSERT_EQ(1u, capture.records().size()) << capture.records().front().message;
        const frametest::LogRecord& r = capture.records().front();
        EXPECT_EQ(50000, r.level);
        EXPECT_EQ(missingContextText(c), r.message);
        EXPECT_EQ(c.signature, r.function);
        EXPECT_EQ(int(c.exceptionLine), r.line);
        EXPECT_EQ(gles::test::FRAME_SOURCE_NAME, r.file);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, NoContext,
                         ::testing::Values(LevelCase{"Fatal", 50000, true}, LevelCase{"Trace", 0, true},
                                           LevelCase{"Off", 60000, false}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return info.param.name; });

// The other test compares results with the failure values of the case table; here some are written
// out by hand. A signed -1 fills all 64 bits when widened, while the unsigned block index fills
// only the lower 32.
TEST(NoContext, SpotValuesOfTheFailureTable)
{
    LogCapture capture(60000);
    const std::map<std::string, uint64_t> expected = {
        {"glGetUniformLocation", ~0ull},   {"glGetAttribLocation", ~0ull}, {"glGetFragDataLocation", ~0ull},
        {"glGetUniformBlockIndex", 0xFFFFFFFFull}, {"glUnmapBuffer", 1},   {"glUnmapBufferOES", 1},
        {"glClientWaitSync", 0x911D},      {"glClientWaitSyncAPPLE", 0},   {"glGetProgramResourceLocation", 0},
        {"glGetProgramResourceIndex", 0},  {"glIsBuffer", 0},              {"glMapBuffer", 0},
        {"glFenceSync", 0},                {"glGetString", 0},             {"glCreateShader", 0},
    };
    std::size_t seen = 0;
    for (const FrameCase& c : frameCases()) {
        auto it = expected.find(c.exportName);
        if (it == expected.end())
            continue;
        ++seen;
        SCOPED_TRACE(c.exportName);
        EXPECT_EQ(it->second, c.callExport());
    }
    // A name in the map that matches no export would otherwise go untested without a sign.
    EXPECT_EQ(expected.size(), seen);
}

// The same calls in a child process, on the library's own console output.
int callEveryExport(void* level)
{
    // The library's console logging, as its load sets it up.
    LoggingManager::initialize();
    // Set after initialize, so that the requested level is in place when the calls start. The zero
    // returned at the end is what the parent checks for.
    LoggingManager::expectedLevel = *static_cast<int*>(level);
    for (const FrameCase& c : frameCases())
        c.callExport();
    return 0;
}

// Counts matches that do not overlap, since the search goes on behind each match. The text
// searched for must not be empty, or the position would never advance.
std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST(NoContextConsole, OneFatalLinePerCallAndNothingUnderOff)
{
    std::string output;
    int fatal = 50000;
    ASSERT_EQ(0, vorn::test::runInChild(&callEveryExport, &fatal, &output));
    // As many line ends as calls means that nothing else was printed, neither traces nor extra
    // lines.
    EXPECT_EQ(frameCases().size(), occurrences(output, "\n"));
    EXPECT_EQ(0u, occurrences(output, "CALLING"));
    for (const FrameCase& c : frameCases()) {
        // Every export's line once; an alias's line names the suffixed function.
        const std::size_t calls = std::string(c.exportName) == c.entryPoint ? 1 : 0;
        // An alias logs the same line as its main export, so that line is expected once plus once
        // per alias. A function with one alias must show up twice. Rows that are aliases
        // themselves are skipped, being counted with their main export.
        std::size_t aliases = 0;
        for (const FrameCase& other : frameCases())
            if (other.entryPoint == std::string(c.entryPoint) && other.exportName != std::string(c.exportName))
                ++aliases;
        // The newline in the search text makes sure that the message ends there.
        if (calls)
            EXPECT_EQ(1 + aliases, occurrences(output, missingContextText(c) + "\n")) << c.exportName;
    }

    int off = 60000;
    output.clear();
    ASSERT_EQ(0, vorn::test::runInChild(&callEveryExport, &off, &output));
    EXPECT_EQ("", output);
}

} // namespace
