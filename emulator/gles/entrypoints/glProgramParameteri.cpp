/*
 * Validates and applies one integer parameter of a program object, holding the shared context's
 * lock from the lookup to the last write. The retrievable hint is only checked, while the
 * separable flag goes to the desktop driver and is then mirrored in the program object. A refused
 * call reports a message, records a GL error and changes neither the driver nor the object.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glProgramParameteri(GLuint program, GLenum pname, GLint value)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glProgramParameteri(program=[%d] pname=[%x] value=[%d])", __func__, __LINE__,
               int(program), pname, int(value));
    hostBackendCommitChanges(m_context);
    // Held until return, so a thread that needs the same lock cannot remove the program between
    // this lookup and the flag update.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (!m_context.getSharedContext()->getProgramObject(program)) {
        VORN_REPORT(ERROR, m_context, 10017, MEDIUM, "GLES: (%s %i) Program object [%d] could not have been found.",
                    __func__, __LINE__, int(program));
        recordError(m_context, programNameError(m_context, program));
        return;
    }
    if (pname == GL_PROGRAM_BINARY_RETRIEVABLE_HINT) {
        if (m_context.getType() < 30) {
            VORN_REPORT(ERROR, m_context, 9332, MEDIUM,
                        "GLES: (%s %i) glProgramParameteri() not supported for GLES2.0 contexts", __func__, __LINE__);
            recordError(m_context, GL_INVALID_OPERATION, true);
        } else if (GLuint(value) > 1) {
            // The cast to GLuint lets one comparison cover both ends: -1 becomes 4294967295 and is
            // refused just as 2 is.
            VORN_REPORT(ERROR, m_context, 12612, MEDIUM,
                        "GLES: (%s %i) Unsupported value [%d] for GL_PROGRAM_BINARY_RETRIEVABLE_HINT", __func__,
                        __LINE__, int(value));
            recordError(m_context, GL_INVALID_VALUE);
        }
        return;
    }
    if (pname == GL_PROGRAM_SEPARABLE) {
        if (m_context.getType() < 31) {
            VORN_REPORT(ERROR, m_context, 8999, MEDIUM,
                        "GLES: (%s %i) GL_PROGRAM_SEPARABLE is not supported for contexts older than GLES3.1",
                        __func__, __LINE__);
            recordError(m_context, GL_INVALID_VALUE);
        } else if (GLuint(value) <= 1) {
            // Value is 0 or 1 here. The driver is told first and the object's copy follows, both
            // under the one lock.
            m_context.glProxy()->glProgramParameteri(program, GL_PROGRAM_SEPARABLE, value);
            if (auto object = m_context.getSharedContext()->getProgramObject(program)) {
                object->setProgramSeparable(value != 0);
            }
        } else {
            VORN_REPORT(ERROR, m_context, 12613, MEDIUM, "GLES: (%s %i) Unsupported value [%d] for GL_PROGRAM_SEPARABLE",
                        __func__, __LINE__, int(value));
            recordError(m_context, GL_INVALID_VALUE);
        }
        return;
    }
    VORN_REPORT(ERROR, m_context, 12581, MEDIUM, "GLES: (%s %i) Unsupported pname [%d] requested.", __func__, __LINE__,
                int(pname));
    recordError(m_context, GL_INVALID_ENUM);
}

} // namespace gles
