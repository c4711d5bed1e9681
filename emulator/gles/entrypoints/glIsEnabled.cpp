#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/CapabilitiesShared.h"
#include "gles/khrdebug/MessageStore.h"

namespace gles {

// Answered from the context's own record; the desktop driver is not asked.
GLboolean GLES32Api::glIsEnabled(GLenum cap)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsEnabled(cap=[0x%x])", __func__, __LINE__, cap);
    if (cap == GL_DEBUG_OUTPUT)
        return m_context.filterControl().isEnabled() ? GL_TRUE : GL_FALSE;
    if (cap == GL_DEBUG_OUTPUT_SYNCHRONOUS)
        return GL_FALSE;
    hostBackendCommitChanges(m_context);
    const CapabilityEntry* entry = findCapability(cap);
    if (entry == nullptr) {
        VORN_REPORT(ERROR, m_context, 12342, MEDIUM, "GLES: (%s %i) Unrecognized mode [%d] requested", __func__,
                    __LINE__, int(cap));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return GL_FALSE;
    }
    // Every context type is at least 2.0: only newer capabilities ask for it.
    if (entry->queryableFrom > 20 && int(m_context.getType()) < entry->queryableFrom) {
        VORN_REPORT(ERROR, m_context, 9238, MEDIUM,
                    "GLES: (%s %i) GLES2.0 contexts do not support GL_PRIMITIVE_RESTART_FIXED_INDEX and "
                    "GL_RASTERIZER_DISCARD pnames for glIsEnabled() calls.",
                    __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return GL_FALSE;
    }
    return m_context.isModeEnabled(entry->mode) ? GL_TRUE : GL_FALSE;
}

} // namespace gles
