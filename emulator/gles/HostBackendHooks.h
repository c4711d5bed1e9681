#pragma once

#include "gles/IGlesContext.h"
#include "gles/TextureStateGeneration.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace gles {

class IGlesContext;
class ITextureObject;

// What the context tells the host texture backend and the EGL-image support
// about its life. Those services register their handlers here; until they
// do, the calls do nothing.
struct ContextLifecycleHandlers {
    // After the first make-current: register the context, then push its
    // pending texture state.
    void (*onContextCreated)(IGlesContext& context) = nullptr;
    void (*commitChanges)(IGlesContext& context) = nullptr;
    // First thing in the context's release.
    void (*onContextDeleted)(IGlesContext& context) = nullptr;
    // Last thing in the context's release: what the EGL-image support made
    // for the context (it reads the EGL-image default texture).
    void (*externalDeinit)(IGlesContext& context) = nullptr;
    // The desktop name that the backend keeps for an ES texture.
    unsigned int (*textureGLid)(IGlesContext& context, const std::shared_ptr<const ITextureObject>& texture) = nullptr;
};

void setContextLifecycleHandlers(const ContextLifecycleHandlers& handlers);

void hostBackendContextCreated(IGlesContext& context);
void hostBackendContextDeleted(IGlesContext& context);
void eglImageContextReleased(IGlesContext& context);
// The commit through the registered backend.
void hostBackendCommitChangesRegistered(IGlesContext& context);

// Whether the context's desktop texture state is already up to date on
// this thread.
inline bool hostBackendCommitted(const IGlesContext& context)
{
    // The thread's stamp is read by name, not through a reference: a
    // reference's null check is answered from flags that the linker's
    // rewrite of the thread-local address no longer sets.
    return hostCommitStamp.context == &context &&
           hostCommitStamp.generation == hostCommitStamp.group->current();
}

// What the entry points call near their start: the host backend brings the
// context's desktop texture state up to date. The check for nothing to send
// is inline, so that the common case makes no call.
inline void hostBackendCommitChanges(IGlesContext& context)
{
    if (hostBackendCommitted(context))
        return;
    hostBackendCommitChangesRegistered(context);
}
// The desktop name of an ES texture; 0 while no backend is registered.
unsigned int hostBackendTextureGLid(IGlesContext& context, const std::shared_ptr<const ITextureObject>& texture);

} // namespace gles
