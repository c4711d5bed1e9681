#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBlendingInfo.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glBlendEquationSeparateiEXT(GLuint buf, GLenum modeRGB, GLenum modeAlpha)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBlendEquationSeparateiEXT(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 0x2372,
                           "GLES: (%s %i) glBlendEquationSeparateiEXT() is not supported contexts lesser than 3.0", __func__, __LINE__);
        return;
    }
    if (refuseDrawBufferIndex(m_context, buf)) {
        return;
    }
    m_context.glProxy()->glBlendEquationSeparatei(buf, modeRGB, modeAlpha);
}

} // namespace gles
