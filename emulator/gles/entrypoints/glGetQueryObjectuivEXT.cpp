/*
 * Serves the EXT spelling through the same shared_glGetQueryObjectuiv as the core entry point, but
 * without the ES 2.0 refusal, so such contexts reach the shared lookup.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/QueryShared.h"

namespace gles {

void GLES32Api::glGetQueryObjectuivEXT(GLuint id, GLenum pname, GLuint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetQueryObjectuivEXT(id=[%u] pname=[0x%x] params=[%p])", __func__, __LINE__, id, pname, static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    shared_glGetQueryObjectuiv(m_context, id, pname, params);
}

} // namespace gles
