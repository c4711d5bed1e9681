/*
 * Ends transform feedback on the desktop driver and then reads the results back into the library's
 * buffer objects. The context's feedback status decides the path: inactive is an error, paused is
 * resumed first, and active goes straight to the desktop call. Only when the error stack is clear
 * after that call does the helper refresh the buffers and set the status to inactive.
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

namespace {

// Brings the library's copy of every feedback buffer up to the desktop one,
// then puts the error slot back as it was.
void _on_successful_gl_end_transform_feedback(IGlesContext& context)
{
    IErrorStack& errors = context.getErrorStack();
    // Taken off before the loop so that the lastResult() checks there are not answered by an
    // earlier error; it is put back after the loop.
    const GLenum pending = errors.popCallResult();
    auto gl = context.getGLFunctionProxy();
    const auto object = context.getTransformFeedbackObject(context.getBoundTransformFeedbackObjectId());
    const GLint slots = context.getImplementationDependentConstants().getMaxTransformFeedbackSeparateAttribs();
    // A missing feedback object skips the loop, but the error and status updates after it still
    // run.
    for (GLint i = 0; object && i < slots; ++i) {
        const auto binding = object->getAttribBinding(GLuint(i));
        const auto buffer = binding ? binding->getBindingPointBufferObjectDescriptor() : nullptr;
        if (!buffer) {
            continue;
        }
        // Besides the indexed slot, glBindBufferBase also sets the generic
        // GL_TRANSFORM_FEEDBACK_BUFFER binding, which is the one the map and unmap calls below act
        // on.
        gl->glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, GLuint(i), buffer->getGlId());
        if (errors.lastResult() != GL_NO_ERROR) {
            VORN_REPORT(ERROR, context, 8311, MEDIUM, "GLES: (%s %i) cannot bind buffers after transform feedback operation.",
                        __func__, __LINE__);
            continue;
        }
        // Maps from offset 0 for the buffer's full size, whatever range the slot was bound with.
        void* mapped = gl->glMapBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, GLsizeiptr(buffer->getSize()),
                                            GL_MAP_READ_BIT);
        if (errors.lastResult() != GL_NO_ERROR || mapped == nullptr) {
            VORN_REPORT(ERROR, context, 8341, MEDIUM,
                        "GLES: (%s %i) Cannot map GL buffers after transform feedback operation.", __func__, __LINE__);
        } else {
            // Has to come before the unmap, which makes the mapped pointer invalid.
            buffer->setData(static_cast<const char*>(mapped), buffer->getSize());
        }
        gl->glUnmapBuffer(GL_TRANSFORM_FEEDBACK_BUFFER);
    }
    errors.addCallResult(pending, true);
    context.setTransformFeedbackStatus(IGlesContext::TFO_STATUS_INACTIVE);
    context.setTFOProgramRelinkedWhileResumedStatus(false);
}

} // namespace

void GLES32Api::glEndTransformFeedback()
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glEndTransformFeedback()", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    if (refuseFeedbackOnEs2(m_context, __func__, 9220, "glEndTransformFeedback() unsupported for GLES2.0 contexts", true)) {
        return;
    }
    const IGlesContext::TransformFeedbackStatus status = m_context.getTransformFeedbackStatus();
    if (status == IGlesContext::TFO_STATUS_INACTIVE) {
        VORN_REPORT(ERROR, m_context, 10344, MEDIUM,
                    "GLES: (%s %i) Transform feedback must be active while trying to end transform feedback", __func__,
                    __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    auto gl = m_context.getGLFunctionProxy();
    // The desktop feedback is resumed before it is ended, and the result of the resume is popped
    // so that the check below does not take it for a failure of the end call.
    if (status == IGlesContext::TFO_STATUS_PAUSED) {
        gl->glResumeTransformFeedback();
        m_context.getErrorStack().popCallResult();
    }
    gl->glEndTransformFeedback();
    // On an error the context's feedback status stays as it was and no buffer is read back.
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    _on_successful_gl_end_transform_feedback(m_context);
}

} // namespace gles
