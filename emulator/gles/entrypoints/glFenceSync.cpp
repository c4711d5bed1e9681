#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/ISyncObject.h"
#include "gles/LogAndPost.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
#include "gles/entrypoints/SyncShared.h"

namespace gles {

GLsync GLES32Api::glFenceSync(GLenum condition, GLbitfield flags)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glFenceSync(condition=[0x%x] flags=[0x%x])", __func__, __LINE__, condition,
               flags);
    hostBackendCommitChanges(m_context);
    if (refuseSyncOnEs2(m_context, __func__, 9248, "glFenceSync() not supported for GLES2.0 contexts")) {
        return nullptr;
    }
    ISharedContext& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    if (condition != GL_SYNC_GPU_COMMANDS_COMPLETE) {
        VORN_REPORT(ERROR, m_context, 8451, MEDIUM, "GLES: (%s %i) Condition [%d] is invalid.", __func__, __LINE__,
                    int(condition));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return nullptr;
    }
    if (flags != 0) {
        VORN_REPORT(ERROR, m_context, 8752, MEDIUM, "GLES: (%s %i) Flags is not 0. [%d]", __func__, __LINE__,
                    int(flags));
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return nullptr;
    }
    GLsync sync = m_context.glProxy()->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return sync;
    }
    if (shared.getSyncObject(sync)) {
        VORN_REPORT(ERROR, m_context, 12645, MEDIUM,
                    "GLES: (%s %i) WARNING: Sync object [%p] already exists. This implies a disastrous GL/GLES "
                    "desync! Overriding",
                    "_on_successful_gl_fence_sync_call", __LINE__, static_cast<void*>(sync));
    }
    shared.setSyncObject(sync, ISyncObject::create(sync, GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    return sync;
}

} // namespace gles
