#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform1uiv(GLint location, GLsizei count, const GLuint* value)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform1uiv(location=[%d] count=[%d] valie=[%p])",
               __func__, __LINE__, int(location), int(count), static_cast<const void*>(value));
    const struct {
        GLint location; GLsizei count; const GLuint* value;
    } a{location, count, value};
    auto action = [this, &a](IUniformProperties& uniform, auto& gl) {
        gl.glUniform1uiv(a.location, a.count, a.value);
        if (hostSucceeded(m_context) && a.count >= 1 && a.value) {
            uniform.setSamplerAssignedTextureUnit(GLint(a.value[0]));
        }
    };
    do_uniform1x(m_context, m_impl, location, count, action);
}

} // namespace gles
