#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glGetUniform-shared.h"

namespace gles {

void GLES32Api::glGetUniformiv(GLuint program, GLint location, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetUniformiv(program=[%d] location=[%d] params=[%p])",
               __func__, __LINE__, int(program), int(location), static_cast<void*>(params));
    std::shared_ptr<GLApiInterface> gl = m_context.getGLFunctionProxy();
    getUniform(m_context, [gl, params](unsigned int p, int l) { gl->glGetUniformiv(p, l, params); }, program, location);
}

} // namespace gles
