#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/VertexArrayShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glDeleteVertexArrays(GLsizei n, const GLuint* arrays)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDeleteVertexArrays(n=[%d] arrays=[%p])", __func__, __LINE__, n,
               static_cast<const void*>(arrays));
    hostBackendCommitChanges(m_context);
    // Outlives the section: the dropped objects are freed after it.
    DroppedVertexArrays dropped;
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (m_context.getType() == 20) {
        VORN_REPORT(ERROR, m_context, 9109, MEDIUM,
                    "GLES: (%s %i) glDeleteVertexArrays() unsupported for GLES2.0 contexts", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    shared_glDeleteVertexArrays(m_context, n, arrays, &dropped);
}

} // namespace gles
