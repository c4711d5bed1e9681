#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform1iv(GLint location, GLsizei count, const GLint* v)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform1iv(location=[%d] count=[%d] v=[%p])",
               __func__, __LINE__, int(location), int(count), static_cast<const void*>(v));
    const struct {
        GLint location; GLsizei count; const GLint* v;
    } a{location, count, v};
    auto action = [this, &a](IUniformProperties& uniform, auto& gl) {
        if (a.v && a.count >= 1 && !checkSamplerValue(m_context, uniform, a.v[0], "operator()", __LINE__)) {
            return;
        }
        gl.glUniform1iv(a.location, a.count, a.v);
        if (hostSucceeded(m_context) && a.count >= 1 && a.v) {
            uniform.setSamplerAssignedTextureUnit(a.v[0]);
        }
    };
    do_uniform1x(m_context, m_impl, location, count, action);
}

} // namespace gles
