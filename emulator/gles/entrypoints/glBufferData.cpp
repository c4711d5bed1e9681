/*
 * Gives the buffer bound to a target a new data store, in the desktop driver first and then in the
 * emulator's own buffer object. The entry point holds the share group's section from the checks to
 * the end, so the bound buffer and both stores change as one step. The checks run in the order
 * target, usage, size, binding, and the first to fail decides the error the application sees.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/EntrypointsShared.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/IIndexedBindings.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

namespace {

// The draw usages pass for every context type, the read and copy usages only for types above 29,
// and any other value is refused.
bool isUsage(ContextType type, GLenum usage)
{
    switch (usage) {
    case GL_STREAM_DRAW:
    case GL_STATIC_DRAW:
    case GL_DYNAMIC_DRAW:
        return true;
    case GL_STREAM_READ:
    case GL_STREAM_COPY:
    case GL_STATIC_READ:
    case GL_STATIC_COPY:
    case GL_DYNAMIC_READ:
    case GL_DYNAMIC_COPY:
        return type > 29;
    default:
        return false;
    }
}

} // namespace

void _on_successful_gl_buffer_data(IGlesContext& context, GLenum target, GLsizeiptr size, GLenum usage,
                                   const GLvoid* data)
{
    auto buffer = _shared_get_bound_buffer(context, target);
    if (!buffer) {
        return;
    }
    // The new store replaces the old one, so a mapping ends with it: the
    // desktop driver unmaps too, and the application's pointer would dangle.
    buffer->reset(0, 0, size_t(size), usage, data, true);
    buffer->clearMapping();
    // The size read back shows whether reset got its memory: asking for 4096 bytes and finding
    // another size is a failure. A size of 0 is a valid empty store and must not be taken for one.
    if (size > 0 && buffer->getSize() != uint64_t(size)) {
        // No CPU copy could be had: the desktop store is emptied as well so
        // that the two stay equal, and the application learns of it.
        context.glProxy()->glBufferData(target, 0, nullptr, usage);
        glErrorAndLog(context, GL_OUT_OF_MEMORY, "No memory for the buffer's data store", __func__, __LINE__);
        return;
    }
    if (target != GL_TRANSFORM_FEEDBACK_BUFFER) {
        return;
    }
    auto feedback = context.getTransformFeedbackObject(context.getBoundTransformFeedbackObjectId());
    if (!feedback) {
        VORN_REPORT(ERROR, context, 10281, MEDIUM,
                    "GLES: (%s %i) Target is GL_TRANSFORM_FEEDBACK_BUFFER but ther is no current Tranform Feedback "
                    "Object",
                    __func__, __LINE__);
        return;
    }
    const GLint slots = context.getImplementationDependentConstants().getMaxTransformFeedbackSeparateAttribs();
    for (GLint index = 0; index <= slots; ++index) {
        auto point = feedback->getAttribBinding(GLuint(index));
        auto held = point ? point->getBindingPointBufferObjectDescriptor() : nullptr;
        // A point set by glBindBufferBase covers the whole buffer, so its stored range must follow
        // the new size: after going from 64 to 256 bytes it becomes 256. Points set with an
        // explicit range keep theirs.
        if (held && held->getGlesId() == buffer->getGlesId() && point->isSetByGlBindBufferBaseCall()) {
            point->setBufferBindingRangeSize(size);
        }
    }
}

void GLES32Api::glBufferData(GLenum target, GLsizeiptr size, const GLvoid* data, GLenum usage)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBufferData(target=[%x] size=[%d] data=[%p] usage=[%x])", __func__, __LINE__,
               target, int(size), data, usage);
    // Runs before the section is taken and before any check, so refused calls commit pending
    // changes too.
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const ContextType type = m_context.getType();
    if (!isGenericBufferTarget(type, target)) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 10278, __func__, "Target [%d] is unsupported", int(target));
        return;
    }
    if (!isUsage(type, usage)) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 12611, __func__, "Unsupported usage [%d]", int(usage));
        return;
    }
    if (size < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 9748, __func__, "Negative size [%d]", int(size));
        return;
    }
    if (_shared_get_gles_buffer_id(m_context, target) == 0) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 8214, __func__, "0 is bound to target");
        return;
    }
    m_context.glProxy()->glBufferData(target, size, data, usage);
    // If the driver refused the call, the buffer object must keep describing the old store, along
    // with its mapping.
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    _on_successful_gl_buffer_data(m_context, target, size, usage, data);
}

} // namespace gles
