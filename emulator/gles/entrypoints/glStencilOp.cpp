/*
 * Sets the three stencil actions for both faces: they are validated, passed to the desktop GL and,
 * if desktopAccepted returns true, stored in the context.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"
#include "gles/entrypoints/StencilShared.h"

namespace gles {

void GLES32Api::glStencilOp(GLenum sfail, GLenum dpfail, GLenum dppass)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glStencilOp(sfail=[0x%x] dpfail=[0x%x] dppass=[0x%x])", __func__, __LINE__,
               sfail, dpfail, dppass);
    hostBackendCommitChanges(m_context);
    // A false result drops the whole call, so the three actions change together or not at all.
    if (!stencilOpsValid(m_context, __func__, sfail, dpfail, dppass)) {
        return;
    }
    m_context.glProxy()->glStencilOp(sfail, dpfail, dppass);
    if (desktopAccepted(m_context)) {
        storeStencilOp(m_context, GL_FRONT_AND_BACK, sfail, dpfail, dppass);
    }
}

} // namespace gles
