#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform2f(GLint location, GLfloat x, GLfloat y)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform2f(location=[%d] x=[%f] y=[%f])",
               __func__, __LINE__, int(location), double(x), double(y));
    const struct {
        GLint location; GLfloat x; GLfloat y;
    } a{location, x, y};
    auto action = [&a](IUniformProperties&, auto& gl) {
        gl.glUniform2f(a.location, a.x, a.y);
    };
    do_uniform1x(m_context, m_impl, location, 1, action);
}

} // namespace gles
