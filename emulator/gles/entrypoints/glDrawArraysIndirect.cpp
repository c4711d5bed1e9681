/*
 * Packs an indirect array draw and the texts of its reports for the shared indirect path, which
 * also commits pending state.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/LoggingManager.h"
#include "gles/entrypoints/glDrawIndirect-shared.h"

namespace gles {

void GLES32Api::glDrawArraysIndirect(GLenum mode, const void* indirect)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDrawArraysIndirect(mode=[%d], *indirect=[%p])", __func__, __LINE__,
               int(mode), indirect);
    // Built once, on the first call, since it holds only constants.
    static const IndirectDrawReports reports{
        "glDrawArraysIndirect",
        0x2398,
        "glDrawArraysIndirect is unsupported for contexts older than GLES3.1",
        0x2627,
        "No data in GL_DRAW_INDIRECT_BUFFER and NULL passed to glDrawArraysIndirect.",
        0x2643,
        "No vertex attribute data defined for glDrawArraysIndirect.",
    };
    // Fields not set here stay zero; the vertex counts come from the indirect data.
    _shared_gl_draw_call_arguments record{};
    record.mode = mode;
    record.indirect = indirect;
    _shared_indirect_draw(m_context, reports, DRAW_ARRAYS_INDIRECT, record);
}

} // namespace gles
