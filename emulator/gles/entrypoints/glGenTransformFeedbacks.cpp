/*
 * Creates transform feedback names and puts a fresh descriptor in this context for each. The names
 * come from the driver when the context has the TRANSFORM_FEEDBACK2 extension, and otherwise from
 * the share group's name pool. Both paths meet in one loop that builds the descriptors from the
 * filled array.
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

void GLES32Api::glGenTransformFeedbacks(GLsizei n, GLuint* ids)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGenTransformFeedbacks(n=[%d] ids=[%p])", __func__, __LINE__, n,
               static_cast<void*>(ids));
    hostBackendCommitChanges(m_context);
    if (refuseFeedbackOnEs2(m_context, __func__, 9257, "glGenTransformFeedbacks() not supported for GLES2.0 contexts",
                            false)) {
        return;
    }
    if (m_context.supportsExtension(IGlesContext::TRANSFORM_FEEDBACK2)) {
        // A negative n goes to the driver unchecked on this path; the loop below then makes no
        // pass.
        m_context.glProxy()->glGenTransformFeedbacks(n, ids);
    } else {
        // The pool counts unsigned: a negative count is refused before it.
        if (n < 0) {
            VORN_REPORT(ERROR, m_context, 9505, MEDIUM, "GLES: (%s %i) n [%d] is negative", __func__, __LINE__, n);
            m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
            return;
        }
        // The cast to unsigned holds because n is known to be at least 0 here. If the pool fails,
        // the function leaves before the loop can read names that were not produced.
        if (m_context.getSharedContext()->getNamePool().get(NamePool::TRANSFORM_FEEDBACK, uint32_t(n), ids) != SUCCESS) {
            VORN_REPORT(FATAL, m_context, 9504, HIGH, "GLES: (%s %i) Ids could not have been generated for TFOs! [n=%d ids=%p]",
                        __func__, __LINE__, n, static_cast<void*>(ids));
            return;
        }
    }
    // The null test covers both paths, since neither checks the pointer before reaching this loop.
    for (GLsizei i = 0; ids != nullptr && i < n; ++i) {
        if (m_context.getTransformFeedbackObject(ids[i])) {
            VORN_REPORT(ERROR, m_context, 10353, MEDIUM,
                        "GLES: (%s %i) Transform feedback object with id [%d] already exists! Overriding existing "
                        "descriptor!",
                        __func__, __LINE__, int(ids[i]));
        }
        // Replaces a descriptor already stored under this name. It is kept per context, not in the
        // share group, even when the name came from the shared pool.
        m_context.setTransformFeedbackObject(ids[i], ITransformFeedbackObject::create(m_context));
    }
}

} // namespace gles
