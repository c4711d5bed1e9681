/*
 * Sets float matrices of three columns and four rows in a named program; the member pointer must
 * match this shape, as the checks don't compare it.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/glProgramUniformMatrix-shared.h"

namespace gles {

void GLES32Api::glProgramUniformMatrix3x4fv(GLuint program, GLint location, GLsizei count, GLboolean transpose,
                                          const GLfloat* value)
{
    do_programUniformMatrix(m_context, program, location, count, transpose, value, __func__, 0x2480,
                            &GLApiInterface::glProgramUniformMatrix3x4fv);
}

} // namespace gles
