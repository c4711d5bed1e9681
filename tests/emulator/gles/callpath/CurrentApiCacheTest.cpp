// The entry wrappers keep the thread's current API object between calls; each
// change of the current context must reach them. A stale object shows as an
// error recorded in the wrong context, or as a version gate of the wrong
// context.
#include <gtest/gtest.h>

#include "../api/FrameTestSupport.h"
#include "../context/ContextTestSupport.h"
#include "XDisplay.h"
#include "egl_proxy/egl_proxy.h"
#include "gles3x_proxy/gles3x_proxy.h"
#include "gles/LoggingManager.h"

#include <X11/Xlib.h>

#include <string>
#include <thread>

namespace {

const GLenum NO_SUCH_CAPABILITY = 0xFFFF;

class CurrentApiCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = vorn::test::ensureXDisplay();
        ASSERT_FALSE(name.empty());
        x = vorn::test::openXDisplay(name.c_str());
        ASSERT_NE(nullptr, x);
        display = EGL::eglGetDisplay(x);
        ASSERT_TRUE(EGL::eglInitialize(display, nullptr, nullptr));
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        ASSERT_TRUE(EGL::eglChooseConfig(display, configAttributes, &config, 1, &count));
        ASSERT_EQ(1, count);
        const EGLint size[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
        surface = EGL::eglCreatePbufferSurface(display, config, size);
        ASSERT_NE(EGL_NO_SURFACE, surface);
        EGL::eglBindAPI(EGL_OPENGL_ES_API);
        for (EGLint major : {2, 3}) {
            const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, major, EGL_NONE};
            EGLContext& context = major == 2 ? es20 : es30;
            context = EGL::eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
            ASSERT_NE(EGL_NO_CONTEXT, context);
        }
    }
    void TearDown() override
    {
        if (display == EGL_NO_DISPLAY)
            return;
        EGL::eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        for (EGLContext context : {es20, es30})
            if (context != EGL_NO_CONTEXT)
                EGL::eglDestroyContext(display, context);
        if (surface != EGL_NO_SURFACE)
            EGL::eglDestroySurface(display, surface);
    }
    void makeCurrent(EGLContext context)
    {
        const EGLSurface s = context == EGL_NO_CONTEXT ? EGL_NO_SURFACE : surface;
        ASSERT_TRUE(EGL::eglMakeCurrent(display, s, s, context));
    }

    ::Display* x = nullptr;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext es20 = EGL_NO_CONTEXT;
    EGLContext es30 = EGL_NO_CONTEXT;
};

// glIsVertexArray belongs to ES 3.0: a 2.0 context refuses it with
// GL_INVALID_OPERATION. Each step follows a switch, after calls that filled
// the cache for the context before.
TEST_F(CurrentApiCache, FollowsEachMakeCurrent)
{
    struct Step {
        const char* context;
        GLenum versionGate;
    };
    const Step steps[] = {{"3.0", GL_NO_ERROR}, {"2.0", GL_INVALID_OPERATION}, {"3.0", GL_NO_ERROR},
                          {"2.0", GL_INVALID_OPERATION}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.context);
        makeCurrent(std::string(step.context) == "3.0" ? es30 : es20);
        EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        GLES::glIsVertexArray(0);
        EXPECT_EQ(step.versionGate, GLES::glGetError());
        // An ES 2.0 call lands in this context's error slot.
        GLES::glEnable(NO_SUCH_CAPABILITY);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
    }
}

// After a release, calls find no context: they log the FATAL line and reach
// no context's error slot.
TEST_F(CurrentApiCache, ForgetsTheContextOnReleaseAndReleaseThread)
{
    for (bool releaseThread : {false, true}) {
        SCOPED_TRACE(releaseThread ? "eglReleaseThread" : "eglMakeCurrent without context");
        std::thread([&] {
            makeCurrent(es30);
            GLES::glEnable(NO_SUCH_CAPABILITY);
            EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
            if (releaseThread)
                EXPECT_TRUE(EGL::eglReleaseThread());
            else
                makeCurrent(EGL_NO_CONTEXT);
            frametest::LogCapture capture(50000); // FATAL
            GLES::glEnable(NO_SUCH_CAPABILITY);
            ASSERT_EQ(1u, capture.records().size());
            EXPECT_EQ("Exception thrown in GLES32Api::glEnable -> FATAL: No EGL context available for type "
                      "GLES32Api when calling glEnable",
                      capture.records()[0].message);
        }).join();
        makeCurrent(es30);
        EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        makeCurrent(EGL_NO_CONTEXT);
    }
}

// Tracing switched on after the object was cached still traces every call.
TEST_F(CurrentApiCache, TracesOnceTracingIsOn)
{
    makeCurrent(es30);
    GLES::glGetError();
    frametest::LogCapture capture(0); // TRACE
    GLES::glGetError();
    bool traced = false;
    for (const frametest::LogRecord& r : capture.records())
        traced = traced || r.message.find("CALLING glGetError") != std::string::npos;
    EXPECT_TRUE(traced);
}

