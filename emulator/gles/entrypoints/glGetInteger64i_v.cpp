/*
 * Answers indexed state queries in 64 bits. Buffer offsets and sizes are read from the context's
 * own binding objects, while buffer names, image unit state and compute work group limits come
 * from glGetIntegeri_v and are widened. Remaining targets go to the native driver. The shared lock
 * is held across the whole switch and glGetIntegeri_v takes it again, so the lock has to be one
 * that the same thread can enter twice.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IIndexedBindings.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramResources.h"
#include "gles/ISharedContext.h"
#include "gles/entrypoints/StateSetterShared.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <limits>

namespace gles {

namespace {

// START is the stored offset; SIZE is 0 for a whole-buffer binding.
GLint64 startOrSize(const IIndexedBufferObjectBinding& binding, bool start)
{
    if (start)
        return binding.getBufferBindingStartOffset();
    // A range binding with offset 256 and size 1024 reads 256 and 1024; after glBindBufferBase the
    // size reads 0, whatever the length of the buffer.
    return binding.isSetByGlBindBufferBaseCall() ? 0 : binding.getBufferBindingRangeSize();
}

} // namespace

void GLES32Api::glGetInteger64i_v(GLenum target, GLuint index, GLint64* data)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetInteger64i_v(pname=[%x] index=[%d] data=[%p])", __func__, __LINE__,
               target, int(index), static_cast<void*>(data));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    // Checked before the switch, so the cases can write data[0] without testing it again.
    if (data == nullptr) {
        VORN_REPORT(ERROR, m_context, 9843, MEDIUM, "GLES: (%s %i) Params is NULL, doing nothing.", __func__,
                    __LINE__);
        return;
    }
    const IImplementationDependentValues& limits = m_context.getImplementationDependentConstants();
    // Relies on context type values that grow with the version, 31 standing for GLES 3.1.
    const bool es31 = int(m_context.getType()) >= 31;
    // Records the error itself and returns true, so a caller only has to leave. The cases call it
    // before looking at the index, which gives an old context GL_INVALID_OPERATION for a bad index
    // as well.
    const auto tooOld = [&]() {
        if (es31)
            return false;
        VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 9860,
                           "GLES: (%s %i) pname [%d] is not supported for contexts older than GLES3.1", __func__,
                           __LINE__, int(target));
        return true;
    };
    // Only records GL_INVALID_VALUE; the caller must still return, or it would go on to use the
    // bad index.
    const auto outOfRange = [&]() {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_VALUE, 9539,
                           "GLES: (%s %i) Index is outside the valid range for the indexed state target", __func__,
                           __LINE__);
    };
    // A negative limit is clamped to 0 before the unsigned conversion; without that, -1 would
    // become a huge bound and let every realistic index through. With a limit of 4, indices 0 to 3
    // pass.
    const auto below = [&](GLint limit) { return index < GLuint(std::max(limit, 0)); };
    switch (target) {
    case GL_UNIFORM_BUFFER_START:
    case GL_UNIFORM_BUFFER_SIZE: {
        const GLuint program = m_context.getUsedProgramObjectID();
        const auto object = program != 0 ? m_context.getSharedContext()->getProgramObject(program) : nullptr;
        if (!below(limits.getMaxUniformBufferBindings())) {
            outOfRange();
            return;
        }
        if (!object) {
            VORN_REPORT(ERROR, m_context, 9783, MEDIUM, "GLES: (%s %i) No program currently used.", __func__,
                        __LINE__);
            data[0] = 0;
            return;
        }
        const auto block = object->getUniformBlock(index);
        if (!block) {
            VORN_REPORT(INFO, m_context, 9794, NOTIFICATION,
                        "GLES: (%s %i) No uniform buffer bound for uniform block with index [%d]", __func__, __LINE__,
                        int(index));
            data[0] = 0;
            return;
        }
        const auto binding = m_context.getUniformBlockBindingPoint(unsigned(block->getBindingPoint()));
        if (!binding) {
            VORN_REPORT(INFO, m_context, 9760, NOTIFICATION,
                        "GLES: (%s %i) No binding point found for uniform block with index [%d]", __func__, __LINE__,
                        int(index));
            data[0] = 0;
            return;
        }
        data[0] = startOrSize(*binding, target == GL_UNIFORM_BUFFER_START);
        return;
    }
    case GL_TRANSFORM_FEEDBACK_BUFFER_START:
    case GL_TRANSFORM_FEEDBACK_BUFFER_SIZE: {
        const auto object = m_context.getTransformFeedbackObject(m_context.getBoundTransformFeedbackObjectId());
        // A missing transform feedback object is answered like a bad index, with GL_INVALID_VALUE.
        // The object test also protects the call on it below.
        if (!object || !below(limits.getMaxTransformFeedbackSeparateAttribs())) {
            outOfRange();
            return;
        }
        const auto binding = object->getAttribBinding(index);
        // An index within range that has no binding is not an error and reads 0.
        data[0] = binding ? startOrSize(*binding, target == GL_TRANSFORM_FEEDBACK_BUFFER_START) : 0;
        return;
    }
    case GL_SHADER_STORAGE_BUFFER_START:
    case GL_SHADER_STORAGE_BUFFER_SIZE: {
        if (tooOld())
            return;
        const auto object = m_context.getShaderStorageObject(m_context.getBoundShaderStorageObjectId());
        // The bound object is looked up before the index is tested, but its bindings are read only
        // after both checks pass.
        if (!object || !below(limits.getMaxShaderStorageBufferBindings())) {
            outOfRange();
            return;
        }
        const auto binding = object->getBinding(index);
        data[0] = binding ? startOrSize(*binding, target == GL_SHADER_STORAGE_BUFFER_START) : 0;
        return;
    }
    case GL_ATOMIC_COUNTER_BUFFER_START:
    case GL_ATOMIC_COUNTER_BUFFER_SIZE: {
        if (tooOld())
            return;
        const auto object = m_context.getAtomicCounterObject(m_context.getBoundAtomicCounterObjectId());
        // Same rule as for shader storage: no object or an index at the limit gives
        // GL_INVALID_VALUE and leaves data as it was.
        if (!object || !below(limits.getMaxAtomicCounterBufferBindings())) {
            outOfRange();
            return;
        }
        const auto binding = object->getBinding(index);
        data[0] = binding ? startOrSize(*binding, target == GL_ATOMIC_COUNTER_BUFFER_START) : 0;
        return;
    }
    case GL_MAX_COMPUTE_WORK_GROUP_COUNT:
    case GL_MAX_COMPUTE_WORK_GROUP_SIZE: {
        if (tooOld())
            return;
        GLint value = 0;
        glGetIntegeri_v(target, index, &value);
        // The limits exist for three dimensions. For index 3 and up, glGetIntegeri_v has already
        // recorded GL_INVALID_VALUE, so the placeholder 0 must not be handed out as a limit.
        if (index < 3)
            data[0] = GLint64(value);
        return;
    }
    case GL_UNIFORM_BUFFER_BINDING:
    case GL_TRANSFORM_FEEDBACK_BUFFER_BINDING:
    case GL_SHADER_STORAGE_BUFFER_BINDING:
    case GL_ATOMIC_COUNTER_BUFFER_BINDING:
    case GL_IMAGE_BINDING_NAME:
    case GL_IMAGE_BINDING_LEVEL:
    case GL_IMAGE_BINDING_LAYERED:
    case GL_IMAGE_BINDING_LAYER:
    case GL_IMAGE_BINDING_ACCESS:
    case GL_IMAGE_BINDING_FORMAT: {
        // The context's own record, as the 32-bit query answers: the desktop
        // driver knows its own names, not the application's. None of these
        // is negative, so the sentinel tells a refused query.
        GLint value = std::numeric_limits<GLint>::min();
        glGetIntegeri_v(target, index, &value);
        // An image unit index beyond the limit leaves the sentinel in place and data untouched,
        // whereas a valid unit with no texture returns a real 0, which is stored.
        if (value != std::numeric_limits<GLint>::min())
            data[0] = GLint64(value);
        return;
    }
    default:
        m_context.glProxy()->glGetInteger64i_v(target, index, data);
        return;
    }
}

} // namespace gles
