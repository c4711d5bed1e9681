/*
 * Ends the query on a target through shared_glEndQuery, which glEndQueryEXT uses as well. An ES
 * 2.0 context is refused first, and a true result ends the call.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/QueryShared.h"

namespace gles {

void GLES32Api::glEndQuery(GLenum target)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glEndQuery(target=[0x%x])", __func__, __LINE__, target);
    hostBackendCommitChanges(m_context);
    if (refuseQueryOnEs2(m_context, __func__, 9218, "glEndQuery() is not supported for GLES2.0 contexts")) {
        return;
    }
    shared_glEndQuery(m_context, target);
}

} // namespace gles
