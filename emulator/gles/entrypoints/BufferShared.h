#pragma once
#include "gles/ContextType.h"
#include "gles/ErrorStack.h"
#include "gles/GLESTypes.h"
#include "gles/IGlesContext.h"
#include "gles/LogAndPost.h"

#include <memory>

namespace gles {

class IBufferObject;

// Reports one refused call in the inline form: ERROR line and KHR_debug
// message (MEDIUM) carrying the checking function's name, then the GL error.
#define VORN_REFUSE(context, error, id, function, format, ...)                                                         \
    do {                                                                                                               \
        VORN_REPORT(ERROR, context, id, MEDIUM, "GLES: (%s %i) " format, function, __LINE__, ##__VA_ARGS__);           \
        (context).getErrorStack().addCallResult(error, false);                                                         \
    } while (0)

// The generic buffer targets a context of the type may bind, fill, map and
// query (the indexed-binding-only and texture targets included from 3.1).
// Inline: buffer writes ask on every call.
inline bool isGenericBufferTarget(ContextType type, GLenum target)
{
    switch (target) {
    case GL_ARRAY_BUFFER:
    case GL_ELEMENT_ARRAY_BUFFER:
        return true;
    case GL_COPY_READ_BUFFER:
    case GL_COPY_WRITE_BUFFER:
    case GL_PIXEL_PACK_BUFFER:
    case GL_PIXEL_UNPACK_BUFFER:
    case GL_TRANSFORM_FEEDBACK_BUFFER:
    case GL_UNIFORM_BUFFER:
        return type > 29;
    case GL_TEXTURE_BUFFER:
    case GL_SHADER_STORAGE_BUFFER:
    case GL_DISPATCH_INDIRECT_BUFFER:
    case GL_ATOMIC_COUNTER_BUFFER:
    case GL_DRAW_INDIRECT_BUFFER:
        return type > 30;
    default:
        return false;
    }
}

// The buffer bound to a target of the context; GL_ELEMENT_ARRAY_BUFFER comes
// from the bound vertex array other than the default one. Empty when none.
// Callers hold the share group's lock.
std::shared_ptr<IBufferObject> _shared_get_bound_buffer(IGlesContext& context, GLenum target);
// The same buffer without taking a reference, for paths run on every call:
// the binding holds it while the lock is held.
IBufferObject* _shared_find_bound_buffer(IGlesContext& context, GLenum target);
// Records the binding without touching usage counts.
// The same for a context whose getters may be inline (the library's own):
// only an element array buffer of a vertex array other than the default one
// takes the call.
template <typename Context>
inline IBufferObject* findBoundBuffer(Context& context, GLenum target)
{
    if (target == GL_ELEMENT_ARRAY_BUFFER && context.getBoundVertexArrayObjectId() != 0)
        return _shared_find_bound_buffer(context, target);
    return context.findBufferObjectTargetBinding(target);
}
void _shared_set_bound_buffer(IGlesContext& context, GLenum target, const std::shared_ptr<IBufferObject>& buffer);
GLuint _shared_get_gles_buffer_id(IGlesContext& context, GLenum target);
// Makes a desktop buffer for a name bound without being generated.
bool _shared_generate_buffer_for_bind_buffer_purposes(IGlesContext& context, GLuint name, GLuint* desktopName);

// The common path of glBindBufferBase (fromBase) and glBindBufferRange.
void shared_glBindBufferRange(IGlesContext& context, GLenum target, GLuint index, GLuint buffer, GLintptr offset,
                              GLsizeiptr size, bool fromBase);

// Whether the byte ranges [aOffset, aOffset + aLength) and
// [bOffset, bOffset + bLength) share a byte; lengths are not negative.
inline bool rangesOverlap(int64_t aOffset, int64_t aLength, int64_t bOffset, int64_t bLength)
{
    return aLength > 0 && bLength > 0 && aOffset < bOffset + bLength && bOffset < aOffset + aLength;
}

// Sends bytes of the buffer's CPU copy to the desktop store through the
// target, which holds the buffer; nothing outside the copy is read.
void uploadBufferRange(IGlesContext& context, IBufferObject& buffer, GLenum target, int64_t offset, int64_t length);

} // namespace gles
