#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glClearDepthf(GLfloat depth)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glClearDepthf(depth=[%f])", __func__, __LINE__, depth);
    hostBackendCommitChanges(m_context);
    depth = clampUnit(depth);
    m_context.glProxy()->glClearDepth(double(depth));
    if (desktopAccepted(m_context)) {
        m_context.setDepthClear(depth);
    }
}

} // namespace gles
