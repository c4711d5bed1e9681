/*
 * Commits pending state and hands an instanced array draw to the shared draw path as a zero-filled
 * argument record.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/glDrawShared.h"

namespace gles {

void GLES32Api::glDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instanceCount)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDrawArraysInstanced(mode=[%x] first=[%d] count=[%d] instanceCount=[%d])",
               __func__, __LINE__, mode, first, count, instanceCount);
    hostBackendCommitChanges(m_context);
    _shared_gl_draw_call_arguments args{};
    args.mode = mode;
    args.first = first;
    args.count = count;
    // Only the instanced paths read this field; the shared path refuses a negative value there.
    args.instanceCount = instanceCount;
    _shared_gl_draw(m_context, DRAW_ARRAYS_INSTANCED, &args);
}

} // namespace gles
