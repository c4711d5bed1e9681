#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/QueryShared.h"

namespace gles {

void GLES32Api::glDeleteQueriesEXT(GLsizei n, const GLuint* ids)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDeleteQueriesEXT(n=[%d] ids=[%p])", __func__, __LINE__, n, static_cast<const void*>(ids));
    hostBackendCommitChanges(m_context);
    shared_glDeleteQueries(m_context, n, ids);
}

} // namespace gles
