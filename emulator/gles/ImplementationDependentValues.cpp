/*
 * Works out the limits an emulated ES context reports from what the desktop driver answers to
 * glGet calls. reset() drives it in a fixed order: stored limits are cleared, the driver's strings
 * are searched for Mesa, the limits that fit the context type are queried, and checkLimits()
 * corrects those that miss the guarantees of that ES version. Corrections are collected as reports
 * during the check and logged by reset() once it is done. The vendor flag and the extension list
 * are filled in last. The results live in the object's members, which the steps read and overwrite
 * in turn.
 */
#include "gles/ImplementationDependentValues.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/LogAndPost.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace gles {

namespace {

// The messages are put together in checkLimits() but carry this name, because the check runs on
// behalf of reset(); __func__ would give the name of the helper instead.
const char* const FUNCTION_NAME = "reset";

// INFO: a report that says nothing is wrong (a limit the context never reads,
// a driver that offers more than guaranteed); its message keeps MEDIUM.
enum Level { FATAL = 50000, ERROR = 40000, WARNING = 30000, INFO = 20000 };

using Reports = std::vector<ImplementationDependentValues::Report>;

// Declared apart from its definition to carry the format attribute: argument 4 is the format and
// the values start at 5, so the compiler can match them. That is why callers cast floats to double
// and 64-bit values to long long.
void report(Reports& out, Level level, khrdebug::MessageId id, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Formats a message and appends it to the list without logging anything, which leaves the checking
// code free of the context that logging needs.
void report(Reports& out, Level level, khrdebug::MessageId id, const char* format, ...)
{
    // vsnprintf never writes past this buffer: a longer message is cut to 511 characters plus the
    // terminating null.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The report keeps its own copy of the text, since the buffer ends with this call.
    out.push_back({level, id, text});
}

// glGetString returns null when it fails, and strstr must not be given null, so a missing string
// simply counts as not containing the needle. The search is case-sensitive and finds the needle
// anywhere in the text, also inside a word.
bool containsText(const GLubyte* text, const char* needle)
{
    return text != nullptr && std::strstr(reinterpret_cast<const char*>(text), needle) != nullptr;
}

} // namespace

// The flag makes checkLimits() hold the 3D texture size of an ES 2.0 context to its minimum of
// 256; without it that row is checked from ES 3.0 on. It is set here and no reset changes it.
ImplementationDependentValues::ImplementationDependentValues(bool textureSize3dCheckedForGles20)
    : m_texture3dFlag(textureSize3dCheckedForGles20)
{
}

// One match among the renderer, vendor, version and shading language strings is enough, so a
// driver that names Mesa only in its version string is still recognised. A string that comes back
// null is skipped by containsText().
bool ImplementationDependentValues::detectMesa(GLApiInterface& gl)
{
    // All four strings are read before any is tested.
    const GLubyte* strings[] = {gl.glGetString(GL_RENDERER), gl.glGetString(GL_VENDOR),
                                gl.glGetString(GL_VERSION), gl.glGetString(GL_SHADING_LANGUAGE_VERSION)};
    for (const GLubyte* text : strings) {
        if (containsText(text, "Mesa")) {
            return true;
        }
    }
    return false;
}

// Needed before each query pass because glGet leaves its output untouched when the driver rejects
// a name, and because queryLimits() skips whole groups for older context types. Without it, an
// object reset from ES 3.1 to ES 2.0 would keep the compute limits of the earlier context. A field
// left at 0 is then raised by checkLimits() if a checked row guarantees more. A limit newly added
// to queryLimits() belongs here too.
void ImplementationDependentValues::clearQueriedLimits()
{
    // The image limits, the 3D-texture flag and the extension list survive.
    m_aliasedLineWidthRange[0] = m_aliasedLineWidthRange[1] = 0.0f;
    m_aliasedPointSizeRange[0] = m_aliasedPointSizeRange[1] = 0.0f;
    m_max3dTextureSize = m_maxArrayTextureLayers = m_maxColorAttachments = 0;
    m_maxCombinedTextureImageUnits = m_maxCombinedUniformBlocks = m_maxCubeMapTextureSize = 0;
    m_maxDrawBuffers = m_maxElementIndex = m_maxElementsIndices = m_maxElementsVertices = 0;
    m_maxFragmentInputComponents = m_maxFragmentUniformBlocks = m_maxFragmentUniformComponents = 0;
    m_maxFragmentUniformVectors = m_maxProgramTexelOffset = m_maxRenderbufferSize = m_maxSamples = 0;
    m_maxServerWaitTimeout = 0;
    m_maxTextureImageUnits = m_maxTextureSize = m_maxTransformFeedbackInterleavedComponents = 0;
    m_maxTextureLodBias = 0.0f;
    m_maxTransformFeedbackSeparateAttribs = m_maxTransformFeedbackSeparateComponents = 0;
    m_maxUniformBlockSize = 0;
    m_maxUniformBufferBindings = m_maxShaderStorageBufferBindings = m_maxAtomicCounterBufferBindings = 0;
    m_maxVaryingComponents = m_maxVaryingVectors = m_maxVertexAttribs = m_maxVertexOutputComponents = 0;
    m_maxVertexTextureImageUnits = m_maxVertexUniformBlocks = m_maxVertexUniformComponents = 0;
    m_maxVertexUniformVectors = 0;
    m_maxViewportDims[0] = m_maxViewportDims[1] = 0;
    m_minProgramTexelOffset = m_samples = m_subpixelBits = 0;
    // The neutral alignment is 1, not 0, as every offset is a multiple of 1. An ES 2.0 context
    // never queries this limit and so keeps the 1.
    m_uniformBufferOffsetAlignment = 1;
    // One element for each of the x, y and z axes.
    for (int i = 0; i < 3; ++i) {
        m_maxComputeWorkGroupCount[i] = 0;
        m_maxComputeWorkGroupSize[i] = 0;
    }
    m_maxComputeWorkGroupInvocations = m_maxComputeAtomicCounterBuffers = m_maxComputeUniformComponents = 0;
    m_maxComputeUniformBlocks = m_maxComputeImageUniforms = m_maxComputeTextureImageUnits = 0;
    m_maxComputeAtomicCounters = m_maxComputeSharedMemorySize = 0;
    m_minProgramTextureGatherOffset = m_maxProgramTextureGatherOffset = m_maxUniformLocations = 0;
    m_maxAtomicCounterBufferSize = m_maxVertexAtomicCounters = m_maxVertexAtomicCounterBuffers = 0;
    m_maxFragmentAtomicCounters = m_maxFragmentAtomicCounterBuffers = 0;
    m_maxCombinedAtomicCounters = m_maxCombinedAtomicCounterBuffers = 0;
    m_maxVertexShaderStorageBlocks = m_maxCombinedShaderStorageBlocks = m_maxFragmentShaderStorageBlocks = 0;
    m_shaderStorageBufferOffsetAlignment = 0;
    m_maxShaderStorageBlockSize = 0;
    m_maxComputeShaderStorageBlocks = m_maxCombinedShaderOutputResources = 0;
    m_maxFramebufferWidth = m_maxFramebufferHeight = m_maxFramebufferSamples = 0;
    m_maxVertexAttribBindings = m_maxVertexAttribRelativeOffset = m_maxVertexAttribStride = 0;
}

// Stores the driver's raw answers; correcting them is left to checkLimits(). The context type is
// compared as a number, and the groups add up: the first block is read for every type, a type
// above 29 adds the ES 3.0 limits, and one above 30 adds the ES 3.1 limits as well. The driver's
// context must be current, since glGet answers for the current context.
void ImplementationDependentValues::queryLimits(GLApiInterface& gl, ContextType type)
{
    // Writes two floats, the smallest and the largest width, so the member has to be an array of
    // at least two.
    gl.glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, m_aliasedLineWidthRange);
    gl.glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &m_max3dTextureSize);
    gl.glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &m_maxCombinedTextureImageUnits);
    gl.glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &m_maxCubeMapTextureSize);
    gl.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &m_maxRenderbufferSize);
    gl.glGetIntegerv(GL_MAX_SAMPLES, &m_maxSamples);
    gl.glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &m_maxTextureImageUnits);
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTextureSize);
    gl.glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &m_maxVertexAttribs);
    gl.glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &m_maxVertexTextureImageUnits);
    // Also a pair: the largest viewport width, then the largest height.
    gl.glGetIntegerv(GL_MAX_VIEWPORT_DIMS, m_maxViewportDims);
    // The desktop point size range, which is what the driver can draw.
    gl.glGetFloatv(GL_POINT_SIZE_RANGE, m_aliasedPointSizeRange);
    // Unlike the maximums around it, this value belongs to the framebuffer bound at the time of
    // the call, so it describes the state during the reset.
    gl.glGetIntegerv(GL_SAMPLES, &m_samples);
    gl.glGetIntegerv(GL_SUBPIXEL_BITS, &m_subpixelBits);

    // Names from this group are asked only for ES 3.1 and later. A driver without compute shaders
    // would answer them with GL_INVALID_ENUM and leave the fields at 0.
    if (type > 30) {
        // The work group limits are indexed state: glGetIntegeri_v returns one axis for each call,
        // whereas glGetIntegerv has no index to choose one with.
        for (GLuint i = 0; i < 3; ++i) {
            gl.glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, i, &m_maxComputeWorkGroupCount[i]);
        }
        gl.glGetIntegerv(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, &m_maxComputeWorkGroupInvocations);
        for (GLuint i = 0; i < 3; ++i) {
            gl.glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_SIZE, i, &m_maxComputeWorkGroupSize[i]);
        }
        gl.glGetIntegerv(GL_MAX_COMPUTE_ATOMIC_COUNTER_BUFFERS, &m_maxComputeAtomicCounterBuffers);
        gl.glGetIntegerv(GL_MAX_COMPUTE_UNIFORM_COMPONENTS, &m_maxComputeUniformComponents);
        gl.glGetIntegerv(GL_MAX_COMPUTE_UNIFORM_BLOCKS, &m_maxComputeUniformBlocks);
        gl.glGetIntegerv(GL_MAX_COMPUTE_IMAGE_UNIFORMS, &m_maxComputeImageUniforms);
        gl.glGetIntegerv(GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS, &m_maxComputeTextureImageUnits);
        gl.glGetIntegerv(GL_MAX_COMPUTE_ATOMIC_COUNTERS, &m_maxComputeAtomicCounters);
        gl.glGetIntegerv(GL_MAX_COMPUTE_SHARED_MEMORY_SIZE, &m_maxComputeSharedMemorySize);
        gl.glGetIntegerv(GL_MIN_PROGRAM_TEXTURE_GATHER_OFFSET, &m_minProgramTextureGatherOffset);
        gl.glGetIntegerv(GL_MAX_PROGRAM_TEXTURE_GATHER_OFFSET, &m_maxProgramTextureGatherOffset);
        gl.glGetIntegerv(GL_MAX_UNIFORM_LOCATIONS, &m_maxUniformLocations);
        gl.glGetIntegerv(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, &m_maxShaderStorageBufferBindings);
        gl.glGetIntegerv(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS, &m_maxAtomicCounterBufferBindings);
        gl.glGetIntegerv(GL_MAX_ATOMIC_COUNTER_BUFFER_SIZE, &m_maxAtomicCounterBufferSize);
        gl.glGetIntegerv(GL_MAX_VERTEX_ATOMIC_COUNTERS, &m_maxVertexAtomicCounters);
        gl.glGetIntegerv(GL_MAX_VERTEX_ATOMIC_COUNTER_BUFFERS, &m_maxVertexAtomicCounterBuffers);
        gl.glGetIntegerv(GL_MAX_FRAGMENT_ATOMIC_COUNTERS, &m_maxFragmentAtomicCounters);
        gl.glGetIntegerv(GL_MAX_FRAGMENT_ATOMIC_COUNTER_BUFFERS, &m_maxFragmentAtomicCounterBuffers);
        gl.glGetIntegerv(GL_MAX_COMBINED_ATOMIC_COUNTERS, &m_maxCombinedAtomicCounters);
        gl.glGetIntegerv(GL_MAX_COMBINED_ATOMIC_COUNTER_BUFFERS, &m_maxCombinedAtomicCounterBuffers);
        gl.glGetIntegerv(GL_MAX_VERTEX_SHADER_STORAGE_BLOCKS, &m_maxVertexShaderStorageBlocks);
        gl.glGetIntegerv(GL_MAX_COMBINED_SHADER_STORAGE_BLOCKS, &m_maxCombinedShaderStorageBlocks);
        gl.glGetIntegerv(GL_MAX_FRAGMENT_SHADER_STORAGE_BLOCKS, &m_maxFragmentShaderStorageBlocks);
        gl.glGetIntegerv(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT, &m_shaderStorageBufferOffsetAlignment);
        // Read through the 64-bit query because the block size a driver reports may exceed what a
        // GLint can hold. Its table row uses field64 for the same reason.
        gl.glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &m_maxShaderStorageBlockSize);
        gl.glGetIntegerv(GL_MAX_COMPUTE_SHADER_STORAGE_BLOCKS, &m_maxComputeShaderStorageBlocks);
        gl.glGetIntegerv(GL_MAX_COMBINED_SHADER_OUTPUT_RESOURCES, &m_maxCombinedShaderOutputResources);
        gl.glGetIntegerv(GL_MAX_FRAMEBUFFER_WIDTH, &m_maxFramebufferWidth);
        gl.glGetIntegerv(GL_MAX_FRAMEBUFFER_HEIGHT, &m_maxFramebufferHeight);
        gl.glGetIntegerv(GL_MAX_FRAMEBUFFER_SAMPLES, &m_maxFramebufferSamples);
        gl.glGetIntegerv(GL_MAX_VERTEX_ATTRIB_BINDINGS, &m_maxVertexAttribBindings);
        // This limit is not among those cleared before the query and has no row in checkLimits(),
        // so the driver's answer is reported as it stands, with no minimum applied.
        gl.glGetIntegerv(GL_MAX_IMAGE_UNITS, &m_maxImageUnits);
        gl.glGetIntegerv(GL_MAX_VERTEX_ATTRIB_RELATIVE_OFFSET, &m_maxVertexAttribRelativeOffset);
        // A constant, not a query: the driver's own stride limit plays no part. Contexts below ES
        // 3.1 keep the 0 from the clearing.
        m_maxVertexAttribStride = 2048;
    }
    // A separate test rather than an else of the one above, because an ES 3.1 or 3.2 context needs
    // both groups.
    if (type > 29) {
        gl.glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &m_maxVertexUniformVectors);
        gl.glGetIntegerv(GL_MAX_VARYING_VECTORS, &m_maxVaryingVectors);
        gl.glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_VECTORS, &m_maxFragmentUniformVectors);
        gl.glGetIntegerv(GL_MAX_FRAGMENT_INPUT_COMPONENTS, &m_maxFragmentInputComponents);
        gl.glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &m_maxArrayTextureLayers);
        gl.glGetIntegerv(GL_MAX_COMBINED_UNIFORM_BLOCKS, &m_maxCombinedUniformBlocks);
        gl.glGetIntegerv(GL_MAX_ELEMENTS_INDICES, &m_maxElementsIndices);
        gl.glGetIntegerv(GL_MAX_ELEMENTS_VERTICES, &m_maxElementsVertices);
        gl.glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_BLOCKS, &m_maxFragmentUniformBlocks);
        gl.glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, &m_maxFragmentUniformComponents);
        gl.glGetIntegerv(GL_MAX_PROGRAM_TEXEL_OFFSET, &m_maxProgramTexelOffset);
        // A 64-bit value too: the timeout is counted in nanoseconds, and a GLint would already
        // overflow at a little over two seconds.
        gl.glGetInteger64v(GL_MAX_SERVER_WAIT_TIMEOUT, &m_maxServerWaitTimeout);
        gl.glGetFloatv(GL_MAX_TEXTURE_LOD_BIAS, &m_maxTextureLodBias);
        gl.glGetIntegerv(GL_MAX_TRANSFORM_FEEDBACK_INTERLEAVED_COMPONENTS,
                         &m_maxTransformFeedbackInterleavedComponents);
        gl.glGetIntegerv(GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTRIBS, &m_maxTransformFeedbackSeparateAttribs);
        gl.glGetIntegerv(GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_COMPONENTS, &m_maxTransformFeedbackSeparateComponents);
        gl.glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &m_maxUniformBufferBindings);
        gl.glGetIntegerv(GL_MAX_VARYING_COMPONENTS, &m_maxVaryingComponents);
        gl.glGetIntegerv(GL_MAX_VERTEX_OUTPUT_COMPONENTS, &m_maxVertexOutputComponents);
        gl.glGetIntegerv(GL_MAX_VERTEX_UNIFORM_BLOCKS, &m_maxVertexUniformBlocks);
        gl.glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &m_maxVertexUniformComponents);
        gl.glGetIntegerv(GL_MIN_PROGRAM_TEXEL_OFFSET, &m_minProgramTexelOffset);
        gl.glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &m_uniformBufferOffsetAlignment);
        // Like the image unit count, these three are neither cleared beforehand nor raised to a
        // minimum afterwards.
        gl.glGetIntegerv(GL_MAX_VERTEX_IMAGE_UNIFORMS, &m_maxVertexImageUniforms);
        gl.glGetIntegerv(GL_MAX_FRAGMENT_IMAGE_UNIFORMS, &m_maxFragmentImageUniforms);
        gl.glGetIntegerv(GL_MAX_COMBINED_IMAGE_UNIFORMS, &m_maxCombinedImageUniforms);
        // From here on the values are fixed and the driver is not asked. A driver with 8 colour
        // attachments still yields 4, so contexts see the same number on every host.
        m_maxColorAttachments = 4;
        m_maxDrawBuffers = 4;
        // This is 2^24 - 1, the largest index that fits in 24 bits.
        m_maxElementIndex = 16777215;
        m_maxUniformBlockSize = 16384;
    } else {
        // An ES 2.0 context has a single colour attachment and a single draw buffer. Its uniform
        // block size stays at the cleared 0, as there are no uniform blocks in that version.
        m_maxColorAttachments = 1;
        m_maxDrawBuffers = 1;
        m_maxElementIndex = 0;
    }
}

