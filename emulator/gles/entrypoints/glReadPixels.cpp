#include "gles3x_proxy/GLES32Api.h"

#include "gl_error_proxy/GLErrorProxy.h"
#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ContextImpl.h"
#include "gles/IContextModifiers.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/ReadPixelsShared.h"

namespace gles {

void GLES32Api::glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             GLvoid* pixels)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glReadPixels(x=[%d] y=[%d] width=[%d] height=[%d] format=[0x%x] type=[0x%x] pixels=[%p])",
               __func__, __LINE__, x, y, width, height, format, type, pixels);
    constexpr GLenum UNCHECKED = 0x40000000;
    if ((format & UNCHECKED) != 0) {
        m_context.getModifiers().setExecuteGlReadPixelsApiChecks(false);
        VORN_DEBUG(LOG_GLES, "%s for destination 0x%p", "WARNING: Activated GlReadPixelsApiChecks(false)", pixels);
        format &= ~UNCHECKED;
    }
    if (m_impl != nullptr) {
        // Over the library's own context the error proxy's common path
        // inline, without the virtual call into it.
        GLErrorProxy* proxy = m_impl->errorProxy();
        readPixels(this, m_context,
                   [proxy](GLint rx, GLint ry, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p) {
                       GLErrorProxyInline(*proxy).glReadPixels(rx, ry, w, h, f, t, p);
                   },
                   x, y, width, height, format, type, pixels);
    } else {
        // The context keeps its proxy for as long as it lives: no share of
        // it is taken on the call path.
        GLApiInterface* desktop = m_context.glProxy();
        readPixels(this, m_context,
                   [desktop](GLint rx, GLint ry, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p) {
                       desktop->glReadPixels(rx, ry, w, h, f, t, p);
                   },
                   x, y, width, height, format, type, pixels);
    }
    m_context.getModifiers().setExecuteGlReadPixelsApiChecks(true);
}

} // namespace gles
