/*
 * Records the current value of a generic vertex attribute in the context after the driver has
 * accepted it, padding missing float components from the defaults 0, 0, 0, 1.
 */
#include "gles/entrypoints/VertexAttribShared.h"

#include "gles/IGlesContext.h"
#include "gles/IVertexArrayObject.h"
#include "gles/LogAndPost.h"

namespace gles {

// Only the FLOAT view honours components: one component of 0.5 is stored as 0.5, 0, 0, 1. The INT
// and UINT views read four elements regardless, so their callers must pass arrays of at least
// four.
void storeGenericAttribute(IGlesContext& context, GLuint index, GenericView view, int components, const void* values,
                           const char* bookkeeping)
{
    if (!context.hasGenericVertexAttributeData(index)) {
        VORN_REPORT(ERROR, context, 8487, MEDIUM,
                    "GLES: (%s %i) Could not find generic vertex attribute descriptor for index [%d]", bookkeeping,
                    __LINE__, int(index));
        return;
    }
    auto& value = *context.getGenericVertexAttributeData(index);
    const float defaults[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (unsigned c = 0; c < 4; ++c) {
        const bool given = int(c) < components;
        switch (view) {
        case GenericView::FLOAT:
            value.setFloat(c, given ? static_cast<const GLfloat*>(values)[c] : defaults[c]);
            break;
        case GenericView::INT:
            value.setInt(c, static_cast<const GLint*>(values)[c]);
            break;
        case GenericView::UINT:
            value.setUInt(c, static_cast<const GLuint*>(values)[c]);
            break;
        }
    }
}

} // namespace gles
