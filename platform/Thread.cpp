#include "platform/Thread.h"

#include <pthread.h>
#include <stdexcept>

namespace platform {

static_assert(sizeof(pthread_t) <= sizeof(ThreadID), "pthread_t must fit a thread id");

ThreadID Thread::createThread(void* (*start)(void*), void* argument)
{
    pthread_t t;
    if (pthread_create(&t, nullptr, start, argument) != 0)
        throw std::runtime_error("Unable to create thread");
    return static_cast<ThreadID>(t);
}

bool Thread::waitForThreadToTerminate(ThreadID id)
{
    if (pthread_join(static_cast<pthread_t>(id), nullptr) != 0)
        throw std::runtime_error("Failed waiting for thread to terminate");
    return true;
}

ThreadID Thread::getCurrentThreadID()
{
    return static_cast<ThreadID>(pthread_self());
}

} // namespace platform
