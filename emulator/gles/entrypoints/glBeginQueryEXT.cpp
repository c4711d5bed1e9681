#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/QueryShared.h"

namespace gles {

void GLES32Api::glBeginQueryEXT(GLenum target, GLuint id)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBeginQueryEXT(target=[0x%x] id=[%u])", __func__, __LINE__, target, id);
    hostBackendCommitChanges(m_context);
    shared_glBeginQuery(m_context, target, id);
}

} // namespace gles
