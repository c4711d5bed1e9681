/*
 * Sets a four-component unsigned uniform of a named program; with no array to count, 0 is passed
 * and only the other shared checks matter.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/entrypoints/glProgramUniform-shared.h"

namespace gles {

void GLES32Api::glProgramUniform4ui(GLuint program, GLint location, GLuint v0, GLuint v1, GLuint v2, GLuint v3)
{
    do_programUniform_v(
        program, location, 0, m_context,
        [&] { m_context.glProxy()->glProgramUniform4ui(program, location, v0, v1, v2, v3); }, __func__);
}

} // namespace gles
