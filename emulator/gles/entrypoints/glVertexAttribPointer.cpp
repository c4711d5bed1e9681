/*
 * Describes where a vertex attribute is read from, translates types the desktop driver may not
 * know, and records the layout once the driver accepts it. The driver gets the translated type
 * while the recorder gets the one the application passed, so the stored state stays in ES terms.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISharedContext.h"
#include "gles/entrypoints/BufferShared.h"
#include "gles/entrypoints/VertexAttribShared.h"
#include "platform/CriticalSection.h"

namespace gles {

namespace {

// Says whether ES accepts the data type in a context of this type. The second group needs a
// context above 29, that is, newer than ES 2.0.
bool isPointerType(ContextType type, GLenum dataType)
{
    switch (dataType) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_FIXED:
    // Has another enum value than GL_HALF_FLOAT below, so the two need separate cases.
    case GL_HALF_FLOAT_OES:
    case GL_FLOAT:
        return true;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_HALF_FLOAT:
    case GL_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
        return type > 29;
    default:
        return false;
    }
}

} // namespace

void GLES32Api::glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                      const GLvoid* pointer)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glVertexAttribPointer()", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (!checkAttributeIndex(m_context, index, __func__)) {
        return;
    }
    if (!isPointerType(m_context.getType(), type)) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 12608, __func__, "Unsupported type [%d].", int(type));
        return;
    }
    if (size < 1 || size > 4) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 12595, __func__, "Unsupported size [%d].", size);
        return;
    }
    if (stride < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 12596, __func__, "Unsupported stride [%d]", stride);
        return;
    }
    if ((type == GL_INT_2_10_10_10_REV || type == GL_UNSIGNED_INT_2_10_10_10_REV) && size != 4) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 10249, __func__, "Size [%d] is not equal to 4 for packed types.",
                    size);
        return;
    }
    auto buffer = m_context.getBufferObjectTargetBinding(GL_ARRAY_BUFFER);
    if (!buffer && m_context.getBoundVertexArrayObjectId() != 0 && pointer != nullptr) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 8225, __func__,
                    "A vertex array object is bound without a GL_ARRAY_BUFFER binding and with null pointer - this is "
                    "forbidden.");
        return;
    }
    GLenum desktopType = type;
    // Both types are 32 bits wide, so offset and stride stay correct. The recorder still sees
    // GL_FIXED and registers the region with the buffer, which keeps track of where fixed-point
    // data lies.
    if (type == GL_FIXED && !m_context.supportsExtension(IGlesContext::ES2_COMPATIBILITY)) {
        desktopType = GL_FLOAT;
    }
    // The two half-float enums name the same 16-bit layout, so only the name changes for these
    // drivers.
    if (type == GL_HALF_FLOAT_OES && m_context.getImplementationDependentConstants().areAtiDriversUsed()) {
        desktopType = GL_HALF_FLOAT;
    }
    m_context.glProxy()->glVertexAttribPointer(index, size, desktopType, normalized, stride, pointer);
    if (m_context.getErrorStack().lastResult() == GL_NO_ERROR) {
        // Passes the original type, not desktopType: otherwise a replaced GL_FIXED would never
        // reach the region bookkeeping.
        _on_successful_vertex_attrib_pointer_call(m_context, normalized, false, pointer, size, stride, type, index,
                                                  buffer);
    }
}

} // namespace gles