// Walks one table row per limit, picks the minimum for the context's ES version, and lets the
// row's rule decide how the stored value is compared and corrected. A corrected value is written
// back into the member, so later readers see the guaranteed number and not the driver's. Each
// correction leaves a report, except where the RENDERBUFFER rule lowers a larger value. Rows run
// from top to bottom, and some depend on rows above them.
void ImplementationDependentValues::checkLimits(Reports& reports, ContextType type, bool es2Compatibility)
{
    using IDV = ImplementationDependentValues;

    // Which context types check a row, by the version that guarantees it.
    enum Scope { ALL, ES30, ES31 };
    // Selects the case of the switch below. Rules other than PLAIN exist where the value is not a
    // single integer, is computed from another limit, is forced to a fixed number or has a message
    // of its own.
    enum Rule {
        PLAIN,       // raise to the minimum with the row's tail
        RANGE,       // float pair that must contain the minimum
        WORK_GROUP,  // three-element compute limit
        VECTOR,      // derived from its component limit without ES2 compatibility
        RENDERBUFFER,
        LOD_BIAS,
        BINDINGS,    // plain, with its own text
    };
    // Chooses only the wording of the message of a PLAIN row, not how the value is corrected. The
    // other rules never look at it.
    enum Tail { TAIL_A, TAIL_B, TAIL_C, TAIL_D };
    // The three member pointers say where the value lives. A PLAIN row sets exactly one of field
    // and field64, as the check reads field64 if it is set and field otherwise. RANGE, WORK_GROUP
    // and LOD_BIAS rows leave all three null, because their cases name the members directly.
    struct Row {
        const char* name;
        Scope scope;
        Rule rule;
        // Wide and signed, since the column has to hold both the 134217728 of the storage block
        // size and the -8 of the lowest texel offset. A 0 stands in columns whose context type
        // does not check the row.
        int64_t minimum[3]; // ES 2.0, ES 3.0, ES 3.1 and 3.2
        khrdebug::MessageId id;
        Tail tail;
        GLint IDV::*field;
        GLint64 IDV::*field64;
        GLint IDV::*component; // for VECTOR rows
    };
    // Order matters for VECTOR rows: each must follow the row of its component limit, so that it
    // divides a value already raised to its minimum. The ids matter too, as the RANGE and
    // WORK_GROUP cases tell their two rows apart by id 10385 and 10514.
    static const Row rows[] = {
        {"GL_ALIASED_LINE_WIDTH_RANGE", ALL, RANGE, {1, 1, 1}, 10385, TAIL_A, nullptr, nullptr, nullptr},
        {"GL_ALIASED_POINT_SIZE_RANGE", ALL, RANGE, {1, 1, 1}, 10386, TAIL_A, nullptr, nullptr, nullptr},
        {"GL_MAX_3D_TEXTURE_SIZE", ES30, PLAIN, {256, 256, 256}, 10387, TAIL_A, &IDV::m_max3dTextureSize, nullptr, nullptr},
        {"GL_MAX_ARRAY_TEXTURE_LAYERS", ES30, PLAIN, {0, 256, 256}, 10388, TAIL_A, &IDV::m_maxArrayTextureLayers, nullptr, nullptr},
        {"GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS", ALL, PLAIN, {8, 32, 32}, 10498, TAIL_A, &IDV::m_maxCombinedTextureImageUnits, nullptr, nullptr},
        {"GL_MAX_COMBINED_UNIFORM_BLOCKS", ES30, PLAIN, {0, 24, 24}, 10499, TAIL_A, &IDV::m_maxCombinedUniformBlocks, nullptr, nullptr},
        {"GL_MAX_CUBE_MAP_TEXTURE_SIZE", ALL, PLAIN, {16, 2048, 2048}, 10517, TAIL_A, &IDV::m_maxCubeMapTextureSize, nullptr, nullptr},
        {"GL_MAX_COMPUTE_WORK_GROUP_COUNT", ES31, WORK_GROUP, {0, 0, 0}, 10514, TAIL_D, nullptr, nullptr, nullptr},
        {"GL_MAX_COMPUTE_WORK_GROUPS_SIZE", ES31, WORK_GROUP, {0, 0, 0}, 10516, TAIL_D, nullptr, nullptr, nullptr},
        {"GL_MAX_COMPUTE_ATOMIC_COUNTER_BUFFERS", ES31, PLAIN, {0, 0, 1}, 10500, TAIL_D, &IDV::m_maxComputeAtomicCounterBuffers, nullptr, nullptr},
        {"GL_MAX_COMPUTE_WORK_GROUP_INVOCARIONS", ES31, PLAIN, {0, 0, 128}, 10515, TAIL_D, &IDV::m_maxComputeWorkGroupInvocations, nullptr, nullptr},
        {"GL_MAX_COMPUTE_UNIFORM_COMPONENTS", ES31, PLAIN, {0, 0, 512}, 10513, TAIL_D, &IDV::m_maxComputeUniformComponents, nullptr, nullptr},
        {"GL_MAX_COMPUTE_UNIFORM_BLOCKS", ES31, PLAIN, {0, 0, 12}, 10512, TAIL_D, &IDV::m_maxComputeUniformBlocks, nullptr, nullptr},
        {"GL_MAX_COMPUTE_IMAGE_UNIFORMS", ES31, PLAIN, {0, 0, 4}, 10502, TAIL_D, &IDV::m_maxComputeImageUniforms, nullptr, nullptr},
        {"GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS", ES31, PLAIN, {0, 0, 16}, 10505, TAIL_D, &IDV::m_maxComputeTextureImageUnits, nullptr, nullptr},
        {"GL_MAX_COMPUTE_ATOMIC_COUNTERS", ES31, PLAIN, {0, 0, 8}, 10501, TAIL_D, &IDV::m_maxComputeAtomicCounters, nullptr, nullptr},
        {"GL_MAX_COMPUTE_SHARED_MEMORY_SIZE", ES31, PLAIN, {0, 0, 16384}, 10504, TAIL_D, &IDV::m_maxComputeSharedMemorySize, nullptr, nullptr},
        {"GL_MAX_FRAGMENT_INPUT_COMPONENTS", ES30, PLAIN, {0, 60, 60}, 10521, TAIL_A, &IDV::m_maxFragmentInputComponents, nullptr, nullptr},
        {"GL_MAX_FRAGMENT_UNIFORM_BLOCKS", ES30, PLAIN, {0, 12, 12}, 10529, TAIL_A, &IDV::m_maxFragmentUniformBlocks, nullptr, nullptr},
        {"GL_MAX_FRAGMENT_UNIFORM_COMPONENTS", ES30, PLAIN, {0, 896, 896}, 10530, TAIL_A, &IDV::m_maxFragmentUniformComponents, nullptr, nullptr},
        {"GL_MAX_FRAGMENT_UNIFORM_VECTORS", ALL, VECTOR, {16, 224, 224}, 10531, TAIL_A, &IDV::m_maxFragmentUniformVectors, nullptr, &IDV::m_maxFragmentUniformComponents},
        {"GL_MAX_PROGRAM_TEXEL_OFFSET", ES30, PLAIN, {0, 7, 7}, 10535, TAIL_A, &IDV::m_maxProgramTexelOffset, nullptr, nullptr},
        {"GL_MAX_RENDERBUFFER_SIZE", ALL, RENDERBUFFER, {8192, 8192, 8192}, 10537, TAIL_A, &IDV::m_maxRenderbufferSize, nullptr, nullptr},
        {"GL_MAX_SAMPLES", ES30, PLAIN, {0, 4, 4}, 10544, TAIL_A, &IDV::m_maxSamples, nullptr, nullptr},
        {"GL_MAX_TEXTURE_IMAGE_UNITS", ALL, PLAIN, {8, 16, 16}, 10548, TAIL_A, &IDV::m_maxTextureImageUnits, nullptr, nullptr},
        {"GL_MAX_TEXTURE_LOD_BIAS", ALL, LOD_BIAS, {0, 2, 2}, 10549, TAIL_A, nullptr, nullptr, nullptr},
        {"GL_MAX_TEXTURE_SIZE", ALL, PLAIN, {64, 2048, 2048}, 10550, TAIL_A, &IDV::m_maxTextureSize, nullptr, nullptr},
        {"GL_MAX_TRANSFORM_FEEDBACK_INTERLEAVED_COMPONENTS", ES30, PLAIN, {0, 64, 64}, 10551, TAIL_A, &IDV::m_maxTransformFeedbackInterleavedComponents, nullptr, nullptr},
        {"GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTRIBS", ES30, PLAIN, {0, 4, 4}, 10552, TAIL_A, &IDV::m_maxTransformFeedbackSeparateAttribs, nullptr, nullptr},
        {"GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_COMPONENTS", ES30, PLAIN, {0, 4, 4}, 10553, TAIL_A, &IDV::m_maxTransformFeedbackSeparateComponents, nullptr, nullptr},
        {"GL_MAX_UNIFORM_BUFFER_BINDINGS", ES30, PLAIN, {0, 24, 24}, 10561, TAIL_A, &IDV::m_maxUniformBufferBindings, nullptr, nullptr},
        {"GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS", ES31, BINDINGS, {0, 0, 8}, 10547, TAIL_A, &IDV::m_maxShaderStorageBufferBindings, nullptr, nullptr},
        {"GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS", ES31, BINDINGS, {0, 0, 1}, 10389, TAIL_A, &IDV::m_maxAtomicCounterBufferBindings, nullptr, nullptr},
        {"GL_MAX_VARYING_COMPONENTS", ES30, PLAIN, {0, 60, 60}, 10562, TAIL_A, &IDV::m_maxVaryingComponents, nullptr, nullptr},
        {"GL_MAX_VARYING_VECTORS", ALL, VECTOR, {8, 15, 15}, 10563, TAIL_A, &IDV::m_maxVaryingVectors, nullptr, &IDV::m_maxVaryingComponents},
        {"GL_MAX_VERTEX_ATTRIBS", ALL, PLAIN, {8, 16, 16}, 10568, TAIL_A, &IDV::m_maxVertexAttribs, nullptr, nullptr},
        {"GL_MAX_VERTEX_OUTPUT_COMPONENTS", ES30, PLAIN, {0, 64, 64}, 10569, TAIL_A, &IDV::m_maxVertexOutputComponents, nullptr, nullptr},
        {"GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS", ALL, PLAIN, {0, 16, 16}, 10577, TAIL_A, &IDV::m_maxVertexTextureImageUnits, nullptr, nullptr},
        {"GL_MAX_VERTEX_UNIFORM_BLOCKS", ES30, PLAIN, {0, 12, 12}, 10578, TAIL_A, &IDV::m_maxVertexUniformBlocks, nullptr, nullptr},
        {"GL_MAX_VERTEX_UNIFORM_COMPONENTS", ES30, PLAIN, {0, 1024, 1024}, 10579, TAIL_A, &IDV::m_maxVertexUniformComponents, nullptr, nullptr},
        {"GL_MAX_VERTEX_UNIFORM_VECTORS", ALL, VECTOR, {128, 256, 256}, 10580, TAIL_A, &IDV::m_maxVertexUniformVectors, nullptr, &IDV::m_maxVertexUniformComponents},
        {"GL_MIN_PROGRAM_TEXEL_OFFSET", ES30, PLAIN, {0, -8, -8}, 10581, TAIL_A, &IDV::m_minProgramTexelOffset, nullptr, nullptr},
        {"GL_SAMPLES", ALL, PLAIN, {0, 0, 0}, 10582, TAIL_B, &IDV::m_samples, nullptr, nullptr},
        {"GL_SUBPIXEL_BITS", ALL, PLAIN, {4, 4, 4}, 10584, TAIL_B, &IDV::m_subpixelBits, nullptr, nullptr},
        {"GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT", ES30, PLAIN, {0, 1, 1}, 10585, TAIL_B, &IDV::m_uniformBufferOffsetAlignment, nullptr, nullptr},
        {"GL_MAX_ATOMIC_COUNTER_BUFFER_SIZE", ES31, PLAIN, {0, 0, 32}, 10390, TAIL_C, &IDV::m_maxAtomicCounterBufferSize, nullptr, nullptr},
        {"GL_MAX_FRAGMENT_ATOMIC_COUNTER_BUFFERS", ES31, PLAIN, {0, 0, 0}, 10519, TAIL_C, &IDV::m_maxFragmentAtomicCounterBuffers, nullptr, nullptr},
        {"GL_MAX_FRAGMENT_ATOMIC_COUNTERS", ES31, PLAIN, {0, 0, 0}, 10520, TAIL_C, &IDV::m_maxFragmentAtomicCounters, nullptr, nullptr},
        {"GL_MAX_VERTEX_ATOMIC_COUNTER_BUFFERS", ES31, PLAIN, {0, 0, 0}, 10564, TAIL_C, &IDV::m_maxVertexAtomicCounterBuffers, nullptr, nullptr},
        {"GL_MAX_VERTEX_ATOMIC_COUNTERS", ES31, PLAIN, {0, 0, 0}, 10565, TAIL_C, &IDV::m_maxVertexAtomicCounters, nullptr, nullptr},
        {"GL_MAX_COMBINED_ATOMIC_COUNTER_BUFFERS", ES31, PLAIN, {0, 0, 1}, 10392, TAIL_C, &IDV::m_maxCombinedAtomicCounterBuffers, nullptr, nullptr},
        {"GL_MAX_COMBINED_ATOMIC_COUNTERS", ES31, PLAIN, {0, 0, 8}, 10393, TAIL_C, &IDV::m_maxCombinedAtomicCounters, nullptr, nullptr},
        {"GL_MAX_VERTEX_SHADER_STORAGE_BLOCKS", ES31, PLAIN, {0, 0, 0}, 10576, TAIL_C, &IDV::m_maxVertexShaderStorageBlocks, nullptr, nullptr},
        {"GL_MAX_COMBINED_SHADER_STORAGE_BLOCKS", ES31, PLAIN, {0, 0, 4}, 10497, TAIL_C, &IDV::m_maxCombinedShaderStorageBlocks, nullptr, nullptr},
        {"GL_MAX_FRAGMENT_SHADER_STORAGE_BLOCKS", ES31, PLAIN, {0, 0, 0}, 10528, TAIL_C, &IDV::m_maxFragmentShaderStorageBlocks, nullptr, nullptr},
        {"GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT", ES31, PLAIN, {0, 0, 256}, 10583, TAIL_C, &IDV::m_shaderStorageBufferOffsetAlignment, nullptr, nullptr},
        {"GL_MAX_SHADER_STORAGE_BLOCK_SIZE", ES31, PLAIN, {0, 0, 134217728}, 10546, TAIL_C, nullptr, &IDV::m_maxShaderStorageBlockSize, nullptr},
        {"GL_MAX_COMPUTE_SHADER_STORAGE_BLOCKS", ES31, PLAIN, {0, 0, 4}, 10503, TAIL_C, &IDV::m_maxComputeShaderStorageBlocks, nullptr, nullptr},
        {"GL_MAX_COMBINED_SHADER_OUTPUT_RESOURCES", ES31, PLAIN, {0, 0, 4}, 10496, TAIL_C, &IDV::m_maxCombinedShaderOutputResources, nullptr, nullptr},
        {"GL_MAX_FRAMEBUFFER_WIDTH", ES31, PLAIN, {0, 0, 2048}, 10534, TAIL_C, &IDV::m_maxFramebufferWidth, nullptr, nullptr},
        {"GL_MAX_FRAMEBUFFER_HEIGHT", ES31, PLAIN, {0, 0, 2048}, 10532, TAIL_C, &IDV::m_maxFramebufferHeight, nullptr, nullptr},
        {"GL_MAX_FRAMEBUFFER_SAMPLES", ES31, PLAIN, {0, 0, 4}, 10533, TAIL_C, &IDV::m_maxFramebufferSamples, nullptr, nullptr},
        {"GL_MAX_VERTEX_ATTRIB_BINDINGS", ES31, PLAIN, {0, 0, 16}, 10566, TAIL_C, &IDV::m_maxVertexAttribBindings, nullptr, nullptr},
        {"GL_MAX_VERTEX_ATTRIB_RELATIVE_OFFSET", ES31, PLAIN, {0, 0, 2047}, 10567, TAIL_C, &IDV::m_maxVertexAttribRelativeOffset, nullptr, nullptr},
    };
    // Kept outside the table because a row has one minimum for each version, whereas these have
    // one for each axis, and the third size differs from the other two.
    static const GLint workGroupCountMinimum[3] = {65535, 65535, 65535};
    static const GLint workGroupSizeMinimum[3] = {128, 128, 64};

    // Stays at -1 for a type the switch does not know. It must not be used as an index then, which
    // is what the recognised flag below ensures.
    int column = -1;
    switch (type) {
    case CONTEXT_TYPE_GLES20: column = 0; break;
    case CONTEXT_TYPE_GLES30: column = 1; break;
    case CONTEXT_TYPE_GLES31:
    case CONTEXT_TYPE_GLES32: column = 2; break;
    default:
        // Only the report is fatal; the function carries on, with 0 as the minimum that rows take
        // from the table and the work group arrays.
        report(reports, FATAL, 12327, "GLES: (%s %i) Unrecognized context type [%d]", FUNCTION_NAME, __LINE__,
               int(type));
        break;
    }
    const bool recognised = column >= 0;

    for (const Row& row : rows) {
        // The same thresholds as in queryLimits(), so a row is normally checked only if its limit
        // was queried. The exceptions are the vector limits, which are checked for ES 2.0 although
        // the driver was not asked for them.
        bool checked = row.scope == ALL || (row.scope == ES30 && type > 29) || (row.scope == ES31 && type > 30);
        // The one row whose scope can be widened. The 3D texture size is queried for every context
        // type, so a real answer is there to compare.
        if (row.field == &IDV::m_max3dTextureSize && type == CONTEXT_TYPE_GLES20 && m_texture3dFlag) {
            checked = true;
        }
        if (!checked) {
            continue;
        }
        // Read only after the scope test, and from column 0, 1 or 2. For ES 3.0, for example, the
        // GL_MAX_TEXTURE_SIZE row gives 2048, and for ES 2.0 it gives 64.
        const int64_t minimum = recognised ? row.minimum[column] : 0;

        switch (row.rule) {
        case RANGE: {
            // The member is chosen by id because the table's pointers are for single integers, not
            // for float pairs.
            GLfloat* range = row.id == 10385 ? m_aliasedLineWidthRange : m_aliasedPointSizeRange;
            const float min = float(minimum);
            // The minimum must lie inside the driver's range. With a minimum of 1, a range of
            // [0.5, 64] passes, while [2, 10] fails the first test and a cleared [0, 0] fails the
            // second.
            if (range[0] > min || min > range[1]) {
                if (row.id == 10385) {
                    report(reports, ERROR, row.id,
                           "GLES: (%s %i) Underlying GL's GL_ALIASED_LINE_WIDTH_RANGE parameter value [%f,%f] is out "
                           "of minimum scope than guaranteed by GL ES 3.0! [%f,%f]",
                           FUNCTION_NAME, __LINE__, double(range[0]), double(range[1]), double(min), double(min));
                } else {
                    report(reports, ERROR, row.id,
                           "GLES: (%s %i) Underlying GL's GL_ALIASED_POINT_SIZE_RANGE parameter value [%f,%f] is out "
                           "of minimum scope than guaranteed by GL ES 3.0! [%f, %f]",
                           FUNCTION_NAME, __LINE__, double(range[0]), double(range[1]), double(min), double(min));
                }
                // Both ends collapse to the minimum, so [2, 10] becomes [1, 1] and the driver's
                // upper end is given up. The report comes first because it prints the old range.
                range[0] = range[1] = min;
            }
            break;
        }
        case WORK_GROUP: {
            const bool count = row.id == 10514;
            GLint* values = count ? m_maxComputeWorkGroupCount : m_maxComputeWorkGroupSize;
            // Each axis is judged alone and may add its own report. A size of [128, 64, 64] is
            // reported at index 1 only and becomes [128, 128, 64].
            for (int i = 0; i < 3; ++i) {
                const GLint min = recognised ? (count ? workGroupCountMinimum[i] : workGroupSizeMinimum[i]) : 0;
                if (values[i] < min) {
                    report(reports, ERROR, row.id,
                           "GLES: (%s %i) Underlying GL's %s parameter value at index %d [%d] is lower than "
                           "guaranteed by GL ES3.1!",
                           FUNCTION_NAME, __LINE__, row.name, i, values[i]);
                    values[i] = min;
                }
            }
            break;
        }
        // A vector is four components, so without the extension an ES 3.x context gets a quarter
        // of its component limit: the guaranteed 896 fragment components give 224 vectors, and 60
        // varying components give 15, which match the minimums in the table. With the extension
        // the queried value is kept unless it is too low.
        case VECTOR: {
            GLint& value = this->*row.field;
            if (es2Compatibility) {
                // An ES 2.0 context always comes in here with the cleared 0, because queryLimits()
                // asks for these only from ES 3.0 on. Its vertex uniform vectors, for instance, go
                // from 0 to 128.
                if (minimum > value) {
                    // An ES 2.0 context never reads these, so its raise is by design.
                    report(reports, type == CONTEXT_TYPE_GLES20 ? INFO : ERROR, row.id,
                           "GLES: (%s %i) Underlying GL's %s parameter value [%d] is lower than guaranteed by GL "
                           "ES3.0! [%d]",
                           FUNCTION_NAME, __LINE__, row.name, value, int(minimum));
                    value = GLint(minimum);
                }
            } else {
                // Reported once for each VECTOR row that is checked, under one shared id and not
                // the row's own, since it concerns the driver and not a single limit.
                report(reports, WARNING, 10359,
                       "GLES: (%s %i) Underlying GL does not support ARB_ES2_compatibility extension.", FUNCTION_NAME,
                       __LINE__);
                // Without the extension the driver has no vector limits;
                // ES 3.x derives them from the component limits checked above.
                value = type == CONTEXT_TYPE_GLES20 ? GLint(minimum) : ((this->*row.component) >> 2);
            }
            break;
        }
        case RENDERBUFFER: {
            GLint& value = this->*row.field;
            // Only a value below 8192 is reported. The assignment that follows applies either way,
            // so a driver offering 4096 is raised with a report and one offering 16384 is lowered
            // silently.
            if (value <= 8191) {
                report(reports, ERROR, row.id,
                       "GLES: (%s %i) Underlying GL'S GL_MAX_RENDERBUFFER_SIZE parameter value [%d] is lower than "
                       "the one supported by Vorn driver (%d). Forcing anyway.",
                       FUNCTION_NAME, __LINE__, value, 8192);
            }
            value = 8192;
            break;
        }
        case LOD_BIAS: {
            const float min = float(minimum);
            // Compared as floats because the driver reports this limit as one. For ES 2.0 the
            // value was not queried and the minimum is 0, so nothing happens.
            if (min > m_maxTextureLodBias) {
                report(reports, ERROR, row.id,
                       "GLES: (%s %i) Underlying GL's GL_MAX_TEXTURE_LOD_BIAS parameter value [%f] is lower than "
                       "guaranteed by GL ES 3.0! [%f]",
                       FUNCTION_NAME, __LINE__, double(m_maxTextureLodBias), double(min));
                m_maxTextureLodBias = min;
            }
            break;
        }
        case BINDINGS: {
            GLint& value = this->*row.field;
            // The same comparison as for PLAIN rows; the rule is separate only for the text of its
            // message.
            if (minimum > value) {
                report(reports, ERROR, row.id,
                       "GLES: (%s %i) Underlying GL's %s parameter value [%d} is lower than guaranteed by GL ES3.1! "
                       "[%d]",
                       FUNCTION_NAME, __LINE__, row.name, value, int(minimum));
                value = GLint(minimum);
            }
            break;
        }
        case PLAIN: {
            // Widened to 64 bits so that one comparison serves both kinds of field.
            int64_t value = row.field64 ? this->*row.field64 : int64_t(this->*row.field);
            // Equal is enough. For ES 3.0 a texture size of 16384 stays and 1024 becomes 2048. The
            // lowest texel offset follows the same path: -8 stays, while -32 lies below the
            // minimum and is brought up to -8, which narrows what the context offers.
            if (minimum <= value) {
                break;
            }
            switch (row.tail) {
            case TAIL_A:
            case TAIL_B:
            case TAIL_C: {
                const char* tail = row.tail == TAIL_A ? "GL ES3.0!" : row.tail == TAIL_B ? "GL ES 3.0!" : "GL ES 3.1!";
                // Below a negative minimum (the lowest texel offset) a driver
                // offers more than guaranteed: nothing is wrong with it.
                report(reports, minimum < 0 ? INFO : ERROR, row.id,
                       "GLES: (%s %i) Underlying GL's %s parameter value [%lld] is lower than guaranteed by %s [%lld]",
                       FUNCTION_NAME, __LINE__, row.name, static_cast<long long>(value), tail,
                       static_cast<long long>(minimum));
                break;
            }
            // These rows leave the guaranteed value out of their message, so only the driver's
            // value is shown.
            case TAIL_D:
                report(reports, ERROR, row.id,
                       "GLES: (%s %i) Underlying GL's %s parameter value [%lld] is lower than guaranteed by GL ES3.1!",
                       FUNCTION_NAME, __LINE__, row.name, static_cast<long long>(value));
                break;
            }
            if (row.field64) {
                this->*row.field64 = minimum;
            } else {
                // The narrowing loses nothing: the rows that use a GLint field have minimums that
                // fit into 32 bits.
                this->*row.field = GLint(minimum);
            }
            break;
        }
        }
    }
    // Shaders also pass the offline compiler, which takes uniform locations
    // below 65535 and atomic counters within 32 bytes of their buffer: the
    // context reports the limits its shaders are held to.
    if (type > 30) {
        // Must come after the table, which only raises values. A driver that reports 98304
        // locations ends at 65535, while one that reports 1024 keeps it, as this limit has no row
        // and so no minimum.
        m_maxUniformLocations = std::min(m_maxUniformLocations, GLint(65535));
        // Together with the table's minimum of 32 this pins the size to exactly 32 bytes for ES
        // 3.1 and 3.2, room for eight 4-byte counters.
        m_maxAtomicCounterBufferSize = std::min(m_maxAtomicCounterBufferSize, GLint(32));
    }
}

