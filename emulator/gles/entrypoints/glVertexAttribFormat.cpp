/*
 * Validates a vertex attribute format call, forwards it to the desktop driver and mirrors the
 * accepted values in the bound vertex array object. The float and the integer entry point share
 * one recorder, which runs only when the error stack holds GL_NO_ERROR after the forwarded call,
 * so the stored attribute follows what the driver took. Refusals return before the format call is
 * forwarded. The float path checks its arguments here, while the integer path checks the context
 * version and the bound vertex array and passes the rest on.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IVertexArrayObject.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

// A vertex array or attribute record that cannot be found ends the update quietly. No record is
// created here, unlike in _on_successful_vertex_attrib_pointer_call.
void _on_successful_vertex_attrib_format(IGlesContext& context, GLuint attribindex, GLint size, GLenum type,
                                         GLboolean normalized, bool integer, GLuint relativeoffset)
{
    auto vertexArray = context.getVertexArrayObject(context.getBoundVertexArrayObjectId());
    auto attribute = vertexArray ? vertexArray->getVertexAttributeData(attribindex) : nullptr;
    if (!attribute) {
        return;
    }
    attribute->setNormalized(normalized != GL_FALSE);
    attribute->setType(type);
    attribute->setInteger(integer);
    attribute->setNumberOfComponents(size);
    // Widened to a signed 64-bit value, so an unsigned offset above 2147483647 does not turn
    // negative.
    attribute->setRelativeOffset(int64_t(relativeoffset));
}

void GLES32Api::glVertexAttribFormat(GLuint attribindex, GLint size, GLenum type, GLboolean normalized,
                                     GLuint relativeoffset)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glVertexAttribFormat(attribindex=[%d] size=[%d] type=[%d] normalized=[%d] "
               "relativeoffset=[%d])",
               __func__, __LINE__, int(attribindex), size, int(type), int(normalized), int(relativeoffset));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2506, __func__,
                    "glVertexAttribFormat is unsupported for contexts older than GLES3.1");
        return;
    }
    // Held until the record is updated, so the driver call and its mirror form one step for other
    // holders of the shared context's critical section.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const auto& limits = m_context.getImplementationDependentConstants();
    // The limit is signed: testing it for <= 0 first keeps the cast from turning a negative limit
    // into a huge bound. With a limit of 16, index 15 passes and 16 is refused.
    if (limits.getMaxVertexAttribs() <= 0 || attribindex >= GLuint(limits.getMaxVertexAttribs())) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2043, __func__,
                    "attrib index is greater than the implementation defined maximum");
        return;
    }
    if (size < 1 || size > 4) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2810, __func__, "size must be an integer in the region [1, 4]");
        return;
    }
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
    case GL_HALF_FLOAT:
    case GL_FIXED:
    case GL_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV: break;
    default:
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 0x2857, __func__, "the type specified is not valid for this function");
        return;
    }
    if (m_context.getBoundVertexArrayObjectId() == 0) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2855, __func__, "the default vertex array object is bound");
        return;
    }
    // A packed word holds four fields of 10, 10, 10 and 2 bits, so no other component count can
    // describe it.
    if ((type == GL_INT_2_10_10_10_REV || type == GL_UNSIGNED_INT_2_10_10_10_REV) && size != 4) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2521, __func__, "if the specified type is packed, then size must be 4");
        return;
    }
    // The maximum itself is allowed: with a limit of 2047, offset 2047 passes and 2048 is refused.
    if (relativeoffset > GLuint(limits.getMaxVertexAttribRelativeOffset())) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2755, __func__,
                    "relative offset is greater than the implementation defined maximum");
        return;
    }
    m_context.glProxy()->glVertexAttribFormat(attribindex, size, type, normalized, relativeoffset);
    if (m_context.getErrorStack().lastResult() == GL_NO_ERROR) {
        _on_successful_vertex_attrib_format(m_context, attribindex, size, type, normalized, false, relativeoffset);
    }
}

// Touches only the context's own vertex array: no lock.
void GLES32Api::glVertexAttribIFormat(GLuint attribindex, GLint size, GLenum type, GLuint relativeoffset)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glVertexAttribIFormat(attribindex=[%d] size=[%d] type=[%d] relativeoffset=[%d])",
               __func__, __LINE__, int(attribindex), size, int(type), int(relativeoffset));
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2511, __func__,
                    "glVertexAttribIFormat is unsupported for contexts older than GLES3.1");
        return;
    }
    if (m_context.getBoundVertexArrayObjectId() == 0) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2855, __func__, "the default vertex array object is bound");
        return;
    }
    // Pending host changes are committed only once both checks have passed, but still before the
    // driver call that depends on them.
    hostBackendCommitChanges(m_context);
    m_context.glProxy()->glVertexAttribIFormat(attribindex, size, type, relativeoffset);
    if (m_context.getErrorStack().lastResult() == GL_NO_ERROR) {
        // Integer attributes reach the shader unconverted, hence the fixed GL_FALSE for normalized
        // and true for integer.
        _on_successful_vertex_attrib_format(m_context, attribindex, size, type, GL_FALSE, true, relativeoffset);
    }
}

} // namespace gles
