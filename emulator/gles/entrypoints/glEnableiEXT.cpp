#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"

#include <memory>

namespace gles {

// Per-draw-buffer state goes straight to the desktop driver, which validates
// it; the context's enabled-mode set is neither read nor changed.
void GLES32Api::glEnableiEXT(GLenum target, GLuint index)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glEnableiEXT(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9217, MEDIUM, "GLES: (%s %i) glEnableiEXT() is not supported contexts lesser than 3.0",
                    __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    const std::shared_ptr<GLApiInterface> gl = m_context.getGLFunctionProxy();
    gl->glEnablei(target, index);
}

} // namespace gles
