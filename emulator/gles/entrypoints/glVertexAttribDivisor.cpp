/*
 * Sets the instancing divisor of a vertex attribute in the driver, then stores it in the bound
 * vertex array object's record. Contexts of type 29 and below and indices out of range are refused
 * before the driver is called, and a driver error leaves the record as it was.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IVertexArrayObject.h"
#include "gles/entrypoints/BufferShared.h"

namespace gles {

void GLES32Api::glVertexAttribDivisor(GLuint index, GLuint divisor)
{
    hostBackendCommitChanges(m_context);
    if (m_context.getType() <= 29) {
        VORN_REPORT(ERROR, m_context, 9477, MEDIUM,
                    "GLES: (%s %i) glVertexAttribDivisor() is not supported for GLES2.0 contexts", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    const GLint limit = m_context.getImplementationDependentConstants().getMaxVertexAttribs();
    // A limit of zero or less refuses every index and also keeps a negative limit from turning
    // into a huge unsigned one.
    if (limit <= 0 || index >= GLuint(limit)) {
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    m_context.glProxy()->glVertexAttribDivisor(index, divisor);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    static const char* const kSuccess = "_on_successful_gl_vertex_attrib_divisor_call";
    const GLuint vertexArrayName = m_context.getBoundVertexArrayObjectId();
    // Name 0 is looked up like any other, so this call also serves the default vertex array if it
    // has a record.
    auto vertexArray = m_context.getVertexArrayObject(vertexArrayName);
    if (!vertexArray) {
        VORN_REPORT(ERROR, m_context, 8520, MEDIUM, "GLES: (%s %i) Could not find VAO descriptor for VAO id [%d]",
                    kSuccess, __LINE__, int(vertexArrayName));
        return;
    }
    auto record = vertexArray->getVertexAttributeData(index);
    if (!record) {
        VORN_REPORT(ERROR, m_context, 8518, MEDIUM, "GLES: (%s %i) Could not find VA descriptor for index [%d]",
                    kSuccess, __LINE__, int(index));
        return;
    }
    record->setDivisor(divisor);
}

} // namespace gles
