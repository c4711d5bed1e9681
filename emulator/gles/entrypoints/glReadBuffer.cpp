/*
 * Selects the colour buffer that later reads take from and records the choice in the bound read
 * framebuffer. The optional checks first test the mode itself, then whether it suits a user or the
 * default framebuffer. The recorded value is what the pixel read code consults, so it changes only
 * for GL_NONE or once the desktop driver has taken the mode.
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

void GLES32Api::glReadBuffer(GLenum mode)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glReadBuffer(mode=[0x%x])", __func__, __LINE__, mode);
    hostBackendCommitChanges(m_context);
    IFramebufferObject& framebuffer = *m_context.getBoundReadFramebuffer();
    if (m_context.getModifiers().shouldExecuteGlReadBufferApiChecks()) {
        const GLint maxColorAttachments = m_context.getImplementationDependentConstants().getMaxColorAttachments();
        // The lower bound is tested first, because the unsigned subtraction would wrap for a
        // smaller mode such as GL_BACK. With a maximum of 4, GL_COLOR_ATTACHMENT3 gives 3 and
        // passes, while GL_COLOR_ATTACHMENT4 is refused.
        const bool colorAttachment =
            mode >= GL_COLOR_ATTACHMENT0 && GLint(mode - GL_COLOR_ATTACHMENT0) < maxColorAttachments;
        if (mode != GL_BACK && mode != GL_NONE && !colorAttachment) {
            VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 9586, "GLES: (%s %i) Invalid mode requested [%d]", __func__,
                               __LINE__, int(mode));
            return;
        }
        if (framebuffer.getGLESid() != 0 && mode == GL_BACK) {
            VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 8598,
                               "GLES: (%s %i) Currently user FBO is bound for reading purposes, but mode [%d] is not "
                               "GL_NONE and GL_COLOR_ATTACHMENTi",
                               __func__, __LINE__, int(GL_BACK));
            return;
        }
        if (framebuffer.getGLESid() == 0 && mode != GL_BACK && mode != GL_NONE) {
            VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 8597,
                               "GLES: (%s %i) Currently default FBO is bound for reading purposes, but mode [%d] is "
                               "not GL_BACK and GL_NONE",
                               __func__, __LINE__, int(mode));
            return;
        }
    }
    // GL_NONE is kept in the framebuffer object alone and makes no desktop call.
    if (mode == GL_NONE) {
        framebuffer.setReadBuffer(GL_NONE);
        return;
    }
    m_context.glProxy()->glReadBuffer(mode);
    // A mode the driver turned down must not be recorded, or the object would name a buffer the
    // driver isn't reading.
    if (desktopAccepted(m_context)) {
        framebuffer.setReadBuffer(mode);
    }
}

} // namespace gles
