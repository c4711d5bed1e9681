/*
 * Sets float matrices of two columns and three rows in a named program, pairing the shared checks
 * with the proxy method of the same shape.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/glProgramUniformMatrix-shared.h"

namespace gles {

void GLES32Api::glProgramUniformMatrix2x3fv(GLuint program, GLint location, GLsizei count, GLboolean transpose,
                                          const GLfloat* value)
{
    do_programUniformMatrix(m_context, program, location, count, transpose, value, __func__, 0x2476,
                            &GLApiInterface::glProgramUniformMatrix2x3fv);
}

} // namespace gles
