#include "gles/LoggingManager.h"

#include <log4cplus/configurator.h>
#include <log4cplus/initializer.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/logger.h>

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace {
// Filled by this file's static initialiser, before library_init runs.
struct LabelsHolder {
    LabelsHolder()
    {
        LOG_LABELS_MAP = new std::map<LogID, std::string>{
            {LOG_EGL, "libEGL"},
            {LOG_GLES, "libGLESv2"},
            {LOG_GL_BRIDGE, "GL-BRIDGE"},
            {LOG_GL_PROXY, "GL-PROXY"},
        };
    }
    ~LabelsHolder()
    {
        delete LOG_LABELS_MAP;
        LOG_LABELS_MAP = nullptr;
    }
};

// Exists only so the library can write the configurator's own property set.
class LoggerConfigurator : public log4cplus::PropertyConfigurator {
public:
    using log4cplus::PropertyConfigurator::PropertyConfigurator;
    ~LoggerConfigurator() override = default;
    log4cplus::helpers::Properties& props() { return properties; }
};
} // namespace

std::map<LogID, std::string>* LOG_LABELS_MAP = nullptr;
static LabelsHolder s_labelsHolder;

int32_t LoggingManager::expectedLevel = 50000;
int32_t LoggingManager::expectedGlLevel = 50000;

int32_t LogVerbosity::resolve(const char* word)
{
    static const std::map<std::string, int32_t> levels = {
        {"OFF", 60000}, {"FATAL", 50000}, {"ERROR", 40000}, {"WARNING", 30000},
        {"INFO", 20000}, {"DEBUG", 10000}, {"TRACE", 0},
    };
    if (!word)
        return 50000;
    auto it = levels.find(word);
    return it == levels.end() ? 50000 : it->second;
}

void LoggingManager::initialize()
{
    log4cplus::initialize();
    log4cplus::Hierarchy& hierarchy = log4cplus::Logger::getDefaultHierarchy();
    {
        LoggerConfigurator configurator(LOG4CPLUS_TEXT(""), hierarchy, 0);
        configurator.props().setProperty(LOG4CPLUS_TEXT("rootLogger"), LOG4CPLUS_TEXT("ERROR, STDERR"));
        configurator.props().setProperty(LOG4CPLUS_TEXT("appender.STDERR"),
                                         LOG4CPLUS_TEXT("log4cplus::ConsoleAppender"));
        configurator.props().setProperty(LOG4CPLUS_TEXT("appender.STDERR.logToStdErr"), LOG4CPLUS_TEXT("1"));
        configurator.configure();
    }
    expectedLevel = LogVerbosity::resolve(std::getenv("VORN_EMULATOR_APP_VERBOSITY"));
    expectedGlLevel = LogVerbosity::resolve(std::getenv("VORN_EMULATOR_GL_VERBOSITY"));
}

namespace {
// The four loggers never change once created, so their handles are kept
// rather than looked up by name (under log4cplus's lock) on every record.
std::array<log4cplus::Logger, 4>& cachedLoggers()
{
    static std::array<log4cplus::Logger, 4> loggers = {
        log4cplus::Logger::getInstance(LOG_LABELS_MAP->at(LOG_EGL)),
        log4cplus::Logger::getInstance(LOG_LABELS_MAP->at(LOG_GLES)),
        log4cplus::Logger::getInstance(LOG_LABELS_MAP->at(LOG_GL_BRIDGE)),
        log4cplus::Logger::getInstance(LOG_LABELS_MAP->at(LOG_GL_PROXY)),
    };
    return loggers;
}
} // namespace

log4cplus::Logger& LoggingManager::prepared(LogID id)
{
    if (!LOG_LABELS_MAP || id < LOG_EGL || id > LOG_GL_PROXY)
        throw std::out_of_range("map::at");
    log4cplus::Logger& logger = cachedLoggers()[id];
    const int32_t level = id == LOG_GL_BRIDGE ? 0 : id == LOG_GL_PROXY ? expectedGlLevel : expectedLevel;
    // Written only when it differs, so threads logging side by side do not
    // keep stealing the logger's cache line from each other.
    if (logger.getLogLevel() != level)
        logger.setLogLevel(level);
    return logger;
}

log4cplus::Logger LoggingManager::get(LogID id)
{
    return prepared(id);
}
