/*
 * Validates a line width, passes it to the driver and records it in the context.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glLineWidth(GLfloat width)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glLineWidth(width=[%f])", __func__, __LINE__, width);
    hostBackendCommitChanges(m_context);
    // Zero and negative widths stop here, leaving driver and record unchanged.
    if (width <= 0.0f) {
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    m_context.glProxy()->glLineWidth(width);
    // Recording after acceptance keeps a refused width out of the context.
    if (desktopAccepted(m_context)) {
        m_context.setLineWidth(width);
    }
}

} // namespace gles
