#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/QueryShared.h"

namespace gles {

void GLES32Api::glGenQueriesEXT(GLsizei n, GLuint* ids)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGenQueriesEXT(n=[%d] ids=[%p])", __func__, __LINE__, n, static_cast<void*>(ids));
    hostBackendCommitChanges(m_context);
    shared_glGenQueries(m_context, n, ids);
}

} // namespace gles
