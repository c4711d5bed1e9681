/*
 * Sets the instance divisor of a vertex buffer binding point in the driver, then in the bound
 * vertex array object and in the attributes that read through that binding point. The context
 * version, the index and the bound vertex array are checked before anything is sent.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IVertexArrayObject.h"
#include "gles/entrypoints/BufferShared.h"

namespace gles {

void GLES32Api::glVertexBindingDivisor(GLuint bindingindex, GLuint divisor)
{
    if (m_context.getType() <= 30) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 9491, __func__,
                    "glVertexBindingDivisor is unsupported for contexts older than GLES3.1");
        return;
    }
    const GLint limit = m_context.getImplementationDependentConstants().getMaxVertexAttribBindings();
    // With a limit of 16, binding 15 passes and 16 is refused.
    if (limit <= 0 || bindingindex >= GLuint(limit)) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 9492, __func__,
                    "glVertexBindingDivisor: binding index %d outside of valid range", int(bindingindex));
        return;
    }
    if (m_context.getBoundVertexArrayObjectId() == 0) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 9493, __func__,
                    "glVertexBindingDivisor: no vertex array object is bound.");
        return;
    }
    auto vertexArray = m_context.getVertexArrayObject(m_context.getBoundVertexArrayObjectId());
    hostBackendCommitChanges(m_context);
    m_context.glProxy()->glVertexBindingDivisor(bindingindex, divisor);
    // A vertex array that was not found does not hold back the driver call; it only leaves nothing
    // to record in.
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR || !vertexArray) {
        return;
    }
    vertexArray->getIndexedBindingPoint(bindingindex).divisor = divisor;
    vertexArray->forEachVertexAttributeData([&](GLuint, const std::shared_ptr<IVertexAttributeData>& record) {
        // Attributes keep their own copy of the divisor, so each one mapped to this binding has to
        // follow.
        if (record && record->getIndexBindingPoint() == bindingindex) {
            record->setDivisor(divisor);
        }
        return true;
    });
}

} // namespace gles
