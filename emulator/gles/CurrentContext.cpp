#include "gles/CurrentContext.h"

#include <atomic>

namespace gles {

namespace {
thread_local IGlesContext* currentOnThread = nullptr;
std::atomic<bool> tracked{false};
} // namespace

void setContextCurrentOnThisThread(IGlesContext* context)
{
    tracked.store(true);
    currentOnThread = context;
}

IGlesContext* contextCurrentOnThisThread()
{
    return currentOnThread;
}

bool isCurrentContextTracked()
{
    return tracked.load();
}

} // namespace gles
