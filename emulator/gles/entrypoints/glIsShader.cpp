/*
 * Answers whether a shader name is known by looking it up in the shared context under its lock.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

GLboolean GLES32Api::glIsShader(GLuint shader)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsShader(shader=[%d])", __func__, __LINE__, int(shader));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    // Compile status plays no part in the answer.
    return m_context.getSharedContext()->getShaderObject(shader) ? GL_TRUE : GL_FALSE;
}

} // namespace gles
