#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"

namespace gles {

// The one place where the error slot is emptied. No backend commit and no
// desktop query: the desktop interface has already put every driver error
// into the slot.
GLenum GLES32Api::glGetError()
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetError()", __func__, __LINE__);
    return m_context.getErrorStack().popCallResult();
}

} // namespace gles
