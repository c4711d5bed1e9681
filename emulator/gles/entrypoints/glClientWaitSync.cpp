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

GLenum GLES32Api::glClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glClientWaitSync(sync=[%p] flags=[0x%x] timeout=[%llu])", __func__, __LINE__,
               static_cast<void*>(sync), flags, static_cast<unsigned long long>(timeout));
    hostBackendCommitChanges(m_context);
    if (refuseSyncOnEs2(m_context, __func__, 9088, "glClientWaitSync() not supported for GL ES 2.0 contexts!", true)) {
        return GL_WAIT_FAILED;
    }
    if (flags != 0 && flags != GL_SYNC_FLUSH_COMMANDS_BIT) {
        VORN_REPORT(ERROR, m_context, 12370, MEDIUM, "GLES: (%s %i) Unsupported flags combination requested [%d]",
                    __func__, __LINE__, int(flags));
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return GL_WAIT_FAILED;
    }
    GLenum result = GL_WAIT_FAILED;
    auto gl = m_context.getGLFunctionProxy();
    waitOnSync(m_context, sync, __func__, [&] { result = gl->glClientWaitSync(sync, flags, timeout); });
    return result;
}

} // namespace gles
