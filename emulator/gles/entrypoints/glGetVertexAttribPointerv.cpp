#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IVertexArrayObject.h"
#include "gles/entrypoints/BufferShared.h"

namespace gles {

void GLES32Api::glGetVertexAttribPointerv(GLuint index, GLenum pname, GLvoid** pointer)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetVertexAttribPointerv(index=[%d] pname=[%x] pointer=[%p])", __func__,
               __LINE__, index, pname, static_cast<void*>(pointer));
    hostBackendCommitChanges(m_context);
    const GLint limit = m_context.getImplementationDependentConstants().getMaxVertexAttribs();
    if (limit <= 0 || index >= GLuint(limit)) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 9575, __func__, "Invalid index [%d] requested", int(index));
        return;
    }
    const GLuint vertexArrayName = m_context.getBoundVertexArrayObjectId();
    auto vertexArray = m_context.getVertexArrayObject(vertexArrayName);
    if (!vertexArray) {
        VORN_REPORT(ERROR, m_context, 8519, MEDIUM,
                    "GLES: (%s %i) Could not find VAO descriptor for currently bound VAO [%d]", __func__, __LINE__,
                    int(vertexArrayName));
        return;
    }
    if (!vertexArray->getVertexAttributeData(index)) {
        VORN_REPORT(ERROR, m_context, 8518, MEDIUM, "GLES: (%s %i) Could not find VA descriptor for index [%d]",
                    __func__, __LINE__, int(index));
        return;
    }
    if (pname != GL_VERTEX_ATTRIB_ARRAY_POINTER) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 9588, __func__, "Invalid pname [%d] requested", int(pname));
        return;
    }
    if (pointer == nullptr) {
        return;
    }
    m_context.glProxy()->glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, pointer);
}

} // namespace gles
