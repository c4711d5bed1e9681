/*
 * Looks up the location of a vertex attribute in a linked program by asking the host GL. Before
 * that call it requires a non-zero program name that the shared context knows, a glLinkProgram
 * call on it and a link that succeeded. A request that fails one of these checks records a GL
 * error and returns -1 without reaching the host.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

GLint GLES32Api::glGetAttribLocation(GLuint program, const GLchar* name)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetAttribLocation(program=[%d] name=[%s])", __func__, __LINE__,
               int(program), textOrNull(name));
    hostBackendCommitChanges(m_context);
    // Held until return, so the program lookup, the link checks and the host query run under one
    // lock.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (program == 0) {
        recordError(m_context, GL_INVALID_VALUE);
        return -1;
    }
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        recordError(m_context, GL_INVALID_OPERATION);
        return -1;
    }
    if (!object->glLinkWasCalled()) {
        VORN_REPORT(ERROR, m_context, 9321, MEDIUM, "GLES: (%s %i) glLinkProgram has not been called for a program [%d]",
                    __func__, __LINE__, int(program));
        recordError(m_context, GL_INVALID_OPERATION);
        return -1;
    }
    if (object->getLinkStatus() == 0) {
        VORN_REPORT(ERROR, m_context, 9984, MEDIUM, "GLES: (%s %i) Program [%d] has not been linked", __func__,
                    __LINE__, int(program));
        recordError(m_context, GL_INVALID_OPERATION);
        return -1;
    }
    return m_context.glProxy()->glGetAttribLocation(program, name);
}

} // namespace gles
