/*
 * Sets a sampler parameter from one integer through the shared setter.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/Shared.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/SamplersShared.h"

namespace gles {

void GLES32Api::glSamplerParameteri(GLuint sampler, GLenum pname, GLint param)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glSamplerParameteri(sampler=[%d] pname=[%x] param=[%d])", __func__, __LINE__,
               sampler, pname, param);
    // The integer field keeps the exact value; the float beside it is exact only up to 2^24, so
    // 16777217 becomes 16777216 there.
    setSamplerParameter(m_context, {SamplerSetter::I, sampler, pname, param, static_cast<float>(param), nullptr,
                                    nullptr, BorderColourInts::Normalised});
}

} // namespace gles
