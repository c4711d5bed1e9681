/*
 * Describes where an integer vertex attribute is read from, checks the arguments against the ES
 * rules, and records the layout once the driver accepts it. The recorder is shared with
 * glVertexAttribPointer and is told here that the data is integer and not normalized.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/ISharedContext.h"
#include "gles/entrypoints/BufferShared.h"
#include "gles/entrypoints/VertexAttribShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glVertexAttribIPointer(GLuint index, GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glVertexAttribIPointer()", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    if (m_context.getType() <= 29) {
        VORN_REPORT(ERROR, m_context, 9490, MEDIUM,
                    "GLES: (%s %i) glVertexAttribIPointer() is not supported for GLES2.0 contexts", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    // Taken after the version check, which needs no shared state, and held until the layout is
    // recorded.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (!checkAttributeIndex(m_context, index, __func__)) {
        return;
    }
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
        break;
    // GL_FLOAT, GL_HALF_FLOAT and GL_FIXED end here too: an integer attribute is passed on without
    // conversion.
    default:
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 12608, __func__, "Unsupported type [%d].", int(type));
        return;
    }
    if (size < 1 || size > 4) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 12595, __func__, "Unsupported size [%d].", size);
        return;
    }
    // A stride of 0 is valid and means tightly packed elements, so only negative values are
    // refused.
    if (stride < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 12596, __func__, "Unsupported stride [%d]", stride);
        return;
    }
    if ((type == GL_INT_2_10_10_10_REV || type == GL_UNSIGNED_INT_2_10_10_10_REV) && size != 4) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 10249, __func__, "Size [%d] is not equal to 4 for packed types.",
                    size);
        return;
    }
    // Fetched once, so that the check below and the recorder work with the same buffer.
    auto buffer = m_context.getBufferObjectTargetBinding(GL_ARRAY_BUFFER);
    // Without a buffer the pointer is a client memory address, which ES allows only for the
    // default vertex array. A null pointer passes with any vertex array.
    if (m_context.getBoundVertexArrayObjectId() != 0 && !buffer && pointer != nullptr) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 12656, __func__,
                    "Zero is bound to GL_ARRAY_BUFFER binding point with pointer argument not being NULL [%p] and "
                    "bound VAO != 0",
                    pointer);
        return;
    }
    m_context.glProxy()->glVertexAttribIPointer(index, size, type, stride, pointer);
    if (m_context.getErrorStack().lastResult() == GL_NO_ERROR) {
        _on_successful_vertex_attrib_pointer_call(m_context, GL_FALSE, true, pointer, size, stride, type, index,
                                                  buffer);
    }
}

} // namespace gles
