#include "gles3x_proxy/GLES32Api.h"

#include "gles/LoggingManager.h"
#include "gles/entrypoints/glUniformMatrixShared.h"

namespace gles {

void GLES32Api::glUniformMatrix4x2fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniformMatrix4x2fv(location=[%d] count=[%d] transpose=[%d] value=[%p])",
               __func__, __LINE__, int(location), int(count), int(transpose), static_cast<const void*>(value));
    do_uniform_matrix<MatrixShape::NON_SQUARE>(m_context, m_impl, location, count, transpose, value,
                                               __func__, VORN_MATRIX_SETTER(glUniformMatrix4x2fv));
}

} // namespace gles
