/*
 * Ends a query through the same shared_glEndQuery as glEndQuery, but without the ES 2.0 refusal in
 * front of it.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/QueryShared.h"

namespace gles {

void GLES32Api::glEndQueryEXT(GLenum target)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glEndQueryEXT(target=[0x%x])", __func__, __LINE__, target);
    hostBackendCommitChanges(m_context);
    shared_glEndQuery(m_context, target);
}

} // namespace gles
