#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IIndexedBindings.h"
#include "gles/IProgramObject.h"
#include "gles/ISharedContext.h"
#include "gles/LogAndPost.h"
#include "gles/NamePool.h"
#include "gles/entrypoints/TransformFeedbackShared.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

namespace gles {

void GLES32Api::glPauseTransformFeedback()
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glPauseTransformFeedback()", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    if (refuseFeedbackOnEs2(m_context, __func__, 9330, "glPauseTransformFeedback() is not supported for GLES2.0 contexts",
                            true)) {
        return;
    }
    if (m_context.getTransformFeedbackStatus() != IGlesContext::TFO_STATUS_ACTIVE) {
        VORN_REPORT(ERROR, m_context, 8342, MEDIUM, "GLES: (%s %i) Cannot pause - TF is not in disabled or paused state.",
                    __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    if (m_context.supportsExtension(IGlesContext::TRANSFORM_FEEDBACK2)) {
        m_context.glProxy()->glPauseTransformFeedback();
        if (m_context.getErrorStack().lastResult() == GL_NO_ERROR) {
            m_context.setTransformFeedbackStatus(IGlesContext::TFO_STATUS_PAUSED);
        }
        return;
    }
    glEndTransformFeedback();
    if (m_context.getTransformFeedbackStatus() == IGlesContext::TFO_STATUS_INACTIVE) {
        m_context.setTransformFeedbackStatus(IGlesContext::TFO_STATUS_PAUSED);
    }
}

} // namespace gles
