/*
 * Answers whether a program name is known by looking it up in the shared context under its lock.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

GLboolean GLES32Api::glIsProgram(GLuint program)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsProgram(program=[%d])", __func__, __LINE__, int(program));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    // Existence is enough: an unlinked program also gives GL_TRUE.
    return m_context.getSharedContext()->getProgramObject(program) ? GL_TRUE : GL_FALSE;
}

} // namespace gles
