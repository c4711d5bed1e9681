#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/EntrypointsShared.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IContextModifiers.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
namespace gles {

namespace {

bool attachmentAccepted(const IGlesContext& context, GLenum attachment)
{
    if (attachment == GL_DEPTH_ATTACHMENT || attachment == GL_STENCIL_ATTACHMENT) {
        return true;
    }
    if (context.getType() == CONTEXT_TYPE_GLES20) {
        return attachment == GL_COLOR_ATTACHMENT0;
    }
    const GLint limit = context.getImplementationDependentConstants().getMaxColorAttachments();
    return attachment == GL_DEPTH_STENCIL_ATTACHMENT ||
           (attachment >= GL_COLOR_ATTACHMENT0 && GLint(attachment - GL_COLOR_ATTACHMENT0) < limit);
}

} // namespace

void GLES32Api::glFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                                          GLuint renderbuffer)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glFramebufferRenderbuffer(target=[0x%x] attachment=[0x%x] renderbuffertarget=[0x%x] "
               "renderbuffer=[%u])",
               __func__, __LINE__, target, attachment, renderbuffertarget, renderbuffer);
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const bool checks = m_context.getModifiers().shouldExecuteGlFramebufferRenderbufferApiChecks();
    const bool es2 = m_context.getType() == CONTEXT_TYPE_GLES20;
    if (!es2 && target == GL_FRAMEBUFFER) {
        target = GL_DRAW_FRAMEBUFFER;
    }
    if (checks && (es2 ? target != GL_FRAMEBUFFER : target != GL_DRAW_FRAMEBUFFER && target != GL_READ_FRAMEBUFFER)) {
        VORN_REPORT(ERROR, m_context, 10274, MEDIUM, "GLES: (%s %i) Target [%d] is invalid", __func__, __LINE__,
                    int(target));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    IFramebufferObject& bound =
        target == GL_DRAW_FRAMEBUFFER ? *m_context.getBoundDrawFramebuffer() : *m_context.getBoundReadFramebuffer();
    const GLuint framebufferName = bound.getGLESid();
    if (framebufferName == 0) {
        VORN_REPORT(ERROR, m_context, 9777, MEDIUM, "GLES: (%s %i) No FBO bound to requested target [%d]", __func__,
                    __LINE__, int(target));
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    if (checks && !attachmentAccepted(m_context, attachment)) {
        VORN_REPORT(ERROR, m_context, 8248, MEDIUM, "GLES: (%s %i) Attachment is invalid [%d]", __func__, __LINE__,
                    int(attachment));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    if (checks && renderbuffertarget != GL_RENDERBUFFER) {
        VORN_REPORT(ERROR, m_context, 10072, MEDIUM,
                    "GLES: (%s %i) Renderbuffer is != 0 [%d] and renderbuffertarget [%d] is not equal to "
                    "GL_RENDERBUFFER",
                    __func__, __LINE__, int(renderbuffer), int(renderbuffertarget));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    std::shared_ptr<IRenderbufferObject> object = m_context.getSharedContext()->getRenderbufferObject(renderbuffer);
    if (renderbuffer != 0 && !object) {
        VORN_REPORT(ERROR, m_context, 8771, MEDIUM,
                    "GLES: (%s %i) Given renderbuffer %d is not recognized as a renderbuffer object", __func__,
                    __LINE__, int(renderbuffer));
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    if (renderbuffer == 0) {
        object.reset();
    }
    m_context.glProxy()->glFramebufferRenderbuffer(target, attachment, renderbuffertarget,
                                                              object ? object->getGlId() : 0);
    if (desktopCallFailed(m_context)) {
        return;
    }
    IFramebufferObject* framebuffer = m_context.getFramebufferObject(framebufferName);
    if (framebuffer == nullptr) {
        VORN_REPORT(ERROR, m_context, 8484, MEDIUM, "GLES: (%s %i) Could not find FBO [%d]! GL/GLES desync ahead.",
                    "_on_successful_gl_framebuffer_renderbuffer", __LINE__, int(framebufferName));
        return;
    }
    for (IFramebufferAttachmentPoint* point : attachmentPoints(*framebuffer, attachment)) {
        if (point != nullptr) {
            point->attachRenderbuffer(m_context, object);
        }
    }
    _shared_update_samples_for_fbo(m_context, framebuffer);
    framebuffer->updateCompletenessStatus(m_context);
}

} // namespace gles
