/*
 * Forwards program interface queries to the host driver once the context is known to be ES 3.1 or
 * newer and the program name has been found in the shared context.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/Es31Shared.h"
#include "gles/entrypoints/ProgramInterfaceShared.h"

namespace gles {

void GLES32Api::glGetProgramInterfaceiv(GLuint program, GLenum programInterface, GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetProgramInterfaceiv(program=[%d] programInterface=[%d] pname=[%d] params=[%p])",
               __func__, __LINE__, int(program), int(programInterface), int(pname), static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2448, __func__,
                    "glGetProgramInterfaceiv is unsupported for contexts older than GLES3.1");
        return;
    }
    auto& shared = *m_context.getSharedContext();
    // Taken before the lookup and held through the driver call, so both run under the same lock.
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    // The helper has already reported the error when it returns null, so nothing is added here.
    if (!_program_for_resource_query(m_context, program, __func__)) {
        return;
    }
    m_context.glProxy()->glGetProgramInterfaceiv(program, programInterface, pname, params);
}

} // namespace gles