// Records of one logger for the capture's lifetime, off the console.
class LoggerCapture {
public:
    explicit LoggerCapture(LogID id) : m_logger(LoggingManager::get(id)), m_appender(new frametest::CaptureAppender)
    {
        m_logger.setAdditivity(false);
        m_logger.addAppender(log4cplus::SharedAppenderPtr(m_appender));
    }
    ~LoggerCapture()
    {
        m_logger.removeAppender(log4cplus::SharedAppenderPtr(m_appender));
        m_logger.setAdditivity(true);
    }
    bool has(const std::string& text) const
    {
        for (const frametest::LogRecord& r : m_appender->records)
            if (r.message.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    log4cplus::Logger m_logger;
    frametest::CaptureAppender* m_appender;
};

// Either logger switched to TRACE after calls filled the cache: the next
// call of each function is traced by the frame, by its entry point and by
// the desktop interface, as with tracing on from the start. Each function
// is one whose common path reads no level of its own once the cache hits.
TEST_F(CurrentApiCache, EitherTraceSwitchedOnAfterCachingIsWritten)
{
    makeCurrent(es30);
    const int32_t quiet = 50000; // FATAL
    struct Function {
        const char* name;
        void (*call)(int round);
        // The entry point's own trace, and whether the call reaches the
        // desktop interface.
        const char* ownTrace;
        bool desktop;
    };
    const Function functions[] = {
        {"glEnable", [](int) { GLES::glEnable(GL_BLEND); }, "glEnable(cap=[0xbe2])", true},
        {"glCheckFramebufferStatus", [](int) { GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER); },
         "glCheckFramebufferStatus(target=[0x8d40])", true},
        {"glScissor", [](int round) { GLES::glScissor(round, 0, 4, 4); }, nullptr, true},
        // Two desktop calls, the proxy's path chosen once at the start.
        {"glBindFramebuffer", [](int) { GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0); },
         "glBindFramebuffer(target=[0x8d40] framebuffer=[0])", true},
        {"glGetError", [](int) { GLES::glGetError(); }, nullptr, false},
    };
    int round = 1;
    for (bool desktopTrace : {false, true}) {
        for (const Function& f : functions) {
            SCOPED_TRACE(std::string(f.name) + (desktopTrace ? ", GL-PROXY at TRACE" : ", libGLESv2 at TRACE"));
            // The same version set as every function above: the second call
            // hits the cache.
            LoggingManager::setThresholds(quiet, quiet);
            GLES::glDisable(GL_BLEND);
            GLES::glDisable(GL_BLEND);
            LoggerCapture frame(LOG_GLES);
            LoggerCapture desktop(LOG_GL_PROXY);
            LoggingManager::setThresholds(desktopTrace ? quiet : 0, desktopTrace ? 0 : quiet);
            f.call(round++);
            LoggingManager::setThresholds(quiet, quiet);
            if (desktopTrace) {
                if (f.desktop)
                    EXPECT_TRUE(desktop.has(std::string("NATIVE CALL GL::") + f.name));
            } else {
                EXPECT_TRUE(frame.has(std::string("CALLING ") + f.name + " (" + f.name + " "));
                if (f.ownTrace != nullptr)
                    EXPECT_TRUE(frame.has(f.ownTrace));
            }
            EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        }
    }
}

// A context whose desktop interface is not the native one: its calls keep
// to the error proxy's own members after the cache is filled, each reaches
// the interface, and an error the interface reports after a call is the
// application's.
TEST_F(CurrentApiCache, AContextOverAnotherDesktopInterfaceKeepsEveryCall)
{
    gles::test::ScriptedDriver driver;
    EGLContext scripted = EGL_NO_CONTEXT;
    {
        gles::test::DriverInstallation installed(driver);
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                           EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        ASSERT_TRUE(EGL::eglChooseConfig(display, configAttributes, &config, 1, &count));
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        scripted = EGL::eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
        ASSERT_NE(EGL_NO_CONTEXT, scripted);
        // The proxy is made at the first make-current.
        makeCurrent(scripted);
    }
    const size_t binds = driver.gl->count("glBindFramebuffer");
    const size_t scissors = driver.gl->count("glScissor");
    const size_t checks = driver.gl->count("glCheckFramebufferStatus");
    for (int i = 0; i < 3; ++i) {
        GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLES::glScissor(i, 0, 4, 4);
        GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    EXPECT_EQ(binds + 3, driver.gl->count("glBindFramebuffer"));
    EXPECT_EQ(scissors + 3, driver.gl->count("glScissor"));
    EXPECT_EQ(checks + 3, driver.gl->count("glCheckFramebufferStatus"));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    driver.gl->raiseError(GL_INVALID_VALUE);
    GLES::glScissor(0, 0, 4, 4);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    makeCurrent(EGL_NO_CONTEXT);
    EXPECT_TRUE(EGL::eglDestroyContext(display, scripted));
}

} // namespace
