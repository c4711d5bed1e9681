/*
 * Carries out indexed buffer binds for both glBindBufferBase and glBindBufferRange.
 * shared_glBindBufferRange checks the context type, target, index and buffer, creating the desktop
 * buffer where allowed. handleIndexedBinding then makes the desktop call and updates two records:
 * the indexed binding point and the context's generic binding for the target. The critical section
 * is held from the buffer checks to the last record, so other threads that take it do not see a
 * half-updated binding.
 */
#include "gles/entrypoints/BufferShared.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/IBufferObject.h"
#include "gles/IIndexedBindings.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "platform/CriticalSection.h"

namespace gles {

namespace {

// Ties an indexed target to the limit its index must stay below; the two names serve the refusal
// message.
struct IndexedTarget {
    GLenum target;
    const char* targetName;
    const char* limitName;
    // Held as a member pointer because the limit comes from the calling context's constants and is
    // read at the time of the call.
    GLint (IImplementationDependentValues::*limit)() const;
};

// A target without a row here is refused with GL_INVALID_ENUM. A new row also needs its own branch
// in containerBindingPoint, whose last branch treats whatever is left as an atomic counter.
const IndexedTarget INDEXED_TARGETS[] = {
    {GL_UNIFORM_BUFFER, "GL_UNIFORM_BUFFER", "GL_MAX_UNIFORM_BUFFER_BINDINGS",
     &IImplementationDependentValues::getMaxUniformBufferBindings},
    {GL_TRANSFORM_FEEDBACK_BUFFER, "GL_TRANSFORM_FEEDBACK_BUFFER", "MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTTRIBS",
     &IImplementationDependentValues::getMaxTransformFeedbackSeparateAttribs},
    {GL_SHADER_STORAGE_BUFFER, "GL_SHADER_STORAGE_BUFFER", "GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS",
     &IImplementationDependentValues::getMaxShaderStorageBufferBindings},
    {GL_ATOMIC_COUNTER_BUFFER, "GL_ATOMIC_COUNTER_BUFFER", "GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS",
     &IImplementationDependentValues::getMaxAtomicCounterBufferBindings},
};

// The binding point of the index, from the container the target keeps them
// in; empty (after the FATAL notice) when the container is missing.
IndexedBindingPtr containerBindingPoint(IGlesContext& context, GLenum target, GLuint index, const char* handler)
{
    IndexedBindingPtr point;
    // Tells a missing container from a container that has no point at this index: the first posts
    // the notice, the second returns empty silently.
    bool haveContainer = false;
    if (target == GL_TRANSFORM_FEEDBACK_BUFFER) {
        if (auto feedback = context.getTransformFeedbackObject(context.getBoundTransformFeedbackObjectId())) {
            haveContainer = true;
            point = feedback->getAttribBinding(index);
        }
    } else if (target == GL_SHADER_STORAGE_BUFFER) {
        if (auto storage = context.getShaderStorageObject(context.getBoundShaderStorageObjectId())) {
            haveContainer = true;
            point = storage->getBinding(index);
        }
    } else if (auto counters = context.getAtomicCounterObject(context.getBoundAtomicCounterObjectId())) {
        haveContainer = true;
        point = counters->getBinding(index);
    }
    if (!haveContainer) {
        VORN_REPORT(FATAL, context, 9525, HIGH,
                    "GLES: (%s %i) Index [%d] is correct but its internal descriptor is unavailable. Will pass through "
                    "anyway.",
                    handler, __LINE__, int(index));
    }
    return point;
}

const char* handlerName(GLenum target)
{
    switch (target) {
    case GL_TRANSFORM_FEEDBACK_BUFFER:
        return "_handle_transform_feedback_case";
    case GL_UNIFORM_BUFFER:
        return "_handle_uniform_buffer_case";
    case GL_SHADER_STORAGE_BUFFER:
        return "_handle_shader_storage_buffer_case";
    default:
        return "_handle_atomic_counter_buffer_case";
    }
}

void handleIndexedBinding(IGlesContext& context, GLenum target, GLuint index, GLuint buffer, GLintptr offset,
                          GLsizeiptr size, bool fromBase)
{
    const char* handler = handlerName(target);
    if (target == GL_TRANSFORM_FEEDBACK_BUFFER && context.getTransformFeedbackStatus() != 0) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 8292, handler,
                    "Buffer object cannot be bound to transform feedback binding point when TF is active");
        return;
    }
    // The point is looked for before the desktop call, so that a missing one stops the bind with
    // both sides unchanged. Uniform buffers have their point fetched after the call instead.
    if (target != GL_UNIFORM_BUFFER && !containerBindingPoint(context, target, index, handler)) {
        return;
    }
    const GLuint desktopName = context.getBufferObjectGLId(buffer);
    auto gl = context.getGLFunctionProxy();
    // A base bind arrives with both values 0. A range bind gets here with both 0 only when buffer
    // is 0, since a non-zero buffer needs a size above 0; offset 0 with size 256 takes the range
    // call.
    if (offset == 0 && size == 0) {
        gl->glBindBufferBase(target, index, desktopName);
    } else {
        gl->glBindBufferRange(target, index, desktopName, offset, size);
    }
    if (context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    IndexedBindingPtr point;
    if (target == GL_UNIFORM_BUFFER) {
        point = context.getUniformBlockBindingPoint(index);
        if (!point) {
            VORN_REPORT(FATAL, context, 10369, HIGH,
                        "GLES: (%s %i) Underlying GL implementation succeeded in spite of no uniform block binding "
                        "defined for uniform block [%d]",
                        "_on_successful_gl_bind_buffer_range_call_ubo", __LINE__, int(index));
            return;
        }
    }
    // An indexed bind also replaces the target's generic binding, so the old buffers of both slots
    // are released before the new one is stored.
    if (context.getBufferObjectTargetBinding(target)) {
        context.releaseBufferObjectTargetBinding(target);
    }
    if (!point) {
        point = containerBindingPoint(context, target, index, handler);
    }
    if (point->getBindingPointBufferObjectDescriptor()) {
        point->releaseBindingPointBufferObject(context);
    }
    auto object = context.getSharedContext()->getBufferObject(buffer);
    point->setBindingPointBufferObjectDescriptor(object);
    // Without an object the stored range is zeroed whatever was passed, so unbinding with size 64
    // still records 0.
    point->setBufferBindingRangeSize(object ? size : 0);
    point->setBufferBindingStartOffset(object ? offset : 0);
    point->setSetByGlBindBufferBaseCall(fromBase);
    // A base bind to transform feedback records the store's size at this moment: a 1024-byte
    // buffer gives 1024. For the other targets a base bind leaves size 0, and the base flag tells
    // it apart from a range.
    if (target == GL_TRANSFORM_FEEDBACK_BUFFER && fromBase && object) {
        point->setBufferBindingRangeSize(int64_t(object->getSize()));
    }
    context.setBufferObjectTargetBinding(target, object);
    if (buffer != 0 && object) {
        object->bind(target);
        if (target == GL_SHADER_STORAGE_BUFFER || target == GL_ATOMIC_COUNTER_BUFFER) {
            object->noteShaderWritable();
        }
        // Raised twice, once for the indexed point and once for the generic binding, both of which
        // now refer to this buffer.
        object->incUsageCount();
        object->incUsageCount();
    }
}

} // namespace

