/*
 * Commits pending state and passes an instanced base-vertex draw to the native interface, without
 * the argument record and the shared path that the other draws use.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"

namespace gles {

// Straight to the desktop driver: no checks, no set-up of any kind.
void GLES32Api::glDrawElementsInstancedBaseVertexOES(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                                     GLsizei instancecount, GLint basevertex)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDrawElementsInstancedBaseVertexOES(...)", __func__, __LINE__);
    // Still needed on this direct route, or the draw would run without the pending changes.
    hostBackendCommitChanges(m_context);
    m_context.glProxy()->glDrawElementsInstancedBaseVertex(mode, count, type, indices, instancecount,
                                                                      basevertex);
}

} // namespace gles
