/*
 * Commits pending state and hands an indexed draw to the shared draw path as an argument record.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/glDrawShared.h"

namespace gles {

void GLES32Api::glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDrawElements(mode=[%x] count=[%d] type=[%x] indices=[%p])", __func__,
               __LINE__, mode, count, type, indices);
    hostBackendCommitChanges(m_context);
    _shared_gl_draw_call_arguments args{};
    args.mode = mode;
    args.count = count;
    args.type = type;
    // A byte offset when an element buffer is bound, otherwise an address in client memory.
    args.indices = indices;
    _shared_gl_draw(m_context, DRAW_ELEMENTS, &args);
}

} // namespace gles
