/*
 * Sets a sampler parameter from a float array, passing the shared setter the first element in both
 * scalar forms and the array itself for parameters with several values, such as the border colour.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/Shared.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/SamplersShared.h"

namespace gles {

void GLES32Api::glSamplerParameterfv(GLuint sampler, GLenum pname, const GLfloat* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glSamplerParameterfv(sampler=[%d] pname=[%x] params=[%p])", __func__,
               __LINE__, sampler, pname, static_cast<const void*>(params));
    if (params == nullptr) {
        // Nothing to read: the desktop driver is not handed a null array either.
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    // Only params[0] is read here, after the null test, because a single-valued pname may come
    // with just one element.
    setSamplerParameter(m_context, {SamplerSetter::Fv, sampler, pname,
                                    _shared_clamp_to_nearest_integer_value(params[0]), params[0], params, nullptr,
                                    BorderColourInts::Normalised});
}

} // namespace gles
