/*
 * Answers the core query-name test by refusing GLES2.0 contexts and handing the rest to
 * shared_glIsQuery.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/QueryShared.h"

namespace gles {

GLboolean GLES32Api::glIsQuery(GLuint id)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsQuery(id=[%u])", __func__, __LINE__, id);
    hostBackendCommitChanges(m_context);
    // The helper's true result means the call was refused, so the lookup is skipped.
    if (refuseQueryOnEs2(m_context, __func__, 9316, "glIsQuery() is unsupported for GLES2.0 contexts")) {
        return GL_FALSE;
    }
    return shared_glIsQuery(m_context, id);
}

} // namespace gles
