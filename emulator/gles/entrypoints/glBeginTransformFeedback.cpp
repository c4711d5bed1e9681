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

void GLES32Api::glBeginTransformFeedback(GLenum primitiveMode)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBeginTransformFeedback(primitiveMode=[0x%x])", __func__, __LINE__,
               primitiveMode);
    hostBackendCommitChanges(m_context);
    if (refuseFeedbackOnEs2(m_context, __func__, 9057, "glBeginTransformFeedback() not supported for GL ES 2.0 contexts!",
                            true, true)) {
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const auto object = m_context.getTransformFeedbackObject(m_context.getBoundTransformFeedbackObjectId());
    if (m_context.getTransformFeedbackStatus() != IGlesContext::TFO_STATUS_INACTIVE) {
        VORN_REPORT(ERROR, m_context, 10352, MEDIUM,
                    "GLES: (%s %i) Transform feedback must not be active while trying to begin transform feedback",
                    __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    if (primitiveMode != GL_POINTS && primitiveMode != GL_LINES && primitiveMode != GL_TRIANGLES) {
        VORN_REPORT(ERROR, m_context, 9877, MEDIUM, "GLES: (%s %i) Primitive mode [%d] is invalid!", __func__, __LINE__,
                    int(primitiveMode));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    const GLuint programName = m_context.getUsedProgramObjectID();
    const auto program = m_context.getSharedContext()->getProgramObject(programName);
    if (!program) {
        if (programName != 0) {
            VORN_REPORT(ERROR, m_context, 9881, MEDIUM, "GLES: (%s %i) Program [%d] has not been found!", __func__,
                        __LINE__, int(programName));
        }
        return;
    }
    bool bound = true;
    if (object) {
        const GLuint varyings = program->getNumberOfTransformFeedbackVaryings();
        const GLuint slots =
            GLuint(m_context.getImplementationDependentConstants().getMaxTransformFeedbackSeparateAttribs()) + 1;
        if (varyings == 0) {
            VORN_REPORT(WARNING, m_context, 10355, LOW,
                        "GLES: (%s %i) Transform feed-back was started for a program object without any varyings "
                        "configured for TF. Is this right?",
                        __func__, __LINE__);
        } else {
            // More varyings than bindings cannot all have a buffer.
            bound = varyings <= slots && object->checkRangeOfBindingsHaveBindingPoint(varyings);
        }
    }
    if (m_context.getTransformFeedbackOperatingMode() != GL_INTERLEAVED_ATTRIBS && !bound) {
        VORN_REPORT(ERROR, m_context, 8244, MEDIUM, "GLES: (%s %i) At least one varying was not bound to a buffer.",
                    __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    m_context.glProxy()->glBeginTransformFeedback(primitiveMode);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    const GLuint boundName = m_context.getBoundTransformFeedbackObjectId();
    if (!m_context.getTransformFeedbackObject(boundName)) {
        VORN_REPORT(FATAL, m_context, 8515, HIGH, "GLES: (%s %i) Could not find TFO [%d]!",
                    "_on_successful_glBeginTransformFeedback_execution", __LINE__, int(boundName));
        return;
    }
    m_context.setTransformFeedbackState(programName, primitiveMode, IGlesContext::TFO_STATUS_ACTIVE);
}

} // namespace gles
