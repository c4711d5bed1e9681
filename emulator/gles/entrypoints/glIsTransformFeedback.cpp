/*
 * Tells whether a name is a transform feedback object that has been bound, after refusing GLES2.0
 * contexts.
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

GLboolean GLES32Api::glIsTransformFeedback(GLuint id)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsTransformFeedback(id=[%u])", __func__, __LINE__, id);
    hostBackendCommitChanges(m_context);
    if (refuseFeedbackOnEs2(m_context, __func__, 9319, "glIsTransformFeedback() is not supported for GLES2.0 contexts",
                            true)) {
        return GL_FALSE;
    }
    // Transform feedback objects belong to one context and are not shared in GL, so the lookup
    // goes to the context itself and takes no shared lock.
    const auto object = m_context.getTransformFeedbackObject(id);
    // A generated name that was not bound yet gives GL_FALSE.
    return object && object->hasAlreadyBeenBound() ? GL_TRUE : GL_FALSE;
}

} // namespace gles