void shared_glBindBufferRange(IGlesContext& context, GLenum target, GLuint index, GLuint buffer, GLintptr offset,
                              GLsizeiptr size, bool fromBase)
{
    if (fromBase) {
        VORN_TRACE(LOG_GLES, "GLES: (%s %i) _glBindBufferRange_called_from_glBindBufferBase()", __func__, __LINE__);
    } else {
        VORN_TRACE(LOG_GLES, "GLES: (%s %i) _glBindBufferRange()", __func__, __LINE__);
    }
    if (context.getType() == 20) {
        VORN_REPORT(ERROR, context, 9058, MEDIUM,
                    "GLES: (%s %i) glBindBufferBase() not supported for GL ES 2.0 contexts!", __func__, __LINE__);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    const IndexedTarget* row = nullptr;
    for (const auto& candidate : INDEXED_TARGETS) {
        row = candidate.target == target ? &candidate : row;
    }
    if (row == nullptr) {
        VORN_REFUSE(context, GL_INVALID_ENUM, 12597, __func__, "Unsupported target [%d]", int(target));
        return;
    }
    const GLint limit = (context.getImplementationDependentConstants().*(row->limit))();
    // The first test also guards the cast: a limit of -1 would become 4294967295 as GLuint and let
    // nearly every index in. With a limit of 24, index 23 passes and 24 is refused.
    if (limit <= 0 || index >= GLuint(limit)) {
        VORN_REFUSE(context, GL_INVALID_VALUE, 10291, __func__,
                    "Target of bind operation is %s and index [%d] is greater than or equal to %s [%d].",
                    row->targetName, int(index), row->limitName, int(limit));
        return;
    }
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    // Buffer 0 means unbind, so it needs neither a valid size nor an object.
    if (buffer != 0) {
        auto object = context.getSharedContext()->getBufferObject(buffer);
        bool stop = false;
        if (!fromBase && size <= 0) {
            VORN_REFUSE(context, GL_INVALID_VALUE, 9604, __func__,
                        "INVALID_VALUE is generated because size [%d] is less than or equal to 0", int(size));
            stop = true;
        } else if (!fromBase && !object) {
            VORN_REFUSE(context, GL_INVALID_OPERATION, 8313, __func__,
                        "Cannot bind range [%d, %d] from a zero-sized memory buffer", int(offset),
                        int(offset + size - 1));
            stop = true;
        }
        GLuint desktopName = context.getBufferObjectGLId(buffer);
        // A range bind without an object has already been stopped above, so an unknown name gets
        // its buffer created only through a base bind.
        if (desktopName == 0 && !stop &&
            !_shared_generate_buffer_for_bind_buffer_purposes(context, buffer, &desktopName)) {
            VORN_REPORT(FATAL, context, 8521, HIGH, "GLES: (%s %i) Could not generate buffer object.", __func__,
                        __LINE__);
            context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
            stop = true;
        }
        if (stop) {
            return;
        }
    }
    handleIndexedBinding(context, target, index, buffer, offset, size, fromBase);
}

} // namespace gles
