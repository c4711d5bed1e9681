#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/EntrypointsShared.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "platform/CriticalSection.h"

#include <GLES2/gl2ext.h>
#include <GLES3/gl32.h>

#include <algorithm>
#include <cmath>

namespace gles {

namespace {

// The messages of this entry point carry the id that the shared error
// helper posts for texts without one of their own.
void mrttFail(IGlesContext& context, GLenum error, const char* text, int line)
{
    glErrorAndLog(context, error, text, "glFramebufferTexture2DMultisampleEXT", line);
}

void mrttReport(IGlesContext& context, const char* text, int line)
{
    VORN_REPORT(ERROR, context, 0x2011, MEDIUM, "GLES: (%s %i) %s", "glFramebufferTexture2DMultisampleEXT", line, text);
}

GLint levelLimit(GLint size)
{
    return size > 0 ? GLint(std::floor(std::log(double(size)) / 0.6931471805599453)) : -1;
}

// Records a successful attachment. The intermediates set up for this call
// are taken off the point around attachTexture, whose detach would delete
// them.
void _on_successful_execution(IGlesContext& context, GLenum textarget, const std::shared_ptr<ITextureObject>& texture,
                              IFramebufferObject* framebuffer, GLint level, GLsizei samples)
{
    IFramebufferAttachmentPoint& point = *framebuffer->getColorAttachment(0);
    const GLuint drawFbo = point.getTextureMultisampleIntermediateDrawFBOid();
    const GLuint readFbo = point.getTextureMultisampleIntermediateReadFBOid();
    const GLuint rbo = point.getTextureMultisampleIntermediateRBOid();
    point.setTextureMultisampleIntermediateDrawFBOid(0);
    point.setTextureMultisampleIntermediateReadFBOid(0);
    point.setTextureMultisampleIntermediateRBOid(0);
    point.attachTexture(context, texture, textarget, level, 0);
    point.setTextureMultisampleIntermediateDrawFBOid(drawFbo);
    point.setTextureMultisampleIntermediateReadFBOid(readFbo);
    point.setTextureMultisampleIntermediateRBOid(rbo);
    point.addTextureMultisampleSupport(context, samples);
    framebuffer->updateCompletenessStatus(context);
}

// Sets up (or reuses) the intermediate renderbuffer and framebuffers of an
// emulated attachment; false when the desktop refused a step.
bool setUpIntermediates(IGlesContext& context, IFramebufferObject& framebuffer, IFramebufferAttachmentPoint& point,
                        GLenum textarget, const std::shared_ptr<ITextureObject>& texture, GLint level,
                        GLsizei samples)
{
    GLApiInterface& gl = *context.glProxy();
    GLenum internalFormat = 0;
    GLsizei width = 0;
    GLsizei height = 0;
    const IMipmapProperties& image = texture->getMipLevelByTarget(textarget, GLuint(level));
    if (image.hasBeenSpecified()) {
        internalFormat = image.getInternalFormat();
        width = GLsizei(image.getWidth());
        height = GLsizei(image.getHeight());
    } else {
        const IMipmapProperties& base = texture->getMipLevelByTarget(textarget, 0);
        if (base.hasBeenSpecified()) {
            width = GLsizei(std::max<GLuint>(1, base.getWidth() >> level));
            height = GLsizei(std::max<GLuint>(1, base.getHeight() >> level));
        }
    }

    if (point.getTextureMultisampleIntermediateRBOid() != 0 && point.getTextureMultisampleIntermediateDrawFBOid() != 0
        && point.getTextureMultisampleIntermediateReadFBOid() != 0) {
        if (point.getTextureMultisampleIntermediateSamples() == samples
            && point.getComponentInternalFormat() == internalFormat
            && point.getTextureMultisampleIntermediateWidth() == width
            && point.getTextureMultisampleIntermediateHeight() == height) {
            // The intermediates fit; the draw side must still hold this
            // texture image, or the resolves would fill the one before.
            const GLenum face = IsCubeMapFace(textarget) ? textarget : 0;
            if (point.getAttachedTexture() == texture && point.getTextureLevel() == level
                && point.getTextureCubeMapFace() == face) {
                return true;
            }
            gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, point.getTextureMultisampleIntermediateDrawFBOid());
            bool repointed = !desktopCallFailed(context);
            if (repointed) {
                gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, textarget,
                                          hostBackendTextureGLid(context, texture), level);
                repointed = !desktopCallFailed(context);
                gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer.getGLid());
            }
            if (!repointed) {
                mrttReport(context, "Cannot configure draw framebuffer", __LINE__);
                context.getErrorStack().addCallResult(GL_OUT_OF_MEMORY, false);
            }
            return repointed;
        }
        const GLuint rbo = point.getTextureMultisampleIntermediateRBOid();
        gl.glDeleteRenderbuffers(1, &rbo);
        if (desktopCallFailed(context))
            mrttReport(context, "Could not delete intermediate multisample 2D texture RBO - resource leak will occur", __LINE__);
        const GLuint fbos[2] = {point.getTextureMultisampleIntermediateDrawFBOid(),
                                point.getTextureMultisampleIntermediateReadFBOid()};
        gl.glDeleteFramebuffers(2, fbos);
        if (desktopCallFailed(context))
            mrttReport(context, "Could not delete intermediate multisample 2D texture FBOs - resource leak will occur", __LINE__);
        point.setTextureMultisampleIntermediateRBOid(0);
    }

    bool failed = false;
    bool rboBound = false;
    GLuint generated[2] = {0, 0};
    if (point.getTextureMultisampleIntermediateRBOid() == 0) {
        GLuint rbo = 0;
        gl.glGenRenderbuffers(1, &rbo);
        bool ok = !desktopCallFailed(context);
        if (ok) {
            point.setTextureMultisampleIntermediateRBOid(rbo);
            gl.glGenFramebuffers(2, generated);
            ok = !desktopCallFailed(context);
            if (ok) {
                point.setTextureMultisampleIntermediateDrawFBOid(generated[0]);
                point.setTextureMultisampleIntermediateReadFBOid(generated[1]);
            }
        }
        if (!ok) {
            mrttReport(context, "Could not generate new intermediate multisample 2D texture FBOs/RBO", __LINE__);
            failed = true;
            gl.glBindRenderbuffer(GL_RENDERBUFFER, point.getTextureMultisampleIntermediateRBOid());
            rboBound = !desktopCallFailed(context);
            if (!rboBound)
                mrttReport(context, "Could not bind new intermediate multisample 2D texture RBO", __LINE__);
        } else {
            gl.glBindRenderbuffer(GL_RENDERBUFFER, rbo);
            rboBound = !desktopCallFailed(context);
            if (!rboBound) {
                mrttReport(context, "Could not bind new intermediate multisample 2D texture RBO", __LINE__);
                failed = true;
                gl.glBindRenderbuffer(GL_RENDERBUFFER, rbo);
                rboBound = !desktopCallFailed(context);
                if (!rboBound)
                    mrttReport(context, "Could not bind new intermediate multisample 2D texture RBO", __LINE__);
            } else {
                const GLsizei allocated = samples == 0 ? 0 : context.getImplementationDependentConstants().getMaxSamples();
                gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, allocated, internalFormat, width, height);
                if (desktopCallFailed(context)) {
                    mrttReport(context, "Could not initialkize storage of new intermediate multisample 2D texture RBO", __LINE__);
                    failed = true;
                }
            }
        }
    }

    const GLuint rbo = point.getTextureMultisampleIntermediateRBOid();
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, point.getTextureMultisampleIntermediateDrawFBOid());
    const bool drawBound = !desktopCallFailed(context);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, point.getTextureMultisampleIntermediateReadFBOid());
    const bool readBound = !desktopCallFailed(context);
    bool drawConfigured = drawBound;
    if (drawBound) {
        // The desktop name: the application's name means nothing to the driver.
        gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, textarget,
                                  hostBackendTextureGLid(context, texture), level);
        if (desktopCallFailed(context)) {
            mrttReport(context, "Cannot configure draw framebuffer", __LINE__);
            failed = true;
            drawConfigured = false;
        }
    }
    if (drawConfigured && readBound && rboBound) {
        gl.glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo);
        if (desktopCallFailed(context)) {
            mrttReport(context, "Cannot configur read framebuffer", __LINE__);
            failed = true;
        }
    }
    if (drawBound) {
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer.getGLid());
        gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo);
        if (desktopCallFailed(context))
            mrttReport(context, "Could not bind new attachment to user's FBO", __LINE__);
    }
    if (readBound) {
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, context.getBoundReadFramebuffer()->getGLid());
    }
    if (rboBound) {
        if (const auto bound = context.getBoundRenderbuffer()) {
            gl.glBindRenderbuffer(GL_RENDERBUFFER, bound->getGlId());
            if (desktopCallFailed(context))
                mrttReport(context, "Could not bind back user RBO! DESYNC AHEAD", __LINE__);
        }
    }
    if (failed) {
        context.getErrorStack().addCallResult(GL_OUT_OF_MEMORY, false);
        gl.glDeleteRenderbuffers(1, &rbo);
        gl.glDeleteFramebuffers(2, generated);
        point.setTextureMultisampleIntermediateRBOid(0);
        point.setTextureMultisampleIntermediateDrawFBOid(0);
        point.setTextureMultisampleIntermediateReadFBOid(0);
        return false;
    }
    return true;
}

} // namespace

