/*
 * Looks up the index of a named program resource through the host driver, after checking the
 * context version, the program and the interface. Each refusal returns GL_INVALID_INDEX.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/Es31Shared.h"
#include "gles/entrypoints/ProgramInterfaceShared.h"

namespace gles {

GLuint GLES32Api::glGetProgramResourceIndex(GLuint program, GLenum programInterface, const GLchar* name)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetProgramResourceIndex(program=[%d] programInterface=[%d] name=[%s])",
               __func__, __LINE__, int(program), int(programInterface), name ? name : "(null)");
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2444, __func__,
                    "glGetProgramResourceIndex is unsupported for contexts older than GLES3.1");
        return GL_INVALID_INDEX;
    }
    auto& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    // The program is checked first and the second test is skipped if it fails, so one call reports
    // at most one of these errors.
    if (!_program_for_resource_query(m_context, program, __func__) ||
        !_is_named_resource_interface(m_context, programInterface, __func__)) {
        return GL_INVALID_INDEX;
    }
    const GLuint result = m_context.glProxy()->glGetProgramResourceIndex(program, programInterface, name);
    // glGetError() removes the error it reads, so the value is handed to restorePoppedError() and
    // not dropped.
    restorePoppedError(m_context, glGetError());
    return result;
}

} // namespace gles
