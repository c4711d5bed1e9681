#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/EntrypointsShared.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/BufferShared.h"
#include "gles/entrypoints/VertexAttribShared.h"

namespace gles {

void GLES32Api::glVertexAttrib2fv(GLuint index, const GLfloat* v)
{
    hostBackendCommitChanges(m_context);
    if (!checkAttributeIndex(m_context, index, __func__)) {
        return;
    }
    if (v == nullptr) {
        // Nothing to read the value from: refused before the desktop driver
        // would read through the null pointer.
        glErrorAndLog(m_context, GL_INVALID_VALUE, "The value pointer is null", __func__, __LINE__);
        return;
    }
    m_context.glProxy()->glVertexAttrib2fv(index, v);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    storeGenericAttribute(m_context, index, GenericView::FLOAT, 2, v, "_on_successful_gl_vertex_attrib_2fv_call");
}

} // namespace gles
