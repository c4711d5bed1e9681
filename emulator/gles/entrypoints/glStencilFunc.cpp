/*
 * Sets one stencil comparison for both faces. After hostBackendCommitChanges, func is checked, the
 * call goes to the desktop GL, and the context's own copy follows only when desktopAccepted
 * returns true.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"
#include "gles/entrypoints/StencilShared.h"

namespace gles {

void GLES32Api::glStencilFunc(GLenum func, GLint ref, GLuint mask)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glStencilFunc(func=[0x%x] ref=[%d] mask=[0x%x])", __func__, __LINE__, func,
               ref, mask);
    hostBackendCommitChanges(m_context);
    if (!isComparisonFunction(func)) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x3055, "GLES: (%s %i) Unsupported func [%d].", __func__,
                           __LINE__, int(func));
        return;
    }
    // Only func can be refused here; ref and mask go on as given.
    m_context.glProxy()->glStencilFunc(func, ref, mask);
    if (desktopAccepted(m_context)) {
        storeStencilFunc(m_context, GL_FRONT_AND_BACK, func, ref, mask);
    }
}

} // namespace gles
