/*
 * Checks which log records get through for given environment variables and thresholds. Tests that
 * set these run their logging in a child process, since both are process-wide and would otherwise
 * leak into later tests. The child writes marked records for each logger, and the parent searches
 * the captured output for the marks. The numeric logger ids in the marks tie the two sides
 * together, so the formats in the child functions and the searched strings must change together.
 */
#include "gles/LoggingManager.h"

#include "XDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A null member leaves the variable unset, while "" sets it to an empty string; the matrix tests
// both.
struct Env {
    const char* app;
    const char* gl;
};

int logEverything(void* arg)
{
    auto* env = static_cast<Env*>(arg);
    // Clears whatever the child inherited, so a setting in the developer's shell cannot alter a
    // case. This has to come before initialize.
    unsetenv("VORN_EMULATOR_APP_VERBOSITY");
    unsetenv("VORN_EMULATOR_GL_VERBOSITY");
    if (env->app)
        setenv("VORN_EMULATOR_APP_VERBOSITY", env->app, 1);
    if (env->gl)
        setenv("VORN_EMULATOR_GL_VERBOSITY", env->gl, 1);
    LoggingManager::initialize();
    const LogID ids[] = {LOG_EGL, LOG_GLES, LOG_GL_BRIDGE, LOG_GL_PROXY};
    for (LogID id : ids) {
        VORN_TRACE(id, "mark %d TRACE", static_cast<int>(id));
        VORN_DEBUG(id, "mark %d DEBUG", static_cast<int>(id));
        VORN_INFO(id, "mark %d INFO", static_cast<int>(id));
        VORN_WARNING(id, "mark %d WARNING", static_cast<int>(id));
        VORN_ERROR(id, "mark %d ERROR", static_cast<int>(id));
        VORN_FATAL(id, "mark %d FATAL", static_cast<int>(id));
    }
    return 0;
}

// Which records of one logger reached stderr, as a string of level initials.
std::string passed(const std::string& out, int id)
{
    // Levels are tried from lowest to highest, so the result has a fixed order: a logger at
    // WARNING gives "WEF".
    std::string result;
    for (const char* level : {"TRACE", "DEBUG", "INFO", "WARNING", "ERROR", "FATAL"}) {
        std::string mark = "mark " + std::to_string(id) + " " + level;
        if (out.find(mark) != std::string::npos)
            result += level[0];
    }
    return result;
}

// Unset, empty and unknown words all give FATAL, and matching is by exact spelling: "debug" and
// "WARN" count as unknown. The app variable governs EGL and GLES, the GL variable only the proxy,
// and the bridge passes everything in each row.
TEST(Logging, VerbosityMatrix)
{
    const std::string all = "TDIWEF";
    struct Case {
        Env env;
        std::string app, bridge, gl;
    } cases[] = {
        {{nullptr, nullptr}, "F", all, "F"},
        {{"OFF", nullptr}, "", all, "F"},
        {{"FATAL", nullptr}, "F", all, "F"},
        {{"ERROR", nullptr}, "EF", all, "F"},
        {{"WARNING", nullptr}, "WEF", all, "F"},
        {{"INFO", nullptr}, "IWEF", all, "F"},
        {{"DEBUG", nullptr}, "DIWEF", all, "F"},
        {{"TRACE", nullptr}, all, all, "F"},
        {{"debug", nullptr}, "F", all, "F"},
        {{"WARN", nullptr}, "F", all, "F"},
        {{"", nullptr}, "F", all, "F"},
        {{nullptr, "TRACE"}, "F", all, all},
        {{nullptr, "OFF"}, "F", all, ""},
        {{"INFO", "ERROR"}, "IWEF", all, "EF"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::string("app=") + (c.env.app ? c.env.app : "<unset>") +
                     " gl=" + (c.env.gl ? c.env.gl : "<unset>"));
        std::string out;
        ASSERT_EQ(vorn::test::runInChild(logEverything, &c.env, &out), 0);
        EXPECT_EQ(passed(out, LOG_EGL), c.app);
        EXPECT_EQ(passed(out, LOG_GLES), c.app);
        EXPECT_EQ(passed(out, LOG_GL_BRIDGE), c.bridge);
        EXPECT_EQ(passed(out, LOG_GL_PROXY), c.gl);
    }
}

