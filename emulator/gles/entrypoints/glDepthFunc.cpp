#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glDepthFunc(GLenum func)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDepthFunc(func=[0x%x])", __func__, __LINE__, func);
    hostBackendCommitChanges(m_context);
    if (!isComparisonFunction(func)) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x2526, "GLES: (%s %i) Incorrect func value.", __func__, __LINE__);
        return;
    }
    m_context.glProxy()->glDepthFunc(func);
    if (desktopAccepted(m_context)) {
        m_context.setDepthFunc(func);
    }
}

} // namespace gles
