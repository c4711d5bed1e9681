#pragma once
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdint>
#include <map>
#include <string>

enum LogID : int32_t {
    LOG_EGL = 0,       // "libEGL"
    LOG_GLES = 1,      // "libGLESv2"
    LOG_GL_BRIDGE = 2, // "GL-BRIDGE"
    LOG_GL_PROXY = 3,  // "GL-PROXY"
};

extern std::map<LogID, std::string>* LOG_LABELS_MAP;

class LogVerbosity {
public:
    static int32_t resolve(const char* word);
};

class LoggingManager {
public:
    static void initialize();
    static log4cplus::Logger get(LogID id);
    // The same logger, threshold set the same way, handed out in place: the
    // log statements below test it without copying the shared handle (a
    // non-const reference, so log4cplus's macros take no copy either).
    static log4cplus::Logger& prepared(LogID id);
    // Whether a record of the level would pass the threshold prepared() puts
    // on the logger: the check every OpenGL ES call makes, a load and a
    // compare, before anything of log4cplus is touched.
    static bool enabled(LogID id, int32_t level)
    {
        return level >= (id == LOG_GL_BRIDGE ? 0 : id == LOG_GL_PROXY ? expectedGlLevel : expectedLevel);
    }

    // Set by initialize() while the library loads, before any ES call. A
    // later change goes through setThresholds: an ES call that hits its
    // thread's cache takes the hit for "not tracing" and tests no level.
    static int32_t expectedLevel;
    static int32_t expectedGlLevel;
    // Sets both and makes every thread's ES call cache miss (defined with
    // that cache).
    static void setThresholds(int32_t level, int32_t glLevel);
};

// Loads and unloads of the library (Init).
extern "C" void library_init();
extern "C" void library_exit();
extern uintptr_t libVornEmulatorHandle;

// One log statement: the message is formatted only when the level passes,
// and carries file, line and the enclosing function's full signature.
#define VORN_LOG(id, LEVEL, ...)                                                         \
    do {                                                                                 \
        if (__builtin_expect(LoggingManager::enabled(id, log4cplus::LEVEL##_LOG_LEVEL), 0)) \
            LOG4CPLUS_##LEVEL##_FMT(LoggingManager::prepared(id), __VA_ARGS__);          \
    } while (0)
#define VORN_FATAL(id, ...) VORN_LOG(id, FATAL, __VA_ARGS__)
#define VORN_ERROR(id, ...) VORN_LOG(id, ERROR, __VA_ARGS__)
#define VORN_WARNING(id, ...) VORN_LOG(id, WARN, __VA_ARGS__)
#define VORN_INFO(id, ...) VORN_LOG(id, INFO, __VA_ARGS__)
#define VORN_DEBUG(id, ...) VORN_LOG(id, DEBUG, __VA_ARGS__)
#define VORN_TRACE(id, ...) VORN_LOG(id, TRACE, __VA_ARGS__)
