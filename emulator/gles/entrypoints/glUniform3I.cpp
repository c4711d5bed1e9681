#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform3i(GLint location, GLint x, GLint y, GLint z)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform3i(location=[%d] x=[%d] y=[%d] z=[%d])",
               __func__, __LINE__, int(location), int(x), int(y), int(z));
    const struct {
        GLint location; GLint x; GLint y; GLint z;
    } a{location, x, y, z};
    auto action = [&a](IUniformProperties&, auto& gl) {
        gl.glUniform3i(a.location, a.x, a.y, a.z);
    };
    do_uniform1x(m_context, m_impl, location, 1, action);
}

} // namespace gles
