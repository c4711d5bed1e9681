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

GLenum GLES32Api::glCheckFramebufferStatus(GLenum target)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glCheckFramebufferStatus(target=[0x%x])", __func__, __LINE__, target);
    const IFramebufferObject* framebuffer = nullptr;
    if (m_context.getType() == CONTEXT_TYPE_GLES20) {
        if (target == GL_FRAMEBUFFER) {
            framebuffer = m_context.getBoundReadFramebuffer();
        }
    } else {
        if (target == GL_FRAMEBUFFER) {
            target = GL_DRAW_FRAMEBUFFER;
        }
        if (target == GL_DRAW_FRAMEBUFFER) {
            framebuffer = m_context.getBoundDrawFramebuffer();
        } else if (target == GL_READ_FRAMEBUFFER) {
            framebuffer = m_context.getBoundReadFramebuffer();
        }
    }
    if (framebuffer == nullptr) {
        VORN_REPORT(ERROR, m_context, 12598, MEDIUM, "GLES: (%s %i) Unsupported target [%d] requested", __func__,
                    __LINE__, int(target));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return 0;
    }
    if (!framebuffer->isComplete()) {
        return framebuffer->getIncompletenessReason();
    }
    return m_context.glProxy()->glCheckFramebufferStatus(target);
}

} // namespace gles
