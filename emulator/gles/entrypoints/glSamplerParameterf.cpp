/*
 * Sets a sampler parameter from one float through the shared setter.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/Shared.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/SamplersShared.h"

namespace gles {

void GLES32Api::glSamplerParameterf(GLuint sampler, GLenum pname, GLfloat param)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glSamplerParameterf(sampler=[%d] pname=[%x] param=[%f])", __func__, __LINE__,
               sampler, pname, static_cast<double>(param));
    // The value travels twice, rounded to an integer and as given, so the setter has both
    // readings; the two array pointers stay null.
    setSamplerParameter(m_context, {SamplerSetter::F, sampler, pname, _shared_clamp_to_nearest_integer_value(param),
                                    param, nullptr, nullptr, BorderColourInts::Normalised});
}

} // namespace gles
