/*
 * Tries an array draw with the checks kept from an earlier draw and otherwise packs it into a
 * record for the shared draw path.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/glDrawShared.h"

namespace gles {

void GLES32Api::glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDrawArrays(mode=[%x] first=[%d] count=[%d])", __func__, __LINE__, mode, first,
               count);
    hostBackendCommitChanges(m_context);
    // A false result means nothing was drawn or reported, so the full path can start afresh.
    if (m_impl != nullptr && drawArraysAsKept(*m_impl, mode, first, count)) {
        return;
    }
    _shared_gl_draw_call_arguments args{};
    args.mode = mode;
    args.first = first;
    args.count = count;
    _shared_gl_draw(m_context, DRAW_ARRAYS, &args);
}

} // namespace gles