void GLES32Api::glFramebufferTexture2DMultisampleEXT(GLenum target, GLenum attachment, GLenum textarget,
                                                     GLuint texture, GLint level, GLsizei samples)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glFramebufferTexture2DMultisampleEXT(target=[0x%x] attachment=[0x%x] "
               "textarget=[0x%x] texture=[%u] level=[%d] samples=[%d])",
               __func__, __LINE__, target, attachment, textarget, texture, level, int(samples));
    hostBackendCommitChanges(m_context);
    const IImplementationDependentValues& limits = m_context.getImplementationDependentConstants();
    if (target != GL_FRAMEBUFFER) {
        mrttFail(m_context, GL_INVALID_ENUM, "target must be GL_FRAMEBUFFER", __LINE__);
        return;
    }
    if (attachment != GL_COLOR_ATTACHMENT0) {
        mrttFail(m_context, GL_INVALID_ENUM, "attachment must be GL_COLOR_ATTACHMENT0", __LINE__);
        return;
    }
    if (texture == 0 || (textarget != GL_TEXTURE_2D && !IsCubeMapFace(textarget))) {
        mrttFail(m_context, GL_INVALID_ENUM, "textarget is invalid while texture is not zero", __LINE__);
        return;
    }
    if (samples < 0 || samples > limits.getMaxSamples()) {
        mrttFail(m_context, GL_INVALID_VALUE, "samples argument is invalid", __LINE__);
        return;
    }
    const GLint maxLevel = levelLimit(textarget == GL_TEXTURE_2D ? limits.getMaxTextureSize()
                                                                  : limits.getMaxCubeMapTextureSize());
    if (level < 0 || level > maxLevel) {
        mrttFail(m_context, GL_INVALID_VALUE, "level argument is invalid", __LINE__);
        return;
    }
    // The default framebuffer has no texture attachments: refused as a
    // conforming driver refuses it, before any record changes.
    if (m_context.getBoundDrawFramebuffer()->getGLESid() == 0) {
        mrttFail(m_context, GL_INVALID_OPERATION, "the default framebuffer object name 0 is bound", __LINE__);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const std::shared_ptr<ITextureObject> object = m_context.getSharedContext()->getTextureObject(texture);
    if (!object) {
        mrttReport(m_context, "texture is not recognized", __LINE__);
        return;
    }
    IFramebufferObject* framebuffer = m_context.getBoundDrawFramebuffer();
    if (m_context.supportsExtension(IGlesContext::MULTISAMPLED_RENDER_TO_TEXTURE)) {
        m_context.glProxy()->glFramebufferTexture2DMultisampleEXT(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, textarget,
                                                                   hostBackendTextureGLid(m_context, object), level,
                                                                   samples == 0 ? 0 : limits.getMaxSamples());
        if (desktopCallFailed(m_context))
            return;
    } else if (!setUpIntermediates(m_context, *framebuffer, *framebuffer->getColorAttachment(0), textarget, object,
                                   level, samples)) {
        return;
    }
    _on_successful_execution(m_context, textarget, object, framebuffer, level, samples);
}

} // namespace gles
