/*
 * Reports a property of the currently bound renderbuffer from the emulator's own object, without
 * asking the native driver. The target, the binding and the property name are checked in that
 * order, and the first failure records one GL error and ends the call. The caller's memory is
 * written only at the very end.
 */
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

void GLES32Api::glGetRenderbufferParameteriv(GLenum target, GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetRenderbufferParameteriv(target=[0x%x] pname=[0x%x] params=[%p])", __func__,
               __LINE__, target, pname, static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    // Held until the method returns, so the binding lookup and the property reads happen under one
    // lock.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (target != GL_RENDERBUFFER) {
        VORN_REPORT(ERROR, m_context, 10274, MEDIUM, "GLES: (%s %i) Target [%d] is invalid", __func__, __LINE__,
                    int(target));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    // The local shared_ptr keeps the renderbuffer alive while its properties are read.
    const std::shared_ptr<IRenderbufferObject> bound = m_context.getBoundRenderbuffer();
    if (!bound) {
        VORN_REPORT(ERROR, m_context, 8278, MEDIUM, "GLES: (%s %i) Bound RBO is 0 - property querying is forbidden",
                    __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    // Collected locally so that an unknown pname can leave through the default branch without
    // touching params.
    GLint value = 0;
    switch (pname) {
    case GL_RENDERBUFFER_WIDTH: value = GLint(bound->getWidth()); break;
    case GL_RENDERBUFFER_HEIGHT: value = GLint(bound->getHeight()); break;
    case GL_RENDERBUFFER_INTERNAL_FORMAT: value = bound->getInternalFormat(); break;
    case GL_RENDERBUFFER_SAMPLES: value = bound->getSamples(); break;
    case GL_RENDERBUFFER_RED_SIZE: value = bound->getRedSize(); break;
    case GL_RENDERBUFFER_GREEN_SIZE: value = bound->getGreenSize(); break;
    case GL_RENDERBUFFER_BLUE_SIZE: value = bound->getBlueSize(); break;
    case GL_RENDERBUFFER_ALPHA_SIZE: value = bound->getAlphaSize(); break;
    case GL_RENDERBUFFER_DEPTH_SIZE: value = bound->getDepthSize(); break;
    case GL_RENDERBUFFER_STENCIL_SIZE: value = bound->getStencilSize(); break;
    default:
        VORN_REPORT(ERROR, m_context, 12345, MEDIUM, "GLES: (%s %i) Unrecognized pname [%d]", __func__, __LINE__,
                    int(pname));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    // A null params is tolerated without an error. The check comes last, so a bad target, a
    // missing binding or a bad pname is still recorded for such a call.
    if (params != nullptr) {
        *params = value;
    }
}

} // namespace gles
