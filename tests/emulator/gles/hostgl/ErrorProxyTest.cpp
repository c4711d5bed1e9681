#include "gl_error_proxy/GLErrorProxy.h"
#include "gl_recording/RecordingGLApi.h"
#include "gles/ErrorStack.h"
#include "gles/LoggingManager.h"

#include "GuardedBytes.h"
#include "LogCapture.h"

#include <log4cplus/appender.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gles::test::RecordingGLApi;

class ErrorProxy : public ::testing::Test {
protected:
    void TearDown() override { LoggingManager::expectedLevel = 50000; }

    std::shared_ptr<RecordingGLApi> driver = std::make_shared<RecordingGLApi>();
    gles::OneElementErrorStack slot;
    GLErrorProxy proxy{driver, slot};
};

TEST_F(ErrorProxy, ForwardsThenReadsTheDriverErrorOnceAndRecordsZeroToo)
{
    slot.addCallResult(GL_INVALID_VALUE, false);
    proxy.glDrawArrays(GL_TRIANGLES, -1, 3);
    ASSERT_EQ((std::vector<std::string>{"glDrawArrays", "glGetError"}), driver->callNames());
    EXPECT_EQ((std::vector<uint64_t>{GL_TRIANGLES, ~uint64_t(0), 3}), driver->calls[0].args);
    EXPECT_EQ(0u, slot.lastResult()) << "a successful call sets the last result to 0";
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), slot.popCallResult()) << "and leaves the pending error";
}

TEST_F(ErrorProxy, SequencesOfCallsKeepFirstErrorAndEachLastResult)
{
    struct Step {
        GLenum driverError;
        GLenum lastAfter;
    };
    const Step steps[] = {{GL_INVALID_ENUM, GL_INVALID_ENUM}, {0, 0}, {GL_INVALID_OPERATION, GL_INVALID_OPERATION}};
    for (const Step& s : steps) {
        if (s.driverError)
            driver->failWith("glEnable", s.driverError);
        else
            driver->failWith("glEnable", 0);
        proxy.glEnable(GL_BLEND);
        EXPECT_EQ(s.lastAfter, slot.lastResult());
        EXPECT_EQ(0u, driver->pendingError()) << "the driver's flag is consumed after every call";
    }
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), proxy.glGetError());
    EXPECT_EQ(0u, proxy.glGetError());
    EXPECT_EQ(6u, driver->calls.size()) << "the proxy's glGetError never asks the driver";
}

TEST_F(ErrorProxy, ValueResultsPassThroughWithAndWithoutError)
{
    struct Case {
        const char* name;
        std::function<uint64_t()> call;
        uint64_t scripted;
    };
    const Case cases[] = {
        {"glIsBuffer", [&] { return uint64_t(proxy.glIsBuffer(3)); }, GL_TRUE},
        {"glGetUniformLocation", [&] { return uint64_t(int64_t(proxy.glGetUniformLocation(1, "u"))); },
         uint64_t(int64_t(-1))},
        {"glMapBufferRange",
         [&] { return uint64_t(reinterpret_cast<uintptr_t>(proxy.glMapBufferRange(GL_ARRAY_BUFFER, 0, 4, 0))); },
         0x7f0012345678ULL},
        {"glFenceSync", [&] { return uint64_t(reinterpret_cast<uintptr_t>(proxy.glFenceSync(0x9117, 0))); },
         0x5000ULL},
        {"glCreateShader", [&] { return uint64_t(proxy.glCreateShader(0x1234)); }, 0},
    };
    for (const Case& c : cases) {
        for (GLenum error : {GLenum(0), GLenum(GL_INVALID_ENUM)}) {
            SCOPED_TRACE(std::string(c.name) + (error ? " failing" : " succeeding"));
            driver->setResult(c.name, c.scripted);
            driver->failWith(c.name, error);
            EXPECT_EQ(c.scripted, c.call());
            EXPECT_EQ(error, slot.lastResult());
            slot.popCallResult();
        }
    }
}

TEST_F(ErrorProxy, ExceptionFromNextLeavesTheSlotAsItWas)
{
    slot.addCallResult(GL_INVALID_VALUE, false);
    slot.addCallResult(GL_OUT_OF_MEMORY, false);
    driver->setMissing("glScissor");
    EXPECT_THROW(proxy.glScissor(0, 0, 1, 1), std::bad_function_call);
    EXPECT_TRUE(driver->calls.empty()) << "no error is read after a call that threw";
    EXPECT_EQ(GLenum(GL_OUT_OF_MEMORY), slot.lastResult());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), slot.popCallResult());
}

