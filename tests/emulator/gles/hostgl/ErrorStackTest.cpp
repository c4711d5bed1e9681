/*
 * Drives gles::OneElementErrorStack through short sequences of results and checks the two values
 * it holds: the error that popCallResult hands out and the most recent result that lastResult
 * reports. The parameterised suite replays the steps of a Case and then compares both values and
 * the captured log lines. Two separate tests cover an appender that throws and a threshold that
 * hides the messages. All of them set LoggingManager::expectedLevel, which is shared by the whole
 * process, so each test sets the level it needs first.
 */
#include "gles/ErrorStack.h"
#include "gles/LoggingManager.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <log4cplus/appender.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Step {
    char op; // 'a' add, 'p' pop (expects `value`)
    // For 'a' this is the result passed in; for 'p' it is the value the pop must return, and
    // `override` is ignored.
    GLenum value;
    bool override;
};

struct Case {
    // Becomes the test name suffix, so it must be unique within the suite and hold only letters
    // and digits.
    const char* name;
    std::vector<Step> steps;
    // The two expectations can differ: after GL_INVALID_VALUE and then a plain 0, the last result
    // is 0 but the pop still returns GL_INVALID_VALUE.
    GLenum lastAfter;
    GLenum popAfter;
    std::vector<std::string> logged;
};

class ErrorSlot : public ::testing::TestWithParam<Case> {
protected:
    // 40000 is log4cplus's ERROR level, at which the slot logs; at 50000 (FATAL) its lines are
    // dropped.
    void SetUp() override { LoggingManager::expectedLevel = 40000; }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }
};

TEST_P(ErrorSlot, KeepsFirstErrorAndLastResult)
{
    const Case& c = GetParam();
    vorn::test::LogCapture log("libGLESv2");
    gles::OneElementErrorStack slot;
    for (const Step& s : c.steps) {
        if (s.op == 'a')
            slot.addCallResult(s.value, s.override);
        else
            EXPECT_EQ(s.value, slot.popCallResult());
    }
    // lastResult has to be read before the pop, because popping resets both values to 0.
    EXPECT_EQ(c.lastAfter, slot.lastResult());
    EXPECT_EQ(c.popAfter, slot.popCallResult());
    EXPECT_EQ(0u, slot.lastResult()) << "pop clears the last result too";
    EXPECT_EQ(0u, slot.popCallResult());
    std::vector<std::string> logged;
    // The number after addCallResult is replaced by N, so the expected lines do not depend on it.
    for (const std::string& m : log.messages())
        logged.push_back(std::regex_replace(m, std::regex("^GLES: \\(addCallResult [0-9]+\\)"), "GLES: (addCallResult N)"));
    EXPECT_EQ(c.logged, logged);
    for (const auto& r : log.records())
        EXPECT_EQ(log4cplus::ERROR_LOG_LEVEL, r.level);
}

// Builds the normalised line for one result. The code is printed in hex without a prefix, so
// GL_INVALID_ENUM without override gives "result = 500, override = false".
std::string line(GLenum e, bool o)
{
    char buf[128];
    snprintf(buf, sizeof buf, "GLES: (addCallResult N) OneElementErrorStack::addCallResult(result = %x, override = %s)",
             e, o ? "true" : "false");
    return buf;
}

// A result of 0 adds no expected line, even with override: ZeroOverrideClears makes two calls but
// lists one message, and its pop returns 0.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ErrorSlot,
    ::testing::Values(
        Case{"Fresh", {}, 0, 0, {}},
        Case{"FirstSticks", {{'a', GL_INVALID_ENUM, false}, {'a', GL_INVALID_VALUE, false}}, GL_INVALID_VALUE,
             GL_INVALID_ENUM, {line(GL_INVALID_ENUM, false), line(GL_INVALID_VALUE, false)}},
        Case{"OverrideReplaces", {{'a', GL_INVALID_ENUM, false}, {'a', GL_INVALID_OPERATION, true}},
             GL_INVALID_OPERATION, GL_INVALID_OPERATION,
             {line(GL_INVALID_ENUM, false), line(GL_INVALID_OPERATION, true)}},
        Case{"SuccessAfterErrorKeepsFlag", {{'a', GL_INVALID_VALUE, false}, {'a', 0, false}}, 0, GL_INVALID_VALUE,
             {line(GL_INVALID_VALUE, false)}},
        Case{"ZeroOverrideClears", {{'a', GL_INVALID_VALUE, false}, {'a', 0, true}}, 0, 0,
             {line(GL_INVALID_VALUE, false)}},
        Case{"PopThenNewError",
             {{'a', GL_OUT_OF_MEMORY, false}, {'p', GL_OUT_OF_MEMORY, false}, {'a', GL_INVALID_ENUM, false}},
             GL_INVALID_ENUM, GL_INVALID_ENUM, {line(GL_OUT_OF_MEMORY, false), line(GL_INVALID_ENUM, false)}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace

namespace {

class FailingAppender : public log4cplus::Appender {
public:
    // log4cplus needs destructorImpl in the derived destructor, while this class's close can still
    // be called.
    ~FailingAppender() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent&) override { throw std::runtime_error("appender failed"); }
};

// The slot must store the result before it logs: the appender's exception leaves addCallResult,
// yet both values are already set.
TEST(ErrorSlotLogging, FailureWhileLoggingLeavesTheSlotUpdated)
{
    LoggingManager::expectedLevel = 40000;
    log4cplus::Logger logger = log4cplus::Logger::getInstance("libGLESv2");
    log4cplus::SharedAppenderPtr appender(new FailingAppender);
    logger.addAppender(appender);
    gles::OneElementErrorStack slot;
    EXPECT_THROW(slot.addCallResult(GL_INVALID_VALUE, false), std::runtime_error);
    // Loggers are shared by name across the process, so an appender left here would also throw in
    // later tests that log to "libGLESv2".
    logger.removeAppender(appender);
    LoggingManager::expectedLevel = 50000;
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), slot.lastResult());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), slot.popCallResult());
}

TEST(ErrorSlotLogging, DefaultThresholdWritesNothing)
{
    LoggingManager::expectedLevel = 50000;
    vorn::test::LogCapture log("libGLESv2");
    gles::OneElementErrorStack slot;
    slot.addCallResult(GL_INVALID_ENUM, true);
    EXPECT_TRUE(log.records().empty());
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), slot.popCallResult());
}

} // namespace
