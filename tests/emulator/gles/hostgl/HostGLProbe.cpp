// Loads the desktop GL library the way the emulator does, in a fresh
// process (the loader reads LD_LIBRARY_PATH only at start), and prints what
// it found.
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/Imports.h"
#include "gles/LoggingManager.h"

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Counts the function table's missing-symbol messages, written only while
// a proxy is being built, and the FATAL report that no library opened.
class TableCheckCounter : public log4cplus::Appender {
public:
    ~TableCheckCounter() override { destructorImpl(); }
    void close() override {}
    int count = 0;
    int unopened = 0;

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& e) override
    {
        count += e.getMessage().find("Couldn't find symbol") != std::string::npos;
        unopened += e.getLogLevel() == log4cplus::FATAL_LOG_LEVEL &&
                    e.getMessage().find("No desktop OpenGL library could be opened") != std::string::npos;
    }
};

} // namespace

int main(int argc, char** argv)
{
    LoggingManager::initialize();
    LoggingManager::expectedLevel = 40000; // both kinds of missing-symbol message; stderr is discarded
    TableCheckCounter* counter = new TableCheckCounter;
    log4cplus::Logger::getInstance("libGLESv2").addAppender(log4cplus::SharedAppenderPtr(counter));
    const bool filenameFirst = argc > 1 && std::strcmp(argv[1], "filename-first") == 0;
    std::string filename;
    if (filenameFirst) {
        filename = gles::GLES30Imports::getNativeLibraryFilename();
        std::printf("checksBeforeHandle=%d\n", counter->count);
    }
    auto proxy = gles::GLES30Imports::getNativeLibraryHandle();
    auto again = gles::GLES30Imports::getNativeLibraryHandle();
    if (!filenameFirst)
        filename = gles::GLES30Imports::getNativeLibraryFilename();
    std::printf("filename=%s\n", filename.c_str());
    std::printf("same=%d\n", proxy && proxy == again);
    std::printf("version10=%d\n", proxy->hasVersion(10));
    try {
        std::printf("glGetError=%x\n", proxy->glGetError());
    } catch (const std::bad_function_call&) {
        std::printf("glGetError=missing\n");
    }
    std::printf("checks=%d\n", counter->count);
    std::printf("unopened=%d\n", counter->unopened);
    return 0;
}
