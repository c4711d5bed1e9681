/*
 * Answers non-indexed state queries in 64 bits. Many pnames are passed to the class's own integer,
 * float or boolean getter and converted, so they agree with those getters; some limits are read
 * directly from the implementation constants. Pnames without a case of their own are looked up in
 * the shared getter lists and then go either through glGetIntegerv or to the native driver.
 * Multi-value pnames that use the conversion helpers need a case with the right count, since the
 * list route copies one value.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBlendingInfo.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/GetterLists.h"
#include "gles/entrypoints/StateGetterShared.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <cmath>

namespace gles {

namespace {

// The part of glGetBooleanv's 3.1 list that this getter forwards.
bool isForwardedComputeState(GLenum pname)
{
    // True sends the pname through glGetIntegerv instead of to the driver. One value is copied on
    // that route, so only single-value state belongs here.
    switch (pname) {
    case GL_PROGRAM_PIPELINE_BINDING: case GL_MAX_COMPUTE_SHARED_MEMORY_SIZE: case GL_MAX_COMPUTE_UNIFORM_COMPONENTS:
    case GL_MAX_COMPUTE_ATOMIC_COUNTER_BUFFERS: case GL_MAX_COMPUTE_ATOMIC_COUNTERS:
    case GL_MAX_VERTEX_ATTRIB_RELATIVE_OFFSET: case GL_MAX_VERTEX_ATTRIB_BINDINGS: case GL_MAX_VERTEX_ATTRIB_STRIDE:
    case GL_DRAW_INDIRECT_BUFFER_BINDING: case GL_SHADER_STORAGE_BUFFER_BINDING:
    case GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS: case GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS:
    case GL_DISPATCH_INDIRECT_BUFFER_BINDING: case GL_MAX_COMPUTE_UNIFORM_BLOCKS:
    case GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS: case GL_MAX_COMPUTE_IMAGE_UNIFORMS: case GL_ATOMIC_COUNTER_BUFFER_BINDING:
    case GL_MAX_COMBINED_ATOMIC_COUNTERS:
    // Limits the context holds below the desktop's.
    case GL_MAX_UNIFORM_LOCATIONS: case GL_MAX_ATOMIC_COUNTER_BUFFER_SIZE:
        return true;
    default:
        return false;
    }
}

// Block sizes are in bytes and a component takes four, hence the division. With 12 blocks of 65536
// bytes and 1024 components, 786432 / 4 + 1024 gives 197632. The 64-bit product keeps large limits
// from overflowing.
GLint64 combined(GLint blocks, GLint64 blockSize, GLint components)
{
    return GLint64(blocks) * blockSize / 4 + GLint64(components);
}

} // namespace

void GLES32Api::glGetInteger64v(GLenum pname, GLint64* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetInteger64v(pname=[0x%x] params=[%p])", __func__, __LINE__, pname,
               static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    IGlesContext& context = m_context;
    // The helpers and cases below write to params without testing it, so this has to come first.
    if (params == nullptr) {
        VORN_REPORT(WARNING, context, 9848, LOW, "GLES: (%s %i) params is null, returning nothing.", __func__,
                    __LINE__);
        return;
    }
    // Compared as a number below: 30 is GLES 3.0, and larger values are later versions.
    const int type = int(context.getType());
    const IImplementationDependentValues& limits = context.getImplementationDependentConstants();
    // The local array holds four values, so count must not exceed 4 and the pname must not return
    // more than that. It starts at zero, so if glGetIntegerv refuses the pname and writes nothing,
    // the caller reads 0.
    const auto fromIntegers = [&](size_t count) {
        GLint values[4] = {};
        glGetIntegerv(pname, values);
        for (size_t i = 0; i < count; ++i) {
            params[i] = GLint64(values[i]);
        }
    };
    // Drops the fraction towards zero: 2.75 becomes 2 and -1.5 becomes -1. The limit of four
    // values applies here too.
    const auto fromFloats = [&](size_t count) {
        GLfloat values[4] = {};
        glGetFloatv(pname, values);
        for (size_t i = 0; i < count; ++i) {
            params[i] = GLint64(std::trunc(values[i]));
        }
    };
    // GL_TRUE arrives as 1 and GL_FALSE as 0.
    const auto fromBooleans = [&](size_t count) {
        GLboolean values[4] = {};
        glGetBooleanv(pname, values);
        for (size_t i = 0; i < count; ++i) {
            params[i] = GLint64(values[i]);
        }
    };
    switch (pname) {
    case GL_TEXTURE_BINDING_2D: case GL_TEXTURE_BINDING_3D: case GL_TEXTURE_BINDING_CUBE_MAP:
    case GL_MAX_3D_TEXTURE_SIZE: case GL_SAMPLER_BINDING: case GL_TEXTURE_BINDING_2D_ARRAY:
    case GL_VERTEX_ARRAY_BINDING:
        return fromIntegers(1);
    case GL_MAX_VIEWPORT_DIMS: return fromIntegers(2);
    case GL_VIEWPORT:
    case GL_SCISSOR_BOX:
        return fromIntegers(4);
    case GL_LINE_WIDTH: case GL_POLYGON_OFFSET_UNITS: case GL_POLYGON_OFFSET_FACTOR: case GL_SAMPLE_COVERAGE_VALUE:
    case GL_MAX_TEXTURE_LOD_BIAS:
        return fromFloats(1);
    case GL_ALIASED_POINT_SIZE_RANGE: case GL_ALIASED_LINE_WIDTH_RANGE:
        return fromFloats(2);
    // Colour and depth values take the integer query's normalised mapping,
    // as the depth clear value does; truncated, they would read 0 or 1.
    case GL_DEPTH_RANGE: return fromIntegers(2);
    case GL_COLOR_CLEAR_VALUE:
    case GL_BLEND_COLOR:
        return fromIntegers(4);
    case GL_DEPTH_WRITEMASK: case GL_SAMPLE_COVERAGE_INVERT: case GL_SHADER_COMPILER:
    case GL_TRANSFORM_FEEDBACK_PAUSED: case GL_TRANSFORM_FEEDBACK_ACTIVE:
        return fromBooleans(1);
    case GL_COLOR_WRITEMASK: return fromBooleans(4);
    case GL_MAX_UNIFORM_BLOCK_SIZE: params[0] = limits.getMaxUniformBlockSize(); return;
    // Derived from the context's own block and component limits rather than asked of the driver,
    // so the three combined values stay consistent with their parts.
    case GL_MAX_COMBINED_VERTEX_UNIFORM_COMPONENTS:
        params[0] = combined(limits.getMaxVertexUniformBlocks(), limits.getMaxUniformBlockSize(),
                             limits.getMaxVertexUniformComponents());
        return;
    case GL_MAX_COMBINED_FRAGMENT_UNIFORM_COMPONENTS:
        params[0] = combined(limits.getMaxFragmentUniformBlocks(), limits.getMaxUniformBlockSize(),
                             limits.getMaxFragmentUniformComponents());
        return;
    case GL_MAX_COMBINED_COMPUTE_UNIFORM_COMPONENTS:
        params[0] = combined(limits.getMaxComputeUniformBlocks(), limits.getMaxUniformBlockSize(),
                             limits.getMaxComputeUniformComponents());
        return;
    // Read directly because this limit can be as high as 4294967295, which does not fit the 32-bit
    // GLint used by fromIntegers.
    case GL_MAX_ELEMENT_INDEX: params[0] = GLint64(limits.getMaxElementIndex()); return;
    case GL_MAX_SERVER_WAIT_TIMEOUT: params[0] = limits.getMaxServerWaitTimeout(); return;
    case GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS: params[0] = GLint64(limits.getMaxAtomicCounterBufferBindings()); return;
    case 0x8C2A: // GL_TEXTURE_BUFFER_BINDING
    case GL_MAX_TEXTURE_BUFFER_SIZE: case GL_TEXTURE_BUFFER_OFFSET_ALIGNMENT:
        // Refused for 20 and 30; from GLES 3.1 on the driver answers.
        if (type <= 30) {
            return refuseStatePname(context, "glGetInteger64v", __LINE__, 9859,
                                    "GLES: (%s %i) pname [%d] is not supported for contexts lesser than GLES3.1",
                                    pname, false);
        }
        context.glProxy()->glGetInteger64v(pname, params);
        return;
    case GL_MIN_FRAGMENT_INTERPOLATION_OFFSET:
    case GL_MAX_FRAGMENT_INTERPOLATION_OFFSET:
    case GL_FRAGMENT_INTERPOLATION_OFFSET_BITS: {
        if (type < 30) {
            return refuseStatePname(context, "glGetInteger64v", __LINE__, 9859,
                                    "GLES: (%s %i) pname [%d] is not supported for contexts lesser than GLES3.1",
                                    pname, false);
        }
        GLfloat value = 0.0f;
        // Asks the driver directly rather than through fromFloats, but converts the same way, so a
        // minimum offset of -0.5 reads 0.
        context.glProxy()->glGetFloatv(pname, &value);
        params[0] = GLint64(std::trunc(value));
        return;
    }
    // The context's own texture names (the desktop has others, even for the
    // default textures); glGetIntegerv refuses the extension targets' before
    // ES 3.1.
    case GL_TEXTURE_BINDING_2D_MULTISAMPLE:
    case GL_TEXTURE_BINDING_CUBE_MAP_ARRAY:
    case GL_TEXTURE_BINDING_BUFFER:
    case GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY_OES:
        return fromIntegers(1);
    case GL_PRIMITIVE_BOUNDING_BOX:
        // The box is two corners of four coordinates, so params needs room for eight values and
        // the four-value helpers cannot serve it. Values are rounded to the nearest integer with
        // halves away from zero: 0.4 becomes 0 and -0.5 becomes -1. Older contexts leave the
        // switch and take the general route below.
        if (type > 30) {
            float box[8] = {};
            context.getPrimitiveBoundingBox(box);
            for (int i = 0; i < 8; ++i) {
                params[i] = GLint64(std::llround(box[i]));
            }
            return;
        }
        break;
    // Carried out by the desktop's GL_PRIMITIVE_RESTART, so the desktop's own
    // fixed-index capability is never set: the context's mode answers.
    case GL_PRIMITIVE_RESTART_FIXED_INDEX:
        // Before GLES 3.0 this pname gets no special answer and falls through to the lookups after
        // the switch.
        if (type >= 30) {
            params[0] = context.isModeEnabled(IGlesContext::MODE_PRIMITIVE_RESTART_FIXED_INDEX) ? 1 : 0;
            return;
        }
        break;
    case GL_COMPRESSED_TEXTURE_FORMATS:
        // The lambda widens one format at a time; the caller's array must be large enough for the
        // whole list.
        return compressedFormatsAs(*this, params, [](GLint format) { return GLint64(format); });
    // Nothing is written for these lists, so params keeps what the caller had in it.
    case GL_PROGRAM_BINARY_FORMATS:
    case GL_SHADER_BINARY_FORMATS:
        return;
    default:
        break;
    }
    // Reached only by pnames that no case has returned for, so a case above takes precedence over
    // list membership.
    if (inGetterList(GetterList::A, pname) || inGetterList(GetterList::B, pname) || isForwardedComputeState(pname)
        || isDebugOutputSwitch(pname)) {
        return fromIntegers(1);
    }
    // The driver writes straight into params here, with no conversion and no version check by this
    // getter.
    context.glProxy()->glGetInteger64v(pname, params);
}

} // namespace gles