// An appender that fails as a logging facility might (out of memory, say).
class ThrowingAppender : public log4cplus::Appender {
public:
    ~ThrowingAppender() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent&) override { throw std::runtime_error("appender failed"); }
};

TEST_F(ErrorProxy, ErrorReadButNotTracedIsNotRecorded)
{
    struct Case {
        const char* name;
        const char* missing;   // function that throws std::bad_function_call, or null
        bool loggingThrows;
        std::vector<std::string> driverCalls;
    };
    const Case cases[] = {
        {"glGetError missing", "glGetError", false, {"glScissor"}},
        {"trace throws", nullptr, true, {"glScissor", "glGetError"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto driver = std::make_shared<RecordingGLApi>();
        gles::OneElementErrorStack slot;
        GLErrorProxy proxy(driver, slot);
        slot.addCallResult(GL_INVALID_ENUM, false);
        slot.addCallResult(GL_OUT_OF_MEMORY, false);
        if (c.missing)
            driver->setMissing(c.missing);
        driver->failWith("glScissor", GL_INVALID_VALUE);
        log4cplus::Logger logger = log4cplus::Logger::getInstance("libGLESv2");
        log4cplus::SharedAppenderPtr appender(new ThrowingAppender);
        if (c.loggingThrows) {
            LoggingManager::expectedLevel = 0;
            logger.addAppender(appender);
        }
        bool threw = false;
        try {
            proxy.glScissor(0, 0, -1, 1);
        } catch (const std::bad_function_call&) {
            threw = c.missing != nullptr;
        } catch (const std::runtime_error&) {
            threw = c.loggingThrows;
        }
        logger.removeAppender(appender);
        LoggingManager::expectedLevel = 50000;
        EXPECT_TRUE(threw) << "the exception reaches the caller unchanged";
        EXPECT_EQ(c.driverCalls, driver->callNames());
        EXPECT_EQ(GLenum(GL_OUT_OF_MEMORY), slot.lastResult()) << "nothing recorded";
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), slot.popCallResult());
    }
}

TEST_F(ErrorProxy, AvailabilityQuestionsGoToNextAndLeaveTheSlot)
{
    driver->versions = {30, 33};
    driver->extensions = {"GL_ARB_robustness"};
    slot.addCallResult(GL_INVALID_ENUM, false);
    EXPECT_TRUE(proxy.hasVersion(33));
    EXPECT_FALSE(proxy.hasVersion(43));
    EXPECT_TRUE(proxy.hasExtension("GL_ARB_robustness"));
    EXPECT_FALSE(proxy.hasExtension("GL_ARB_texture_storage"));
    EXPECT_TRUE(driver->calls.empty());
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), proxy.glGetError());
}

TEST_F(ErrorProxy, DefaultVerbosityWritesNothingButRecords)
{
    vorn::test::LogCapture log("libGLESv2");
    driver->failWith("glClear", GL_INVALID_VALUE);
    proxy.glClear(0xFFFFFFFF);
    EXPECT_TRUE(log.records().empty());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), slot.lastResult());
}

TEST_F(ErrorProxy, SurvivesItsSlotOnDestruction)
{
    auto ownSlot = std::make_unique<gles::OneElementErrorStack>();
    auto own = std::make_unique<GLErrorProxy>(driver, *ownSlot);
    const long before = driver.use_count();
    ownSlot.reset();
    own.reset();
    EXPECT_EQ(before - 1, driver.use_count()) << "destruction only releases next";
}

class ErrorProxyMessages : public ErrorProxy {
protected:
    void SetUp() override { LoggingManager::expectedLevel = 0; }

    // The trace, then the slot's own ERROR line.
    void expectMessage(const std::string& function, GLenum error, const std::string& text)
    {
        ASSERT_EQ(2u, log->records().size()) << function;
        const auto& trace = log->records()[0];
        EXPECT_EQ(text, trace.message);
        EXPECT_EQ(log4cplus::TRACE_LOG_LEVEL, trace.level);
        EXPECT_EQ("build/emulator/gen/generated/gl_error_proxy", trace.file);
        EXPECT_NE(std::string::npos, log->records()[1].message.find("addCallResult(result = "));
        EXPECT_EQ(error, slot.lastResult());
    }
    std::unique_ptr<vorn::test::LogCapture> log;
};

