/*
 * Sets a three-component float uniform of a named program; the desktop call sits in the lambda, so
 * a failed shared check skips it.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/entrypoints/glProgramUniform-shared.h"

namespace gles {

void GLES32Api::glProgramUniform3f(GLuint program, GLint location, GLfloat v0, GLfloat v1, GLfloat v2)
{
    do_programUniform_v(
        program, location, 0, m_context,
        [&] { m_context.glProxy()->glProgramUniform3f(program, location, v0, v1, v2); }, __func__);
}

} // namespace gles
