#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glColorMask(red=[%u] green=[%u] blue=[%u] alpha=[%u])", __func__, __LINE__,
               unsigned(red), unsigned(green), unsigned(blue), unsigned(alpha));
    hostBackendCommitChanges(m_context);
    m_context.glProxy()->glColorMask(red, green, blue, alpha);
    if (desktopAccepted(m_context)) {
        m_context.setColorWriteMask(red, green, blue, alpha);
    }
}

} // namespace gles
