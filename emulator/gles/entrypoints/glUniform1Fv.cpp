#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

void GLES32Api::glUniform1fv(GLint location, GLsizei count, const GLfloat* v)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform1fv(location=[%d] count=[%d] v=[%p])",
               __func__, __LINE__, int(location), int(count), static_cast<const void*>(v));
    const struct {
        GLint location; GLsizei count; const GLfloat* v;
    } a{location, count, v};
    auto action = [&a](IUniformProperties&, auto& gl) {
        gl.glUniform1fv(a.location, a.count, a.v);
    };
    do_uniform1x(m_context, m_impl, location, count, action);
}

} // namespace gles
