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

void GLES32Api::glGenFramebuffers(GLsizei n, GLuint* framebuffers)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGenFramebuffers(n=[%d] framebuffers=[%p])", __func__, __LINE__, n,
               static_cast<void*>(framebuffers));
    hostBackendCommitChanges(m_context);
    if (n < 0) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "n is negative", "onGLESGenFramebuffers", __LINE__);
        return;
    }
    if (n == 0) {
        return;
    }
    if (framebuffers == nullptr) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "framebuffers is nullptr", "onGLESGenFramebuffers", __LINE__);
        return;
    }
    m_context.glProxy()->glGenFramebuffers(n, framebuffers);
    if (desktopCallFailed(m_context)) {
        VORN_REPORT(FATAL, m_context, 10377, HIGH,
                    "GLES: (%s %i) Underlying glGenFramebuffers call was unsuccesful. This should never happen.",
                    "onGLESGenFramebuffers", __LINE__);
        return;
    }
    for (GLsizei i = 0; i < n; ++i) {
        const GLuint name = m_context.getFirstUnusedFramebufferObjectGLESid();
        m_context.addFramebufferObject(name, framebuffers[i]);
        framebuffers[i] = name;
    }
}

} // namespace gles
