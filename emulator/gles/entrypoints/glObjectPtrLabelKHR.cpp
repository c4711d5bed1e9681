#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/khrdebug/MessageStore.h"

namespace gles {

// Sync objects carry no labels.
void GLES32Api::glObjectPtrLabelKHR(const void* ptr, GLsizei length, const GLchar* label)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glObjectPtrLabelKHR(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
}

} // namespace gles
