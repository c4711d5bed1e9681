#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform1f(GLint location, GLfloat x)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform1f(location=[%d] x=[%f])",
               __func__, __LINE__, int(location), double(x));
    const struct {
        GLint location; GLfloat x;
    } a{location, x};
    auto action = [&a](IUniformProperties&, auto& gl) {
        gl.glUniform1f(a.location, a.x);
    };
    do_uniform1x(m_context, m_impl, location, 1, action);
}

} // namespace gles
