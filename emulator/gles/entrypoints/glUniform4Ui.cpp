#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform4ui(GLint location, GLuint v0, GLuint v1, GLuint v2, GLuint v3)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform4ui(location=[%d] v0=[%d] v1=[%d] v2=[%d] v3=[%d])",
               __func__, __LINE__, int(location), int(v0), int(v1), int(v2), int(v3));
    const struct {
        GLint location; GLuint v0; GLuint v1; GLuint v2; GLuint v3;
    } a{location, v0, v1, v2, v3};
    auto action = [&a](IUniformProperties&, auto& gl) {
        gl.glUniform4ui(a.location, a.v0, a.v1, a.v2, a.v3);
    };
    do_uniform1x(m_context, m_impl, location, 1, action);
}

} // namespace gles
