#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glGetUniform-shared.h"

namespace gles {

void GLES32Api::glGetnUniformuivKHR(GLuint program, GLint location, GLsizei bufSize, GLuint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetnUniformuivKHR(program=[%d] location=[%d] bufSize=[%d] params=[%p])",
               __func__, __LINE__, int(program), int(location), int(bufSize), static_cast<void*>(params));
    std::shared_ptr<GLApiInterface> gl = m_context.getGLFunctionProxy();
    getUniform(m_context, [gl, bufSize, params](unsigned int p, int l) { gl->glGetnUniformuivARB(p, l, bufSize, params); }, program, location);
}

} // namespace gles
