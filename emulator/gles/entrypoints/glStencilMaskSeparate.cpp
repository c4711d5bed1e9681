/*
 * Sets the stencil write mask for the face or faces the caller names, storing it in the context
 * only after desktopAccepted confirms the desktop call.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"
#include "gles/entrypoints/StencilShared.h"

namespace gles {

void GLES32Api::glStencilMaskSeparate(GLenum face, GLuint mask)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glStencilMaskSeparate(face=[0x%x] mask=[0x%x])", __func__, __LINE__, face,
               mask);
    hostBackendCommitChanges(m_context);
    // Tested before the desktop call, so a bad face changes neither the desktop's mask nor the
    // stored one.
    if (!isFace(face)) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x2525, "GLES: (%s %i) Incorrect face [%d]", __func__, __LINE__,
                           int(face));
        return;
    }
    m_context.glProxy()->glStencilMaskSeparate(face, mask);
    if (desktopAccepted(m_context)) {
        storeStencilWritemask(m_context, face, mask);
    }
}

} // namespace gles
