#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/CapabilitiesShared.h"
#include "gles/khrdebug/MessageStore.h"

#include <memory>

namespace gles {

void GLES32Api::glDisable(GLenum cap)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDisable(cap=[0x%x])", __func__, __LINE__, cap);
    hostBackendCommitChanges(m_context);
    if (cap == GL_DEBUG_OUTPUT) {
        m_context.filterControl().disable();
        return;
    }
    if (cap == GL_DEBUG_OUTPUT_SYNCHRONOUS) {
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    const CapabilityEntry* entry = findCapability(cap);
    if (entry == nullptr) {
        VORN_REPORT(ERROR, m_context, 12342, MEDIUM, "GLES: (%s %i) Unrecognized mode [%d] requested", __func__,
                    __LINE__, int(cap));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    const ContextType type = m_context.getType();
    if (type < 30 && cap == GL_PRIMITIVE_RESTART_FIXED_INDEX) {
        VORN_REPORT(ERROR, m_context, 8996, MEDIUM,
                    "GLES: (%s %i) GL_PRIMITIVE_RESTART_FIXED_INDEX mode not supported for GLES2.0 contexts", __func__,
                    __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    if (type < 30 && cap == GL_RASTERIZER_DISCARD) {
        VORN_REPORT(ERROR, m_context, 9008, MEDIUM,
                    "GLES: (%s %i) GL_RASTERIZER_DISCARD mode not supported for GLES2.0 contexts", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    if (type < 31 && cap == GL_SAMPLE_SHADING) {
        VORN_REPORT(ERROR, m_context, 8979, MEDIUM,
                    "GLES: (%s %i) GL_MIN_SAMPLE_SHADING_VALUE_OES mode not supported for GLES2.0 context", __func__,
                    __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    if (!m_context.isModeEnabled(entry->mode))
        return;
    {
        const std::shared_ptr<GLApiInterface> gl = m_context.getGLFunctionProxy();
        gl->glDisable(entry->desktopCap);
    }
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR)
        return;
    m_context.disableMode(entry->mode);
}

} // namespace gles
