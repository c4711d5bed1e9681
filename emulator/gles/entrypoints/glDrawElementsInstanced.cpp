/*
 * Commits pending state and hands an instanced indexed draw to the shared draw path as a
 * zero-filled argument record.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/glDrawShared.h"

namespace gles {

void GLES32Api::glDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices,
                                        GLsizei instanceCount)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glDrawElementsInstanced(mode=[%x] count=[%d] type=[%x] indices=[%p] instanceCount=[%d])",
               __func__, __LINE__, mode, count, type, indices, instanceCount);
    hostBackendCommitChanges(m_context);
    _shared_gl_draw_call_arguments args{};
    args.mode = mode;
    args.count = count;
    args.type = type;
    args.indices = indices;
    // Zero passes the shared checks; a negative value is refused there with GL_INVALID_VALUE,
    // after the test of count.
    args.instanceCount = instanceCount;
    _shared_gl_draw(m_context, DRAW_ELEMENTS_INSTANCED, &args);
}

} // namespace gles
