#pragma once
#include <cstdint>

namespace platform {

typedef uint64_t ThreadID;

class Thread {
public:
    static ThreadID createThread(void* (*start)(void*), void* argument);
    static bool waitForThreadToTerminate(ThreadID id);
    static ThreadID getCurrentThreadID();
};

} // namespace platform
