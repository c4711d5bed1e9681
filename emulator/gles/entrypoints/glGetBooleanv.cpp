/*
 * Answers boolean state queries, mostly from the state this context keeps for itself rather than
 * from the host GL. A name is tried first as an on/off capability, then against the rows of a
 * switch, then against shared getter lists; what is left goes to the host on contexts above 30 and
 * is an error on older ones. Numeric state is fetched through the sibling integer, 64-bit and
 * float getters and reduced to GL_TRUE or GL_FALSE. Rows handed to a sibling must be answered
 * there without coming back here, or the two would call each other without end.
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

namespace gles {

namespace {

// Writes mode only when it returns true. The caller's variable starts uninitialised, so it must
// not be read after a false result.
bool isModeCapability(GLenum pname, IGlesContext::Mode& mode)
{
    switch (pname) {
    case GL_CULL_FACE: mode = IGlesContext::MODE_CULL_FACE; return true;
    case GL_DEPTH_TEST: mode = IGlesContext::MODE_DEPTH_TEST; return true;
    case GL_STENCIL_TEST: mode = IGlesContext::MODE_STENCIL_TEST; return true;
    case GL_DITHER: mode = IGlesContext::MODE_DITHER; return true;
    case GL_BLEND: mode = IGlesContext::MODE_BLEND; return true;
    case GL_SCISSOR_TEST: mode = IGlesContext::MODE_SCISSOR_TEST; return true;
    case GL_POLYGON_OFFSET_FILL: mode = IGlesContext::MODE_POLYGON_OFFSET_FILL; return true;
    case GL_SAMPLE_ALPHA_TO_COVERAGE: mode = IGlesContext::MODE_SAMPLE_ALPHA_TO_COVERAGE; return true;
    case GL_SAMPLE_COVERAGE: mode = IGlesContext::MODE_SAMPLE_COVERAGE; return true;
    default: return false;
    }
}

GLboolean toBool(bool value) { return value ? GL_TRUE : GL_FALSE; }

} // namespace

void GLES32Api::glGetBooleanv(GLenum pname, GLboolean* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetBooleanv(pname=[0x%x] params=[%p])", __func__, __LINE__, pname,
               static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    IGlesContext& context = m_context;
    if (params == nullptr) {
        VORN_REPORT(WARNING, context, 9846, LOW, "GLES: (%s %i) params is null, returning nothing.", __func__,
                    __LINE__);
        return;
    }
    const int type = int(context.getType());
    // Binds the getter's name and pname for the shared refusal helper. Call sites return its void
    // result, so a refused row leaves the function without writing params.
    const auto refuse = [&](uint32_t id, const char* text, bool override) {
        refuseStatePname(context, "glGetBooleanv", __LINE__, id, text, pname, override);
    };
    // Count may be at most 4, the size of the local array. With positiveOnly a value of -1 becomes
    // GL_FALSE, without it GL_TRUE. If the nested query writes nothing, the zeroed array gives
    // GL_FALSE.
    const auto fromIntegers = [&](size_t count, bool positiveOnly) {
        GLint values[4] = {};
        glGetIntegerv(pname, values);
        for (size_t i = 0; i < count; ++i) {
            params[i] = toBool(positiveOnly ? values[i] > 0 : values[i] != 0);
        }
    };
    // Tests the float itself, so a fraction such as 0.25 still gives GL_TRUE, where a detour
    // through integers could round it to 0. Count is again limited to 4.
    const auto fromFloats = [&](size_t count) {
        GLfloat values[4] = {};
        glGetFloatv(pname, values);
        for (size_t i = 0; i < count; ++i) {
            params[i] = toBool(!(values[i] == 0.0f));
        }
    };
    IGlesContext::Mode mode;
    // Capabilities are answered from the context's own mode flags and never reach the switch
    // below.
    if (isModeCapability(pname, mode)) {
        params[0] = toBool(context.isModeEnabled(mode));
        return;
    }
    switch (pname) {
    case GL_DEPTH_WRITEMASK: params[0] = toBool(context.getDepthWriteMask() != 0); return;
    case GL_COLOR_WRITEMASK:
        for (int i = 0; i < 4; ++i) {
            params[i] = toBool(context.getColorWriteMask(i) != 0);
        }
        return;
    case GL_SAMPLE_COVERAGE_INVERT: params[0] = GLboolean(GLint(context.getSampleCoverageInvert())); return;
    case GL_SHADER_COMPILER: params[0] = GL_TRUE; return;
    case GL_TRANSFORM_FEEDBACK_PAUSED:
        if (type < 30) {
            return refuse(9030, "GLES: (%s %i) GL_TRANSFORM_FEEDBACK_PAUSED enum not supported for GLES2.0 contexts", true);
        }
        params[0] = toBool(context.getTransformFeedbackStatus() == IGlesContext::TFO_STATUS_PAUSED);
        return;
    case GL_TRANSFORM_FEEDBACK_ACTIVE:
        if (type < 30) {
            return refuse(9026, "GLES: (%s %i) GL_TRANSFORM_FEEDBACK_ACTIVE enum not supported for GLES2.0 contexts", true);
        }
        // A paused transform feedback still counts as active: in TFO_STATUS_PAUSED both this query
        // and the paused one give GL_TRUE.
        params[0] = toBool(context.getTransformFeedbackStatus() != IGlesContext::TFO_STATUS_INACTIVE);
        return;
    case GL_VERTEX_ARRAY_BINDING:
    case GL_MAX_3D_TEXTURE_SIZE:
        return fromIntegers(1, false);
    case GL_TEXTURE_BINDING_2D:
    case GL_TEXTURE_BINDING_3D:
    case GL_TEXTURE_BINDING_CUBE_MAP:
    case GL_TEXTURE_BINDING_2D_MULTISAMPLE:
        return fromIntegers(1, true);
    case GL_SAMPLER_BINDING:
    case GL_TEXTURE_BINDING_2D_ARRAY:
        // Checked here because fromIntegers would store a value in params even if the nested
        // getter refused the name.
        if (type < 30) {
            return refuse(9865, "GLES: (%s %i) pname [%d] is not valid for GLES2.0 context", false);
        }
        return fromIntegers(1, true);
    case GL_MAX_VIEWPORT_DIMS: return fromIntegers(2, false);
    case GL_VIEWPORT:
    case GL_SCISSOR_BOX:
        return fromIntegers(4, false);
    case GL_LINE_WIDTH:
    case GL_POLYGON_OFFSET_UNITS:
    case GL_POLYGON_OFFSET_FACTOR:
    case GL_SAMPLE_COVERAGE_VALUE:
        return fromFloats(1);
    case GL_MAX_TEXTURE_LOD_BIAS:
        if (type < 30) {
            return refuse(9863, "GLES: (%s %i) Pname [%d] is not supported for GLES2.0 contexts!", false);
        }
        return fromFloats(1);
    case GL_DEPTH_RANGE:
    case GL_ALIASED_POINT_SIZE_RANGE:
    case GL_ALIASED_LINE_WIDTH_RANGE:
        return fromFloats(2);
    case GL_COLOR_CLEAR_VALUE:
    case GL_BLEND_COLOR:
        return fromFloats(4);
    case GL_MIN_FRAGMENT_INTERPOLATION_OFFSET:
    case GL_MAX_FRAGMENT_INTERPOLATION_OFFSET:
    case GL_FRAGMENT_INTERPOLATION_OFFSET_BITS: {
        if (type < 30) {
            return refuse(9859, "GLES: (%s %i) pname [%d] is not supported for contexts lesser than GLES3.1", false);
        }
        // Starts at zero so that params[0] gets GL_FALSE if the host query leaves the value
        // unwritten.
        GLfloat value = 0.0f;
        context.glProxy()->glGetFloatv(pname, &value);
        params[0] = toBool(!(value == 0.0f));
        return;
    }
    // GL_OES_sample_shading state, which ES 3.0 contexts offer too.
    case GL_SAMPLE_SHADING_OES:
        if (type >= 30) {
            return fromIntegers(1, false);
        }
        // Leaves the switch instead of refusing at once: an ES 2.0 context goes on to the getter
        // lists and, if none of them holds the name, ends at the GL_INVALID_ENUM at the bottom.
        break;
    case GL_MIN_SAMPLE_SHADING_VALUE_OES:
        if (type >= 30) {
            return fromFloats(1);
        }
        break;
    // The context's own bindings and box: the desktop's differ.
    case GL_TEXTURE_BINDING_CUBE_MAP_ARRAY:
    case GL_TEXTURE_BINDING_BUFFER:
    case GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY_OES:
        if (type > 30) {
            return fromIntegers(1, true);
        }
        break;
    case GL_PRIMITIVE_BOUNDING_BOX:
        // Has its own loop because the box has eight components, twice what the helper arrays
        // hold. The caller's array needs room for eight booleans.
        if (type > 30) {
            float box[8] = {};
            context.getPrimitiveBoundingBox(box);
            for (int i = 0; i < 8; ++i) {
                params[i] = toBool(!(box[i] == 0.0f));
            }
            return;
        }
        break;
    case GL_COMPRESSED_TEXTURE_FORMATS:
        return compressedFormatsAs(*this, params, [](GLint format) { return toBool(format != 0); });
    case GL_PROGRAM_BINARY_FORMATS:
    // These names are accepted but produce no output: params keeps what the caller had in it and
    // no error is raised on this path.
    case GL_SHADER_BINARY_FORMATS:
        return;
    default:
        break;
    }
    // The lists are tried in a fixed order and the first match decides. A name that stood in two
    // of them would follow the version rule of the earlier one.
    if (inGetterList(GetterList::C, pname)) {
        if (type <= 30) {
            return refuse(8736, "GLES: (%s %i) Enum [%d] is not supported for contexts older than GLES3.1", false);
        }
        return fromIntegers(1, false);
    }
    if (inGetterList(GetterList::A, pname)) {
        return fromIntegers(1, false);
    }
    if (inGetterList(GetterList::B, pname)) {
        if (type < 30) {
            return refuse(8737, "GLES: (%s %i) Enum [%d] is not supported for GLES2.0 contexts", false);
        }
        return fromIntegers(1, false);
    }
    // Positive values alone count as true for this group, so a stored -1 reads as GL_FALSE.
    if (inGetterList(GetterList::K, pname) || isDebugOutputSwitch(pname)) {
        return fromIntegers(1, true);
    }
    if (inGetterList(GetterList::L, pname)) {
        if (type < 30) {
            return refuse(8737, "GLES: (%s %i) Enum [%d] is not supported for GLES2.0 contexts", true);
        }
        // Fetched as 64 bits because a narrowed value could look like zero: 4294967296 has 32 zero
        // low bits and would turn into GL_FALSE.
        GLint64 value = 0;
        glGetInteger64v(pname, &value);
        params[0] = toBool(value != 0);
        return;
    }
    // Names that no row or list has claimed get this far. From type 31 up the host decides whether
    // they are valid and writes params directly; type 30 and below fall through to
    // GL_INVALID_ENUM.
    if (type > 30) {
        // The desktop's fixed-index capability is never set: the desktop's
        // GL_PRIMITIVE_RESTART carries it out.
        if (pname == GL_PRIMITIVE_RESTART_FIXED_INDEX) {
            params[0] = toBool(context.isModeEnabled(IGlesContext::MODE_PRIMITIVE_RESTART_FIXED_INDEX));
            return;
        }
        context.glProxy()->glGetBooleanv(pname, params);
        return;
    }
    VORN_REPORT(ERROR, context, 12368, MEDIUM, "GLES: (%s %i) Unsupported enum for current context.", __func__,
                __LINE__);
    context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
}

} // namespace gles
