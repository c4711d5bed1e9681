// One validation failure reported three ways: log line, KHR_debug message,
// GL error.
#include "ApiCoreTestSupport.h"

#include "gles/EntrypointsShared.h"
#include "gles/khrdebug/KhrDebugLog.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using gles::test::ApiContext;

namespace {

const int ERROR_LEVEL = 40000;

struct Reporting : ::testing::Test {
    ApiContext ctx;
    vorn::test::LogCapture log{"libGLESv2"};

    void SetUp() override { LoggingManager::expectedLevel = 0; }

    std::vector<std::string> errorLines() const
    {
        std::vector<std::string> lines;
        for (const auto& r : log.records()) {
            // The error slot writes a line of its own for every error.
            if (r.level == ERROR_LEVEL && r.message.rfind("GLES: (report", 0) == 0) {
                lines.push_back(r.message);
            }
        }
        return lines;
    }
};

struct Seen {
    std::thread::id thread;
    std::vector<GLuint> ids;
};

void GL_APIENTRY onMessage(GLenum, GLenum, GLuint id, GLenum, GLsizei, const GLchar*, const void* user)
{
    auto* seen = static_cast<Seen*>(const_cast<void*>(user));
    seen->thread = std::this_thread::get_id();
    seen->ids.push_back(id);
}

} // namespace

TEST_F(Reporting, LogsPostsAndRecordsOneError)
{
    gles::glErrorAndLog(*ctx.context, GL_INVALID_ENUM, "Target is invalid", "reportingFunction", 42);
    EXPECT_EQ((std::vector<std::string>{"GLES: (reportingFunction 42) Target is invalid"}), errorLines());
    ASSERT_EQ(1u, ctx.store().numMessages());
    EXPECT_EQ(khrdebug::Message(0x2011, khrdebug::MessageSource::API, khrdebug::MessageType::ERROR, khrdebug::MEDIUM,
                                "GLES: (reportingFunction 42) Target is invalid"),
              ctx.store().popMessage());
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), ctx.error());
}

TEST_F(Reporting, DisabledOutputStillLogsAndRecords)
{
    ctx.context->filterControl().disable();
    gles::glErrorAndLog(*ctx.context, GL_INVALID_VALUE, "Width is negative", "reportSize", 7);
    EXPECT_TRUE(ctx.store().empty());
    EXPECT_EQ(1u, errorLines().size());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), ctx.error());
}

TEST_F(Reporting, FirstErrorStaysPending)
{
    gles::glErrorAndLog(*ctx.context, GL_INVALID_ENUM, "a", "reportA", 1);
    gles::glErrorAndLog(*ctx.context, GL_INVALID_VALUE, "b", "reportB", 2);
    EXPECT_EQ(2u, ctx.store().numMessages());
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), ctx.error());
    EXPECT_EQ(0u, ctx.error());
}

TEST_F(Reporting, LongTextsAreCutTo511CharactersInTheMessageOnly)
{
    const std::string text(600, 't');
    gles::glErrorAndLog(*ctx.context, GL_INVALID_VALUE, text.c_str(), "reportLong", 3);
    const std::string full = "GLES: (reportLong 3) " + text;
    EXPECT_EQ(std::vector<std::string>{full}, errorLines());
    EXPECT_EQ(full.substr(0, 511), ctx.store().popMessage().text);

    logMessageKhr(*ctx.context, 0x2182, khrdebug::HIGH, "%s", text.c_str());
    const khrdebug::Message posted = ctx.store().popMessage();
    EXPECT_EQ(text.substr(0, 511), posted.text);
    EXPECT_EQ(0x2182u, posted.id);
    EXPECT_EQ(khrdebug::HIGH, posted.severity);
}

TEST_F(Reporting, CallbackRunsOnTheReportingThreadAndKeepsNothing)
{
    Seen seen;
    ctx.store().setCallback(onMessage, &seen);
    gles::glErrorAndLog(*ctx.context, GL_INVALID_OPERATION, "busy", "reportBusy", 9);
    EXPECT_EQ(std::vector<GLuint>{0x2011}, seen.ids);
    EXPECT_EQ(std::this_thread::get_id(), seen.thread);
    EXPECT_TRUE(ctx.store().empty());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), ctx.error());
}
