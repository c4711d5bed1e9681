/*
 * Entry point for vertex array creation in contexts newer than GLES2.0; the driver call and the
 * descriptors are left to shared_glGenVertexArrays.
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

void GLES32Api::glGenVertexArrays(GLsizei n, GLuint* arrays)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGenVertexArrays()", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    // The shared routine takes this same critical section again for its walk over the programs, so
    // the section has to allow a second entry by the thread that holds it.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (m_context.getType() == 20) {
        VORN_REPORT(ERROR, m_context, 9264, MEDIUM,
                    "GLES: (%s %i) glGenVertexArrays() not supported for GLES2.0 contexts", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    shared_glGenVertexArrays(m_context, n, arrays);
}

} // namespace gles
