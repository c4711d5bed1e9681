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

void GLES32Api::glDeleteSamplers(GLsizei count, const GLuint* samplers)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDeleteSamplers(count=[%d] samplers=[%p])", __func__, __LINE__, count,
               static_cast<const void*>(samplers));
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9106, MEDIUM,
                    "GLES: (%s %i) glDeleteSamplers() not supported for GLES2.0 contexts", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (count < 0) {
        VORN_REPORT(ERROR, m_context, 8578, MEDIUM, "GLES: (%s %i) count [%d] is negative", __func__, __LINE__, count);
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    if (count > 0 && samplers == nullptr) {
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    m_context.glProxy()->glDeleteSamplers(count, samplers);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    for (GLsizei i = 0; i < count; ++i) {
        if (samplers[i] != 0) {
            // Clears this context's units that hold it and erases the name.
            m_context.unbindSamplerObject(m_context.getSharedContext()->getSamplerObject(samplers[i]), true);
        }
    }
}

} // namespace gles
