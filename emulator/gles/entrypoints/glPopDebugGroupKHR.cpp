#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/khrdebug/MessageStore.h"

namespace gles {

void GLES32Api::glPopDebugGroupKHR()
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glPopDebugGroupKHR()", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    auto& store = m_context.messageStore();
    if (!store.canPopGroup()) {
        m_context.getErrorStack().addCallResult(GL_STACK_UNDERFLOW, false);
        return;
    }
    const khrdebug::MessageGroup popped = store.actualGroup();
    store.popMessageGroup();
    glDebugMessageInsertKHR(popped.source, GL_DEBUG_TYPE_POP_GROUP, popped.id, GL_DEBUG_SEVERITY_NOTIFICATION,
                            GLsizei(popped.message.size()), popped.message.c_str());
}

} // namespace gles
