/*
 * Looks up a property of a query target: host backend changes are committed first, ES 2.0 contexts
 * are refused, and shared_glGetQueryiv works out the answer.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/QueryShared.h"

namespace gles {

void GLES32Api::glGetQueryiv(GLenum target, GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetQueryiv(target=[0x%x] pname=[0x%x] params=[%p])", __func__, __LINE__, target, pname, static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    // When the call is refused, this method returns without writing to params.
    if (refuseQueryOnEs2(m_context, __func__, 9287, "glGetQueryiv() is not supported for GLES2.0 contexts")) {
        return;
    }
    shared_glGetQueryiv(m_context, target, pname, params);
}

} // namespace gles
