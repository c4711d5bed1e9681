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

// The operation state belongs to the bound object: the one left (inactive or
// paused, as binding is refused while active) keeps its own, and the one
// bound brings back what it had set aside.
static void switchFeedbackOperation(IGlesContext& context, GLuint next, ITransformFeedbackObject& nextObject)
{
    const GLuint previous = context.getBoundTransformFeedbackObjectId();
    if (previous == next) {
        return;
    }
    if (auto previousObject = context.getTransformFeedbackObject(previous)) {
        SetAsideFeedbackOperation operation;
        operation.status = context.getTransformFeedbackStatus();
        operation.ownerProgram = context.getTransformFeedbackOwnerProgramId();
        operation.primitiveMode = context.getTransformFeedbackPrimitiveMode();
        previousObject->setAsideOperation(operation);
    }
    const SetAsideFeedbackOperation operation = nextObject.takeSetAsideOperation();
    if (operation.status != IGlesContext::TFO_STATUS_INACTIVE) {
        context.setTransformFeedbackState(operation.ownerProgram, operation.primitiveMode,
                                          IGlesContext::TransformFeedbackStatus(operation.status));
    } else {
        context.setTransformFeedbackStatus(IGlesContext::TFO_STATUS_INACTIVE);
    }
}

void GLES32Api::glBindTransformFeedback(GLenum target, GLuint id)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBindTransformFeedback(target=[0x%x] id=[%u])", __func__, __LINE__, target, id);
    hostBackendCommitChanges(m_context);
    if (refuseFeedbackOnEs2(m_context, __func__, 9063, "glBindTransformFeedback() not supported for GL ES 2.0 contexts!",
                            true)) {
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (target != GL_TRANSFORM_FEEDBACK) {
        VORN_REPORT(ERROR, m_context, 10277, MEDIUM, "GLES: (%s %i) Target [%d] is not equal to GL_TRANSFORM_FEEDBACK",
                    __func__, __LINE__, int(target));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    const IGlesContext::TransformFeedbackStatus status = m_context.getTransformFeedbackStatus();
    if (status != IGlesContext::TFO_STATUS_INACTIVE &&
        !(status == IGlesContext::TFO_STATUS_PAUSED && m_context.getBoundTransformFeedbackObjectId() != 0)) {
        VORN_REPORT(ERROR, m_context, 10343, MEDIUM, "GLES: (%s %i) Transform feedback enabled but not paused.",
                    __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    const auto object = m_context.getTransformFeedbackObject(id);
    if (!object) {
        VORN_REPORT(FATAL, m_context, 8514, HIGH, "GLES: (%s %i) Could not find TFO [%d] to be bound!", __func__,
                    __LINE__, int(id));
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    auto gl = m_context.getGLFunctionProxy();
    if (m_context.supportsExtension(IGlesContext::TRANSFORM_FEEDBACK2)) {
        gl->glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, id);
    } else {
        const GLint slots = m_context.getImplementationDependentConstants().getMaxTransformFeedbackSeparateAttribs();
        bool reissued = true;
        for (GLint i = 0; i < slots && reissued; ++i) {
            const auto binding = object->getAttribBinding(GLuint(i));
            const auto buffer = binding ? binding->getBindingPointBufferObjectDescriptor() : nullptr;
            if (!binding || binding->getBufferBindingRangeSize() == 0 || !buffer) {
                continue;
            }
            glBindBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, GLuint(i), buffer->getGlesId(),
                              GLintptr(binding->getBufferBindingStartOffset()),
                              GLsizeiptr(binding->getBufferBindingRangeSize()));
            reissued = m_context.getErrorStack().lastResult() == GL_NO_ERROR;
        }
        if (!reissued) {
            gl->glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
            return;
        }
        const auto generic = m_context.getBufferObjectTargetBinding(GL_TRANSFORM_FEEDBACK_BUFFER);
        gl->glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, generic ? generic->getGlId() : 0);
        if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
            gl->glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
            return;
        }
    }
    if (m_context.getErrorStack().lastResult() == GL_NO_ERROR) {
        const GLuint previous = m_context.getBoundTransformFeedbackObjectId();
        object->setHasAlreadyBeenBound(true);
        switchFeedbackOperation(m_context, id, *object);
        m_context.setBoundTransformFeedbackObjectId(id);
        // An object deleted while bound goes, with its name, once it is no
        // longer bound.
        if (previous != id) {
            const auto left = m_context.getTransformFeedbackObject(previous);
            if (left && left->isToBeReleasedWhenUnbound()) {
                m_context.eraseTransformFeedbackObject(previous);
            }
        }
    }
}

} // namespace gles
