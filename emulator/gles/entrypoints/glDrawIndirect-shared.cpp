/*
 * Runs the checks that only indirect draws need and then joins the common draw path. The two
 * indirect entry points differ only in their path value, their record and the report texts they
 * pass in.
 */
#include "gles/entrypoints/glDrawIndirect-shared.h"

#include "gles/HostBackendHooks.h"
#include "gles/IVertexArrayObject.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

void _shared_indirect_draw(IGlesContext& context, const IndirectDrawReports& reports, _shared_draw_execution_path path,
                           _shared_gl_draw_call_arguments& record)
{
    // Done here for both entry points, which do not commit on their own.
    hostBackendCommitChanges(context);
    if (!isEs31Context(context)) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, reports.versionId, reports.entryPoint, "%s", reports.versionText);
        return;
    }
    // With a buffer bound, a null pointer is simply offset 0 and passes; only a null pointer
    // without a buffer is refused.
    if (!context.getBufferObjectTargetBinding(GL_DRAW_INDIRECT_BUFFER) && record.indirect == nullptr) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, reports.noDataId, reports.entryPoint, "%s", reports.noDataText);
        return;
    }
    // Indirect draws read their attributes from a named vertex array only.
    const GLuint boundVertexArray = context.getBoundVertexArrayObjectId();
    if (boundVertexArray == 0) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 0x2858, reports.entryPoint,
                    "the default vertex array object is currently bound");
        return;
    }
    const IVertexArrayObject* vertexArray = context.findVertexArrayObject(boundVertexArray);
    if (!vertexArray) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, reports.noAttributeId, reports.entryPoint, "%s",
                    reports.noAttributeText);
        return;
    }
    for (GLuint index = 0; index < 16; ++index) {
        auto attribute = vertexArray->getVertexAttributeData(index);
        if (attribute && attribute->isEnabled() && attribute->getOffset() == nullptr &&
            !context.getBufferObjectTargetBinding(GL_ARRAY_BUFFER)) {
            // Records the error without a message, unlike the refusals above.
            context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
            return;
        }
    }
    // Mode, index type, mapped buffers and framebuffer completeness are tested there, under the
    // group's section.
    _shared_gl_draw(context, path, &record);
}

} // namespace gles
