/*
 * Copies a program's info log into the caller's buffer, taking the text from the program object
 * under the shared context's lock.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glGetProgramInfoLog(GLuint program, GLsizei bufsize, GLsizei* length, GLchar* infolog)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetProgramInfoLog(program=[%d] bufsize=[%d] length=[%p] infolog=[%p])",
               __func__, __LINE__, int(program), int(bufsize), static_cast<void*>(length), static_cast<void*>(infolog));
    hostBackendCommitChanges(m_context);
    if (bufsize < 0) {
        VORN_REPORT(ERROR, m_context, 8304, MEDIUM,
                    "GLES: (%s %i) bufsize must not be negative. Reporting GL_INVALID_VALUE", __func__, __LINE__);
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    // An empty buffer ends the call before the program is looked up, so a bad program name goes
    // unreported here and length is not written.
    if (bufsize == 0) {
        VORN_REPORT(WARNING, m_context, 10065, LOW,
                    "GLES: (%s %i) Redundant glGetProgramInfoLog() call (bufsize==0) detected. Ignoring.", __func__,
                    __LINE__);
        return;
    }
    // Held to the end of the method, because log below is a reference and the text is still being
    // read while copyOut() runs.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 9991, MEDIUM, "GLES: (%s %i) Program [%d] is not a recognized value", __func__,
                    __LINE__, int(program));
        recordError(m_context, programNameError(m_context, program));
        return;
    }
    // copyOut() is given the buffer size and its return value becomes the reported length.
    const std::string& log = object->getProgramInfoLogFromGl();
    const GLsizei n = copyOut(log, bufsize, infolog);
    if (length) {
        *length = n;
    }
}

} // namespace gles
