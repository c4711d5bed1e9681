#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/QueryShared.h"

namespace gles {

void GLES32Api::glDeleteQueries(GLsizei n, const GLuint* ids)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDeleteQueries(n=[%d] ids=[%p])", __func__, __LINE__, n, static_cast<const void*>(ids));
    hostBackendCommitChanges(m_context);
    if (refuseQueryOnEs2(m_context, __func__, 9097, "glDeleteQueries() unsupported for GLES2.0 contexts")) {
        return;
    }
    shared_glDeleteQueries(m_context, n, ids);
}

} // namespace gles
