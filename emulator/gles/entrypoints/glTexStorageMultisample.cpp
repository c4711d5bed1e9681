/*
 * Allocates multisample texture storage in the native driver and then notes the result on the
 * bound texture. Both entry points first turn away contexts up to 3.0, call
 * hostBackendCommitChanges, reject what ES does not allow and call the driver. They then read the
 * last result from the error stack, and recordMultisampleLevel runs only if it is GL_NO_ERROR, so
 * a failed call leaves the recorded texture state alone. The 2D call may raise the sample count;
 * the 3D call passes it on unchanged.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureParameters.h"
#include "gles/ITextureUnit.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"

#include <algorithm>

namespace gles {

namespace {

// Formats the desktop would take for multisample storage that ES refuses.
bool refusedMultisampleFormat(GLenum internalformat)
{
    return internalformat == GL_R8_SNORM || internalformat == GL_RGB32F || internalformat == GL_RGB32I;
}

// Brings the texture's record in line with storage the driver has already made: one immutable
// level with the given sample count. Without a bound texture there is nothing to record.
void recordMultisampleLevel(IGlesContext& context, GLenum target, GLuint samples, GLenum internalformat,
                            GLsizei width, GLsizei height, GLsizei depth)
{
    const std::shared_ptr<ITextureObject> texture = context.getActiveTextureUnit().getBoundTexture(target);
    if (!texture) {
        return;
    }
    texture->setNumSamples(samples);
    // Clearing comes before level 0 is filled in, and the count of immutable levels is set to 1
    // afterwards.
    texture->setImmutableAndClearAllMipMaps(0);
    // The arguments run depth, height, width, the reverse of the GL order, so they are easy to
    // swap by mistake.
    texture->getMipLevelByTarget(target, 0).set(GLuint(depth), GLuint(height), GLuint(width), internalformat, 0, 0);
    texture->getParameters().setImmutableLevels(1);
    // Runs last, so that framebuffers using this texture are judged with the new level.
    context.areFramebuffersComplete();
}

} // namespace

void GLES32Api::glTexStorage2DMultisample(GLenum target, GLsizei samples, GLenum internalformat, GLsizei width,
                                          GLsizei height, GLboolean fixedsamplelocations)
{
    const char* const name = "glTexStorage2DMultisample";
    if (m_context.getType() <= 30) {
        VORN_REPORT(ERROR, m_context, 0x2494, MEDIUM,
                    "GLES: (%s %i) glTexStorage2DMultisample is unsupported for contexts older than GLES3.1", name,
                    __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    hostBackendCommitChanges(m_context);
    if (refusedMultisampleFormat(internalformat)) {
        VORN_REPORT(ERROR, m_context, 0x2493, MEDIUM,
                    "GLES: (%s %i) glTexStorage2DMultisample is called with unsupported internalFormat value %x.", name,
                    __LINE__, internalformat);
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    const GLint maxSamples = m_context.getImplementationDependentConstants().getMaxSamples();
    // Also guards the search below, whose fallback is maxSamples and must not be less than the
    // request.
    if (samples > maxSamples) {
        VORN_REPORT(ERROR, m_context, 0x4493, MEDIUM,
                    "GLES: (%s %i) glTexStorage2DMultisample is called with number of samples (%d) greater that "
                    "MAX_SAMPLES value supported (%d).",
                    name, __LINE__, samples, maxSamples);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    // The desktop allocates only counts it lists; the smallest one that
    // holds the request stands in for it.
    GLsizei allocated = maxSamples;
    // With maxSamples 8, a request for 3 gets 4, and one for 5 finds no listed count below 8, so
    // it keeps maxSamples. With maxSamples 4, a request for 3 also gets 4, from the starting
    // value.
    for (const GLsizei count : {1, 2, 4, 8}) {
        if (count >= samples && count < allocated) {
            allocated = count;
            break;
        }
    }
    m_context.glProxy()->glTexStorage2DMultisample(target, allocated, internalformat, width, height,
                                                              fixedsamplelocations);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    // The record holds the allocated count, not the requested one; a 2D texture has a depth of 1.
    recordMultisampleLevel(m_context, GL_TEXTURE_2D_MULTISAMPLE, GLuint(allocated), internalformat, width, height, 1);
}

void GLES32Api::glTexStorage3DMultisampleOES(GLenum target, GLsizei samples, GLenum internalformat, GLsizei width,
                                             GLsizei height, GLsizei depth, GLboolean fixedsamplelocations)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glTexStorage3DMultisampleOES(...)", __func__, __LINE__);
    const char* const name = "glTexStorage3DMultisampleOES";
    if (m_context.getType() <= 30) {
        VORN_REPORT(ERROR, m_context, 0x2497, MEDIUM,
                    "GLES: (%s %i) glTexStorage3DMultisampleOES() is not supported contexts lesser than 3.1", name,
                    __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    hostBackendCommitChanges(m_context);
    // After this test the target is known, so the constant serves for both the driver call and the
    // record.
    if (target != GL_TEXTURE_2D_MULTISAMPLE_ARRAY) {
        VORN_REPORT(ERROR, m_context, 0x2496, MEDIUM,
                    "GLES: (%s %i) glTexStorage3DMultisampleOES is called with unsupported target value %x.", name,
                    __LINE__, target);
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    if (refusedMultisampleFormat(internalformat)) {
        VORN_REPORT(ERROR, m_context, 0x2495, MEDIUM,
                    "GLES: (%s %i) glTexStorage3DMultisampleOES is called with unsupported internalFormat value %x.",
                    name, __LINE__, internalformat);
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    m_context.glProxy()->glTexStorage3DMultisample(GL_TEXTURE_2D_MULTISAMPLE_ARRAY, samples,
                                                              internalformat, width, height, depth,
                                                              fixedsamplelocations);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    recordMultisampleLevel(m_context, GL_TEXTURE_2D_MULTISAMPLE_ARRAY, GLuint(samples), internalformat, width, height,
                           depth);
}

} // namespace gles
