/*
 * Links a vertex attribute to a buffer binding point of the bound vertex array object, first in
 * the driver and then in the emulator's record of that object. The context version, both indices
 * and the bound object are checked in that order, so the first failure decides which error is
 * given.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IVertexArrayObject.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

// Copies the binding point's present buffer and divisor into the attribute, beside the binding
// index itself. The index must already be range-checked, since the binding point is fetched
// without a test here.
void _on_successful_vertex_attrib_binding(IGlesContext& context, GLuint attribindex, GLuint bindingindex)
{
    auto vertexArray = context.getVertexArrayObject(context.getBoundVertexArrayObjectId());
    if (!vertexArray) {
        return;
    }
    const VertexArrayBindingPoint& point = vertexArray->getIndexedBindingPoint(bindingindex);
    if (auto attribute = vertexArray->getVertexAttributeData(attribindex)) {
        attribute->setArrayBufferObjectDescriptor(point.buffer);
        attribute->setIndexBindingPoint(bindingindex);
        attribute->setDivisor(point.divisor);
    }
}

void GLES32Api::glVertexAttribBinding(GLuint attribindex, GLuint bindingindex)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glVertexAttribBinding(attribindex=[%d] bindingindex=[%d])", __func__,
               __LINE__, int(attribindex), int(bindingindex));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2504, __func__,
                    "glVertexAttribBinding is unsupported for contexts older than GLES3.1");
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const auto& limits = m_context.getImplementationDependentConstants();
    // The sign is tested before the cast because a limit of -1 would become 4294967295 and let
    // nearly every index through. With a limit of 16, index 15 passes and 16 is refused.
    if (limits.getMaxVertexAttribs() <= 0 || attribindex >= GLuint(limits.getMaxVertexAttribs())) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2043, __func__,
                    "attrib index is greater than the implementation defined maximum");
        return;
    }
    if (limits.getMaxVertexAttribBindings() <= 0 || bindingindex >= GLuint(limits.getMaxVertexAttribBindings())) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2045, __func__,
                    "binding index is greater than the implementation defined maximum");
        return;
    }
    // Object 0 is the default vertex array, whose attributes may not be rebound through this call.
    if (m_context.getBoundVertexArrayObjectId() == 0) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2855, __func__, "the default vertex array object is bound");
        return;
    }
    m_context.glProxy()->glVertexAttribBinding(attribindex, bindingindex);
    if (m_context.getErrorStack().lastResult() == GL_NO_ERROR) {
        _on_successful_vertex_attrib_binding(m_context, attribindex, bindingindex);
    }
}

} // namespace gles
