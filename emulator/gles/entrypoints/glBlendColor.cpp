#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBlendingInfo.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glBlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBlendColor(red=[%f] green=[%f] blue=[%f] alpha=[%f])", __func__, __LINE__,
               red, green, blue, alpha);
    hostBackendCommitChanges(m_context);
    const float color[4] = {clampUnit(red), clampUnit(green), clampUnit(blue), clampUnit(alpha)};
    m_context.glProxy()->glBlendColor(color[0], color[1], color[2], color[3]);
    if (!desktopAccepted(m_context)) {
        return;
    }
    VORN_REPORT(INFO, m_context, 0x2048, NOTIFICATION,
                "GLES: (%s %i) Blend color updated to: red = [%.4f], green = [%.4f], blue = [%.4f], alpha = [%.4f]",
                "_on_successful_glBlendColor", __LINE__, double(color[0]), double(color[1]), double(color[2]),
                double(color[3]));
    for (int i = 0; i < 4; ++i) {
        m_context.getBlendingInfo().setBlendingColor(i, color[i]);
    }
}

} // namespace gles
