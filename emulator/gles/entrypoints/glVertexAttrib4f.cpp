/*
 * Sets a four-component float attribute in the driver and, if that left no error, mirrors it in
 * the context's record.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/BufferShared.h"
#include "gles/entrypoints/VertexAttribShared.h"

namespace gles {

void GLES32Api::glVertexAttrib4f(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    hostBackendCommitChanges(m_context);
    if (!checkAttributeIndex(m_context, index, __func__)) {
        return;
    }
    m_context.glProxy()->glVertexAttrib4f(index, x, y, z, w);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    // All four components are given, so none of the defaults in storeGenericAttribute() is used.
    const GLfloat v[] = {x, y, z, w};
    storeGenericAttribute(m_context, index, GenericView::FLOAT, 4, v, "_on_successful_gl_vertex_attrib_4f_call");
}

} // namespace gles
