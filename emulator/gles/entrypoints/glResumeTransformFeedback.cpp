/*
 * Resumes paused transform feedback, provided that the context is not GLES 2.0, the program that
 * began it is in use and has not been relinked, and the status is paused. Each refusal returns
 * before the desktop is called and leaves the recorded status alone. The status becomes active
 * only when the desktop call left no error.
 */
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

void GLES32Api::glResumeTransformFeedback()
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glResumeTransformFeedback()", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    if (refuseFeedbackOnEs2(m_context, __func__, 9350,
                            "glResumeTransformFeedback() is not supported for GLES2.0 contexts", true)) {
        return;
    }
    // If feedback began with program 3 and program 5 is now in use, the call ends here. This test
    // and the two after it record the same GL error, so their order decides only which message is
    // reported.
    if (m_context.getTransformFeedbackOwnerProgramId() != m_context.getUsedProgramObjectID()) {
        VORN_REPORT(ERROR, m_context, 10016, MEDIUM,
                    "GLES: (%s %i) Program object [%d] at the time of resuming is different than of the one that was "
                    "used when beginning TF [%d]",
                    __func__, __LINE__, int(m_context.getUsedProgramObjectID()),
                    int(m_context.getTransformFeedbackOwnerProgramId()));
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    // A relinked program keeps its id and so passes the test above, though its captured outputs
    // may have changed.
    if (m_context.isTFOProgramRelinkedWhileResumed()) {
        VORN_REPORT(ERROR, m_context, 9817, MEDIUM,
                    "GLES: (%s %i) One of the programs has been relinked since transform feedback became active",
                    __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    if (m_context.getTransformFeedbackStatus() != IGlesContext::TFO_STATUS_PAUSED) {
        VORN_REPORT(ERROR, m_context, 10312, MEDIUM, "GLES: (%s %i) TF is active or disabled.", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    m_context.glProxy()->glResumeTransformFeedback();
    // The result is read straight after the desktop call; another GL call placed between them
    // could replace it.
    if (m_context.getErrorStack().lastResult() == GL_NO_ERROR) {
        m_context.setTransformFeedbackStatus(IGlesContext::TFO_STATUS_ACTIVE);
    }
}

} // namespace gles
