/*
 * Answers the OES form of the vertex array name test through shared_glIsVertexArray; unlike the
 * core call it has no version check, since the extension serves GLES2.0 contexts.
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

GLboolean GLES32Api::glIsVertexArrayOES(GLuint array)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsVertexArrayOES(array=[%d])", __func__, __LINE__, array);
    hostBackendCommitChanges(m_context);
    return shared_glIsVertexArray(m_context, array);
}

} // namespace gles
