#pragma once
#include "gles/IGlesContext.h"
#include "gles/entrypoints/glDrawShared.h"

namespace gles {

// The texts and ids of one of the two indirect draws.
struct IndirectDrawReports {
    const char* entryPoint;
    unsigned int versionId;
    const char* versionText;
    unsigned int noDataId;
    const char* noDataText;
    unsigned int noAttributeId;
    const char* noAttributeText;
};

// The checks of indirect drawing, then the common draw path.
void _shared_indirect_draw(IGlesContext& context, const IndirectDrawReports& reports, _shared_draw_execution_path path,
                           _shared_gl_draw_call_arguments& record);

} // namespace gles
