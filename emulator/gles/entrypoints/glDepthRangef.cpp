#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glDepthRangef(GLfloat n, GLfloat f)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDepthRangef(n=[%f] f=[%f])", __func__, __LINE__, n, f);
    hostBackendCommitChanges(m_context);
    // Every ES version clamps the range to [0, 1].
    n = clampUnit(n);
    f = clampUnit(f);
    auto gl = m_context.getGLFunctionProxy();
    if (m_context.getType() != CONTEXT_TYPE_GLES20 && m_context.supportsExtension(IGlesContext::ES2_COMPATIBILITY)) {
        gl->glDepthRangef(n, f);
    } else {
        gl->glDepthRange(double(n), double(f));
    }
    if (desktopAccepted(m_context)) {
        m_context.setDepthRangeNear(n);
        m_context.setDepthRangeFar(f);
    }
}

} // namespace gles
