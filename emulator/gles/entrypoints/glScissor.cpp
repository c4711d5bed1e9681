#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glScissor(x=[%d] y=[%d] width=[%d] height=[%d])", __func__, __LINE__, x, y,
               width, height);
    hostBackendCommitChanges(m_context);
    if (width < 0) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_VALUE, 0x3147, "GLES: (%s %i) Unsupported width [%d].", __func__,
                           __LINE__, width);
        return;
    }
    if (height < 0) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_VALUE, 0x3057, "GLES: (%s %i) Unsupported height [%d].", __func__,
                           __LINE__, height);
        return;
    }
    m_context.glProxy()->glScissor(x, y, width, height);
    if (desktopAccepted(m_context)) {
        m_context.setScissorBoxXY(float(x), float(y));
        m_context.setScissorBoxSize(float(width), float(height));
    }
}

} // namespace gles
