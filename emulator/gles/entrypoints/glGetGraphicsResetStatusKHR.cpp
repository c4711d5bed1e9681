/*
 * Commits pending host changes, then asks the native driver for the graphics reset status through
 * its ARB entry point and returns the answer unchanged.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"

#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"

#include <memory>

namespace gles {

GLenum GLES32Api::glGetGraphicsResetStatusKHR()
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetGraphicsResetStatusKHR()", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    const std::shared_ptr<GLApiInterface> gl = m_context.getGLFunctionProxy();
    return gl->glGetGraphicsResetStatusARB();
}

} // namespace gles
