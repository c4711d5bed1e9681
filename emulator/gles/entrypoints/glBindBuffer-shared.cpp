/*
 * Resolves which buffer a target currently refers to and creates buffer objects for names first
 * seen at a bind. The get, find and set helpers send GL_ELEMENT_ARRAY_BUFFER to the bound vertex
 * array object when its name is not 0, and other targets to the context, so a change to that rule
 * must be made in all three. None of these functions takes a lock; glBindBuffer and
 * shared_glBindBufferRange already hold the share group's critical section when they call the
 * creation helper.
 */
#include "gles/entrypoints/BufferShared.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/IVertexArrayObject.h"
#include "gles/LoggingManager.h"

namespace gles {

std::shared_ptr<IBufferObject> _shared_get_bound_buffer(IGlesContext& context, GLenum target)
{
    const unsigned vertexArrayName = context.getBoundVertexArrayObjectId();
    // The element array binding is vertex array state in GL, so each named vertex array keeps its
    // own; with vertex array 0 bound, the context's slot holds it.
    if (target == GL_ELEMENT_ARRAY_BUFFER && vertexArrayName != 0) {
        if (auto vertexArray = context.getVertexArrayObject(vertexArrayName)) {
            return vertexArray->getElementArrayBuffer();
        }
        VORN_REPORT(ERROR, context, 12633, MEDIUM, "GLES: (%s %i) VAO [%d] not found in context.", __func__, __LINE__,
                    int(vertexArrayName));
        return nullptr;
    }
    return context.getBufferObjectTargetBinding(target);
}

// Follows the same routing as _shared_get_bound_buffer but hands out a raw pointer without
// ownership, so the result is good only while the binding or another owner keeps the buffer alive.
IBufferObject* _shared_find_bound_buffer(IGlesContext& context, GLenum target)
{
    const unsigned vertexArrayName = context.getBoundVertexArrayObjectId();
    if (target == GL_ELEMENT_ARRAY_BUFFER && vertexArrayName != 0) {
        if (const IVertexArrayObject* vertexArray = context.findVertexArrayObject(vertexArrayName)) {
            return vertexArray->findElementArrayBuffer();
        }
        VORN_REPORT(ERROR, context, 12633, MEDIUM, "GLES: (%s %i) VAO [%d] not found in context.",
                    "_shared_get_bound_buffer", __LINE__, int(vertexArrayName));
        return nullptr;
    }
    return context.findBufferObjectTargetBinding(target);
}

void _shared_set_bound_buffer(IGlesContext& context, GLenum target, const std::shared_ptr<IBufferObject>& buffer)
{
    const unsigned vertexArrayName = context.getBoundVertexArrayObjectId();
    if (target == GL_ELEMENT_ARRAY_BUFFER && vertexArrayName != 0) {
        if (auto vertexArray = context.getVertexArrayObject(vertexArrayName)) {
            vertexArray->setElementArrayBuffer(buffer);
            return;
        }
        VORN_REPORT(ERROR, context, 8727, MEDIUM, "GLES: (%s %i) Element Array Buffer [%d] not found in context.",
                    __func__, __LINE__, int(vertexArrayName));
        return;
    }
    context.setBufferObjectTargetBinding(target, buffer);
}

GLuint _shared_get_gles_buffer_id(IGlesContext& context, GLenum target)
{
    const IBufferObject* buffer = _shared_find_bound_buffer(context, target);
    return buffer != nullptr ? buffer->getGlesId() : 0;
}

// On success desktopName holds the new desktop name and the share group maps name to a fresh
// object. On failure it returns false and adds no mapping.
bool _shared_generate_buffer_for_bind_buffer_purposes(IGlesContext& context, GLuint name, GLuint* desktopName)
{
    VORN_TRACE(
        LOG_GLES,
        "GLES: (%s %i) _shared_generate_buffer_for_bind_buffer_purposes(context=[%p] gles_buffer_object_id=[%d])",
        __func__, __LINE__, static_cast<void*>(&context), int(name));
    auto& store = *context.getSharedContext();
    if (store.getBufferObject(name)) {
        VORN_REPORT(
            FATAL, context, 8599, HIGH,
            "GLES: (%s %i) Custom buffer object id mapping [buffer id:%d] already exists - overriding! Resource "
            "leak (or worse) ahead.",
            __func__, __LINE__, int(name));
    }
    context.glProxy()->glGenBuffers(1, desktopName);
    if (context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return false;
    }
    static const char* const kSuccess = "_on_successful_glGenBuffers_call_for_bind_buffer_purposes";
    if (*desktopName == 0) {
        VORN_REPORT(FATAL, context, 8774, HIGH, "GLES: (%s %i) GL buffer object id is 0!", kSuccess, __LINE__);
        return false;
    }
    if (name == 0) {
        VORN_REPORT(FATAL, context, 9222, HIGH, "GLES: (%s %i) GLES buffer object id is 0!", kSuccess, __LINE__);
        return false;
    }
    if (store.getBufferObject(name)) {
        VORN_REPORT(
            FATAL, context, 8760, HIGH,
            "GLES: (%s %i) Generate-upon-binding behavior is broken! About to overwrite information on existing "
            "GLES BO id [%d] ! PLEASE REPORT",
            kSuccess, __LINE__, int(name));
    }
    // The new object starts with size 0 and no data, because a bind names a buffer without giving
    // it storage.
    store.setBufferObject(name, IBufferObject::create(name, *desktopName, 0, GL_STATIC_DRAW, nullptr));
    return true;
}

// glBufferSubData writes to whatever is bound to target, so the caller must have this buffer bound
// there.
void uploadBufferRange(IGlesContext& context, IBufferObject& buffer, GLenum target, int64_t offset, int64_t length)
{
    // Never beyond the current store, whatever the mapping record says.
    if (offset < 0 || length < 0 || uint64_t(offset) + uint64_t(length) > buffer.getSize()) {
        // Both values are known to be non-negative when they are added as uint64_t, so the sum
        // cannot wrap. In a 100-byte store, offset 60 with length 40 is uploaded, while length 41
        // ends here without an error.
        return;
    }
    const void* source = length > 0 ? buffer.getData() + offset : nullptr;
    context.glProxy()->glBufferSubData(target, offset, length, source);
}

} // namespace gles
