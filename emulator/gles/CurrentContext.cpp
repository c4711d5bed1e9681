#include "gles/CurrentContext.h"

#include "gles/TextureStateGeneration.h"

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
    // What other threads changed in the context while it was current there
    // moved no generation.
    noteContextTextureStateChanged();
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
