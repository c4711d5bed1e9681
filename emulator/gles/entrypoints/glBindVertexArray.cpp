#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/VertexArrayShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glBindVertexArray(GLuint array)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBindVertexArray(array=[%d])", __func__, __LINE__, array);
    hostBackendCommitChanges(m_context);
    if (m_context.getType() == 20) {
        VORN_REPORT(ERROR, m_context, 9064, MEDIUM,
                    "GLES: (%s %i) glBindVertexArray() not supported for GL ES 2.0 contexts!", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    shared_glBindVertexArray(m_context, array);
}

} // namespace gles
