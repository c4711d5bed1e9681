/*
 * Creates sampler names through the driver and gives each usable new name a descriptor in the
 * share group's records. Version, count and pointer are checked first, so a refused call never
 * reaches the driver. The names then come back in the application's own array, and the loop reads
 * them from there to register the descriptors. The share group's critical section stays held from
 * the count check to the last registration.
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

void GLES32Api::glGenSamplers(GLsizei count, GLuint* samplers)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGenSamplers(count=[%d] samplers=[%p])", __func__, __LINE__, count,
               static_cast<void*>(samplers));
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9256, MEDIUM, "GLES: (%s %i) glGenSamplers() not supported for GLES2.0 contexts",
                    __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    // Taken before the driver call, so another thread using this lock cannot look for a new name
    // between its creation and its registration below.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (count < 0) {
        VORN_REPORT(ERROR, m_context, 8578, MEDIUM, "GLES: (%s %i) count [%d] is negative", __func__, __LINE__, count);
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    // A null array is accepted with a count of 0: the driver is still called and the loop has
    // nothing to read.
    if (count > 0 && samplers == nullptr) {
        // The driver would write the names through it.
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    m_context.glProxy()->glGenSamplers(count, samplers);
    // The driver call returns nothing, so the error stack is what tells whether the array holds
    // names worth reading.
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    const char* function = "_on_successful_gl_gen_samplers";
    ISharedContext& group = *m_context.getSharedContext();
    for (GLsizei i = 0; i < count; ++i) {
        const GLuint name = samplers[i];
        if (name == 0) {
            VORN_REPORT(WARNING, m_context, 8258, LOW,
                        "GLES: (%s %i) Attempt to create sampler object with zero name detected", function, __LINE__);
        } else if (group.getSamplerObject(name)) {
            // An existing descriptor is kept, not replaced. If the driver returns 5, 0 and 7 while
            // 5 is already registered, 5 keeps its old descriptor, 0 is skipped and 7 gets a new
            // one.
            VORN_REPORT(WARNING, m_context, 10116, LOW, "GLES: (%s %i) Sampler object [%d] already exists.", function,
                        __LINE__, name);
        } else if (std::shared_ptr<ISamplerObject> object = ISamplerObject::create(name)) {
            group.setSamplerObject(name, object);
        } else {
            VORN_REPORT(FATAL, m_context, 9831, HIGH,
                        "GLES: (%s %i) Out of memory allocating sampler object descriptor", function, __LINE__);
        }
    }
}

} // namespace gles
