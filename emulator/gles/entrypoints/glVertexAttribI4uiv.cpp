/*
 * Sets one generic vertex attribute from an array of four unsigned integers, first in the desktop
 * driver and then through storeGenericAttribute. The context version, the index and the pointer
 * are checked in that order, so a bad index with a null pointer is reported as a bad index.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/EntrypointsShared.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/BufferShared.h"
#include "gles/entrypoints/VertexAttribShared.h"

namespace gles {

void GLES32Api::glVertexAttribI4uiv(GLuint index, const GLuint* v)
{
    hostBackendCommitChanges(m_context);
    if (m_context.getType() <= 29) {
        VORN_REPORT(ERROR, m_context, 9488, MEDIUM,
                    "GLES: (%s %i) glVertexAttribI4uiv() is not supported for GLES2.0 contexts", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    if (!checkAttributeIndex(m_context, index, __func__)) {
        return;
    }
    if (v == nullptr) {
        // Nothing to read the value from: refused before the desktop driver
        // would read through the null pointer.
        glErrorAndLog(m_context, GL_INVALID_VALUE, "The value pointer is null", __func__, __LINE__);
        return;
    }
    // The caller's array must hold at least four values: it is read here and again for the stored
    // copy.
    m_context.glProxy()->glVertexAttribI4uiv(index, v);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    storeGenericAttribute(m_context, index, GenericView::UINT, 4, v, "_on_successful_gl_vertex_attribI_4uiv_call");
}

} // namespace gles
