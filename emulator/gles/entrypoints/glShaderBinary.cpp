/*
 * Refuses shader binaries outright: each call is reported and recorded as GL_INVALID_ENUM, and no
 * binary reaches the desktop.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glShaderBinary(GLsizei n, const GLuint* shaders, GLenum binaryFormat, const void* binary,
                               GLsizei length)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glShaderBinary(n=[%d] shaders=[%p] binaryFormat=[%x] binary=[%p] length=[%d])",
               __func__, __LINE__, int(n), static_cast<const void*>(shaders), binaryFormat, binary, int(length));
    // The arguments are traced but not examined, so even a negative n or a null pointer ends in
    // the same error.
    VORN_REPORT(ERROR, m_context, 9792, MEDIUM,
                "GLES: (%s %i) No shader binary formats supported - all calls will result in GL_INVALID_ENUM error "
                "generated.",
                __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    recordError(m_context, GL_INVALID_ENUM);
}

} // namespace gles
