/*
 * Sets a four-component integer uniform of a named program; __func__ is passed along so that the
 * shared trace names this entry point.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/entrypoints/glProgramUniform-shared.h"

namespace gles {

void GLES32Api::glProgramUniform4i(GLuint program, GLint location, GLint v0, GLint v1, GLint v2, GLint v3)
{
    do_programUniform_v(
        program, location, 0, m_context,
        [&] { m_context.glProxy()->glProgramUniform4i(program, location, v0, v1, v2, v3); }, __func__);
}

} // namespace gles
