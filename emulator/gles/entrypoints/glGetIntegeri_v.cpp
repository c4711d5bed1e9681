/*
 * Answers indexed state queries in 32 bits from the context's binding objects, image units and
 * implementation limits, and passes unlisted targets to the native driver. The cases check the
 * index before they use it to look anything up. An index refused here leaves data untouched, and
 * glGetInteger64i_v depends on this: it passes in a sentinel and treats an unchanged value as no
 * answer.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IIndexedBindings.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramResources.h"
#include "gles/ISharedContext.h"
#include "gles/entrypoints/StateSetterShared.h"
#include "platform/CriticalSection.h"

#include <algorithm>

namespace gles {

namespace {

// Gives 0, the name of no buffer, both when there is no binding and when the binding has no buffer
// attached.
GLint bufferNameOf(const IndexedBindingPtr& binding)
{
    const auto buffer = binding ? binding->getBindingPointBufferObjectDescriptor() : nullptr;
    return buffer ? GLint(buffer->getGlesId()) : 0;
}

} // namespace

void GLES32Api::glGetIntegeri_v(GLenum target, GLuint index, GLint* data)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetIntegeri_v(target=[%x] index=[%d] data=[%p])", __func__, __LINE__, target,
               int(index), static_cast<void*>(data));
    hostBackendCommitChanges(m_context);
    // glGetInteger64i_v may call in with this lock already held by the same thread, so it must
    // stay re-enterable.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    // Returns before the target is examined, so the cases below may write data[0] freely.
    if (data == nullptr) {
        return;
    }
    const IImplementationDependentValues& limits = m_context.getImplementationDependentConstants();
    // Returns true once it has recorded GL_INVALID_VALUE, and the caller then leaves. A limit of
    // 24 accepts index 23 and refuses 24; a negative limit counts as 0 and refuses every index.
    // Each text must take the function name, line, index and limit in that order, because those
    // are the arguments supplied.
    const auto beyond = [&](GLint limit, uint32_t id, const char* text) {
        if (index < GLuint(std::max(limit, 0))) {
            return false;
        }
        VORN_SETTER_REFUSE(m_context, GL_INVALID_VALUE, id, text, __func__, __LINE__, int(index), limit);
        return true;
    };
    switch (target) {
    case GL_UNIFORM_BUFFER_BINDING: {
        if (beyond(limits.getMaxUniformBufferBindings(), 10088,
                   "GLES: (%s %i) Requested index [%d] is larger than GL_MAX_UNIFORM_BUFFER_BINDINGS [%d]")) {
            return;
        }
        const GLint name = bufferNameOf(m_context.getUniformBlockBindingPoint(index));
        // An unbound point is worth a log entry, but the query still succeeds and stores 0.
        if (name == 0) {
            VORN_REPORT(ERROR, m_context, 8480, MEDIUM,
                        "GLES: (%s %i) Could not find block index for uniform buffer binding [%d]", __func__, __LINE__,
                        int(index));
        }
        data[0] = name;
        return;
    }
    case GL_TRANSFORM_FEEDBACK_BUFFER_BINDING: {
        if (beyond(limits.getMaxTransformFeedbackSeparateAttribs(), 10087,
                   "GLES: (%s %i) Requested index [%d] is larger than GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTRIBS [%d]")) {
            return;
        }
        // With no transform feedback object, data keeps its old content, which is different from
        // an object with an empty binding, where 0 is stored.
        if (const auto object = m_context.getTransformFeedbackObject(m_context.getBoundTransformFeedbackObjectId())) {
            data[0] = bufferNameOf(object->getAttribBinding(index));
        }
        return;
    }
    case GL_SHADER_STORAGE_BUFFER_BINDING:
    case GL_SHADER_STORAGE_BUFFER_START:
    case GL_SHADER_STORAGE_BUFFER_SIZE: {
        if (beyond(limits.getMaxShaderStorageBufferBindings(), 10086,
                   "GLES: (%s %i) Requested index [%d] is larger than GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS [%d]")) {
            return;
        }
        const auto object = m_context.getShaderStorageObject(m_context.getBoundShaderStorageObjectId());
        // No value is written here either, so a caller has to set data beforehand if it needs to
        // notice.
        if (!object) {
            return;
        }
        const IndexedBindingPtr binding = object->getBinding(index);
        // Start and size are meaningful only while a buffer is attached; a binding without one
        // reads 0 for both.
        const bool hasBuffer = binding && binding->getBindingPointBufferObjectDescriptor();
        if (target == GL_SHADER_STORAGE_BUFFER_BINDING) {
            data[0] = bufferNameOf(binding);
        } else if (target == GL_SHADER_STORAGE_BUFFER_START) {
            // The cast narrows the offset to 32 bits. glGetInteger64i_v reads the binding itself
            // for START and SIZE, so offsets above 2147483647 survive there.
            data[0] = hasBuffer ? GLint(binding->getBufferBindingStartOffset()) : 0;
        } else {
            data[0] = hasBuffer ? GLint(binding->getBufferBindingRangeSize()) : 0;
        }
        return;
    }
    case GL_ATOMIC_COUNTER_BUFFER_BINDING: {
        if (beyond(limits.getMaxAtomicCounterBufferBindings(), 10085,
                   "GLES: (%s %i) Requested index [%d] is larger than GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS [%d]")) {
            return;
        }
        // Follows the transform feedback case: no object means no write, an empty binding means 0.
        if (const auto object = m_context.getAtomicCounterObject(m_context.getBoundAtomicCounterObjectId())) {
            data[0] = bufferNameOf(object->getBinding(index));
        }
        return;
    }
    case GL_IMAGE_BINDING_NAME:
    case GL_IMAGE_BINDING_LEVEL:
    case GL_IMAGE_BINDING_LAYERED:
    case GL_IMAGE_BINDING_LAYER:
    case GL_IMAGE_BINDING_ACCESS:
    case GL_IMAGE_BINDING_FORMAT: {
        // Only the context's image units can be read.
        if (beyond(limits.getMaxImageUnits(), 10090,
                   "GLES: (%s %i) Requested index [%d] is larger than GL_MAX_IMAGE_UNITS [%d]")) {
            return;
        }
        // Comes after the limit check, so only an index within the context's image units gets
        // here.
        const ImageUnit& unit = m_context.getImageUnit(index);
        switch (target) {
        case GL_IMAGE_BINDING_NAME: data[0] = GLint(unit.textureName); break;
        case GL_IMAGE_BINDING_LEVEL: data[0] = unit.level; break;
        // Any nonzero flag is normalised to 1, as a boolean answer.
        case GL_IMAGE_BINDING_LAYERED: data[0] = unit.layered != 0 ? 1 : 0; break;
        case GL_IMAGE_BINDING_LAYER: data[0] = unit.layer; break;
        case GL_IMAGE_BINDING_ACCESS: data[0] = GLint(unit.access); break;
        // The outer labels let six targets in and five are handled above, so this can only be
        // GL_IMAGE_BINDING_FORMAT. A target added to the outer list needs its own case, or it
        // would return the format.
        default: data[0] = GLint(unit.format); break;
        }
        return;
    }
    case GL_MAX_COMPUTE_WORK_GROUP_COUNT:
        // The limit is one value per dimension, so indices 0, 1 and 2 are accepted. The check also
        // guards the array access below.
        if (!beyond(3, 10089,
                    "GLES: (%s %i) Requested index [%d] is larger than the amount of dimensions available for "
                    "GL_MAX_COMPUTE_WORK_GROUP_COUNT [%d]")) {
            data[0] = limits.getMaxComputeWorkGroupCount()[index];
        }
        return;
    case GL_MAX_COMPUTE_WORK_GROUP_SIZE:
        // Same three-dimension rule as the work group count; index 3 is refused and the array is
        // not read.
        if (!beyond(3, 10096,
                    "GLES: (%s %i) Requested index [%d] is larger than the amount of dimensions available for "
                    "GL_MAX_COMPUTE_WORK_GROUP_SIZE [%d]")) {
            data[0] = limits.getMaxComputeWorkGroupSize()[index];
        }
        return;
    // A single value, so index plays no part and is not checked.
    case GL_MAX_COMBINED_ATOMIC_COUNTERS:
        data[0] = limits.getMaxCombinedAtomicCounters();
        return;
    // The driver checks the target and index itself and writes into data directly.
    default:
        m_context.glProxy()->glGetIntegeri_v(target, index, data);
        return;
    }
}

} // namespace gles
