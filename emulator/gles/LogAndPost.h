#pragma once
#include "gles/LoggingManager.h"
#include "gles/khrdebug/KhrDebugLog.h"

// Logs on "libGLESv2" at a level (FATAL, ERROR, WARNING, INFO) and posts the
// same text as a KHR_debug message with the id and severity (HIGH, MEDIUM,
// LOW, NOTIFICATION). A macro, so that both carry the caller's line.
#define VORN_REPORT(level, context, id, severity, ...)                      \
    do {                                                                   \
        VORN_##level(LOG_GLES, __VA_ARGS__);                               \
        ::logMessageKhr(context, id, ::khrdebug::severity, __VA_ARGS__);   \
    } while (0)
