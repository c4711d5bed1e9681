/*
 * Looks up the location of a named program resource through the host driver, after checking the
 * context version, the program and the interface. Each refusal returns -1.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/Es31Shared.h"
#include "gles/entrypoints/ProgramInterfaceShared.h"

namespace gles {

GLint GLES32Api::glGetProgramResourceLocation(GLuint program, GLenum programInterface, const GLchar* name)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetProgramResourceLocation(program=[%d] programInterface=[%d] name=[%s])",
               __func__, __LINE__, int(program), int(programInterface), name ? name : "(null)");
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2446, __func__,
                    "glGetProgramResourceLocation is unsupported for contexts older than GLES3.1");
        return -1;
    }
    auto& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    if (!_program_for_resource_query(m_context, program, __func__)) {
        return -1;
    }
    // Locations are limited to these three interfaces, so the wider _is_named_resource_interface()
    // test would let too much through: it accepts GL_UNIFORM_BLOCK, for one.
    if (programInterface != GL_UNIFORM && programInterface != GL_PROGRAM_INPUT &&
        programInterface != GL_PROGRAM_OUTPUT) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 0x2715, __func__, "program interface [%d] is not supported",
                    int(programInterface));
        return -1;
    }
    const GLint result = m_context.glProxy()->glGetProgramResourceLocation(program, programInterface, name);
    // Reading the error removes it, so it is passed on to restorePoppedError(). The driver's
    // result is returned whether or not there was an error.
    restorePoppedError(m_context, glGetError());
    return result;
}

} // namespace gles
