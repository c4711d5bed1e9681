/*
 * Sets a two-component integer uniform of a named program; the lambda captures by reference, as it
 * is run before this call returns.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/entrypoints/glProgramUniform-shared.h"

namespace gles {

void GLES32Api::glProgramUniform2i(GLuint program, GLint location, GLint v0, GLint v1)
{
    do_programUniform_v(
        program, location, 0, m_context,
        [&] { m_context.glProxy()->glProgramUniform2i(program, location, v0, v1); }, __func__);
}

} // namespace gles
