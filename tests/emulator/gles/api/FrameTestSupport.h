#pragma once
// Shared by the tests of the OpenGL ES entry frame: a log4cplus appender that
// keeps every record of "libGLESv2", and a real EGL context, current on the
// calling thread, whose API object is the recording one.
#include <gtest/gtest.h>

#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles_frame_testing/RecordingGlesApi.h"

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <EGL/egl.h>

#include <memory>
#include <string>
#include <vector>

namespace frametest {

struct LogRecord {
    int level;
    std::string message;
    std::string file;
    int line;
    std::string function;
};

class CaptureAppender : public log4cplus::Appender {
public:
    std::vector<LogRecord> records;
    ~CaptureAppender() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        records.push_back({event.getLogLevel(), event.getMessage(), event.getFile(), event.getLine(),
                           event.getFunction()});
    }
};

// Installs a capture on "libGLESv2" at the given threshold for its lifetime;
// the records do not reach the console meanwhile.
class LogCapture {
public:
    explicit LogCapture(int level)
        : m_savedLevel(LoggingManager::expectedLevel)
        , m_logger(LoggingManager::get(LOG_GLES))
        , m_appender(new CaptureAppender)
    {
        LoggingManager::setThresholds(level, LoggingManager::expectedGlLevel);
        m_logger.setAdditivity(false);
        m_logger.addAppender(log4cplus::SharedAppenderPtr(m_appender));
    }
    ~LogCapture()
    {
        m_logger.removeAppender(log4cplus::SharedAppenderPtr(m_appender));
        m_logger.setAdditivity(true);
        LoggingManager::setThresholds(m_savedLevel, LoggingManager::expectedGlLevel);
        LoggingManager::get(LOG_GLES);
    }
    std::vector<LogRecord>& records() { return m_appender->records; }
    void clear() { m_appender->records.clear(); }

private:
    int m_savedLevel;
    log4cplus::Logger m_logger;
    CaptureAppender* m_appender;
};

// A pbuffer context of the requested ES version made current through the
// EGL wrappers; its API object is 'api' (installed through the context's
// API factory for the context's lifetime), or the library's own when 'api'
// is null.
class RecordingContext {
public:
    RecordingContext(gles::test::RecordingGlesApi* api, int major, int minor);
    ~RecordingContext();
    bool ok() const { return m_context != EGL_NO_CONTEXT; }
    // The current OpenGL ES context, as the wrappers find it.
    static gles::IGlesContext& current();

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
};

} // namespace frametest
