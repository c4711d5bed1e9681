/*
 * Binds a whole buffer to an indexed binding point by calling the range routine with offset 0,
 * size 0 and its base flag set, after turning away ES 2.0 contexts.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glBindBufferBase(GLenum target, GLuint index, GLuint buffer)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBindBufferBase(target=[%x] index=[%d] buffer=[%d])", __func__, __LINE__,
               target, index, buffer);
    hostBackendCommitChanges(m_context);
    if (m_context.getType() == 20) {
        VORN_REPORT(ERROR, m_context, 9058, MEDIUM,
                    "GLES: (%s %i) glBindBufferBase() not supported for GL ES 2.0 contexts!", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    // shared_glBindBufferRange enters this same critical section again, so the lock has to be
    // re-entrant for one thread.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    // Only for the notice an unknown name posts.
    (void)m_context.getBufferObjectGLId(buffer);
    shared_glBindBufferRange(m_context, target, index, buffer, 0, 0, true);
}

} // namespace gles
