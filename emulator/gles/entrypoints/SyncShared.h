#pragma once
#include "gles/GLESTypes.h"

namespace gles {

class IGlesContext;

// The 2.0 refusal of a sync entry point: the text at its level with the
// override error; true when the context is a 2.0 one.
bool refuseSyncOnEs2(IGlesContext& context, const char* function, unsigned id, const char* text, bool fatal = false);

// The two waits: look the handle up under the share group's lock, hold a
// usage count across the blocking desktop call made with the lock left,
// and give it back when the handle is still recorded afterwards. wait runs
// only for a recorded handle; the result is whether it was one.
template <typename Wait>
bool waitOnSync(IGlesContext& context, GLsync sync, const char* function, Wait wait);

} // namespace gles

#include "gles/ISharedContext.h"
#include "gles/ISyncObject.h"
#include "gles/LogAndPost.h"
#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "platform/CriticalSection.h"

namespace gles {

template <typename Wait>
bool waitOnSync(IGlesContext& context, GLsync sync, const char* function, Wait wait)
{
    ISharedContext& shared = *context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    const std::shared_ptr<ISyncObject> object = shared.getSyncObject(sync);
    if (!object) {
        VORN_REPORT(ERROR, context, 10272, MEDIUM, "GLES: (%s %i) Sync [%p] is not a valid sync object.", function,
                    __LINE__, static_cast<void*>(sync));
        context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return false;
    }
    object->incUsageCount();
    lock.leave();
    wait();
    lock.reenter();
    if (const std::shared_ptr<ISyncObject> still = shared.getSyncObject(sync)) {
        shared.releaseSyncObject(context, still);
    }
    lock.leave();
    return true;
}

} // namespace gles
