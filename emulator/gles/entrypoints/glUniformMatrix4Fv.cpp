#include "gles3x_proxy/GLES32Api.h"

#include "gles/LoggingManager.h"
#include "gles/entrypoints/glUniformMatrixShared.h"

namespace gles {

namespace {

constexpr MatrixShape kShape = MatrixShape::SQUARE_TRANSPOSE_FIRST;

// Every call but the common one, its TRACE line first. Out of line and
// taking the arguments as they came, so that the common call keeps them in
// their registers.
[[gnu::noinline]] void fullUniformMatrix4fv(IGlesContext& context, ContextImpl* impl, GLint location, GLsizei count,
                                            GLboolean transpose, const GLfloat* value)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniformMatrix4fv()", "glUniformMatrix4fv", __LINE__);
    do_uniform_matrix_full<kShape>(context, impl, location, count, transpose, value, "glUniformMatrix4fv",
                                   VORN_MATRIX_SETTER(glUniformMatrix4fv));
}

} // namespace

// Always inline into its wrapper, whose cache hit answers the tracing
// tests here; the wrapper's size limit alone left it called. Also emitted
// out of line, for the API object's table (hence the warning that it might
// not be inlinable).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline]] void GLES32Api::glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    auto set = VORN_MATRIX_SETTER(glUniformMatrix4fv);
    if (__builtin_expect(!tracingEntryPoints(), 1) &&
        try_uniform_matrix<kShape>(m_context, m_impl, location, count, transpose, value, set))
        return;
    fullUniformMatrix4fv(m_context, m_impl, location, count, transpose, value);
}
#pragma GCC diagnostic pop

} // namespace gles