TEST_F(ErrorProxyMessages, FollowTheArgumentFormats)
{
    struct Case {
        const char* function;
        GLenum error;
        std::function<void(GLErrorProxy&)> call;
        std::string text;
    };
    const Case cases[] = {
        {"glDrawArrays", GL_INVALID_OPERATION, [](GLErrorProxy& p) { p.glDrawArrays(GL_TRIANGLES, 0, 3); },
         "GL PROXY (error = 502, function = glDrawArrays(4, 0, 3))"},
        {"glLoadIdentity", GL_OUT_OF_MEMORY, [](GLErrorProxy& p) { p.glLoadIdentity(); },
         "GL PROXY (error = 505, function = glLoadIdentity)"},
        {"glPushMatrix", GL_STACK_OVERFLOW, [](GLErrorProxy& p) { p.glPushMatrix(); },
         "GL PROXY (error = 503, function = glPushMatrix)"},
        {"glUniform1i", GL_INVALID_OPERATION, [](GLErrorProxy& p) { p.glUniform1i(-1, 2); },
         "GL PROXY (error = 502, function = glUniform1i(ffffffff, 2))"},
        {"glVertex2s", GL_INVALID_OPERATION, [](GLErrorProxy& p) { p.glVertex2s(-2, 3); },
         "GL PROXY (error = 502, function = glVertex2s(fffffffe, 3))"},
        {"glColorMask", GL_INVALID_OPERATION, [](GLErrorProxy& p) { p.glColorMask(GL_TRUE, 0, 255, 0); },
         "GL PROXY (error = 502, function = glColorMask(1, 0, ff, 0))"},
        {"glNamedProgramLocalParameter4fEXT", GL_INVALID_VALUE,
         [](GLErrorProxy& p) { p.glNamedProgramLocalParameter4fEXT(1, 0x8620, 2, 0.5f, -1.0f, 2.25f, 0.0f); },
         "GL PROXY (error = 501, function = glNamedProgramLocalParameter4fEXT(1, 8620, 2, 0.500000, -1.000000, "
         "2.250000, 0.000000))"},
        {"glBufferData", GL_OUT_OF_MEMORY,
         [](GLErrorProxy& p) { p.glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr(1) << 32) + 16, nullptr, 0x88E4); },
         "GL PROXY (error = 505, function = glBufferData(8892, 10, (nil), 88e4))"},
        {"glBindBufferRange", GL_INVALID_VALUE,
         [](GLErrorProxy& p) { p.glBindBufferRange(0x8A11, 0, 1, -16, (GLsizeiptr(1) << 32) + 64); },
         "GL PROXY (error = 501, function = glBindBufferRange(8a11, 0, 1, fffffff0, 40))"},
        {"glClientWaitSync", GL_INVALID_VALUE,
         [](GLErrorProxy& p) { p.glClientWaitSync(reinterpret_cast<GLsync>(uintptr_t(0x1100000022ULL)), 1, ~GLuint64(0)); },
         "GL PROXY (error = 501, function = glClientWaitSync(22, 1, ffffffff))"},
        {"glGetAttribLocation", GL_INVALID_OPERATION, [](GLErrorProxy& p) { p.glGetAttribLocation(9, "a_position"); },
         "GL PROXY (error = 502, function = glGetAttribLocation(9, a_position))"},
        {"glCopyImageSubData", GL_INVALID_ENUM,
         [](GLErrorProxy& p) { p.glCopyImageSubData(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); },
         "GL PROXY (error = 500, function = glCopyImageSubData(1, 2, 3, 4, 5, 6, 7, 8, 9, a, b, c, d, e, f))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        log = std::make_unique<vorn::test::LogCapture>("libGLESv2");
        driver->failWith(c.function, c.error);
        c.call(proxy);
        expectMessage(c.function, c.error, c.text);
        log.reset();
    }
}

TEST_F(ErrorProxyMessages, EveryFailingCallIsTracedAndGlGetErrorWritesNothing)
{
    log = std::make_unique<vorn::test::LogCapture>("libGLESv2");
    driver->failWith("glEnable", GL_INVALID_ENUM);
    proxy.glEnable(0xFFFF);
    driver->failWith("glEnable", GL_INVALID_OPERATION);
    proxy.glEnable(0xFFFE);
    std::vector<std::string> traces;
    for (const auto& r : log->records())
        if (r.level == log4cplus::TRACE_LOG_LEVEL)
            traces.push_back(r.message);
    EXPECT_EQ((std::vector<std::string>{"GL PROXY (error = 500, function = glEnable(ffff))",
                                        "GL PROXY (error = 502, function = glEnable(fffe))"}),
              traces);
    const std::size_t written = log->records().size();
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), proxy.glGetError());
    EXPECT_EQ(written, log->records().size());
}

