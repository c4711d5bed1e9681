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
#include "gles/entrypoints/ClearBufferShared.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

namespace gles {

void GLES32Api::glClearBufferuiv(GLenum buffer, GLint drawbuffer, const GLuint* value)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glClearBufferuiv(buffer=[0x%x] drawbuffer=[%d] value=[%p])", __func__, __LINE__,
               buffer, drawbuffer, static_cast<const void*>(value));
    hostBackendCommitChanges(m_context);
    if (!clearBufferArgumentsValid(m_context, __func__, buffer, drawbuffer)) {
        return;
    }
    m_context.glProxy()->glClearBufferuiv(buffer, drawbuffer, value);
    markClearedAttachmentsDirty(m_context, buffer);
}

} // namespace gles
