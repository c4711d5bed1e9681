#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IVertexArrayObject.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

namespace {

// The buffer names are desktop names: glGenBuffers gives the same name to both
// sides unless it had to resolve a clash.
std::shared_ptr<IBufferObject> bufferOfDesktopName(IGlesContext& context, GLuint buffer)
{
    return buffer == 0 ? nullptr : context.getSharedContext()->getBufferObject(context.getBufferObjectGLESId(buffer));
}

} // namespace

void _on_successful_bind_vertex_buffer(IGlesContext& context, GLuint bindingindex, GLuint buffer, GLintptr offset,
                                       GLsizei stride)
{
    auto vertexArray = context.getVertexArrayObject(context.getBoundVertexArrayObjectId());
    if (!vertexArray) {
        return;
    }
    auto object = bufferOfDesktopName(context, buffer);
    VertexArrayBindingPoint& point = vertexArray->getIndexedBindingPoint(bindingindex);
    point.buffer = object;
    point.offset = offset;
    point.stride = stride;
    const GLint bindings = context.getImplementationDependentConstants().getMaxVertexAttribBindings();
    for (GLint i = 0; i < bindings; ++i) {
        auto attribute = vertexArray->getVertexAttributeData(GLuint(i));
        if (attribute && attribute->getIndexBindingPoint() == bindingindex) {
            attribute->setArrayBufferObjectDescriptor(object);
        }
    }
}

void GLES32Api::glBindVertexBuffer(GLuint bindingindex, GLuint buffer, GLintptr offset, GLsizei stride)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBindVertexBuffer(bindingindex=[%d] buffer=[%d] offset=[%d] stride=[%d])",
               __func__, __LINE__, int(bindingindex), int(buffer), int(offset), stride);
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2370, __func__,
                    "glBindVertexBuffer is unsupported for contexts older than GLES3.1");
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (buffer != 0 && !bufferOfDesktopName(m_context, buffer)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2059, __func__, "buffer [%d] is not valid", int(buffer));
        return;
    }
    const auto& limits = m_context.getImplementationDependentConstants();
    if (limits.getMaxVertexAttribBindings() <= 0 || bindingindex >= GLuint(limits.getMaxVertexAttribBindings())) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2044, __func__,
                    "binding index [%d] is greater than or equal to the implementation defined maximum",
                    int(bindingindex));
        return;
    }
    if (stride < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2819, __func__, "stride cannot be less than 0");
        return;
    }
    if (stride > limits.getMaxVertexAttribStride()) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2818, __func__,
                    "stride [%d] is greater than the implementation defined maximum", stride);
        return;
    }
    if (m_context.getBoundVertexArrayObjectId() == 0) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2856, __func__, "the default vertex array object is currently bound");
        return;
    }
    m_context.glProxy()->glBindVertexBuffer(bindingindex, buffer, offset, stride);
    if (m_context.getErrorStack().lastResult() == GL_NO_ERROR) {
        _on_successful_bind_vertex_buffer(m_context, bindingindex, buffer, offset, stride);
    }
}

} // namespace gles
