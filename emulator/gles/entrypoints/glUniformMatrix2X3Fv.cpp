#include "gles3x_proxy/GLES32Api.h"

#include "gles/LoggingManager.h"
#include "gles/entrypoints/glUniformMatrixShared.h"

namespace gles {

void GLES32Api::glUniformMatrix2x3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniformMatrix2x3fv()", __func__, __LINE__);
    do_uniform_matrix<MatrixShape::NON_SQUARE>(m_context, m_impl, location, count, transpose, value,
                                               __func__, VORN_MATRIX_SETTER(glUniformMatrix2x3fv));
}

} // namespace gles
