/*
 * Answers float state queries from the context's own state and limits, and asks the host GL for a
 * small group of names. Float state is copied directly in the switch; integer, boolean and 64-bit
 * state is fetched through the sibling getters and converted. Names without a row of their own are
 * then matched against predicates and shared getter lists, each with its own version rule. Rows
 * passed to glGetBooleanv must be answered there without a float query, since that function calls
 * back here for float state.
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

#include <algorithm>

namespace gles {

namespace {

// Names whose 32 bits must be read as unsigned. A full mask arrives from the integer getter as -1
// and has to become about 4294967295, not -1.0.
bool isUnsignedMask(GLenum pname)
{
    return pname == GL_STENCIL_VALUE_MASK || pname == GL_STENCIL_WRITEMASK || pname == GL_STENCIL_BACK_VALUE_MASK ||
           pname == GL_STENCIL_BACK_WRITEMASK;
}

// Single on/off states that glGetBooleanv answers straight from the context or with a constant, so
// fetching them from there cannot loop back.
bool isBooleanState(GLenum pname)
{
    switch (pname) {
    case GL_CULL_FACE: case GL_DEPTH_TEST: case GL_STENCIL_TEST: case GL_DITHER: case GL_BLEND: case GL_SCISSOR_TEST:
    case GL_POLYGON_OFFSET_FILL: case GL_SAMPLE_ALPHA_TO_COVERAGE: case GL_SAMPLE_COVERAGE: case GL_DEPTH_WRITEMASK:
    case GL_SAMPLE_COVERAGE_INVERT: case GL_SHADER_COMPILER:
        return true;
    default:
        return false;
    }
}

// The sample-shading and interpolation-offset extensions need ES 3.0 only.
bool offeredToEs30(GLenum pname)
{
    switch (pname) {
    case 0x8C37: // GL_MIN_SAMPLE_SHADING_VALUE
    case GL_MIN_FRAGMENT_INTERPOLATION_OFFSET: case GL_MAX_FRAGMENT_INTERPOLATION_OFFSET:
    case GL_FRAGMENT_INTERPOLATION_OFFSET_BITS:
        return true;
    default:
        return false;
    }
}

// Names whose value is taken from the host. offeredToEs30() is consulted just for names accepted
// here, so adding a name to that function alone has no effect.
bool isDesktopRow(GLenum pname)
{
    switch (pname) {
    case 0x8C37: // GL_MIN_SAMPLE_SHADING_VALUE
    case GL_MIN_FRAGMENT_INTERPOLATION_OFFSET: case GL_MAX_FRAGMENT_INTERPOLATION_OFFSET:
    case GL_FRAGMENT_INTERPOLATION_OFFSET_BITS:
    case 0x8C2A: // GL_TEXTURE_BUFFER_BINDING
    case GL_MAX_TEXTURE_BUFFER_SIZE: case GL_TEXTURE_BUFFER_OFFSET_ALIGNMENT:
        return true;
    default:
        return false;
    }
}

} // namespace

void GLES32Api::glGetFloatv(GLenum pname, GLfloat* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetFloatv(pname=[0x%x] params=[%p])", __func__, __LINE__, pname,
               static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    IGlesContext& context = m_context;
    if (params == nullptr) {
        VORN_REPORT(WARNING, context, 9847, LOW, "GLES: (%s %i) params is null, returning nothing.", __func__,
                    __LINE__);
        return;
    }
    const int type = int(context.getType());
    const IImplementationDependentValues& limits = context.getImplementationDependentConstants();
    const auto refuse = [&](uint32_t id, const char* text) {
        refuseStatePname(context, "glGetFloatv", __LINE__, id, text, pname, false);
    };
    // Count may be at most 4, the size of the local array. The zeroed values are still converted
    // and stored if the nested query writes nothing, which is why version checks come before the
    // call.
    const auto fromIntegers = [&](size_t count) {
        GLint values[4] = {};
        glGetIntegerv(pname, values);
        for (size_t i = 0; i < count; ++i) {
            params[i] = isUnsignedMask(pname) ? GLfloat(uint32_t(values[i])) : GLfloat(values[i]);
        }
    };
    // Produces 1.0 for GL_TRUE and 0.0 for GL_FALSE, for up to four values.
    const auto fromBooleans = [&](size_t count) {
        GLboolean values[4] = {};
        glGetBooleanv(pname, values);
        for (size_t i = 0; i < count; ++i) {
            params[i] = GLfloat(values[i]);
        }
    };
    // The 64-bit getter avoids a cut to 32 bits, but a float holds 24 significant bits: 16777217
    // comes out as 16777216.0.
    const auto from64 = [&]() {
        GLint64 value = 0;
        glGetInteger64v(pname, &value);
        params[0] = GLfloat(value);
    };
    switch (pname) {
    case GL_LINE_WIDTH: params[0] = context.getLineWidth(); return;
    case GL_DEPTH_RANGE:
        params[0] = context.getDepthRangeNear();
        params[1] = context.getDepthRangeFar();
        return;
    case GL_DEPTH_CLEAR_VALUE: params[0] = context.getDepthClear(); return;
    case GL_COLOR_CLEAR_VALUE:
        for (int i = 0; i < 4; ++i) {
            params[i] = context.getClearColor(i);
        }
        return;
    case GL_POLYGON_OFFSET_UNITS: params[0] = context.getPolygonOffsetUnits(); return;
    case GL_POLYGON_OFFSET_FACTOR: params[0] = context.getPolygonOffsetFactor(); return;
    case GL_BLEND_COLOR:
        for (int i = 0; i < 4; ++i) {
            params[i] = context.getBlendingInfo().getBlendingColor(i);
        }
        return;
    case GL_SAMPLE_COVERAGE_VALUE: params[0] = context.getSampleCoverageValue(); return;
    // Needs room for eight floats in params, two corners of four components. The helpers above
    // stop at four, so the box is copied here.
    case GL_PRIMITIVE_BOUNDING_BOX: {
        float box[8] = {};
        context.getPrimitiveBoundingBox(box);
        std::copy(box, box + 8, params);
        return;
    }
    case GL_ALIASED_POINT_SIZE_RANGE:
        params[0] = limits.getAliasedPointSizeRange()[0];
        params[1] = limits.getAliasedPointSizeRange()[1];
        return;
    case GL_ALIASED_LINE_WIDTH_RANGE:
        params[0] = limits.getAliasedLineWidthRange()[0];
        params[1] = limits.getAliasedLineWidthRange()[1];
        return;
    case GL_MAX_TEXTURE_LOD_BIAS:
        if (type < 30) {
            return refuse(8961, "GLES: (%s %i) GL_MAX_TEXTURE_LOD_BIAS pname is not supported for GLES2.0 contexts");
        }
        params[0] = limits.getMaxTextureLodBias();
        return;
    case GL_TRANSFORM_FEEDBACK_PAUSED:
    case GL_TRANSFORM_FEEDBACK_ACTIVE:
        // glGetBooleanv has its own version check for both names, but relying on it would still
        // store 0.0 in params. Refusing first leaves the caller's memory alone.
        if (type < 30) {
            return refuse(9025, "GLES: (%s %i) GL_TRANSFORM_FEEDBACK* pnames are not supported for GLES2.0 contexts");
        }
        return fromBooleans(1);
    case GL_COLOR_WRITEMASK: return fromBooleans(4);
    case GL_TEXTURE_BINDING_2D:
    case GL_TEXTURE_BINDING_3D:
    case GL_TEXTURE_BINDING_CUBE_MAP:
    case GL_VERTEX_ARRAY_BINDING:
    case GL_MAX_3D_TEXTURE_SIZE:
        return fromIntegers(1);
    case GL_SAMPLER_BINDING:
    case GL_TEXTURE_BINDING_2D_ARRAY:
        if (type < 30) {
            return refuse(9864, "GLES: (%s %i) pname [%d] is not supported under GLES2.0 contexts");
        }
        return fromIntegers(1);
    case GL_MAX_VIEWPORT_DIMS: return fromIntegers(2);
    case GL_VIEWPORT:
    case GL_SCISSOR_BOX:
        return fromIntegers(4);
    case GL_MAX_COMBINED_COMPUTE_UNIFORM_COMPONENTS:
        if (type < 30) {
            return refuse(9862, "GLES: (%s %i) pname [%d] is not supported for GLES2.0 contexts");
        }
        return from64();
    // GL_OES_sample_shading state, which ES 3.0 contexts offer too.
    case GL_SAMPLE_SHADING_OES:
        // Type 30 passes here, while the group below starts at type 31.
        if (type < 30) {
            return refuse(9859, "GLES: (%s %i) pname [%d] is not supported for contexts lesser than GLES3.1");
        }
        return fromIntegers(1);
    // The context's own texture names (the desktop has others) and the
    // patch size of GL_EXT_tessellation_shader.
    case GL_TEXTURE_BINDING_CUBE_MAP_ARRAY:
    case GL_TEXTURE_BINDING_BUFFER:
    case GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY_OES:
    case GL_PATCH_VERTICES:
        if (type <= 30) {
            return refuse(9859, "GLES: (%s %i) pname [%d] is not supported for contexts lesser than GLES3.1");
        }
        return fromIntegers(1);
    case GL_COMPRESSED_TEXTURE_FORMATS:
        // Converts each format enum to a float. The values are small enough to be represented
        // exactly.
        return compressedFormatsAs(*this, params, [](GLint format) { return GLfloat(format); });
    case GL_PROGRAM_BINARY_FORMATS:
    // Accepted without output: params stays as it was and no error is raised on this path.
    case GL_SHADER_BINARY_FORMATS:
        return;
    default:
        break;
    }
    if (isBooleanState(pname)) {
        return fromBooleans(1);
    }
    // These groups have no version condition at this level; the names are passed to glGetIntegerv
    // on ES 2.0 contexts as well.
    if (inGetterList(GetterList::A, pname) || inGetterList(GetterList::K, pname) || isDebugOutputSwitch(pname)) {
        return fromIntegers(1);
    }
    if (inGetterList(GetterList::B, pname)) {
        if (type < 30) {
            return refuse(9861, "GLES: (%s %i) pname [%d] is not supported for GLES2.0 context");
        }
        return fromIntegers(1);
    }
    // Differs from the list before it in the version it needs: type 30 is refused here and
    // accepted there.
    if (inGetterList(GetterList::D, pname)) {
        if (type <= 30) {
            return refuse(9859, "GLES: (%s %i) pname [%d] is not supported for contexts lesser than GLES3.1");
        }
        return fromIntegers(1);
    }
    if (inGetterList(GetterList::L, pname)) {
        if (type < 30) {
            return refuse(9862, "GLES: (%s %i) pname [%d] is not supported for GLES2.0 contexts");
        }
        return from64();
    }
    if (isDesktopRow(pname)) {
        // The minimum version depends on the name. On a type 30 context
        // GL_MIN_FRAGMENT_INTERPOLATION_OFFSET meets its limit of 30 and goes to the host, while
        // GL_MAX_TEXTURE_BUFFER_SIZE has a limit of 31 and is refused.
        if (type < (offeredToEs30(pname) ? 30 : 31)) {
            return refuse(9859, "GLES: (%s %i) pname [%d] is not supported for contexts lesser than GLES3.1");
        }
        context.glProxy()->glGetFloatv(pname, params);
        return;
    }
    // Unlike glGetBooleanv, nothing unclaimed is forwarded to the host, not even on type 31 and
    // up. A new float query therefore needs a row, a list entry or a place in isDesktopRow().
    refuse(12579, "GLES: (%s %i) Unsupported pname [%d]");
}

} // namespace gles
