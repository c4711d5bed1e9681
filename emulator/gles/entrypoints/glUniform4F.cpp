#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform4f(location=[%d] x=[%f] y=[%f] z=[%f] w=[%f])",
               __func__, __LINE__, int(location), double(x), double(y), double(z), double(w));
    const struct {
        GLint location; GLfloat x; GLfloat y; GLfloat z; GLfloat w;
    } a{location, x, y, z, w};
    auto action = [&a](IUniformProperties&, auto& gl) {
        gl.glUniform4f(a.location, a.x, a.y, a.z, a.w);
    };
    do_uniform1x(m_context, m_impl, location, 1, action);
}

} // namespace gles
