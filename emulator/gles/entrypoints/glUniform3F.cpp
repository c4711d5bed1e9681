#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform3f(location=[%d] x=[%f] y=[%f] z=[%f])",
               __func__, __LINE__, int(location), double(x), double(y), double(z));
    const struct {
        GLint location; GLfloat x; GLfloat y; GLfloat z;
    } a{location, x, y, z};
    auto action = [&a](IUniformProperties&, auto& gl) {
        gl.glUniform3f(a.location, a.x, a.y, a.z);
    };
    do_uniform1x(m_context, m_impl, location, 1, action);
}

} // namespace gles
