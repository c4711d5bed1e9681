#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/CapabilitiesShared.h"
#include "gles/khrdebug/MessageStore.h"

namespace gles {

// No backend commit here: switching a capability touches no texture state.
void GLES32Api::glEnable(GLenum cap)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glEnable(cap=[0x%x])", __func__, __LINE__, cap);
    // GL_DEBUG_OUTPUT and GL_DEBUG_OUTPUT_SYNCHRONOUS are handled where the
    // capability table does not know the cap.
    switchCapability(m_impl, m_context, cap, true, __func__);
}

} // namespace gles
