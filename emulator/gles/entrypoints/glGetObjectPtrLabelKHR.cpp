#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/khrdebug/MessageStore.h"

namespace gles {

// Sync objects carry no labels: nothing to report, nothing written.
void GLES32Api::glGetObjectPtrLabelKHR(const void* ptr, GLsizei bufSize, GLsizei* length, GLchar* label)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetObjectPtrLabelKHR(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
}

} // namespace gles