TEST_F(ErrorProxyMessages, RecordCarriesTheMembersSignature)
{
    log = std::make_unique<vorn::test::LogCapture>("libGLESv2");
    driver->failWith("glFenceSync", GL_INVALID_ENUM);
    proxy.glFenceSync(0, 0);
    expectMessage("glFenceSync", GL_INVALID_ENUM, "GL PROXY (error = 500, function = glFenceSync(0, 0))");
    EXPECT_EQ("virtual __GLsync* GLErrorProxy::glFenceSync(GLenum, GLbitfield)", log->records()[0].function);
}

TEST_F(ErrorProxyMessages, ArraysOfTextsArePointers)
{
    static const GLchar* const sources[] = {"void main(){}"};
    log = std::make_unique<vorn::test::LogCapture>("libGLESv2");
    driver->failWith("glShaderSource", GL_INVALID_VALUE);
    proxy.glShaderSource(1, 1, sources, nullptr);
    char text[128];
    snprintf(text, sizeof text, "GL PROXY (error = 501, function = glShaderSource(1, 1, %p, (nil)))",
             static_cast<const void*>(sources));
    expectMessage("glShaderSource", GL_INVALID_VALUE, text);
}

TEST_F(ErrorProxyMessages, OutputBufferIsReadAfterTheCallWithinItsSize)
{
    // 16 nonzero bytes right before an inaccessible page, no zero byte.
    vorn::test::GuardedBytes buffer("0123456789abcdef", 16);
    GLsizei length = 0;
    log = std::make_unique<vorn::test::LogCapture>("libGLESv2");
    driver->failWith("glGetShaderInfoLog", GL_INVALID_VALUE);
    proxy.glGetShaderInfoLog(4, 16, &length, buffer.data());
    char text[160];
    snprintf(text, sizeof text, "GL PROXY (error = 501, function = glGetShaderInfoLog(4, 10, %p, 0123456789abcdef))",
             static_cast<void*>(&length));
    expectMessage("glGetShaderInfoLog", GL_INVALID_VALUE, text);
}

TEST_F(ErrorProxyMessages, OutputBufferTheDriverFilledShowsItsText)
{
    char buffer[32] = "stale";
    driver->setHandler("glGetProgramInfoLog", [](const gles::test::RecordedGLCall& c) {
        std::strcpy(c.asPointer<char>(3), "link failed");
    });
    log = std::make_unique<vorn::test::LogCapture>("libGLESv2");
    driver->failWith("glGetProgramInfoLog", GL_INVALID_OPERATION);
    proxy.glGetProgramInfoLog(2, sizeof buffer, nullptr, buffer);
    expectMessage("glGetProgramInfoLog", GL_INVALID_OPERATION,
                  "GL PROXY (error = 502, function = glGetProgramInfoLog(2, 20, (nil), link failed))");
}

TEST_F(ErrorProxyMessages, BuffersThatMayNotBeReadAreNotRead)
{
    vorn::test::GuardedBytes empty("", 0); // points right at the inaccessible page
    struct Case {
        GLsizei size;
        char* buffer;
        const char* shown;
    };
    const Case cases[] = {{0, nullptr, "(null)"}, {0, empty.data(), ""}, {-1, empty.data(), ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        log = std::make_unique<vorn::test::LogCapture>("libGLESv2");
        driver->failWith("glGetShaderSource", GL_INVALID_VALUE);
        proxy.glGetShaderSource(1, c.size, nullptr, c.buffer);
        char size[16];
        snprintf(size, sizeof size, "%x", unsigned(c.size));
        expectMessage("glGetShaderSource", GL_INVALID_VALUE,
                      std::string("GL PROXY (error = 501, function = glGetShaderSource(1, ") + size + ", (nil), " +
                          c.shown + "))");
        log.reset();
    }
}

TEST_F(ErrorProxyMessages, LengthDelimitedLabelShowsAtMostItsLength)
{
    vorn::test::GuardedBytes label("abc", 3);
    log = std::make_unique<vorn::test::LogCapture>("libGLESv2");
    driver->failWith("glObjectLabel", GL_INVALID_ENUM);
    proxy.glObjectLabel(GL_BUFFER, 7, 3, label.data());
    expectMessage("glObjectLabel", GL_INVALID_ENUM, "GL PROXY (error = 500, function = glObjectLabel(82e0, 7, 3, abc))");
}

} // namespace
