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
    // log statements below test it without copying the shared handle.
    static const log4cplus::Logger& prepared(LogID id);

    static int32_t expectedLevel;
    static int32_t expectedGlLevel;
};

// Loads and unloads of the library (Init).
extern "C" void library_init();
extern "C" void library_exit();
extern uintptr_t libVornEmulatorHandle;

// One log statement: the message is formatted only when the level passes,
// and carries file, line and the enclosing function's full signature.
#define VORN_LOG(id, LEVEL, ...) LOG4CPLUS_##LEVEL##_FMT(LoggingManager::prepared(id), __VA_ARGS__)
#define VORN_FATAL(id, ...) VORN_LOG(id, FATAL, __VA_ARGS__)
#define VORN_ERROR(id, ...) VORN_LOG(id, ERROR, __VA_ARGS__)
#define VORN_WARNING(id, ...) VORN_LOG(id, WARN, __VA_ARGS__)
#define VORN_INFO(id, ...) VORN_LOG(id, INFO, __VA_ARGS__)
#define VORN_DEBUG(id, ...) VORN_LOG(id, DEBUG, __VA_ARGS__)
#define VORN_TRACE(id, ...) VORN_LOG(id, TRACE, __VA_ARGS__)
