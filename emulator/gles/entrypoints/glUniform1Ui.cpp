#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform1ui(GLint location, GLuint v0)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform1ui(location=[%d] v0=[%d])",
               __func__, __LINE__, int(location), int(v0));
    const struct {
        GLint location; GLuint v0;
    } a{location, v0};
    auto action = [this, &a](IUniformProperties& uniform, auto& gl) {
        gl.glUniform1ui(a.location, a.v0);
        if (hostSucceeded(m_context)) {
            uniform.setSamplerAssignedTextureUnit(GLint(a.v0));
        }
    };
    do_uniform1x(m_context, m_impl, location, 1, action);
}

} // namespace gles
