#include "gles3x_proxy/GLES32Api.h"

#include "gles/LoggingManager.h"
#include "gles/entrypoints/glUniformMatrixShared.h"

namespace gles {

void GLES32Api::glUniformMatrix3x2fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniformMatrix3x2fv()", __func__, __LINE__);
    do_uniform_matrix<MatrixShape::NON_SQUARE>(m_context, m_impl, location, count, transpose, value,
                                               __func__, VORN_MATRIX_SETTER(glUniformMatrix3x2fv));
}

} // namespace gles
