/*
 * Checks the arguments of a discard and raises the errors OpenGL ES asks for. A discard is only a
 * hint that contents are no longer needed, so an accepted call ends here with the framebuffer's
 * contents kept and nothing sent to the desktop.
 */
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

void GLES32Api::glDiscardFramebufferEXT(GLenum target, GLsizei numAttachments, const GLenum* attachments)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDiscardFramebufferEXT(target=[0x%x] numAttachments=[%d] attachments=[%p])",
               __func__, __LINE__, target, numAttachments, static_cast<const void*>(attachments));
    hostBackendCommitChanges(m_context);
    if (target != GL_FRAMEBUFFER) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 10290, "GLES: (%s %i) target must be GL_FRAMEBUFFER", __func__,
                           __LINE__);
        return;
    }
    if (numAttachments < 0) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_VALUE, 9799, "GLES: (%s %i) numAttachments is less than zero",
                           __func__, __LINE__);
        return;
    }
    // Tested after the sign, so a negative count is reported even when the list is null. An empty
    // or null list ends without an error.
    if (numAttachments == 0 || attachments == nullptr) {
        return;
    }
    // Name 0 is the default framebuffer, which has its own tokens: GL_COLOR_EXT passes only there,
    // GL_COLOR_ATTACHMENT0 only with a user framebuffer.
    const bool isDefault = m_context.getBoundDrawFramebuffer()->getGLESid() == 0;
    // The first token that does not fit ends the call, so a list with several bad tokens raises
    // one error.
    for (GLsizei i = 0; i < numAttachments; ++i) {
        const GLenum a = attachments[i];
        if (isDefault && a != GL_COLOR_EXT && a != GL_DEPTH_EXT && a != GL_STENCIL_EXT) {
            VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 8706,
                               "GLES: (%s %i) Default FBO is bound, a non-recognized attachment was requested",
                               __func__, __LINE__);
            return;
        }
        if (!isDefault && a != GL_COLOR_ATTACHMENT0 && a != GL_DEPTH_ATTACHMENT && a != GL_STENCIL_ATTACHMENT) {
            VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 12617,
                               "GLES: (%s %i) User FBO is bound, a non-recognized attachment was requested", __func__,
                               __LINE__);
            return;
        }
    }
}

} // namespace gles
