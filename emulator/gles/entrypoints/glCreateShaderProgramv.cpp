#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IProgramObject.h"
#include "gles/IShaderObject.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

// Built from the context's own entry points, each of which checks, locks
// and reports for itself.
GLuint GLES32Api::glCreateShaderProgramv(GLenum type, GLsizei count, const GLchar* const* strings)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glCreateShaderProgramv(type=[%d] count=[%d] strings=[%p])", __func__,
               __LINE__, int(type), count, static_cast<const void*>(strings));
    hostBackendCommitChanges(m_context);
    if (count < 0) {
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return 0;
    }
    GLES32ApiInterface& api = m_context.getGlesApi();
    const GLuint shader = api.glCreateShader(type);
    if (shader == 0) {
        return 0;
    }
    api.glShaderSource(shader, count, strings, nullptr);
    api.glCompileShader(shader);
    const GLuint program = api.glCreateProgram();
    if (program == 0) {
        return 0;
    }
    GLint compiled = 0;
    api.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != 0) {
        api.glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
        api.glAttachShader(program, shader);
        api.glLinkProgram(program);
    }
    auto& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    auto programObject = shared.getProgramObject(program);
    auto shaderObject = shared.getShaderObject(shader);
    if (programObject && shaderObject) {
        programObject->setProgramInfoLogFromGl(programObject->getProgramInfoLogFromGl() +
                                               shaderObject->getShaderInfoLogFromGl());
    }
    return program;
}

} // namespace gles
