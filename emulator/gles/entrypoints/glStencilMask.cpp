/*
 * Passes one stencil write mask for both faces to the desktop GL and stores it only once
 * desktopAccepted returns true; every bit pattern is legal, so nothing is checked first.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"
#include "gles/entrypoints/StencilShared.h"

namespace gles {

void GLES32Api::glStencilMask(GLuint mask)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glStencilMask(mask=[0x%x])", __func__, __LINE__, mask);
    hostBackendCommitChanges(m_context);
    m_context.glProxy()->glStencilMask(mask);
    if (desktopAccepted(m_context)) {
        storeStencilWritemask(m_context, GL_FRONT_AND_BACK, mask);
    }
}

} // namespace gles
