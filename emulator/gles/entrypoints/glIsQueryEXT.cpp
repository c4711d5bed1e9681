/*
 * Answers the extension's query-name test through the same shared_glIsQuery as the core call, with
 * no refusal for GLES2.0 contexts.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/QueryShared.h"

namespace gles {

GLboolean GLES32Api::glIsQueryEXT(GLuint id)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsQueryEXT(id=[%u])", __func__, __LINE__, id);
    hostBackendCommitChanges(m_context);
    return shared_glIsQuery(m_context, id);
}

} // namespace gles
