/*
 * Makes the GL server wait for a sync object after checking the context version, the flags and the
 * timeout. Flags above 1 and timeouts other than GL_TIMEOUT_IGNORED are refused with
 * GL_INVALID_VALUE before the sync object is touched.
 */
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

void GLES32Api::glWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glWaitSync(sync=[%p] flags=[0x%x] timeout=[%llu])", __func__, __LINE__,
               static_cast<void*>(sync), flags, static_cast<unsigned long long>(timeout));
    hostBackendCommitChanges(m_context);
    if (refuseSyncOnEs2(m_context, __func__, 9494, "glWaitSync() is not supported for GLES2.0 contexts")) {
        return;
    }
    if (flags > 1) {
        VORN_REPORT(ERROR, m_context, 12370, MEDIUM, "GLES: (%s %i) Unsupported flags combination requested [%d]",
                    __func__, __LINE__, int(flags));
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    // A server-side wait has no timeout the application can choose, so the caller must pass this
    // one constant.
    if (timeout != GL_TIMEOUT_IGNORED) {
        VORN_REPORT(ERROR, m_context, 9593, MEDIUM, "GLES: (%s %i) Invalid timeout [%lld] requested", __func__,
                    __LINE__, static_cast<long long>(timeout));
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    auto gl = m_context.getGLFunctionProxy();
    // The driver call is handed to waitOnSync as a callback. It captures the arguments by
    // reference, so it may only run before this function returns.
    waitOnSync(m_context, sync, __func__, [&] { gl->glWaitSync(sync, flags, timeout); });
}

} // namespace gles
