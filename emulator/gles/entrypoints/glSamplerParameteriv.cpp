/*
 * Sets sampler parameters from integer arrays in three forms, which differ in how border colour
 * integers are to be read: normalised, signed or unsigned. All three meet in setFromInts, which
 * passes that choice on to the shared setter.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/Shared.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/SamplersShared.h"

namespace gles {

namespace {

void setFromInts(IGlesContext& context, GLuint sampler, GLenum pname, const GLint* params, BorderColourInts ints)
{
    if (params == nullptr) {
        // Nothing to read: the desktop driver is not handed a null array either.
        context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    setSamplerParameter(context, {SamplerSetter::Iv, sampler, pname, params[0], static_cast<float>(params[0]),
                                  nullptr, params, ints});
}

} // namespace

void GLES32Api::glSamplerParameteriv(GLuint sampler, GLenum pname, const GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glSamplerParameteriv(sampler=[%d] pname=[%x] params=[%p])", __func__,
               __LINE__, sampler, pname, static_cast<const void*>(params));
    setFromInts(m_context, sampler, pname, params, BorderColourInts::Normalised);
}

// The pure-integer forms keep their border colour integers unconverted.
void GLES32Api::glSamplerParameterIivEXT(GLuint sampler, GLenum pname, const GLint* params)
{
    setFromInts(m_context, sampler, pname, params, BorderColourInts::Signed);
}

void GLES32Api::glSamplerParameterIuivEXT(GLuint sampler, GLenum pname, const GLuint* params)
{
    // Tested here as well, since params[0] is read below and setFromInts then sees the local
    // array, which is never null.
    if (params == nullptr) {
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    // The unsigned values travel in signed form, 0xFFFFFFFF as -1, and the Unsigned mark passed
    // below tells the setter what they were.
    GLint local[4] = {static_cast<GLint>(params[0]), 0, 0, 0};
    // Only the border colour has four values. For another pname, reading params[1] could run past
    // the caller's array, so the rest stay 0.
    if (pname == GL_TEXTURE_BORDER_COLOR) {
        for (int i = 1; i < 4; ++i) {
            local[i] = static_cast<GLint>(params[i]);
        }
    }
    setFromInts(m_context, sampler, pname, local, BorderColourInts::Unsigned);
}

} // namespace gles
