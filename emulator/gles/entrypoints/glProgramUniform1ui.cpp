/*
 * Sets one unsigned integer uniform of a named program; count goes in as 0, which the shared count
 * check lets through.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/entrypoints/glProgramUniform-shared.h"

namespace gles {

void GLES32Api::glProgramUniform1ui(GLuint program, GLint location, GLuint v0)
{
    do_programUniform_v(
        program, location, 0, m_context,
        [&] { m_context.glProxy()->glProgramUniform1ui(program, location, v0); }, __func__);
}

} // namespace gles
