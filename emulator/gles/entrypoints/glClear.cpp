#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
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

void GLES32Api::glClear(GLbitfield mask)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glClear(mask=[0x%x])", __func__, __LINE__, mask);
    hostBackendCommitChanges(m_context);
    if ((mask & ~GLbitfield(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) != 0) {
        VORN_REPORT(ERROR, m_context, 0x2430, MEDIUM, "GLES: (%s %i) Unsupported type of parameter [%d].", __func__,
                    __LINE__, int(mask));
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    if (mask == 0) {
        return;
    }
    m_context.glProxy()->glClear(mask);
    if (IEGLImage::anyImageAlive() && m_context.getErrorStack().lastResult() == GL_NO_ERROR) {
        IEGLImage::DirtyFlags flags;
        if (mask & GL_COLOR_BUFFER_BIT) {
            flags.insert(IEGLImage::DIRTY_COLOR);
        }
        if (mask & GL_DEPTH_BUFFER_BIT) {
            flags.insert(IEGLImage::DIRTY_DEPTH);
        }
        if (mask & GL_STENCIL_BUFFER_BIT) {
            flags.insert(IEGLImage::DIRTY_STENCIL);
        }
        IEGLImage::instance()->markFBOAttachmentsDirty(m_context, flags);
    }
}

} // namespace gles