// Can be run again on the same object, for another context type as well, since it starts by
// clearing. The gl interface must reach a current context, because every value comes from glGet
// and glGetString. The caller states whether the driver has ES2 compatibility; it is not looked up
// in the extension string, which is read only at the end.
void ImplementationDependentValues::reset(GLApiInterface& gl, IGlesContext& context, ContextType type,
                                          bool es2Compatibility)
{
    // Has to precede the query: done later it would wipe the answers, and left out it would let
    // old values pass for new ones.
    clearQueriedLimits();
    m_mesa = detectMesa(gl);
    queryLimits(gl, type);
    Reports reports;
    // By the time this returns, the members are already corrected; the loop below only tells of it
    // and changes no limit.
    checkLimits(reports, type, es2Compatibility);
    for (const Report& r : reports) {
        // Logged here so that each record names this function.
        if (r.level == FATAL) {
            // The level also settles the severity: HIGH for fatal, LOW for a warning, MEDIUM for
            // the other two. The text is already formatted, so it goes through "%s" and a percent
            // sign in it is not taken for a conversion.
            VORN_REPORT(FATAL, context, r.id, HIGH, "%s", r.text.c_str());
        } else if (r.level == WARNING) {
            VORN_REPORT(WARNING, context, r.id, LOW, "%s", r.text.c_str());
        } else if (r.level == INFO) {
            VORN_REPORT(INFO, context, r.id, MEDIUM, "%s", r.text.c_str());
        } else {
            VORN_REPORT(ERROR, context, r.id, MEDIUM, "%s", r.text.c_str());
        }
    }

    const GLubyte* vendor = gl.glGetString(GL_VENDOR);
    // The case-sensitive search matters here: a vendor string containing "Corporation" has the
    // same letters in lower case and does not set the flag.
    m_ati = containsText(vendor, "ATI");

    const GLubyte* extensions = gl.glGetString(GL_EXTENSIONS);
    // A null from glGetString is replaced before it reaches the parser, so the parser is always
    // given a valid string. The assignment replaces the list from an earlier reset as a whole.
    m_gLExtensions = GLExtensionStringParser(extensions ? reinterpret_cast<const char*>(extensions) : "");
}

} // namespace gles
