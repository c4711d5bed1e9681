#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform4i(GLint location, GLint x, GLint y, GLint z, GLint w)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform4i(location=[%d] x=[%d] y=[%d] z=[%d] w=[%d]",
               __func__, __LINE__, int(location), int(x), int(y), int(z), int(w));
    const struct {
        GLint location; GLint x; GLint y; GLint z; GLint w;
    } a{location, x, y, z, w};
    auto action = [&a](IUniformProperties&, auto& gl) {
        gl.glUniform4i(a.location, a.x, a.y, a.z, a.w);
    };
    do_uniform1x(m_context, m_impl, location, 1, action);
}

} // namespace gles
