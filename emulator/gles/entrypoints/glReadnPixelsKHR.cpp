/*
 * Reads back pixels with a bound on the bytes written, by running the shared readPixels body with
 * a callback that ends in the desktop's glReadnPixelsARB.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/ReadPixelsShared.h"

namespace gles {

void GLES32Api::glReadnPixelsKHR(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                 GLsizei bufSize, GLvoid* pixels)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glReadnPixelsKHR(x=[%d] y=[%d] width=[%d] height=[%d] format=[0x%x] type=[0x%x] "
               "bufSize=[%d] pixels=[%p])",
               __func__, __LINE__, x, y, width, height, format, type, bufSize, pixels);
    // gl holds a share of the proxy until the method returns, so the raw pointer captured below
    // stays valid throughout readPixels.
    std::shared_ptr<GLApiInterface> gl = m_context.getGLFunctionProxy();
    GLApiInterface* desktop = gl.get();
    readPixels(this, m_context,
               [desktop, bufSize](GLint rx, GLint ry, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p) {
                   // The shared body has no parameter for bufSize, so the lambda captures it and
                   // the desktop gets it unchanged.
                   desktop->glReadnPixelsARB(rx, ry, w, h, f, t, bufSize, p);
               },
               x, y, width, height, format, type, pixels);
}

} // namespace gles
