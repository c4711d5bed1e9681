#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glPolygonOffset(GLfloat factor, GLfloat units)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glPolygonOffset(factor=[%f] units=[%f])", __func__, __LINE__, factor, units);
    hostBackendCommitChanges(m_context);
    m_context.glProxy()->glPolygonOffset(factor, units);
    if (desktopAccepted(m_context)) {
        m_context.setPolygonOffsetFactor(factor);
        m_context.setPolygonOffsetUnits(units);
    }
}

} // namespace gles
