#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glFrontFace(GLenum mode)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glFrontFace(mode=[0x%x])", __func__, __LINE__, mode);
    hostBackendCommitChanges(m_context);
    if (mode != GL_CW && mode != GL_CCW) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x2236,
                           "GLES: (%s %i) FrontFace mode parameter has got invalid value", __func__, __LINE__);
        return;
    }
    m_context.glProxy()->glFrontFace(mode);
    if (desktopAccepted(m_context)) {
        m_context.setFrontFace(mode);
    }
}

} // namespace gles
