#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBlendingInfo.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

namespace {

bool separateEquationAccepted(const IGlesContext& context, GLenum mode)
{
    if (context.getType() == CONTEXT_TYPE_GLES20) {
        return mode == GL_FUNC_ADD || mode == GL_FUNC_SUBTRACT || mode == GL_FUNC_REVERSE_SUBTRACT;
    }
    return isBasicBlendEquation(mode);
}

} // namespace

void GLES32Api::glBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBlendEquationSeparate(modeRGB=[0x%x] modeAlpha=[0x%x])", __func__, __LINE__,
               modeRGB, modeAlpha);
    hostBackendCommitChanges(m_context);
    if (!separateEquationAccepted(m_context, modeRGB)) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x3118, "GLES: (%s %i) Unsupported modeRGB [%i]", __func__,
                           __LINE__, int(modeRGB));
        return;
    }
    if (!separateEquationAccepted(m_context, modeAlpha)) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x3117, "GLES: (%s %i) Unsupported modeAlpha [%i]", __func__,
                           __LINE__, int(modeAlpha));
        return;
    }
    m_context.glProxy()->glBlendEquationSeparate(modeRGB, modeAlpha);
    if (!desktopAccepted(m_context)) {
        return;
    }
    VORN_REPORT(INFO, m_context, 0x2781, NOTIFICATION,
                "GLES: (%s %i) RGB blend equation changed to [%i], alpha blend equation set to [%i]",
                "_on_successful_glBlendEquationSeparate", __LINE__, int(modeRGB), int(modeAlpha));
    m_context.getBlendingInfo().setBlendEquationRgb(modeRGB);
    m_context.getBlendingInfo().setBlendEquationAlpha(modeAlpha);
}

} // namespace gles
