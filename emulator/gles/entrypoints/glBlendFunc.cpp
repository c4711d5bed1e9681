#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBlendingInfo.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glBlendFunc(GLenum sfactor, GLenum dfactor)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBlendFunc(sfactor=[0x%x] dfactor=[0x%x])", __func__, __LINE__, sfactor,
               dfactor);
    hostBackendCommitChanges(m_context);
    if (!isSourceFactor(sfactor)) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x3129, "GLES: (%s %i) Unsupported sfactor [%i]", __func__,
                           __LINE__, int(sfactor));
        return;
    }
    if (!isDestinationFactor(dfactor)) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x3047, "GLES: (%s %i) Unsupported dfactor [%i]", __func__,
                           __LINE__, int(dfactor));
        return;
    }
    m_context.glProxy()->glBlendFunc(sfactor, dfactor);
    if (!desktopAccepted(m_context)) {
        return;
    }
    VORN_REPORT(INFO, m_context, 0x2051, NOTIFICATION, "GLES: (%s %i) Blend function for RGBA set to: src = [%i], dst = [%i] ",
                "_on_successful_glBlendFunc", __LINE__, int(sfactor), int(dfactor));
    IBlendingInfo& blending = m_context.getBlendingInfo();
    blending.setPixelArithmeticForSrcRgb(sfactor);
    blending.setPixelArithmeticForDstRgb(dfactor);
    blending.setPixelArithmeticForSrcAlpha(sfactor);
    blending.setPixelArithmeticForDstAlpha(dfactor);
}

} // namespace gles
