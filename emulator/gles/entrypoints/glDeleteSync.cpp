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

void GLES32Api::glDeleteSync(GLsync sync)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDeleteSync(sync=[%p])", __func__, __LINE__, static_cast<void*>(sync));
    hostBackendCommitChanges(m_context);
    if (refuseSyncOnEs2(m_context, __func__, 9107, "glDeleteSync() unsupported for GLES20 contexts")) {
        return;
    }
    ISharedContext& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    if (sync == nullptr) {
        return;
    }
    const std::shared_ptr<ISyncObject> object = shared.getSyncObject(sync);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 8505, MEDIUM,
                    "GLES: (%s %i) Could not find sync object descriptor for sync object [%p]", __func__, __LINE__,
                    static_cast<void*>(sync));
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    m_context.glProxy()->glDeleteSync(sync);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    VORN_REPORT(INFO, m_context, 10071, NOTIFICATION, "GLES: (%s %i) Removing sync object [%p]",
                "_on_successful_delete_sync_call", __LINE__, static_cast<void*>(sync));
    shared.releaseSyncObject(m_context, object);
    shared.eraseSyncObject(sync);
}

} // namespace gles
