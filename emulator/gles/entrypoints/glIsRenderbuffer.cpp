/*
 * Tells whether a name is a renderbuffer that has been bound at least once, judged from the shared
 * context's records under its lock.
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

GLboolean GLES32Api::glIsRenderbuffer(GLuint renderbuffer)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsRenderbuffer(renderbuffer=[%u])", __func__, __LINE__, renderbuffer);
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    // Zero is reserved in GL and names no renderbuffer object, so it is answered without a lookup.
    if (renderbuffer == 0) {
        return GL_FALSE;
    }
    const auto object = m_context.getSharedContext()->getRenderbufferObject(renderbuffer);
    // A name that was generated but not yet bound gives GL_FALSE, because GL makes it an object at
    // its first bind.
    return object && object->hasBeenBound() ? GL_TRUE : GL_FALSE;
}

} // namespace gles
