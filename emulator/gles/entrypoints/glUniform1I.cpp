#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform1i(GLint location, GLint x)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform1x(location=[%d] x=[%d])", __func__, __LINE__, int(location), int(x));
    const struct {
        GLint location; GLint x;
    } a{location, x};
    auto action = [this, &a](IUniformProperties& uniform, auto& gl) {
        if (!checkSamplerValue(m_context, uniform, a.x, "operator()", __LINE__)) {
            return;
        }
        gl.glUniform1i(a.location, a.x);
        if (hostSucceeded(m_context)) {
            uniform.setSamplerAssignedTextureUnit(a.x);
        }
    };
    do_uniform1x(m_context, m_impl, location, 1, action);
}

} // namespace gles
