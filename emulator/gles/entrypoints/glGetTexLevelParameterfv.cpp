#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LogAndPost.h"

namespace gles {

// Level records of the emulator are not consulted: the desktop texture is
// the one the backend keeps up to date.
void GLES32Api::glGetTexLevelParameterfv(GLenum target, GLint level, GLenum pname, GLfloat* params)
{
    if (m_context.getType() <= 30) {
        VORN_REPORT(ERROR, m_context, 9302, MEDIUM,
                    "GLES: (%s %i) glGetTexLevelParameterfv is unsupported for contexts older than GLES3.1",
                    "glGetTexLevelParameterfv", __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    hostBackendCommitChanges(m_context);
    m_context.glProxy()->glGetTexLevelParameterfv(target, level, pname, params);
}

} // namespace gles
