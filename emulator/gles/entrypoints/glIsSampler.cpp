/*
 * Tells whether the shared context holds a sampler object for a name, after turning away contexts
 * that predate samplers.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISamplerObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureUnit.h"
#include "gles/LogAndPost.h"
#include "platform/CriticalSection.h"

namespace gles {

GLboolean GLES32Api::glIsSampler(GLuint sampler)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsSampler(sampler=[%d])", __func__, __LINE__, sampler);
    hostBackendCommitChanges(m_context);
    // Types are written as version times ten, so 20 is refused here and 30, 31 and 32 go on. The
    // refusal records GL_INVALID_OPERATION and returns before the lock is taken.
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9317, MEDIUM, "GLES: (%s %i) glIsSampler() is not supported for GLES2.0 contexts",
                    __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return GL_FALSE;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    return m_context.getSharedContext()->getSamplerObject(sampler) ? GL_TRUE : GL_FALSE;
}

} // namespace gles
