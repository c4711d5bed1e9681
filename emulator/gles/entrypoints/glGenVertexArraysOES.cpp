/*
 * OES twin of glGenVertexArrays: it has no version check, so GLES2.0 contexts can use it, and
 * takes no lock, leaving that to the shared routine's walk over the programs.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/VertexArrayShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glGenVertexArraysOES(GLsizei n, GLuint* arrays)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGenVertexArraysOES(n=[%d] arrays=[%p])", __func__, __LINE__, n,
               static_cast<void*>(arrays));
    hostBackendCommitChanges(m_context);
    shared_glGenVertexArrays(m_context, n, arrays);
}

} // namespace gles
