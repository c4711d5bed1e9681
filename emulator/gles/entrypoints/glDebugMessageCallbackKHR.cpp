#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/khrdebug/MessageStore.h"

namespace gles {

void GLES32Api::glDebugMessageCallbackKHR(GLDEBUGPROCKHR callback, const void* userParam)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDebugMessageCallbackKHR(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    m_context.messageStore().setCallback(reinterpret_cast<khrdebug::DebugProc>(callback), userParam);
}

} // namespace gles
