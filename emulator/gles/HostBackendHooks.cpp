#include "gles/HostBackendHooks.h"

#include "gles/EGLImage.h"

namespace gles {

namespace {
ContextLifecycleHandlers& handlers()
{
    static ContextLifecycleHandlers registered;
    return registered;
}
} // namespace

void setContextLifecycleHandlers(const ContextLifecycleHandlers& newHandlers) { handlers() = newHandlers; }

void hostBackendContextCreated(IGlesContext& context)
{
    if (handlers().onContextCreated) {
        handlers().onContextCreated(context);
    }
    if (handlers().commitChanges) {
        handlers().commitChanges(context);
    }
}

void hostBackendContextDeleted(IGlesContext& context)
{
    if (handlers().onContextDeleted) {
        handlers().onContextDeleted(context);
    }
}

void hostBackendCommitChangesRegistered(IGlesContext& context)
{
    if (handlers().commitChanges) {
        handlers().commitChanges(context);
    }
}

unsigned int hostBackendTextureGLid(IGlesContext& context, const std::shared_ptr<const ITextureObject>& texture)
{
    return handlers().textureGLid ? handlers().textureGLid(context, texture) : 0;
}

void eglImageContextReleased(IGlesContext& context)
{
    if (handlers().externalDeinit) {
        handlers().externalDeinit(context);
    } else {
        IEGLImage::instance()->externalDeinit(context);
    }
}

} // namespace gles
