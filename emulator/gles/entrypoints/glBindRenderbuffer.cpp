/*
 * Binds a renderbuffer on the desktop GL and then records it in the context, creating the desktop
 * renderbuffer and its object when a non-zero name is bound for the first time. A renderbuffer
 * attached to an EGL image has the image's siblings updated before the bind. The context's record
 * changes only after the desktop call succeeds, and the share group's critical section is held
 * from the target check to the end.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "egl/imagekhr/IImageKHRInstance.h"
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

void GLES32Api::glBindRenderbuffer(GLenum target, GLuint renderbuffer)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBindRenderbuffer(target=[0x%x] renderbuffer=[%u])", __func__, __LINE__,
               target, renderbuffer);
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (target != GL_RENDERBUFFER) {
        VORN_REPORT(ERROR, m_context, 10275, MEDIUM, "GLES: (%s %i) Target [%d] is not equal to GL_RENDERBUFFER",
                    __func__, __LINE__, int(target));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    ISharedContext& shared = *m_context.getSharedContext();
    auto gl = m_context.getGLFunctionProxy();
    std::shared_ptr<IRenderbufferObject> object = shared.getRenderbufferObject(renderbuffer);
    // Name 0 is left out, since it means no renderbuffer and must not get an object.
    if (renderbuffer != 0 && !object) {
        GLuint desktopName = 0;
        gl->glGenRenderbuffers(1, &desktopName);
        if (desktopName != 0) {
            shared.addRenderbufferObject(renderbuffer, IRenderbufferObject::create(desktopName, renderbuffer));
            VORN_REPORT(WARNING, m_context, 8581, LOW,
                        "GLES: (%s %i) Created new GLES=>GL %d=>%d RBO mapping (generate-upon-binding)", __func__,
                        __LINE__, int(renderbuffer), int(desktopName));
        } else {
            VORN_REPORT(FATAL, m_context, 8466, HIGH, "GLES: (%s %i) Could not create new RBO. Binding will fail.",
                        __func__, __LINE__);
        }
        // If no desktop name was obtained, nothing was added above, so this lookup comes back
        // empty and the call ends with GL_INVALID_OPERATION instead of binding.
        object = shared.getRenderbufferObject(renderbuffer);
        if (!object) {
            VORN_REPORT(ERROR, m_context, 8503, MEDIUM, "GLES: (%s %i) Could not find RBO with id [%d]", __func__,
                        __LINE__, int(renderbuffer));
            m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
            return;
        }
    }
    // An image sibling shows the picture written last before it is used.
    if (object && object->getEGLImageAttachedTo() && !object->getEGLImageAttachedTo()->updateSiblings(m_context, 0)) {
        // A failed update is only reported; the bind still goes ahead.
        VORN_REPORT(ERROR, m_context, 8576, MEDIUM, "GLES: (%s %i) Could not update owner IEGLImage siblings", __func__,
                    __LINE__);
    }
    gl->glBindRenderbuffer(GL_RENDERBUFFER, object ? object->getGlId() : 0);
    if (desktopCallFailed(m_context)) {
        return;
    }
    // Marked only after the desktop bind succeeded, so a failed bind leaves the flag as it was.
    if (object) {
        object->setHasBeenBound();
    }
    // A null object records that no renderbuffer is bound.
    m_context.setBoundRenderbuffer(object);
}

} // namespace gles
