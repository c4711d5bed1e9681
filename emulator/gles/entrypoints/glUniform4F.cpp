#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

namespace {

auto setter(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    return [=](IUniformProperties&, auto& gl) { gl.glUniform4f(location, x, y, z, w); };
}

// Every call but the common one, its TRACE line first. Out of line and
// taking the arguments as they came, so that the common call keeps them in
// their registers.
[[gnu::noinline]] void fullUniform4f(IGlesContext& context, ContextImpl* impl, GLint location, GLfloat x, GLfloat y,
                                     GLfloat z, GLfloat w)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform4f(location=[%d] x=[%f] y=[%f] z=[%f] w=[%f])", "glUniform4f",
               __LINE__, int(location), double(x), double(y), double(z), double(w));
    do_uniform1x_full(context, impl, location, 1, setter(location, x, y, z, w));
}

} // namespace

// Always inline into its wrapper, whose cache hit answers the tracing
// tests here; the wrapper's size limit alone left it called. Also emitted
// out of line, for the API object's table (hence the warning that it might
// not be inlinable).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline]] void GLES32Api::glUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    auto action = setter(location, x, y, z, w);
    if (__builtin_expect(!tracingEntryPoints(), 1) && try_uniform1x(m_context, m_impl, location, 1, action))
        return;
    fullUniform4f(m_context, m_impl, location, x, y, z, w);
}
#pragma GCC diagnostic pop

} // namespace gles
