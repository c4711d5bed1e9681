#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBlendingInfo.h"
#include "gles/entrypoints/StateSetterShared.h"

#include <set>

namespace gles {

namespace {

bool isAdvancedBlendEquation(GLenum mode)
{
    static const std::set<unsigned> advancedModes = {0x9294, 0x9295, 0x9296, 0x9297, 0x9298,
                                                     0x9299, 0x929A, 0x929B, 0x929C, 0x929E,
                                                     0x92A0, 0x92AD, 0x92AE, 0x92AF, 0x92B0};
    return advancedModes.count(mode) != 0;
}

} // namespace

void GLES32Api::glBlendEquation(GLenum mode)
{
    const bool advanced = isAdvancedBlendEquation(mode);
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBlendEquation(mode=[0x%x])", __func__, __LINE__, mode);
    hostBackendCommitChanges(m_context);
    const int type = int(m_context.getType());
    if (!((type >= 30 && advanced) || isBasicBlendEquation(mode))) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x3115, "GLES: (%s %i) Unsupported mode [%i]", __func__,
                           __LINE__, int(mode));
        return;
    }
    m_context.glProxy()->glBlendEquation(mode);
    if (!desktopAccepted(m_context)) {
        return;
    }
    VORN_REPORT(INFO, m_context, 0x2780, NOTIFICATION,
                "GLES: (%s %i) RGB blend equation and the alpha blend equation changed to: [%i]",
                "_on_successful_glBlendEquation", __LINE__, int(mode));
    m_context.getBlendingInfo().setBlendEquationRgb(mode);
    m_context.getBlendingInfo().setBlendEquationAlpha(mode);
}

} // namespace gles
