#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/CapabilitiesShared.h"
#include "gles/khrdebug/MessageStore.h"

namespace gles {

void GLES32Api::glDisable(GLenum cap)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDisable(cap=[0x%x])", __func__, __LINE__, cap);
    hostBackendCommitChanges(m_context);
    // GL_DEBUG_OUTPUT and GL_DEBUG_OUTPUT_SYNCHRONOUS are handled where the
    // capability table does not know the cap.
    switchCapability(m_impl, m_context, cap, false, __func__);
}

} // namespace gles
