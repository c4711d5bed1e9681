/*
 * Commits pending state and hands a ranged indexed draw to the shared draw path as an argument
 * record.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/glDrawShared.h"

namespace gles {

void GLES32Api::glDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                    const GLvoid* indices)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glDrawRangeElements(mode=[%x] start=[%d] end=[%d] count=[%d] type=[%x] indices=[%p])",
               __func__, __LINE__, mode, start, end, count, type, indices);
    hostBackendCommitChanges(m_context);
    _shared_gl_draw_call_arguments args{};
    args.mode = mode;
    // The range goes to the desktop as given. It also narrows the vertices considered for
    // fixed-point conversion, and an end below the start is refused.
    args.start = start;
    args.end = end;
    args.count = count;
    args.type = type;
    args.indices = indices;
    _shared_gl_draw(m_context, DRAW_RANGE_ELEMENTS, &args);
}

} // namespace gles
