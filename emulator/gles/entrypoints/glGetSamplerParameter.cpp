/*
 * Routes the four sampler getters into one helper, getSamplerParameter, which takes an integer and
 * a float destination. Each call fills in just one of the two and names how border colour integers
 * are to be expressed. A null params ends the call before the helper runs.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/Shared.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/SamplersShared.h"

namespace gles {

void GLES32Api::glGetSamplerParameterfv(GLuint sampler, GLenum pname, GLfloat* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetSamplerParameterfv(sampler=[%d] pname=[%x] params=[%p])", __func__,
               __LINE__, sampler, pname, static_cast<void*>(params));
    if (params != nullptr) {
        getSamplerParameter(m_context, sampler, pname, nullptr, params, BorderColourInts::Normalised);
    }
}

void GLES32Api::glGetSamplerParameteriv(GLuint sampler, GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetSamplerParameteriv(sampler=[%d] pname=[%x] params=[%p])", __func__,
               __LINE__, sampler, pname, static_cast<void*>(params));
    if (params != nullptr) {
        getSamplerParameter(m_context, sampler, pname, params, nullptr, BorderColourInts::Normalised);
    }
}

void GLES32Api::glGetSamplerParameterIivEXT(GLuint sampler, GLenum pname, GLint* params)
{
    if (params != nullptr) {
        getSamplerParameter(m_context, sampler, pname, params, nullptr, BorderColourInts::Signed);
    }
}

void GLES32Api::glGetSamplerParameterIuivEXT(GLuint sampler, GLenum pname, GLuint* params)
{
    if (params == nullptr) {
        return;
    }
    // The helper writes GLint, so unsigned results pass through this array, sized for the four
    // border colour components.
    GLint local[4] = {0, 0, 0, 0};
    getSamplerParameter(m_context, sampler, pname, local, nullptr, BorderColourInts::Unsigned);
    // Other names are scalar: GL_TEXTURE_WRAP_S copies local[0] alone, so a caller that supplied a
    // single GLuint is not overrun.
    const int count = pname == GL_TEXTURE_BORDER_COLOR ? 4 : 1;
    for (int i = 0; i < count; ++i) {
        params[i] = static_cast<GLuint>(local[i]);
    }
}

} // namespace gles
