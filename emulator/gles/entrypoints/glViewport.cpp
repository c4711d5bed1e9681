/*
 * Sets the viewport in the driver and stores it in the context once the driver has accepted it. If
 * the system framebuffer is the one being drawn to, it is recreated first, so the viewport call
 * comes after the recreation.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/ISystemFBO.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glViewport(x=[%d] y=[%d] width=[%d] height=[%d])", __func__, __LINE__, x, y,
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
    auto gl = m_context.getGLFunctionProxy();
    // Stays -1 if the query writes nothing, which matches no ordinary framebuffer name.
    GLint drawBinding = -1;
    gl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    // Compares driver names: the query went to the driver, and getFboId is compared with its
    // answer.
    if (m_context.getSystemFBO() != nullptr && drawBinding == GLint(m_context.getSystemFBO()->getFboId())) {
        m_context.recreateSystemFBO();
    }
    gl->glViewport(x, y, width, height);
    if (desktopAccepted(m_context)) {
        m_context.setViewportXY(float(x), float(y));
        m_context.setViewportSize(float(width), float(height));
    }
}

} // namespace gles
