/*
 * Presents the numeric limits of one context as read-only getters behind a single filling step,
 * reset. Until reset has run with a working driver proxy there is nothing meaningful to read.
 * Validation code compares arguments with these values, and queries report the same ones, so an
 * application is held to exactly the limits it was told. Most getters return a single number;
 * those that return a pointer expose a small array owned by the object.
 */
#pragma once
#include "gles/ContextType.h"
#include "gles/GLESTypes.h"

class GLApiInterface;
class GLExtensionStringParser;

namespace gles {

class IGlesContext;

// The implementation-dependent limits that one context reports and validates
// against: read from the desktop driver at the first make-current and raised
// to the OpenGL ES minimums of the context's version.
class IImplementationDependentValues {
public:
    virtual ~IImplementationDependentValues() = default;
    // The type selects which OpenGL ES minimums apply, so the same driver can yield different
    // limits for different context versions. For example, a driver value below the minimum is
    // replaced by the minimum, and a higher one is kept.
    virtual void reset(GLApiInterface& gl, IGlesContext& context, ContextType type, bool es2Compatibility) = 0;
    virtual bool isMesaDriverUsed() const = 0;
    virtual bool areAtiDriversUsed() const = 0;
    // Points to two floats, the smallest and the largest width; the point-size range has the same
    // form.
    virtual const GLfloat* getAliasedLineWidthRange() const = 0;
    virtual const GLfloat* getAliasedPointSizeRange() const = 0;
    virtual GLint getMax3dTextureSize() const = 0;
    virtual GLint getMaxArrayTextureLayers() const = 0;
    virtual GLint getMaxColorAttachments() const = 0;
    // glActiveTexture accepts GL_TEXTURE0 up to one below this count: 32 units allow GL_TEXTURE0
    // to GL_TEXTURE31.
    virtual GLint getMaxCombinedTextureImageUnits() const = 0;
    virtual GLint getMaxCombinedUniformBlocks() const = 0;
    virtual GLint getMaxCubeMapTextureSize() const = 0;
    virtual GLint getMaxDrawBuffers() const = 0;
    virtual GLint getMaxElementIndex() const = 0;
    virtual GLint getMaxElementsIndices() const = 0;
    virtual GLint getMaxElementsVertices() const = 0;
    virtual GLint getMaxFragmentInputComponents() const = 0;
    virtual GLint getMaxFragmentUniformBlocks() const = 0;
    virtual GLint getMaxFragmentUniformComponents() const = 0;
    // A vector is four components, so 4096 uniform components correspond to 1024 vectors. Keep the
    // two getters consistent when changing either.
    virtual GLint getMaxFragmentUniformVectors() const = 0;
    virtual GLint getMaxProgramTexelOffset() const = 0;
    virtual GLint getMaxRenderbufferSize() const = 0;
    virtual GLint getMaxSamples() const = 0;
    // Nanoseconds, hence 64 bits: a GLint would end at roughly 2.1 seconds.
    virtual GLint64 getMaxServerWaitTimeout() const = 0;
    virtual GLint getMaxTextureImageUnits() const = 0;
    virtual GLfloat getMaxTextureLodBias() const = 0;
    virtual GLint getMaxTextureSize() const = 0;
    virtual GLint getMaxTransformFeedbackInterleavedComponents() const = 0;
    virtual GLint getMaxTransformFeedbackSeparateAttribs() const = 0;
    virtual GLint getMaxTransformFeedbackSeparateComponents() const = 0;
    virtual GLint64 getMaxUniformBlockSize() const = 0;
    virtual GLint getMaxUniformBufferBindings() const = 0;
    virtual GLint getMaxShaderStorageBufferBindings() const = 0;
    virtual GLint getMaxAtomicCounterBufferBindings() const = 0;
    virtual GLint getMaxVaryingComponents() const = 0;
    virtual GLint getMaxVaryingVectors() const = 0;
    virtual GLint getMaxVertexAttribs() const = 0;
    virtual GLint getMaxVertexOutputComponents() const = 0;
    virtual GLint getMaxVertexTextureImageUnits() const = 0;
    virtual GLint getMaxVertexUniformBlocks() const = 0;
    virtual GLint getMaxVertexUniformComponents() const = 0;
    virtual GLint getMaxVertexUniformVectors() const = 0;
    // Two values, width and then height.
    virtual const GLint* getMaxViewportDims() const = 0;
    // Usually negative, and the lower end of an inclusive range whose upper end is
    // getMaxProgramTexelOffset: -8 and 7 allow both -8 and 7.
    virtual GLint getMinProgramTexelOffset() const = 0;
    // Unlike its neighbours this is no upper bound: GL_SAMPLES describes the framebuffer in use,
    // while getMaxSamples gives the limit.
    virtual GLint getSamples() const = 0;
    virtual GLint getSubpixelBits() const = 0;
    // A divisor, not a maximum. With 256, glBindBufferRange may start a uniform range at 512 but
    // not at 300.
    virtual GLint getUniformBufferOffsetAlignment() const = 0;
    virtual const GLExtensionStringParser& getGLExtensions() const = 0;
    virtual const GLint* getMaxComputeWorkGroupCount() const = 0;
    // Bounds the product of the three local sizes, in addition to the limit per axis: 128 x 128 x
    // 1 is 16384 invocations, even if each axis is within its own limit.
    virtual GLint getMaxComputeWorkGroupInvocations() const = 0;
    // Three values, for x, y and z, as with getMaxComputeWorkGroupCount.
    virtual const GLint* getMaxComputeWorkGroupSize() const = 0;
    virtual GLint getMaxComputeAtomicCounterBuffers() const = 0;
    virtual GLint getMaxComputeUniformComponents() const = 0;
    virtual GLint getMaxComputeUniformBlocks() const = 0;
    virtual GLint getMaxComputeImageUniforms() const = 0;
    virtual GLint getMaxComputeTextureImageUnits() const = 0;
    virtual GLint getMaxComputeAtomicCounters() const = 0;
    virtual GLint getMaxComputeSharedMemorySize() const = 0;
    virtual GLint getMinProgramTextureGatherOffset() const = 0;
    virtual GLint getMaxProgramTextureGatherOffset() const = 0;
    virtual GLint getMaxUniformLocations() const = 0;
    virtual GLint getMaxAtomicCounterBufferSize() const = 0;
    virtual GLint getMaxVertexAtomicCounters() const = 0;
    virtual GLint getMaxVertexAtomicCounterBuffers() const = 0;
    virtual GLint getMaxFragmentAtomicCounters() const = 0;
    virtual GLint getMaxFragmentAtomicCounterBuffers() const = 0;
    virtual GLint getMaxCombinedAtomicCounters() const = 0;
    virtual GLint getMaxCombinedAtomicCounterBuffers() const = 0;
    virtual GLint getMaxVertexShaderStorageBlocks() const = 0;
    virtual GLint getMaxCombinedShaderStorageBlocks() const = 0;
    virtual GLint getMaxFragmentShaderStorageBlocks() const = 0;
    // The same kind of divisor as the uniform one, but for shader-storage ranges; the two can
    // differ, so each target needs its own check.
    virtual GLint getShaderStorageBufferOffsetAlignment() const = 0;
    virtual GLint64 getMaxShaderStorageBlockSize() const = 0;
    virtual GLint getMaxComputeShaderStorageBlocks() const = 0;
    virtual GLint getMaxCombinedShaderOutputResources() const = 0;
    // Width, height and samples here bound the default sizes set by glFramebufferParameteri for
    // framebuffers without attachments.
    virtual GLint getMaxFramebufferWidth() const = 0;
    virtual GLint getMaxFramebufferHeight() const = 0;
    virtual GLint getMaxFramebufferSamples() const = 0;
    virtual GLint getMaxVertexAttribBindings() const = 0;
    virtual GLint getMaxVertexAttribRelativeOffset() const = 0;
    virtual GLint getMaxVertexAttribStride() const = 0;
    virtual GLint getMaxVertexImageUniforms() const = 0;
    virtual GLint getMaxFragmentImageUniforms() const = 0;
    virtual GLint getMaxCombinedImageUniforms() const = 0;
    // Image unit numbers passed to getImageUnit must lie below this count.
    virtual GLint getMaxImageUnits() const = 0;
};

} // namespace gles
