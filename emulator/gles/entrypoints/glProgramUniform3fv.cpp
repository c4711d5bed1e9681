/*
 * Sets an array of three-float vectors in a named program, passing the real count so that a
 * negative one is refused before the desktop call.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/entrypoints/glProgramUniform-shared.h"

namespace gles {

void GLES32Api::glProgramUniform3fv(GLuint program, GLint location, GLsizei count, const GLfloat* value)
{
    do_programUniform_v(
        program, location, count, m_context,
        [&] { m_context.glProxy()->glProgramUniform3fv(program, location, count, value); }, __func__);
}

} // namespace gles
