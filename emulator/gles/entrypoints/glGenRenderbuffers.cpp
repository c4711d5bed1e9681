#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/EntrypointsShared.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IContextModifiers.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
#include <atomic>

namespace gles {

namespace {
// Shared by every share group of the process; each group reaches it under
// its own lock only, so the counter guards itself.
std::atomic<GLuint> gles_rbo_id_counter{1};
} // namespace

// Names the n desktop renderbuffers in place: the counter stays at the last
// name given out and moves past names that the share group holds.
void _on_successful_gl_gen_renderbuffers(IGlesContext& context, GLsizei n, GLuint* renderbuffers)
{
    ISharedContext& shared = *context.getSharedContext();
    GLuint counter = gles_rbo_id_counter.load();
    for (GLsizei i = 0; i < n; ++i) {
        while (shared.getRenderbufferObject(counter)) {
            ++counter;
        }
        shared.addRenderbufferObject(counter, IRenderbufferObject::create(renderbuffers[i], counter));
        renderbuffers[i] = counter;
    }
    gles_rbo_id_counter.store(counter);
}

void GLES32Api::glGenRenderbuffers(GLsizei n, GLuint* renderbuffers)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGenRenderbuffers(n=[%d] renderbuffers=[%p])", __func__, __LINE__, n,
               static_cast<void*>(renderbuffers));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (n < 0) {
        VORN_REPORT(ERROR, m_context, 9732, MEDIUM, "GLES: (%s %i) n (%d) is negative.", __func__, __LINE__, n);
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    if (n == 0) {
        VORN_REPORT(WARNING, m_context, 10064, LOW,
                    "GLES: (%s %i) Redundant glGenRenderbuffers() call (n == 0) detected - ignoring", __func__, __LINE__);
        return;
    }
    if (renderbuffers == nullptr) {
        return;
    }
    m_context.glProxy()->glGenRenderbuffers(n, renderbuffers);
    if (desktopCallFailed(m_context)) {
        return;
    }
    _on_successful_gl_gen_renderbuffers(m_context, n, renderbuffers);
}

} // namespace gles
