#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform1iv(GLint location, GLsizei count, const GLint* v)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform1iv(location=[%d] count=[%d] v=[%p])", __func__, __LINE__, int(location), int(count), static_cast<const void*>(v));
    auto action = [this, location, count, v](std::shared_ptr<IUniformProperties> uniform) {
        if (v && count >= 1 && !checkSamplerValue(m_context, *uniform, v[0], "operator()", __LINE__)) {
            return;
        }
        m_context.getGLFunctionProxy()->glUniform1iv(location, count, v);
        if (hostSucceeded(m_context) && count >= 1 && v) {
            uniform->setSamplerAssignedTextureUnit(v[0]);
        }
    };
    do_uniform1x(m_context, location, count, action);
}

} // namespace gles
