/*
 * Sets 2x2 float matrices in a named program by giving the shared checks the matching proxy method
 * and this entry point's own version message id.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/glProgramUniformMatrix-shared.h"

namespace gles {

void GLES32Api::glProgramUniformMatrix2fv(GLuint program, GLint location, GLsizei count, GLboolean transpose,
                                          const GLfloat* value)
{
    do_programUniformMatrix(m_context, program, location, count, transpose, value, __func__, 0x2475,
                            &GLApiInterface::glProgramUniformMatrix2fv);
}

} // namespace gles
