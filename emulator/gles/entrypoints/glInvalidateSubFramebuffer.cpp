#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IContextModifiers.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glInvalidateSubFramebuffer(GLenum target, GLsizei numAttachments, const GLenum* attachments,
                                           GLint x, GLint y, GLsizei width, GLsizei height)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glInvalidateSubFramebuffer(target=[0x%x] numAttachments=[%d] attachments=[%p] x=[%d] "
               "y=[%d] width=[%d] height=[%d])",
               __func__, __LINE__, target, numAttachments, static_cast<const void*>(attachments), x, y, width,
               height);
    hostBackendCommitChanges(m_context);
    IFramebufferObject* framebuffer = nullptr;
    if (target == GL_READ_FRAMEBUFFER) {
        framebuffer = m_context.getBoundReadFramebuffer();
    } else if (target == GL_DRAW_FRAMEBUFFER || target == GL_FRAMEBUFFER) {
        framebuffer = m_context.getBoundDrawFramebuffer();
    } else {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 9590, "GLES: (%s %i) Invalid target [%d] requested", __func__,
                           __LINE__, int(target));
        return;
    }
    if (numAttachments < 1 || attachments == nullptr) {
        return;
    }
    const GLint maxColorAttachments = m_context.getImplementationDependentConstants().getMaxColorAttachments();
    for (GLsizei i = 0; i < numAttachments; ++i) {
        const GLenum attachment = attachments[i];
        if (framebuffer->getGLESid() == 0) {
            if (attachment != GL_COLOR && attachment != GL_DEPTH && attachment != GL_STENCIL) {
                VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 9561,
                                   "GLES: (%s %i) Invalid attachment [%d] requested for default FBO.", __func__,
                                   __LINE__, int(attachment));
                return;
            }
            continue;
        }
        const bool color = attachment >= GL_COLOR_ATTACHMENT0 && attachment <= GL_COLOR_ATTACHMENT15;
        if ((color && GLint(attachment - GL_COLOR_ATTACHMENT0) < maxColorAttachments) ||
            attachment == GL_DEPTH_ATTACHMENT || attachment == GL_STENCIL_ATTACHMENT ||
            attachment == GL_DEPTH_STENCIL_ATTACHMENT) {
            continue;
        }
        if (color) {
            VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 8257,
                               "GLES: (%s %i) Attachments[%d] is invalid - requested a color attachment that is "
                               "unavailable due to underlying GL implementation limits",
                               __func__, __LINE__, int(i));
        } else {
            VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 9569,
                               "GLES: (%s %i) Invalid attachment point [%d] requested", __func__, __LINE__,
                               int(attachment));
        }
        return;
    }
}

} // namespace gles
