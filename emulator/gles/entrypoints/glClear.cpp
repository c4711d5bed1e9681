/*
 * Clears the buffers named in the mask through the desktop driver, then tells the EGL-image
 * bookkeeping which attachments have changed. A bad mask is refused before the driver is reached,
 * and the bookkeeping runs only while some EGL image is alive.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_error_proxy/GLErrorProxy.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ContextImpl.h"
#include "gles/EGLImage.h"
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

// The refusal and the EGL-image bookkeeping live out of line, so that the
// common clear keeps no registers of its own.
[[gnu::cold, gnu::noinline]] void refuseMask(IGlesContext& context, GLbitfield mask)
{
    VORN_REPORT(ERROR, context, 0x2430, MEDIUM, "GLES: (%s %i) Unsupported type of parameter [%d].", "glClear",
                __LINE__, int(mask));
    context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
}

// Call this straight after the clear: success is judged by the error stack's last result, which
// another GL call in between could replace. A failed clear marks nothing.
[[gnu::noinline]] void markClearedAttachmentsDirty(IGlesContext& context, GLbitfield mask)
{
    if (context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    IEGLImage::instance()->markFBOAttachmentsDirty(context, IEGLImage::dirtyFlagsOfMask(mask));
}

} // namespace

void GLES32Api::glClear(GLbitfield mask)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glClear(mask=[0x%x])", __func__, __LINE__, mask);
    hostBackendCommitChanges(m_context);
    // One unknown bit refuses the whole mask: 0x4100 (colour and depth) passes, while 0x4001
    // leaves 1 and clears nothing.
    if ((mask & ~GLbitfield(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) != 0) {
        refuseMask(m_context, mask);
        return;
    }
    // An empty mask is valid and clears nothing, so no error is recorded.
    if (mask == 0) {
        return;
    }
    // Over the library's own context, its error proxy without the virtual call.
    if (m_impl != nullptr) {
        // The qualified name fixes the function at compile time, so an override in a derived proxy
        // would not run here.
        m_impl->errorProxy()->GLErrorProxy::glClear(mask);
    } else {
        m_context.glProxy()->glClear(mask);
    }
    if (IEGLImage::anyImageAlive()) {
        markClearedAttachmentsDirty(m_context, mask);
    }
}

} // namespace gles
