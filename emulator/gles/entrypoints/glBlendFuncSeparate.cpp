#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBlendingInfo.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glBlendFuncSeparate(srcRGB=[0x%x] dstRGB=[0x%x] srcAlpha=[0x%x] dstAlpha=[0x%x])",
               __func__, __LINE__, srcRGB, dstRGB, srcAlpha, dstAlpha);
    hostBackendCommitChanges(m_context);
    if (!isSourceFactor(srcRGB) || !isDestinationFactor(dstRGB) || !isSourceFactor(srcAlpha) ||
        !isDestinationFactor(dstAlpha)) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x2568, "GLES: (%s %i) Invalid input argument(s)", __func__,
                           __LINE__);
        return;
    }
    m_context.glProxy()->glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
    if (!desktopAccepted(m_context)) {
        return;
    }
    VORN_REPORT(INFO, m_context, 0x2050, NOTIFICATION, "GLES: (%s %i) Blend function for RGB set to: src = [%i], dst = [%i] ",
                "_on_successful_glBlendFuncSeparate", __LINE__, int(srcRGB), int(dstRGB));
    VORN_REPORT(INFO, m_context, 0x2049, NOTIFICATION,
                "GLES: (%s %i) Blend function for ALPHA set to: src = [%i], dst = [%i] ",
                "_on_successful_glBlendFuncSeparate", __LINE__, int(srcAlpha), int(dstAlpha));
    IBlendingInfo& blending = m_context.getBlendingInfo();
    blending.setPixelArithmeticForSrcRgb(srcRGB);
    blending.setPixelArithmeticForDstRgb(dstRGB);
    blending.setPixelArithmeticForSrcAlpha(srcAlpha);
    blending.setPixelArithmeticForDstAlpha(dstAlpha);
}

} // namespace gles
