/*
 * Returns the debug callback or its user parameter from the context's message store, without
 * asking the host driver.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/khrdebug/MessageStore.h"

namespace gles {

void GLES32Api::glGetPointervKHR(GLenum pname, void** params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetPointervKHR(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    // Both answers are written through params, so null has to be refused before pname is looked
    // at.
    if (params == nullptr) {
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    const auto& store = m_context.messageStore();
    if (pname == GL_DEBUG_CALLBACK_FUNCTION) {
        *params = reinterpret_cast<void*>(store.getCallbackFunc());
    } else if (pname == GL_DEBUG_CALLBACK_USER_PARAM) {
        *params = const_cast<void*>(store.getCallbackParam());
    } else {
        // An unrecognised pname records the error and leaves the caller's pointer as it was.
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
    }
}

} // namespace gles
