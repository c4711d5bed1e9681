#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform2i(GLint location, GLint x, GLint y)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform2i(location=[%d] x=[%d] y=[%d])",
               __func__, __LINE__, int(location), int(x), int(y));
    const struct {
        GLint location; GLint x; GLint y;
    } a{location, x, y};
    auto action = [&a](IUniformProperties&, auto& gl) {
        gl.glUniform2i(a.location, a.x, a.y);
    };
    do_uniform1x(m_context, m_impl, location, 1, action);
}

} // namespace gles
