/*
 * Answers the core vertex array name test by refusing GLES2.0 contexts and passing other calls to
 * shared_glIsVertexArray.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/VertexArrayShared.h"
#include "platform/CriticalSection.h"

namespace gles {

GLboolean GLES32Api::glIsVertexArray(GLuint array)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsVertexArray(array=[%d])", __func__, __LINE__, array);
    hostBackendCommitChanges(m_context);
    // Type 20 is GLES2.0, where this core call does not exist; it gets GL_INVALID_OPERATION and
    // GL_FALSE.
    if (m_context.getType() == 20) {
        VORN_REPORT(ERROR, m_context, 9320, MEDIUM,
                    "GLES: (%s %i) glIsVertexArray() is not supported for GLES2.0 contexts", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return GL_FALSE;
    }
    return shared_glIsVertexArray(m_context, array);
}

} // namespace gles
