/*
 * Copies a shader's info log into the caller's buffer. The buffer size is judged before the shader
 * name is looked up, and the lookup and the copy then run under the shared context's lock.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glGetShaderInfoLog(GLuint shader, GLsizei bufsize, GLsizei* length, GLchar* infolog)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetShaderInfoLog(shader=[%d] bufsize=[%d] length=[%p] infolog=[%p])",
               __func__, __LINE__, int(shader), int(bufsize), static_cast<void*>(length), static_cast<void*>(infolog));
    hostBackendCommitChanges(m_context);
    if (bufsize < 0) {
        VORN_REPORT(ERROR, m_context, 9299, MEDIUM, "GLES: (%s %i) glGetShaderInfoLog() call with bufsize < 0!",
                    __func__, __LINE__);
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    // Leaves before the lookup, so an unknown shader name raises no error when bufsize is 0.
    if (bufsize == 0) {
        VORN_REPORT(WARNING, m_context, 10066, LOW,
                    "GLES: (%s %i) Redundant glGetShaderInfoLog call (bufsize == 0) detected - ignoring", __func__,
                    __LINE__);
        if (length) {
            *length = 0;
        }
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getShaderObject(shader);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 10240, MEDIUM, "GLES: (%s %i) Shader [%d] is not a recognized value", __func__,
                    __LINE__, int(shader));
        // A program name passed as a shader gives GL_INVALID_OPERATION; a name that is neither
        // gives GL_INVALID_VALUE.
        recordError(m_context,
                    m_context.getSharedContext()->getProgramObject(shader) ? GL_INVALID_OPERATION : GL_INVALID_VALUE);
        return;
    }
    const std::string& log = reportedShaderInfoLog(*object);
    // This full log size survives only when infolog is null; otherwise the count returned by
    // copyOut replaces it below.
    if (length) {
        *length = GLsizei(log.size());
    }
    if (infolog) {
        const GLsizei n = copyOut(log, bufsize, infolog);
        if (length) {
            *length = n;
        }
    }
}

} // namespace gles
