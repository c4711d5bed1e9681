/*
 * Sets a one-component float attribute in the driver, then mirrors it in the context's record once
 * the driver reports no error.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/BufferShared.h"
#include "gles/entrypoints/VertexAttribShared.h"

namespace gles {

void GLES32Api::glVertexAttrib1f(GLuint index, GLfloat x)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glVertexAttrib1f(index=[%d] x=[%f]", __func__, __LINE__, index, double(x));
    hostBackendCommitChanges(m_context);
    if (!checkAttributeIndex(m_context, index, __func__)) {
        return;
    }
    m_context.glProxy()->glVertexAttrib1f(index, x);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    // A single element is enough: with a count of 1, storeGenericAttribute() fills y, z and w with
    // 0, 0 and 1 without reading past x.
    const GLfloat v[] = {x};
    storeGenericAttribute(m_context, index, GenericView::FLOAT, 1, v, "_on_successful_gl_vertex_attrib_1f_call");
}

} // namespace gles
