/*
 * Sets the three stencil actions for the face or faces the caller names, with the face and the
 * actions checked before the desktop GL is called and the context's copy written only after
 * desktopAccepted.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"
#include "gles/entrypoints/StencilShared.h"

namespace gles {

void GLES32Api::glStencilOpSeparate(GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glStencilOpSeparate(face=[0x%x] sfail=[0x%x] dpfail=[0x%x] dppass=[0x%x])",
               __func__, __LINE__, face, sfail, dpfail, dppass);
    hostBackendCommitChanges(m_context);
    // The face is tested first, so it is what gets reported when an action is bad as well.
    if (!isFace(face)) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x3051, "GLES: (%s %i) Unsupported face [%d].", __func__,
                           __LINE__, int(face));
        return;
    }
    if (!stencilOpsValid(m_context, __func__, sfail, dpfail, dppass)) {
        return;
    }
    m_context.glProxy()->glStencilOpSeparate(face, sfail, dpfail, dppass);
    if (desktopAccepted(m_context)) {
        storeStencilOp(m_context, face, sfail, dpfail, dppass);
    }
}

} // namespace gles
