/*
 * Answers an unsigned query-object lookup: host backend changes are committed first, ES 2.0
 * contexts are refused, and everything else is decided by shared_glGetQueryObjectuiv.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/QueryShared.h"

namespace gles {

void GLES32Api::glGetQueryObjectuiv(GLuint id, GLenum pname, GLuint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetQueryObjectuiv(id=[%u] pname=[0x%x] params=[%p])", __func__, __LINE__, id, pname, static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    // When the call is refused, this method returns without writing to params.
    if (refuseQueryOnEs2(m_context, __func__, 9289, "glGetQueryObjectuiv() is not supported for GLES2.0 contexts")) {
        return;
    }
    shared_glGetQueryObjectuiv(m_context, id, pname, params);
}

} // namespace gles
