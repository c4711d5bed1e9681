#pragma once
#include <cstdint>

namespace gles {
class IGlesContext;
}

namespace khrdebug {

using MessageId = uint32_t;

enum MessageSeverity : int32_t {
    HIGH = 0,
    MEDIUM = 1,
    LOW = 2,
    NOTIFICATION = 3,
};

} // namespace khrdebug

// Posts a message of type ERROR and source API to the context's KHR_debug
// store when its debug output is enabled; never fails towards the caller.
void logMessageKhr(const gles::IGlesContext& context, const khrdebug::MessageId& id,
                   const khrdebug::MessageSeverity& severity, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
