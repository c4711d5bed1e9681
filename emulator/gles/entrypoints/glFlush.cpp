#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/FramebufferShared.h"

namespace gles {

void GLES32Api::glFlush()
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glFlush()", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    mrtt_do_a_flush_call_resolve_check(m_context);
    m_context.glProxy()->glFlush();
}

} // namespace gles
