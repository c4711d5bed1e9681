#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

namespace {

auto setter(IGlesContext& context, GLint location, GLint x)
{
    return [&context, location, x](IUniformProperties& uniform, auto& gl) {
        if (!checkSamplerValue(context, uniform, x, "operator()", __LINE__)) {
            return;
        }
        gl.glUniform1i(location, x);
        if (desktopAccepted(gl, context)) {
            uniform.setSamplerAssignedTextureUnit(x);
        }
    };
}

// Every call but the common one, its TRACE line first. Out of line and
// taking the arguments as they came, so that the common call keeps them in
// their registers.
[[gnu::noinline]] void fullUniform1i(IGlesContext& context, ContextImpl* impl, GLint location, GLint x)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniform1x(location=[%d] x=[%d])", "glUniform1i", __LINE__, int(location),
               int(x));
    do_uniform1x_full(context, impl, location, 1, setter(context, location, x));
}

} // namespace

void GLES32Api::glUniform1i(GLint location, GLint x)
{
    auto action = setter(m_context, location, x);
    if (__builtin_expect(!tracingEntryPoints(), 1) && try_uniform1x(m_context, m_impl, location, 1, action))
        return;
    fullUniform1i(m_context, m_impl, location, x);
}

} // namespace gles
