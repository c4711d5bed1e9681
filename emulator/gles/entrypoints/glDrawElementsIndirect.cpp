/*
 * Packs an indirect indexed draw and the texts of its reports for the shared indirect path, which
 * also commits pending state.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/LoggingManager.h"
#include "gles/entrypoints/glDrawIndirect-shared.h"

namespace gles {

void GLES32Api::glDrawElementsIndirect(GLenum mode, GLenum type, const void* indirect)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDrawElementsIndirect(mode=[%d] type=[%d] *indirect=[%p])", __func__,
               __LINE__, int(mode), int(type), indirect);
    // Built once, on the first call, since it holds only constants.
    static const IndirectDrawReports reports{
        "glDrawElementsIndirect",
        0x2400,
        "glDrawElementsIndirect is unsupported for contexts older than GLES3.1",
        0x2628,
        "No data in GL_DRAW_INDIRECT_BUFFER and NULL passed to glDrawElementsIndirect.",
        0x2644,
        "No vertex attribute data defined for glDrawElementsIndirect.",
    };
    _shared_gl_draw_call_arguments record{};
    record.mode = mode;
    // The index type is not part of the indirect data, so it travels in the record and is checked
    // by the shared path.
    record.type = type;
    record.indirect = indirect;
    _shared_indirect_draw(m_context, reports, DRAW_ELEMENTS_INDIRECT, record);
}

} // namespace gles
