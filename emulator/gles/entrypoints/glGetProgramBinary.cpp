/*
 * Accepts the program binary query but never delivers a binary, as no binary format is supported.
 * A context below type 30 gets GL_INVALID_OPERATION; a newer one gets just a report.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glGetProgramBinary(GLuint program, GLsizei bufsize, GLsizei* length, GLenum* binaryFormat,
                                   void* binary)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glGetProgramBinary(program=[%d] bufsize=[%d] length=[%p] binaryFormat=[%p] binary=[%p])",
               __func__, __LINE__, int(program), int(bufsize), static_cast<void*>(length),
               static_cast<void*>(binaryFormat), binary);
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9282, MEDIUM, "GLES: (%s %i) glGetProgramBinary() not supported for GLES2.0 contexts",
                    __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION, true);
        return;
    }
    // length, binaryFormat and binary are left unwritten. glGetProgramiv() fits this by answering
    // 0 for GL_PROGRAM_BINARY_LENGTH.
    VORN_REPORT(FATAL, m_context, 8593, HIGH,
                "GLES: (%s %i) Current implementation does not support any program binary formats - "
                "glGetProgramBinary() is ignored!",
                __func__, __LINE__);
}

} // namespace gles
