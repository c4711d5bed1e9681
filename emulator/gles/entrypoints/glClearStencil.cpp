#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glClearStencil(GLint s)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glClearStencil(s=[%d])", __func__, __LINE__, s);
    hostBackendCommitChanges(m_context);
    m_context.glProxy()->glClearStencil(s);
    if (desktopAccepted(m_context)) {
        m_context.setStencilClear(s);
    }
}

} // namespace gles