// The words map to log4cplus level numbers, where a higher number lets less through. "INFO " with
// its trailing blank is not recognised and gets the same 50000 as null.
TEST(Logging, ResolveWords)
{
    EXPECT_EQ(LogVerbosity::resolve(nullptr), 50000);
    EXPECT_EQ(LogVerbosity::resolve("OFF"), 60000);
    EXPECT_EQ(LogVerbosity::resolve("TRACE"), 0);
    EXPECT_EQ(LogVerbosity::resolve("WARNING"), 30000);
    EXPECT_EQ(LogVerbosity::resolve("INFO "), 50000);
}

// The count travels back as the child's exit status. With the default threshold the DEBUG
// statement must not call arg, so FATAL prints "once 1" and 1 is returned; had DEBUG evaluated its
// argument, the result would be 2.
int countFormatting(void*)
{
    unsetenv("VORN_EMULATOR_APP_VERBOSITY");
    LoggingManager::initialize();
    static int evaluated = 0;
    auto arg = [] { return ++evaluated; };
    VORN_DEBUG(LOG_GLES, "never %d", arg());
    VORN_FATAL(LOG_GLES, "once %d", arg());
    return evaluated;
}

TEST(Logging, ArgumentsEvaluatedOnlyWhenEnabled)
{
    std::string out;
    EXPECT_EQ(vorn::test::runInChild(countFormatting, nullptr, &out), 1);
    EXPECT_NE(out.find("once 1"), std::string::npos) << out;
    EXPECT_EQ(out.find("never"), std::string::npos) << out;
}

TEST(Logging, SameLoggerAndUnknownId)
{
    EXPECT_EQ(LoggingManager::get(LOG_EGL).getName(), LoggingManager::get(LOG_EGL).getName());
    EXPECT_EQ(LoggingManager::get(LOG_GL_PROXY).getName(), "GL-PROXY");
    // 7 lies outside the ids in use, and the lookup must throw instead of creating a logger for
    // it.
    EXPECT_THROW(LoggingManager::get(static_cast<LogID>(7)), std::out_of_range);
}

// Thresholds are set again by every log statement: a change of the expected
// level, or a level that someone else put on the logger, is seen by the very
// next record, for the loggers that follow each variable.
int followThresholds(void*)
{
    unsetenv("VORN_EMULATOR_APP_VERBOSITY");
    unsetenv("VORN_EMULATOR_GL_VERBOSITY");
    LoggingManager::initialize();
    struct Step {
        int32_t app, gl;
        int32_t foreign; // put on every logger by hand first; -1 for none
    } steps[] = {
        {50000, 50000, -1}, {0, 50000, -1}, {0, 0, -1},  {50000, 0, -1},
        {50000, 50000, 0},  {0, 0, 60000},  {0, 0, 60000}, {40000, 0, 0},
    };
    const LogID ids[] = {LOG_EGL, LOG_GLES, LOG_GL_BRIDGE, LOG_GL_PROXY};
    int step = 0;
    for (const Step& s : steps) {
        LoggingManager::expectedLevel = s.app;
        LoggingManager::expectedGlLevel = s.gl;
        for (LogID id : ids) {
            // Changes the level through log4cplus itself, bypassing LoggingManager, just before
            // the record is written.
            if (s.foreign >= 0)
                log4cplus::Logger::getInstance(LOG_LABELS_MAP->at(id)).setLogLevel(s.foreign);
            // TRACE is the lowest level, so the record appears only if the threshold in force is
            // 0.
            VORN_TRACE(id, "step %d logger %d", step, static_cast<int>(id));
        }
        ++step;
    }
    return 0;
}

TEST(Logging, ThresholdsFollowEveryChange)
{
    std::string out;
    ASSERT_EQ(vorn::test::runInChild(followThresholds, nullptr, &out), 0);
    // Per step, which of the four loggers let a TRACE record through.
    const char* expected[] = {"..B.", "EGB.", "EGBP", "..BP", "..B.", "EGBP", "EGBP", "..BP"};
    // The bound must match the number of steps in followThresholds and of entries in expected.
    for (int step = 0; step < 8; ++step) {
        SCOPED_TRACE(step);
        std::string seen;
        for (int id = 0; id < 4; ++id) {
            const bool found = out.find("step " + std::to_string(step) + " logger " + std::to_string(id) + "\n") !=
                               std::string::npos;
            seen += found ? "EGBP"[id] : '.';
        }
        EXPECT_EQ(expected[step], seen) << out;
    }
}

// The handle's value is the address of the handle variable itself, a location inside the library.
// This test runs in the test process, not in a child.
TEST(Logging, LibraryInitRecordsItsHandle)
{
    library_init();
    EXPECT_EQ(libVornEmulatorHandle, reinterpret_cast<uintptr_t>(&libVornEmulatorHandle));
}

} // namespace
