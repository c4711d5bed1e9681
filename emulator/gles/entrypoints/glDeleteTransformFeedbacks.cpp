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

void GLES32Api::glDeleteTransformFeedbacks(GLsizei n, const GLuint* ids)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDeleteTransformFeedbacks(n=[%d] ids=[%p])", __func__, __LINE__, n,
               static_cast<const void*>(ids));
    hostBackendCommitChanges(m_context);
    if (refuseFeedbackOnEs2(m_context, __func__, 9108, "glDeleteTransformFeedbacks() not supported for GLES2.0 contexts",
                            true)) {
        return;
    }
    if (ids == nullptr) {
        return;
    }
    const GLuint bound = m_context.getBoundTransformFeedbackObjectId();
    if (m_context.getTransformFeedbackStatus() == IGlesContext::TFO_STATUS_ACTIVE && n > 0) {
        bool refused = false;
        for (GLsizei i = 0; i < n; ++i) {
            if (ids[i] != 0 && ids[i] == bound) {
                VORN_REPORT(ERROR, m_context, 10329, MEDIUM,
                            "GLES: (%s %i) There is an ongoing transform feedback using TFO [%d] that was on the "
                            "user-provided list. Bailing out.",
                            __func__, __LINE__, int(ids[i]));
                m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
                refused = true;
            }
        }
        if (refused) {
            return;
        }
    }
    if (m_context.supportsExtension(IGlesContext::TRANSFORM_FEEDBACK2)) {
        m_context.glProxy()->glDeleteTransformFeedbacks(n, ids);
    }
    for (GLsizei i = 0; i < n; ++i) {
        if (ids[i] == 0) {
            continue;
        }
        const auto object = m_context.getTransformFeedbackObject(ids[i]);
        if (!object) {
            VORN_REPORT(ERROR, m_context, 8548, MEDIUM, "GLES: (%s %i) Could not release TFO ID [%d] back to the name pool",
                        __func__, __LINE__, int(ids[i]));
            continue;
        }
        if (ids[i] == bound) {
            object->setToBeReleasedWhenUnbound(true);
        } else {
            m_context.eraseTransformFeedbackObject(ids[i]);
        }
    }
}

} // namespace gles
