#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glDepthMask(GLboolean flag)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDepthMask(flag=[%u])", __func__, __LINE__, unsigned(flag));
    hostBackendCommitChanges(m_context);
    m_context.glProxy()->glDepthMask(flag);
    if (desktopAccepted(m_context)) {
        m_context.setDepthWriteMask(flag != 0 ? 1 : 0);
    }
}

} // namespace gles
