#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/VertexArrayShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glBindVertexArrayOES(GLuint array)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBindVertexArrayOES(array=[%d])", __func__, __LINE__, array);
    hostBackendCommitChanges(m_context);
    shared_glBindVertexArray(m_context, array);
}

} // namespace gles
