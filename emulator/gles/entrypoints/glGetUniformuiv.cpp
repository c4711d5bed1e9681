#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glGetUniform-shared.h"

namespace gles {

void GLES32Api::glGetUniformuiv(GLuint program, GLint location, GLuint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetUniformuiv(program=[%d] location=[%x] params=[%p])",
               __func__, __LINE__, int(program), int(location), static_cast<void*>(params));
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9313, MEDIUM, "GLES: (%s %i) glGetUniformuiv() not supported for GLES2.0 contexts",
                    __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION);
        return;
    }
    std::shared_ptr<GLApiInterface> gl = m_context.getGLFunctionProxy();
    getUniform(m_context, [gl, params](unsigned int p, int l) { gl->glGetUniformuiv(p, l, params); }, program, location);
}

} // namespace gles
