#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform2uiv(GLint location, GLsizei count, const GLuint* value)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform2uiv(location=[%d] count=[%d] value=[%p])",
               __func__, __LINE__, int(location), int(count), static_cast<const void*>(value));
    const struct {
        GLint location; GLsizei count; const GLuint* value;
    } a{location, count, value};
    auto action = [&a](IUniformProperties&, auto& gl) {
        gl.glUniform2uiv(a.location, a.count, a.value);
    };
    do_uniform1x(m_context, m_impl, location, count, action);
}

} // namespace gles
