#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glClearColor(red=[%f] green=[%f] blue=[%f] alpha=[%f])", __func__, __LINE__,
               red, green, blue, alpha);
    red = clampUnit(red);
    green = clampUnit(green);
    blue = clampUnit(blue);
    alpha = clampUnit(alpha);
    hostBackendCommitChanges(m_context);
    m_context.glProxy()->glClearColor(red, green, blue, alpha);
    if (desktopAccepted(m_context)) {
        m_context.setClearColor(red, green, blue, alpha);
    }
}

} // namespace gles
