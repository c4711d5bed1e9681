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

#include <algorithm>
#include <vector>

namespace gles {

void GLES32Api::glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDeleteFramebuffers(n=[%d] framebuffers=[%p])", __func__, __LINE__, n,
               static_cast<const void*>(framebuffers));
    hostBackendCommitChanges(m_context);
    if (n < 0) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "n is negative", "onGLESDeleteFramebuffers", __LINE__);
        return;
    }
    if (n == 0 || framebuffers == nullptr) {
        return;
    }
    // A name listed twice is deleted once.
    std::vector<GLuint> names;
    std::vector<GLuint> desktopNames;
    for (GLsizei i = 0; i < n; ++i) {
        const GLuint name = framebuffers[i];
        if (name == 0 || std::find(names.begin(), names.end(), name) != names.end()) {
            continue;
        }
        if (IFramebufferObject* object = m_context.getFramebufferObject(name)) {
            names.push_back(name);
            desktopNames.push_back(object->getGLid());
        }
    }
    if (names.empty()) {
        return;
    }
    m_context.glProxy()->glDeleteFramebuffers(GLsizei(desktopNames.size()), desktopNames.data());
    if (desktopCallFailed(m_context)) {
        VORN_REPORT(FATAL, m_context, 10376, HIGH,
                    "GLES: (%s %i) Underlying glDeleteFramebuffers call was unsuccesful. This shouldn't be possible.",
                    "onGLESDeleteFramebuffers", __LINE__);
        return;
    }
    {
        // Detaching can drop the share group's render-to-texture records.
        platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
        for (GLuint name : names) {
            if (IFramebufferObject* object = m_context.getFramebufferObject(name)) {
                m_context.deleteFramebufferObject(*object);
            }
        }
    }
    if (m_context.getBoundDrawFramebuffer()->getGLESid() == 0) {
        _shared_set_framebuffer_srgb(m_context, false);
    }
}

} // namespace gles
