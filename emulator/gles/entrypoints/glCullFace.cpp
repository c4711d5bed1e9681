#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glCullFace(GLenum mode)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glCullFace(mode=[0x%x])", __func__, __LINE__, mode);
    hostBackendCommitChanges(m_context);
    if (!isFace(mode)) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x2237, "GLES: (%s %i) FullFace mode paramter has got invalid value",
                           __func__, __LINE__);
        return;
    }
    m_context.glProxy()->glCullFace(mode);
    if (desktopAccepted(m_context)) {
        m_context.setCullFaceMode(mode);
    }
}

} // namespace gles
