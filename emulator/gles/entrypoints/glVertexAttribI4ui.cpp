/*
 * Sets one generic vertex attribute to four unsigned integers, first in the desktop driver and
 * then through storeGenericAttribute. The second step is skipped when the context, the index or
 * the driver refuses the call.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/BufferShared.h"
#include "gles/entrypoints/VertexAttribShared.h"

namespace gles {

void GLES32Api::glVertexAttribI4ui(GLuint index, GLuint x, GLuint y, GLuint z, GLuint w)
{
    hostBackendCommitChanges(m_context);
    if (m_context.getType() <= 29) {
        VORN_REPORT(ERROR, m_context, 9481, MEDIUM,
                    "GLES: (%s %i) glVertexAttribI4ui() is not supported for GLES2.0 contexts", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    if (!checkAttributeIndex(m_context, index, __func__)) {
        return;
    }
    m_context.glProxy()->glVertexAttribI4ui(index, x, y, z, w);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    // storeGenericAttribute takes the components by pointer, in x, y, z, w order.
    const GLuint v[] = {x, y, z, w};
    storeGenericAttribute(m_context, index, GenericView::UINT, 4, v, "_on_successful_gl_vertex_attribI_4ui_call");
}

} // namespace gles
