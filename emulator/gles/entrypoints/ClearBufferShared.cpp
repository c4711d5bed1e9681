#include "gles/entrypoints/ClearBufferShared.h"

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

#include <cstring>
namespace gles {

bool clearBufferArgumentsValid(IGlesContext& context, const char* function, GLenum buffer, GLint drawbuffer)
{
    if (context.getType() == CONTEXT_TYPE_GLES20) {
        VORN_REPORT(FATAL, context, 0x2431, HIGH, "GLES: (%s %i) %s() not supported for GL ES 2.0 contexts!", function,
                    __LINE__, function);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return false;
    }
    bool bufferAccepted = false;
    if (std::strcmp(function, "glClearBufferfv") == 0) {
        bufferAccepted = buffer == GL_COLOR || buffer == GL_DEPTH;
    } else if (std::strcmp(function, "glClearBufferiv") == 0) {
        bufferAccepted = buffer == GL_COLOR || buffer == GL_STENCIL;
    } else if (std::strcmp(function, "glClearBufferuiv") == 0) {
        bufferAccepted = buffer == GL_COLOR;
    } else {
        bufferAccepted = buffer == GL_DEPTH_STENCIL;
    }
    if (!bufferAccepted) {
        VORN_REPORT(ERROR, context, 0x2432, MEDIUM, "GLES: (%s %i) Invalid value of parameter [%d].", function,
                    __LINE__, int(buffer));
        context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return false;
    }
    const bool drawbufferAccepted =
        buffer == GL_COLOR
            ? drawbuffer >= 0 && drawbuffer < context.getImplementationDependentConstants().getMaxDrawBuffers()
            : drawbuffer == 0;
    if (!drawbufferAccepted) {
        VORN_REPORT(ERROR, context, 0x2433, MEDIUM, "GLES: (%s %i) Invalid value of parameters [%d] [%d].", function,
                    __LINE__, int(buffer), drawbuffer);
        context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return false;
    }
    return true;
}

void markClearedAttachmentsDirty(IGlesContext& context, GLenum buffer)
{
    if (!IEGLImage::anyImageAlive() || context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    IEGLImage::DirtyFlags flags;
    switch (buffer) {
    case GL_COLOR: flags.insert(IEGLImage::DIRTY_COLOR); break;
    case GL_DEPTH: flags.insert(IEGLImage::DIRTY_DEPTH); break;
    case GL_STENCIL: flags.insert(IEGLImage::DIRTY_STENCIL); break;
    case GL_DEPTH_STENCIL: flags = {IEGLImage::DIRTY_DEPTH, IEGLImage::DIRTY_STENCIL}; break;
    default: return;
    }
    IEGLImage::instance()->markFBOAttachmentsDirty(context, flags);
}

} // namespace gles
