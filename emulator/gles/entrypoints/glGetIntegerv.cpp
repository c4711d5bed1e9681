/*
 * Answers integer state queries for an emulated GLES context. Each name is looked up in a
 * catalogue that gives the first context version knowing it, then tried against state the context
 * holds itself, without a lock. What remains is handled under the share group's lock: bound
 * objects, the debug message store and values fetched from the desktop driver. Names outside the
 * catalogue go straight to the desktop on contexts newer than 3.0 and are refused on older ones.
 * Refusals are reported, record GL_INVALID_ENUM on the context's error stack and leave the
 * caller's array untouched.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "egl/Context.h"
#include "egl/linux/PlatformContext.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ContextTables.h"
#include "gles/ErrorStack.h"
#include "gles/IBlendingInfo.h"
#include "gles/IBufferObject.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IPixelStoreProperties.h"
#include "gles/ISamplerObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/IVertexArrayObject.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "gles/entrypoints/IntegerQueryCatalogue.h"
#include "gles/khrdebug/MessageStore.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <cmath>
#include <iterator>

namespace gles {

namespace {

// The list for contexts of type 30 and up, 49 entries long. It holds every entry of the shorter
// list below as well, so a format added there normally belongs here too. The count query takes its
// answer from the array's size, so the two queries cannot drift apart.
const GLint COMPRESSED_FORMATS_30[] = {
    0x9270, 0x9272, 0x9274, 0x9276, 0x9278, 0x9271, 0x9273, 0x9279, 0x9277, 0x9275, 0x8D64, 0x93B0, 0x93B1,
    0x93B2, 0x93B3, 0x93B4, 0x93B5, 0x93B6, 0x93B7, 0x93B8, 0x93B9, 0x93BA, 0x93BB, 0x93BC, 0x93BD, 0x93D0,
    0x93D1, 0x93D2, 0x93D3, 0x93D4, 0x93D5, 0x93D6, 0x93D7, 0x93D8, 0x93D9, 0x93DA, 0x93DB, 0x93DC, 0x93DD,
    0x8B90, 0x8B91, 0x8B92, 0x8B93, 0x8B94, 0x8B95, 0x8B96, 0x8B97, 0x8B98, 0x8B99};
// The list for contexts below type 30, 11 entries long.
const GLint COMPRESSED_FORMATS_20[] = {0x8D64, 0x8B90, 0x8B91, 0x8B92, 0x8B93, 0x8B94,
                                       0x8B95, 0x8B96, 0x8B97, 0x8B98, 0x8B99};

// Keeps the low half of a 64-bit value instead of clamping it. 4294967301 (0x100000005) comes out
// as 5, and 4294967295 comes out as -1, because the top remaining bit becomes the sign.
GLint low32(GLint64 value) { return static_cast<GLint>(static_cast<uint32_t>(value)); }

// The conversion truncates toward zero, which is what the cast does.
GLint truncated(float value) { return static_cast<GLint>(value); }

// ES's normalised conversion of a colour or depth value: [-1, 1] onto the
// whole GLint range.
GLint normalisedDepth(float depth)
{
    // x is the position within the range, from 0 to 1. It starts at 0, so an input below -1, or a
    // NaN that fails both comparisons, ends at the smallest GLint.
    double x = 0.0;
    if (depth >= 1.0f) {
        // Values above 1 saturate here. Without this branch the cast at the end would receive a
        // number too large for GLint, which is undefined in C++.
        x = 1.0;
    } else if (depth >= -1.0f) {
        // Widening to double before the arithmetic matters: a float has 24 significant bits and
        // could not hold 2147483647 exactly.
        x = double(depth) * 0.5 + 0.5;
    }
    // Stretches x over the 2^32 - 1 steps of the range and shifts it down by 2^31. For 1.0 this
    // gives 4294967295 - 2147483648 = 2147483647; for -1.0 it gives -2147483648. For 0.0, x is 0.5
    // and the result is -0.5, which truncates to 0.
    return static_cast<GLint>(std::trunc(x * 4294967295.0 - 2147483648.0));
}

// Gives the GLES name of the buffer bound to a target, or 0 when there is none. The name returned
// is the one the application knows, taken from the buffer object and not from the desktop driver.
// Called from the shared-state path, with the share group's lock held.
GLint bufferName(const IGlesContext& context, GLenum target)
{
    // The element buffer belongs to the bound vertex array when it is not the
    // default one.
    const unsigned vertexArrayName = context.getBoundVertexArrayObjectId();
    if (target == GL_ELEMENT_ARRAY_BUFFER && vertexArrayName != 0) {
        // A vertex array that cannot be found and one without an element buffer both answer 0.
        // Neither falls back to the context's own binding, which belongs to vertex array 0.
        const IVertexArrayObject* vertexArray = context.findVertexArrayObject(vertexArrayName);
        const IBufferObject* buffer = vertexArray != nullptr ? vertexArray->findElementArrayBuffer() : nullptr;
        return buffer != nullptr ? GLint(buffer->getGlesId()) : 0;
    }
    // Reached for every other target, and for the element buffer while vertex array 0 is bound.
    const IBufferObject* buffer = context.findBufferObjectTargetBinding(target);
    return buffer != nullptr ? GLint(buffer->getGlesId()) : 0;
}

// An empty pointer means no texture object is bound and is answered with name 0.
GLint textureName(const ITextureUnit::TexturePtr& texture) { return texture ? GLint(texture->getGLESid()) : 0; }

// Whether every attached colour point of the framebuffer has one internal
// format; points whose format cannot be told are reported and skipped.
bool _do_all_color_aps_of_read_fbo_use_the_same_internalformat(IGlesContext& context,
                                                               const IFramebufferObject& framebuffer)
{
    // The first format that can be told becomes the reference for the rest. A framebuffer with
    // nothing attached, or with no format that can be told, therefore yields true.
    bool haveFirst = false;
    GLenum first = 0;
    for (size_t i = 0; i < framebuffer.getNumColorAttachments(); ++i) {
        const IFramebufferAttachmentPoint* point = framebuffer.getColorAttachment(i);
        // Empty attachment points take no part in the comparison, so gaps between attachments do
        // no harm.
        if (point->getAttachedObjectType() == GL_NONE) {
            continue;
        }
        GLenum format = 0;
        // A failed lookup is reported but raises no GL error. The loop carries on, so one
        // unreadable attachment does not decide the result.
        if (!_shared_get_ap_internalformat(point, context, &format)) {
            VORN_REPORT(ERROR, context, 8469, MEDIUM, "GLES: (%s %i) Could not determine internal format for color AP [%d]",
                        __func__, __LINE__, int(i));
            continue;
        }
        // With formats RGBA8, RGBA8 and RGB565, the first is stored, the second matches and the
        // third ends the loop with false. Points after a mismatch are not looked at, so they are
        // not reported either.
        if (!haveFirst) {
            haveFirst = true;
            first = format;
        } else if (format != first) {
            return false;
        }
    }
    return true;
}

// The pnames answered from what the context holds itself: its state, its
// limits and constants. Only the thread the context is current to changes
// them, so they are read without the share group's lock. False for any other
// pname.
bool answerFromOwnState(IGlesContext& context, GLenum pname, int type, GLint* params)
{
    // These small accessors run when a case calls them, so a query fetches just the part of the
    // context it needs.
    const auto limits = [&context]() -> const IImplementationDependentValues& {
        return context.getImplementationDependentConstants();
    };
    const auto blending = [&context]() -> const IBlendingInfo& { return context.getBlendingInfo(); };
    const auto pixels = [&context]() -> const IPixelStoreProperties& { return context.getPixelStoreProperties(); };
    // Turns a context mode into the 0 or 1 that an integer query returns for a boolean.
    const auto modeValue = [&context](IGlesContext::Mode mode) { return context.isModeEnabled(mode) ? 1 : 0; };

    // An alias for the first element, so params must not be null here; the caller checks that
    // first. Cases with several values write through params and rely on the caller's array being
    // long enough.
    GLint& value = params[0];
    switch (pname) {
    // Implementation limits.
    case GL_MAX_TEXTURE_SIZE: value = limits().getMaxTextureSize(); break;
    // Writes two integers, width before height.
    case GL_MAX_VIEWPORT_DIMS:
        params[0] = limits().getMaxViewportDims()[0];
        params[1] = limits().getMaxViewportDims()[1];
        break;
    case GL_SUBPIXEL_BITS: value = limits().getSubpixelBits(); break;
    case GL_MAX_3D_TEXTURE_SIZE: value = limits().getMax3dTextureSize(); break;
    case GL_SAMPLES: value = limits().getSamples(); break;
    case GL_MAX_RENDERBUFFER_SIZE: value = limits().getMaxRenderbufferSize(); break;
    case GL_MAX_CUBE_MAP_TEXTURE_SIZE: value = limits().getMaxCubeMapTextureSize(); break;
    case GL_MAX_VERTEX_ATTRIBS: value = limits().getMaxVertexAttribs(); break;
    case GL_MAX_TEXTURE_IMAGE_UNITS: value = limits().getMaxTextureImageUnits(); break;
    case GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS: value = limits().getMaxVertexTextureImageUnits(); break;
    case GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS: value = limits().getMaxCombinedTextureImageUnits(); break;
    case GL_MAX_SAMPLES: value = limits().getMaxSamples(); break;
    case GL_MAX_VERTEX_UNIFORM_VECTORS: value = limits().getMaxVertexUniformVectors(); break;
    case GL_MAX_VARYING_VECTORS: value = limits().getMaxVaryingVectors(); break;
    case GL_MAX_FRAGMENT_UNIFORM_VECTORS: value = limits().getMaxFragmentUniformVectors(); break;
    case GL_MAX_ELEMENTS_VERTICES: value = limits().getMaxElementsVertices(); break;
    case GL_MAX_ELEMENTS_INDICES: value = limits().getMaxElementsIndices(); break;
    case GL_MAX_DRAW_BUFFERS: value = limits().getMaxDrawBuffers(); break;
    case GL_MAX_ARRAY_TEXTURE_LAYERS: value = limits().getMaxArrayTextureLayers(); break;
    case GL_MIN_PROGRAM_TEXEL_OFFSET: value = limits().getMinProgramTexelOffset(); break;
    case GL_MAX_PROGRAM_TEXEL_OFFSET: value = limits().getMaxProgramTexelOffset(); break;
    case GL_MAX_VERTEX_UNIFORM_BLOCKS: value = limits().getMaxVertexUniformBlocks(); break;
    case GL_MAX_FRAGMENT_UNIFORM_BLOCKS: value = limits().getMaxFragmentUniformBlocks(); break;
    case GL_MAX_COMBINED_UNIFORM_BLOCKS: value = limits().getMaxCombinedUniformBlocks(); break;
    case GL_MAX_UNIFORM_BUFFER_BINDINGS: value = limits().getMaxUniformBufferBindings(); break;
    case GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT: value = limits().getUniformBufferOffsetAlignment(); break;
    case GL_MAX_FRAGMENT_UNIFORM_COMPONENTS: value = limits().getMaxFragmentUniformComponents(); break;
    case GL_MAX_VERTEX_UNIFORM_COMPONENTS: value = limits().getMaxVertexUniformComponents(); break;
    case GL_MAX_VARYING_COMPONENTS: value = limits().getMaxVaryingComponents(); break;
    case GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_COMPONENTS: value = limits().getMaxTransformFeedbackSeparateComponents(); break;
    case GL_MAX_TRANSFORM_FEEDBACK_INTERLEAVED_COMPONENTS:
        value = limits().getMaxTransformFeedbackInterleavedComponents();
        break;
    case GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTRIBS: value = limits().getMaxTransformFeedbackSeparateAttribs(); break;
    case GL_MAX_COLOR_ATTACHMENTS: value = limits().getMaxColorAttachments(); break;
    case GL_MAX_VERTEX_OUTPUT_COMPONENTS: value = limits().getMaxVertexOutputComponents(); break;
    case GL_MAX_FRAGMENT_INPUT_COMPONENTS: value = limits().getMaxFragmentInputComponents(); break;
    case GL_MAX_COMPUTE_SHARED_MEMORY_SIZE: value = limits().getMaxComputeSharedMemorySize(); break;
    case GL_MAX_COMPUTE_UNIFORM_COMPONENTS: value = limits().getMaxComputeUniformComponents(); break;
    case GL_MAX_COMPUTE_ATOMIC_COUNTER_BUFFERS: value = limits().getMaxComputeAtomicCounterBuffers(); break;
    case GL_MAX_COMPUTE_ATOMIC_COUNTERS: value = limits().getMaxComputeAtomicCounters(); break;
    case GL_MAX_UNIFORM_LOCATIONS: value = limits().getMaxUniformLocations(); break;
    case GL_MAX_ATOMIC_COUNTER_BUFFER_SIZE: value = limits().getMaxAtomicCounterBufferSize(); break;
    case GL_MAX_VERTEX_ATTRIB_RELATIVE_OFFSET: value = limits().getMaxVertexAttribRelativeOffset(); break;
    case GL_MAX_VERTEX_ATTRIB_BINDINGS: value = limits().getMaxVertexAttribBindings(); break;
    case GL_MAX_VERTEX_ATTRIB_STRIDE: value = limits().getMaxVertexAttribStride(); break;
    case GL_MIN_PROGRAM_TEXTURE_GATHER_OFFSET: value = limits().getMinProgramTextureGatherOffset(); break;
    case GL_MAX_PROGRAM_TEXTURE_GATHER_OFFSET: value = limits().getMaxProgramTextureGatherOffset(); break;
    case GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS: value = limits().getMaxShaderStorageBufferBindings(); break;
    case GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS: value = limits().getMaxComputeWorkGroupInvocations(); break;
    case GL_MAX_COMPUTE_UNIFORM_BLOCKS: value = limits().getMaxComputeUniformBlocks(); break;
    case GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS: value = limits().getMaxComputeTextureImageUnits(); break;
    case GL_MAX_COMPUTE_IMAGE_UNIFORMS: value = limits().getMaxComputeImageUniforms(); break;
    case GL_MAX_VERTEX_ATOMIC_COUNTERS: value = limits().getMaxVertexAtomicCounters(); break;
    case GL_MAX_FRAGMENT_ATOMIC_COUNTERS: value = limits().getMaxFragmentAtomicCounters(); break;
    case GL_MAX_COMBINED_ATOMIC_COUNTERS: value = limits().getMaxCombinedAtomicCounters(); break;
    case GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS: value = limits().getMaxAtomicCounterBufferBindings(); break;
    // Context state.
    case GL_CULL_FACE_MODE: value = GLint(context.getCullFaceMode()); break;
    case GL_FRONT_FACE: value = GLint(context.getFrontFace()); break;
    case GL_DEPTH_FUNC: value = GLint(context.getDepthFunc()); break;
    // Depth is a normalised value, so it is spread over the GLint range and not truncated: a clear
    // depth of 1.0 reads back as 2147483647.
    case GL_DEPTH_CLEAR_VALUE: value = normalisedDepth(context.getDepthClear()); break;
    case GL_STENCIL_CLEAR_VALUE: value = context.getStencilClearValue(); break;
    case GL_STENCIL_FUNC: value = GLint(context.getStencilFunc()); break;
    // The cast keeps the bits of the mask, so a mask of 0xFFFFFFFF reads back as -1. The write
    // masks and the back-face masks behave the same way.
    case GL_STENCIL_VALUE_MASK: value = GLint(context.getStencilValueMask()); break;
    case GL_STENCIL_FAIL: value = GLint(context.getStencilFail()); break;
    case GL_STENCIL_PASS_DEPTH_FAIL: value = GLint(context.getStencilPassDepthFail()); break;
    case GL_STENCIL_PASS_DEPTH_PASS: value = GLint(context.getStencilPassDepthPass()); break;
    case GL_STENCIL_REF: value = GLint(context.getStencilRef()); break;
    case GL_STENCIL_WRITEMASK: value = GLint(context.getStencilWritemask()); break;
    case GL_STENCIL_BACK_FUNC: value = GLint(context.getStencilBackFunc()); break;
    case GL_STENCIL_BACK_FAIL: value = GLint(context.getStencilBackFail()); break;
    case GL_STENCIL_BACK_PASS_DEPTH_FAIL: value = GLint(context.getStencilBackPassDepthFail()); break;
    case GL_STENCIL_BACK_PASS_DEPTH_PASS: value = GLint(context.getStencilBackPassDepthPass()); break;
    case GL_STENCIL_BACK_REF: value = GLint(context.getStencilBackRef()); break;
    case GL_STENCIL_BACK_VALUE_MASK: value = GLint(context.getStencilBackValueMask()); break;
    case GL_STENCIL_BACK_WRITEMASK: value = GLint(context.getStencilBackWritemask()); break;
    // Four integers: x, y, width, height. The context stores them as floats and the fraction is
    // dropped toward zero, so 10.7 becomes 10 and -0.5 becomes 0.
    case GL_VIEWPORT:
        params[0] = truncated(context.getViewportXY(0));
        params[1] = truncated(context.getViewportXY(1));
        params[2] = truncated(context.getViewportSize(0));
        params[3] = truncated(context.getViewportSize(1));
        break;
    case GL_SCISSOR_BOX:
        params[0] = truncated(context.getScissorBoxXY(0));
        params[1] = truncated(context.getScissorBoxXY(1));
        params[2] = truncated(context.getScissorBoxSize(0));
        params[3] = truncated(context.getScissorBoxSize(1));
        break;
    case GL_GENERATE_MIPMAP_HINT: value = GLint(context.getGenerateMipmapHint()); break;
    case GL_FRAGMENT_SHADER_DERIVATIVE_HINT: value = GLint(context.getFragmentShaderDerivativeHint()); break;
    // GL_BLEND_EQUATION and GL_BLEND_EQUATION_RGB are the same number, so this one label serves
    // both; a second label would not compile.
    case GL_BLEND_EQUATION: value = GLint(blending().getBlendEquationRgb()); break;
    case GL_BLEND_EQUATION_ALPHA: value = GLint(blending().getBlendEquationAlpha()); break;
    case GL_BLEND_DST_RGB: value = GLint(blending().getPixelArithmeticForDstRgb()); break;
    case GL_BLEND_SRC_RGB: value = GLint(blending().getPixelArithmeticForSrcRgb()); break;
    case GL_BLEND_DST_ALPHA: value = GLint(blending().getPixelArithmeticForDstAlpha()); break;
    case GL_BLEND_SRC_ALPHA: value = GLint(blending().getPixelArithmeticForSrcAlpha()); break;
    // Pixel store values are kept by the context itself, so the answer does not depend on what the
    // desktop driver has set at the moment.
    case GL_UNPACK_ALIGNMENT: value = pixels().getUnpackAlignment(); break;
    case GL_PACK_ALIGNMENT: value = pixels().getPackAlignment(); break;
    case GL_UNPACK_ROW_LENGTH: value = pixels().getUnpackRowLength(); break;
    case GL_UNPACK_SKIP_ROWS: value = pixels().getUnpackSkipRows(); break;
    case GL_UNPACK_SKIP_PIXELS: value = pixels().getUnpackSkipPixels(); break;
    case GL_UNPACK_SKIP_IMAGES: value = pixels().getUnpackSkipImages(); break;
    case GL_UNPACK_IMAGE_HEIGHT: value = pixels().getUnpackImageHeight(); break;
    case GL_PACK_ROW_LENGTH: value = pixels().getPackRowLength(); break;
    case GL_PACK_SKIP_ROWS: value = pixels().getPackSkipRows(); break;
    case GL_PACK_SKIP_PIXELS: value = pixels().getPackSkipPixels(); break;
    // The context stores a plain index while GL reports an enum. Unit 3 is answered as GL_TEXTURE0
    // + 3, which is GL_TEXTURE3.
    case GL_ACTIVE_TEXTURE: value = GLint(GL_TEXTURE0 + context.getActiveTextureUnitIndex()); break;
    // Boolean state, 0 or 1.
    case GL_CULL_FACE: value = modeValue(IGlesContext::MODE_CULL_FACE); break;
    case GL_DEPTH_TEST: value = modeValue(IGlesContext::MODE_DEPTH_TEST); break;
    case GL_STENCIL_TEST: value = modeValue(IGlesContext::MODE_STENCIL_TEST); break;
    case GL_DITHER: value = modeValue(IGlesContext::MODE_DITHER); break;
    case GL_BLEND: value = modeValue(IGlesContext::MODE_BLEND); break;
    case GL_SCISSOR_TEST: value = modeValue(IGlesContext::MODE_SCISSOR_TEST); break;
    case GL_POLYGON_OFFSET_FILL: value = modeValue(IGlesContext::MODE_POLYGON_OFFSET_FILL); break;
    case GL_SAMPLE_ALPHA_TO_COVERAGE: value = modeValue(IGlesContext::MODE_SAMPLE_ALPHA_TO_COVERAGE); break;
    case GL_SAMPLE_COVERAGE: value = modeValue(IGlesContext::MODE_SAMPLE_COVERAGE); break;
    // Comparing with zero folds any nonzero stored value to 1.
    case GL_DEPTH_WRITEMASK: value = context.getDepthWriteMask() != 0 ? 1 : 0; break;
    case GL_SAMPLE_COVERAGE_INVERT: value = GLint(context.getSampleCoverageInvert()) != 0 ? 1 : 0; break;
    case GL_SHADER_COMPILER: value = 1; break;
    // Four values in the order red, green, blue, alpha, each folded to 0 or 1.
    case GL_COLOR_WRITEMASK:
        for (int i = 0; i < 4; ++i) {
            params[i] = context.getColorWriteMask(i) != 0 ? 1 : 0;
        }
        break;
    // Float state, truncated.
    case GL_LINE_WIDTH: value = truncated(context.getLineWidth()); break;
    case GL_POLYGON_OFFSET_UNITS: value = truncated(context.getPolygonOffsetUnits()); break;
    case GL_POLYGON_OFFSET_FACTOR: value = truncated(context.getPolygonOffsetFactor()); break;
    // Truncation leaves little of a fraction: 0.75 reads back as 0 and 1.0 as 1. The float query
    // is the one that keeps the precision.
    case GL_SAMPLE_COVERAGE_VALUE: value = truncated(context.getSampleCoverageValue()); break;
    case GL_MAX_TEXTURE_LOD_BIAS: value = truncated(limits().getMaxTextureLodBias()); break;
    // Coordinates, rounded to the nearest integer as ES converts them.
    case GL_PRIMITIVE_BOUNDING_BOX: {
        // Eight floats, the minimum corner and then the maximum corner, with four coordinates
        // each. The caller's array must have room for eight integers.
        float box[8] = {};
        context.getPrimitiveBoundingBox(box);
        for (int i = 0; i < 8; ++i) {
            // lround takes halves away from zero, so 0.5 gives 1 and -0.5 gives -1, where the cast
            // used for other float state would give 0 for both.
            params[i] = GLint(std::lround(box[i]));
        }
        break;
    }
    // Colour and depth values use ES's normalised mapping onto the GLint range.
    case GL_DEPTH_RANGE:
        // A range of 0.0 to 1.0 reads back as 0 and 2147483647.
        params[0] = normalisedDepth(context.getDepthRangeNear());
        params[1] = normalisedDepth(context.getDepthRangeFar());
        break;
    case GL_ALIASED_POINT_SIZE_RANGE:
        params[0] = truncated(limits().getAliasedPointSizeRange()[0]);
        params[1] = truncated(limits().getAliasedPointSizeRange()[1]);
        break;
    case GL_ALIASED_LINE_WIDTH_RANGE:
        params[0] = truncated(limits().getAliasedLineWidthRange()[0]);
        params[1] = truncated(limits().getAliasedLineWidthRange()[1]);
        break;
    case GL_COLOR_CLEAR_VALUE:
        // Components outside [-1, 1] saturate in the conversion, so a clear colour component of
        // 2.0 reads back the same as 1.0.
        for (int i = 0; i < 4; ++i) {
            params[i] = normalisedDepth(context.getClearColor(i));
        }
        break;
    case GL_BLEND_COLOR:
        for (int i = 0; i < 4; ++i) {
            params[i] = normalisedDepth(blending().getBlendingColor(i));
        }
        break;
    // 64-bit limits, the low 32 bits.
    case GL_MAX_UNIFORM_BLOCK_SIZE: value = low32(limits().getMaxUniformBlockSize()); break;
    case GL_MAX_ELEMENT_INDEX: value = limits().getMaxElementIndex(); break;
    case GL_MAX_SERVER_WAIT_TIMEOUT: value = low32(limits().getMaxServerWaitTimeout()); break;
    // Blocks of uniforms plus the default block, as the 64-bit query counts them.
    case GL_MAX_COMBINED_VERTEX_UNIFORM_COMPONENTS:
        // The block size is in bytes and a component takes four, hence the division. With 14
        // blocks of 65536 bytes and 4096 default components the sum is 14 * 65536 / 4 + 4096 =
        // 233472. The arithmetic runs in 64 bits and is cut to 32 at the end, since large block
        // sizes would overflow a GLint product.
        value = low32(GLint64(limits().getMaxVertexUniformBlocks()) * limits().getMaxUniformBlockSize() / 4 +
                      limits().getMaxVertexUniformComponents());
        break;
    case GL_MAX_COMBINED_FRAGMENT_UNIFORM_COMPONENTS:
        value = low32(GLint64(limits().getMaxFragmentUniformBlocks()) * limits().getMaxUniformBlockSize() / 4 +
                      limits().getMaxFragmentUniformComponents());
        break;
    case GL_MAX_COMBINED_COMPUTE_UNIFORM_COMPONENTS:
        value = low32(GLint64(limits().getMaxComputeUniformBlocks()) * limits().getMaxUniformBlockSize() / 4 +
                      limits().getMaxComputeUniformComponents());
        break;
    // Constants, fixed lists and the KHR_debug store.
    case GL_MAJOR_VERSION: value = 3; break;
    // The context type is a two-digit version number, so 32 gives minor version 2 and 30 gives 0.
    // Types below 30 also give 0, which keeps the result from going negative.
    case GL_MINOR_VERSION: value = type > 30 ? type - 30 : 0; break;
    // Null and empty entries of the extension table are passed over, so the answer is the number
    // of real names and not the length of the table.
    case GL_NUM_EXTENSIONS: {
        GLint count = 0;
        for (const char* name : embeddedExtensions(context.getType())) {
            count += (name != nullptr && name[0] != '\0') ? 1 : 0;
        }
        value = count;
        break;
    }
    case GL_NUM_COMPRESSED_TEXTURE_FORMATS:
        // 49 or 11, read from the arrays themselves. The version test has to match the one in the
        // list query below, because applications size their array from this answer.
        value = GLint(type > 29 ? std::size(COMPRESSED_FORMATS_30) : std::size(COMPRESSED_FORMATS_20));
        break;
    case GL_COMPRESSED_TEXTURE_FORMATS:
        // Copies the whole list with no bound of its own, so the caller must provide room for as
        // many integers as GL_NUM_COMPRESSED_TEXTURE_FORMATS reports.
        if (type > 29) {
            std::copy(std::begin(COMPRESSED_FORMATS_30), std::end(COMPRESSED_FORMATS_30), params);
        } else {
            std::copy(std::begin(COMPRESSED_FORMATS_20), std::end(COMPRESSED_FORMATS_20), params);
        }
        break;
    // No binary formats are offered for programs or shaders. The two list queries that follow
    // agree with this by writing nothing, yet they still count as answered and raise no error.
    case GL_NUM_PROGRAM_BINARY_FORMATS:
    case GL_NUM_SHADER_BINARY_FORMATS:
        value = 0;
        break;
    case GL_PROGRAM_BINARY_FORMATS:
    case GL_SHADER_BINARY_FORMATS:
        break;
    // Fixed answers. They are not read from the message store, so a change to the store's capacity
    // does not reach them by itself.
    case GL_MAX_LABEL_LENGTH: value = 256; break;
    case GL_MAX_DEBUG_GROUP_STACK_DEPTH: value = 64; break;
    case GL_MAX_DEBUG_MESSAGE_LENGTH: value = 512; break;
    case GL_MAX_DEBUG_LOGGED_MESSAGES: value = 2048; break;
    // The switches of the context's own debug output, as glIsEnabled tells them;
    // the desktop driver's output is another one.
    case GL_DEBUG_OUTPUT: value = context.filterControl().isEnabled() ? 1 : 0; break;
    // Reported as off in every case; no state is consulted.
    case GL_DEBUG_OUTPUT_SYNCHRONOUS: value = 0; break;
    // Leaves params untouched, and the caller then takes the lock and tries the shared-state path.
    // A name given a case in this switch is read without the lock, so it must not depend on
    // objects that other contexts can change.
    default: return false;
    }
    return true;
}

// Every other catalogued pname: bound and attached objects, the KHR_debug
// store and the desktop's answers, read under the share group's lock.
void answerFromSharedState(IGlesContext& context, GLenum pname, GLint* params)
{
    const auto limits = [&context]() -> const IImplementationDependentValues& {
        return context.getImplementationDependentConstants();
    };
    // Texture and sampler bindings belong to a texture unit, so those queries answer for the unit
    // that is active at the time of the call.
    const auto unit = [&context]() -> const ITextureUnit& { return context.getActiveTextureUnit(); };
    // Both framebuffer accessors dereference the bound object, so one has to be bound at all
    // times. The default framebuffer is such an object too and is recognised by its name 0.
    const auto draw = [&context]() -> IFramebufferObject& { return *context.getBoundDrawFramebuffer(); };
    const auto read = [&context]() -> IFramebufferObject& { return *context.getBoundReadFramebuffer(); };
    GLApiInterface* gl = context.glProxy();

    GLint& value = params[0];
    switch (pname) {
    // Bindings.
    case GL_ARRAY_BUFFER_BINDING: value = bufferName(context, GL_ARRAY_BUFFER); break;
    // The one buffer binding whose answer can come from the bound vertex array, so it changes when
    // another vertex array is bound.
    case GL_ELEMENT_ARRAY_BUFFER_BINDING: value = bufferName(context, GL_ELEMENT_ARRAY_BUFFER); break;
    case GL_PIXEL_PACK_BUFFER_BINDING: value = bufferName(context, GL_PIXEL_PACK_BUFFER); break;
    case GL_PIXEL_UNPACK_BUFFER_BINDING: value = bufferName(context, GL_PIXEL_UNPACK_BUFFER); break;
    case GL_UNIFORM_BUFFER_BINDING: value = bufferName(context, GL_UNIFORM_BUFFER); break;
    case GL_TRANSFORM_FEEDBACK_BUFFER_BINDING: value = bufferName(context, GL_TRANSFORM_FEEDBACK_BUFFER); break;
    case GL_COPY_READ_BUFFER_BINDING: value = bufferName(context, GL_COPY_READ_BUFFER); break;
    case GL_COPY_WRITE_BUFFER_BINDING: value = bufferName(context, GL_COPY_WRITE_BUFFER); break;
    case GL_DRAW_INDIRECT_BUFFER_BINDING: value = bufferName(context, GL_DRAW_INDIRECT_BUFFER); break;
    case GL_DISPATCH_INDIRECT_BUFFER_BINDING: value = bufferName(context, GL_DISPATCH_INDIRECT_BUFFER); break;
    case GL_SHADER_STORAGE_BUFFER_BINDING: value = bufferName(context, GL_SHADER_STORAGE_BUFFER); break;
    case GL_ATOMIC_COUNTER_BUFFER_BINDING: value = bufferName(context, GL_ATOMIC_COUNTER_BUFFER); break;
    case GL_TEXTURE_BINDING_2D: value = textureName(unit().getBoundTexture2D()); break;
    case GL_TEXTURE_BINDING_3D: value = textureName(unit().getBoundTexture3D()); break;
    case GL_TEXTURE_BINDING_CUBE_MAP: value = textureName(unit().getBoundTextureCubeMap()); break;
    case GL_TEXTURE_BINDING_2D_ARRAY: value = textureName(unit().getBoundTexture2DArray()); break;
    case GL_TEXTURE_BINDING_EXTERNAL_OES: value = textureName(unit().getBoundTextureExternalOES()); break;
    case GL_TEXTURE_BINDING_2D_MULTISAMPLE: value = textureName(unit().getBoundTexture2DMultisample()); break;
    case GL_TEXTURE_BINDING_CUBE_MAP_ARRAY: value = textureName(unit().getBoundTextureCubeMapArray()); break;
    case GL_TEXTURE_BINDING_BUFFER: value = textureName(unit().getBoundTextureBuffer()); break;
    case GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY_OES:
        value = textureName(unit().getBoundTexture2DMultisampleArray());
        break;
    case GL_SAMPLER_BINDING: value = unit().getBoundSampler() ? GLint(unit().getBoundSampler()->getId()) : 0; break;
    // GL_FRAMEBUFFER_BINDING has the same number as GL_DRAW_FRAMEBUFFER_BINDING, so the older name
    // is answered here too.
    case GL_DRAW_FRAMEBUFFER_BINDING: value = GLint(draw().getGLESid()); break;
    case GL_READ_FRAMEBUFFER_BINDING: value = GLint(read().getGLESid()); break;
    case GL_RENDERBUFFER_BINDING: value = GLint(context.getBoundRenderbufferGLESid()); break;
    case GL_VERTEX_ARRAY_BINDING: value = GLint(context.getBoundVertexArrayObjectId()); break;
    case GL_CURRENT_PROGRAM: value = GLint(context.getUsedProgramObjectID()); break;
    case GL_PROGRAM_PIPELINE_BINDING: value = GLint(context.getBoundProgramPipelineObjectID()); break;
    case GL_TRANSFORM_FEEDBACK_BINDING: value = GLint(context.getBoundTransformFeedbackObjectId()); break;
    case GL_TRANSFORM_FEEDBACK_PAUSED:
        value = context.getTransformFeedbackStatus() == IGlesContext::TFO_STATUS_PAUSED ? 1 : 0;
        break;
    case GL_TRANSFORM_FEEDBACK_ACTIVE:
        // Paused transform feedback still counts as active. In the paused state this query and the
        // one above both give 1; when inactive both give 0.
        value = context.getTransformFeedbackStatus() != IGlesContext::TFO_STATUS_INACTIVE ? 1 : 0;
        break;
    case GL_CONTEXT_FLAGS: {
        const auto platform = context.getEGLContext().getPlatformContextPtr();
        // The debug flag is reported for every context. It has the value 2, so the answer is 6 for
        // a robust platform context and 2 otherwise, including when there is no platform context.
        value = GL_CONTEXT_FLAG_DEBUG_BIT_KHR | (platform && platform->isRobust() ? 4 : 0);
        break;
    }
    case GL_DEBUG_NEXT_LOGGED_MESSAGE_LENGTH: {
        const khrdebug::IMessageStore& store = context.messageStore();
        // GL counts the terminating null in this length, hence the added one: an 11-character
        // message is answered as 12. An empty store gives 0, which cannot be mistaken for an empty
        // message, since that would give 1.
        value = store.numMessages() == 0 ? 0 : GLint(store.topmostMessageLength() + 1);
        break;
    }
    case GL_DEBUG_LOGGED_MESSAGES: value = GLint(context.messageStore().numMessages()); break;
    case GL_DEBUG_GROUP_STACK_DEPTH: value = GLint(context.messageStore().groupStackDepth()); break;
    // Framebuffer-dependent values.
    case GL_RED_BITS:
    case GL_GREEN_BITS:
    case GL_BLUE_BITS:
    case GL_ALPHA_BITS: {
        // For the default framebuffer the desktop driver is asked and writes its answer into
        // params directly. Application framebuffers are answered from their attachments.
        if (draw().getGLESid() == 0) {
            gl->glGetIntegerv(pname, params);
            break;
        }
        // Colour attachments of several formats have no one answer; the
        // first attachment's stands for them rather than nothing at all.
        _do_all_color_aps_of_read_fbo_use_the_same_internalformat(context, draw());
        // Colour attachment 0 supplies the size. The format check above affects the answer in no
        // way; its result is dropped and what remains of it are the reports about formats that
        // cannot be told.
        const IFramebufferAttachmentPoint* point = draw().getColorAttachment(0);
        value = pname == GL_RED_BITS     ? point->getRedSize()
                : pname == GL_GREEN_BITS ? point->getGreenSize()
                : pname == GL_BLUE_BITS  ? point->getBlueSize()
                                         : point->getAlphaSize();
        break;
    }
    case GL_DEPTH_BITS:
    case GL_STENCIL_BITS:
        if (draw().getGLESid() == 0) {
            gl->glGetIntegerv(pname, params);
        } else {
            value = pname == GL_DEPTH_BITS ? draw().getDepthAttachment()->getDepthSize()
                                           : draw().getStencilAttachment()->getStencilSize();
        }
        break;
    // Any nonzero sample count of the draw framebuffer gives 1; the count itself is not reported
    // here.
    case GL_SAMPLE_BUFFERS: value = draw().getNumSamples() != 0 ? 1 : 0; break;
    case GL_IMPLEMENTATION_COLOR_READ_FORMAT:
    case GL_IMPLEMENTATION_COLOR_READ_TYPE: {
        // Colour attachment 0 of the read framebuffer decides both answers, whichever read buffer
        // is selected.
        const GLenum format = read().getColorAttachment(0)->getComponentInternalFormat();
        const bool signedInteger = _shared_is_sized_internalformat_signed_integer(format);
        const bool unsignedInteger = _shared_is_sized_internalformat_unsigned_integer(format);
        if (pname == GL_IMPLEMENTATION_COLOR_READ_FORMAT) {
            // Integer formats need the integer transfer format, and signedness shows in the type
            // alone. GL_RGBA8UI gives GL_RGBA_INTEGER with GL_UNSIGNED_INT, GL_RGBA8I gives
            // GL_RGBA_INTEGER with GL_INT, and GL_RGBA8 gives GL_RGBA with GL_UNSIGNED_BYTE.
            value = signedInteger || unsignedInteger ? GL_RGBA_INTEGER : GL_RGBA;
        } else {
            value = signedInteger ? GL_INT : unsignedInteger ? GL_UNSIGNED_INT : GL_UNSIGNED_BYTE;
        }
        break;
    }
    case GL_READ_BUFFER: value = GLint(read().getReadBuffer()); break;
    case GL_MAX_SAMPLE_MASK_WORDS:
    case GL_SAMPLE_SHADING_OES:
    case GL_MIN_SAMPLE_SHADING_VALUE_OES:
    case GL_MAX_IMAGE_UNITS:
    case GL_MAX_VERTEX_SHADER_STORAGE_BLOCKS:
        gl->glGetIntegerv(pname, params);
        break;
    case GL_MIN_FRAGMENT_INTERPOLATION_OFFSET:
    case GL_MAX_FRAGMENT_INTERPOLATION_OFFSET:
    case GL_FRAGMENT_INTERPOLATION_OFFSET_BITS: {
        // Fetched as a float so that the truncation happens here and not by the driver's own
        // integer rounding: -0.5 becomes 0. The zero start value is the answer if the driver
        // writes nothing.
        GLfloat desktopValue = 0.0f;
        gl->glGetFloatv(pname, &desktopValue);
        value = truncated(desktopValue);
        break;
    }
    // Every catalogued name without a case in either switch ends up here and is treated as a draw
    // buffer. A new catalogue entry therefore needs a case in one of the two switches.
    default: {
        // GL_DRAW_BUFFER0 to GL_DRAW_BUFFER15.
        const GLint index = GLint(pname - GL_DRAW_BUFFER0);
        // GL_DRAW_BUFFER0 + 3 gives index 3, which must lie below both the context's limit and the
        // framebuffer's own count. A name below GL_DRAW_BUFFER0 gives a negative index, which
        // turns into a huge number as size_t and fails the second test.
        if (index >= limits().getMaxDrawBuffers() || size_t(index) >= draw().getNumDrawBuffers()) {
            VORN_REPORT(ERROR, context, 10099, MEDIUM,
                        "GLES: (%s %i) Requested pname [%d] corresponds to an index [%d] which exceeds "
                        "max_draw_buffers [%d]",
                        "glGetIntegerv", __LINE__, int(pname), index, limits().getMaxDrawBuffers());
            // A draw buffer beyond the limit is no state: refuse it as ES does.
            context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
            break;
        }
        value = GLint(draw().getDrawBuffer(size_t(index)));
        break;
    }
    }
}

} // namespace

// Runs its checks in a fixed order: the lock-free answer, then the null pointer, the unknown name,
// the too-old context and last the shared state. Each step relies on the earlier ones having
// returned.
void GLES32Api::glGetIntegerv(GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetIntegerv(pname=[0x%x] params=[%p])", __func__, __LINE__, pname,
               static_cast<void*>(params));
    IGlesContext& context = m_context;
    // The type is compared as a number, such as 30 or 31, both here and with the catalogue's
    // firstType.
    const int type = int(context.getType());
    const IntegerQueryEntry* entry = findIntegerQuery(pname);
    // The order of these conditions matters. The null tests come before anything is dereferenced,
    // and the version test keeps an older context from getting an answer to a name it does not
    // know.
    if (params != nullptr && entry != nullptr && type >= entry->firstType &&
        answerFromOwnState(context, pname, type, params)) {
        return;
    }
    // Held until the method returns, so bound objects stay in place while their names and sizes
    // are read. The reports and error records below also happen under it.
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    // A null pointer is noted as a notification and raises no GL error. This test comes before the
    // one for the name, so an unknown name with a null pointer is not refused either.
    if (params == nullptr) {
        VORN_REPORT(INFO, context, 9842, NOTIFICATION, "GLES: (%s %i) Params is null - doing nothing.", __func__,
                    __LINE__);
        return;
    }
    if (entry == nullptr) {
        if (type > 30) {
            // The desktop's fixed-index capability is never set: the
            // desktop's GL_PRIMITIVE_RESTART carries it out.
            if (pname == GL_PRIMITIVE_RESTART_FIXED_INDEX) {
                // Answered from the context's own mode, since asking the desktop for this name
                // would give the state of a switch that is not used.
                params[0] = context.isModeEnabled(IGlesContext::MODE_PRIMITIVE_RESTART_FIXED_INDEX) ? 1 : 0;
                return;
            }
            // The name is passed on unchanged and the driver writes straight into the caller's
            // array, so how many integers are written is up to the driver.
            context.glProxy()->glGetIntegerv(pname, params);
            return;
        }
        VORN_REPORT(ERROR, context, 12368, MEDIUM, "GLES: (%s %i) Unsupported enum for current context.", __func__,
                    __LINE__);
        context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    if (type < entry->firstType) {
        // The refusal text is a format string stored in the catalogue. takesPname has to match it:
        // a text with a third placeholder needs the name as an argument, and a wrong flag would
        // make the formatter read an argument that was not passed.
        if (entry->takesPname) {
            VORN_REPORT(ERROR, context, entry->messageId, MEDIUM, entry->refusal, __func__, __LINE__, int(pname));
        } else {
            VORN_REPORT(ERROR, context, entry->messageId, MEDIUM, entry->refusal, __func__, __LINE__);
        }
        context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    // From here on params is not null, the name is catalogued, the context is new enough and the
    // lock-free path has declined the name.
    answerFromSharedState(context, pname, params);
}

} // namespace gles
