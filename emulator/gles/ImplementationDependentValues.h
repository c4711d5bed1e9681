#pragma once
#include "gles/GLExtensionStringParser.h"
#include "gles/IImplementationDependentValues.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gles {

class ImplementationDependentValues : public IImplementationDependentValues {
public:
    // textureSize3dCheckedForGles20: whether an OpenGL ES 2.0 context checks
    // GL_MAX_3D_TEXTURE_SIZE against 256 too.
    explicit ImplementationDependentValues(bool textureSize3dCheckedForGles20);

    void reset(GLApiInterface& gl, IGlesContext& context, ContextType type, bool es2Compatibility) override;
    bool isMesaDriverUsed() const override { return m_mesa; }
    bool areAtiDriversUsed() const override { return m_ati; }
    bool detectMesa(GLApiInterface& gl);

    // One report of a limit below its minimum; reset writes them to the log
    // and the context's KHR_debug output.
    struct Report {
        int level; // log4cplus level
        uint32_t id;
        std::string text;
    };

    const GLfloat* getAliasedLineWidthRange() const override { return m_aliasedLineWidthRange; }
    const GLfloat* getAliasedPointSizeRange() const override { return m_aliasedPointSizeRange; }
    GLint getMax3dTextureSize() const override { return m_max3dTextureSize; }
    GLint getMaxArrayTextureLayers() const override { return m_maxArrayTextureLayers; }
    GLint getMaxColorAttachments() const override { return m_maxColorAttachments; }
    GLint getMaxCombinedTextureImageUnits() const override { return m_maxCombinedTextureImageUnits; }
    GLint getMaxCombinedUniformBlocks() const override { return m_maxCombinedUniformBlocks; }
    GLint getMaxCubeMapTextureSize() const override { return m_maxCubeMapTextureSize; }
    GLint getMaxDrawBuffers() const override { return m_maxDrawBuffers; }
    GLint getMaxElementIndex() const override { return m_maxElementIndex; }
    GLint getMaxElementsIndices() const override { return m_maxElementsIndices; }
    GLint getMaxElementsVertices() const override { return m_maxElementsVertices; }
    GLint getMaxFragmentInputComponents() const override { return m_maxFragmentInputComponents; }
    GLint getMaxFragmentUniformBlocks() const override { return m_maxFragmentUniformBlocks; }
    GLint getMaxFragmentUniformComponents() const override { return m_maxFragmentUniformComponents; }
    GLint getMaxFragmentUniformVectors() const override { return m_maxFragmentUniformVectors; }
    GLint getMaxProgramTexelOffset() const override { return m_maxProgramTexelOffset; }
    GLint getMaxRenderbufferSize() const override { return m_maxRenderbufferSize; }
    GLint getMaxSamples() const override { return m_maxSamples; }
    GLint64 getMaxServerWaitTimeout() const override { return m_maxServerWaitTimeout; }
    GLint getMaxTextureImageUnits() const override { return m_maxTextureImageUnits; }
    GLfloat getMaxTextureLodBias() const override { return m_maxTextureLodBias; }
    GLint getMaxTextureSize() const override { return m_maxTextureSize; }
    GLint getMaxTransformFeedbackInterleavedComponents() const override { return m_maxTransformFeedbackInterleavedComponents; }
    GLint getMaxTransformFeedbackSeparateAttribs() const override { return m_maxTransformFeedbackSeparateAttribs; }
    GLint getMaxTransformFeedbackSeparateComponents() const override { return m_maxTransformFeedbackSeparateComponents; }
    GLint64 getMaxUniformBlockSize() const override { return m_maxUniformBlockSize; }
    GLint getMaxUniformBufferBindings() const override { return m_maxUniformBufferBindings; }
    GLint getMaxShaderStorageBufferBindings() const override { return m_maxShaderStorageBufferBindings; }
    GLint getMaxAtomicCounterBufferBindings() const override { return m_maxAtomicCounterBufferBindings; }
    GLint getMaxVaryingComponents() const override { return m_maxVaryingComponents; }
    GLint getMaxVaryingVectors() const override { return m_maxVaryingVectors; }
    GLint getMaxVertexAttribs() const override { return m_maxVertexAttribs; }
    GLint getMaxVertexOutputComponents() const override { return m_maxVertexOutputComponents; }
    GLint getMaxVertexTextureImageUnits() const override { return m_maxVertexTextureImageUnits; }
    GLint getMaxVertexUniformBlocks() const override { return m_maxVertexUniformBlocks; }
    GLint getMaxVertexUniformComponents() const override { return m_maxVertexUniformComponents; }
    GLint getMaxVertexUniformVectors() const override { return m_maxVertexUniformVectors; }
    const GLint* getMaxViewportDims() const override { return m_maxViewportDims; }
    GLint getMinProgramTexelOffset() const override { return m_minProgramTexelOffset; }
    GLint getSamples() const override { return m_samples; }
    GLint getSubpixelBits() const override { return m_subpixelBits; }
    GLint getUniformBufferOffsetAlignment() const override { return m_uniformBufferOffsetAlignment; }
    const GLExtensionStringParser& getGLExtensions() const override { return m_gLExtensions; }
    const GLint* getMaxComputeWorkGroupCount() const override { return m_maxComputeWorkGroupCount; }
    GLint getMaxComputeWorkGroupInvocations() const override { return m_maxComputeWorkGroupInvocations; }
    const GLint* getMaxComputeWorkGroupSize() const override { return m_maxComputeWorkGroupSize; }
    GLint getMaxComputeAtomicCounterBuffers() const override { return m_maxComputeAtomicCounterBuffers; }
    GLint getMaxComputeUniformComponents() const override { return m_maxComputeUniformComponents; }
    GLint getMaxComputeUniformBlocks() const override { return m_maxComputeUniformBlocks; }
    GLint getMaxComputeImageUniforms() const override { return m_maxComputeImageUniforms; }
    GLint getMaxComputeTextureImageUnits() const override { return m_maxComputeTextureImageUnits; }
    GLint getMaxComputeAtomicCounters() const override { return m_maxComputeAtomicCounters; }
    GLint getMaxComputeSharedMemorySize() const override { return m_maxComputeSharedMemorySize; }
    GLint getMinProgramTextureGatherOffset() const override { return m_minProgramTextureGatherOffset; }
    GLint getMaxProgramTextureGatherOffset() const override { return m_maxProgramTextureGatherOffset; }
    GLint getMaxUniformLocations() const override { return m_maxUniformLocations; }
    GLint getMaxAtomicCounterBufferSize() const override { return m_maxAtomicCounterBufferSize; }
    GLint getMaxVertexAtomicCounters() const override { return m_maxVertexAtomicCounters; }
    GLint getMaxVertexAtomicCounterBuffers() const override { return m_maxVertexAtomicCounterBuffers; }
    GLint getMaxFragmentAtomicCounters() const override { return m_maxFragmentAtomicCounters; }
    GLint getMaxFragmentAtomicCounterBuffers() const override { return m_maxFragmentAtomicCounterBuffers; }
    GLint getMaxCombinedAtomicCounters() const override { return m_maxCombinedAtomicCounters; }
    GLint getMaxCombinedAtomicCounterBuffers() const override { return m_maxCombinedAtomicCounterBuffers; }
    GLint getMaxVertexShaderStorageBlocks() const override { return m_maxVertexShaderStorageBlocks; }
    GLint getMaxCombinedShaderStorageBlocks() const override { return m_maxCombinedShaderStorageBlocks; }
    GLint getMaxFragmentShaderStorageBlocks() const override { return m_maxFragmentShaderStorageBlocks; }
    GLint getShaderStorageBufferOffsetAlignment() const override { return m_shaderStorageBufferOffsetAlignment; }
    GLint64 getMaxShaderStorageBlockSize() const override { return m_maxShaderStorageBlockSize; }
    GLint getMaxComputeShaderStorageBlocks() const override { return m_maxComputeShaderStorageBlocks; }
    GLint getMaxCombinedShaderOutputResources() const override { return m_maxCombinedShaderOutputResources; }
    GLint getMaxFramebufferWidth() const override { return m_maxFramebufferWidth; }
    GLint getMaxFramebufferHeight() const override { return m_maxFramebufferHeight; }
    GLint getMaxFramebufferSamples() const override { return m_maxFramebufferSamples; }
    GLint getMaxVertexAttribBindings() const override { return m_maxVertexAttribBindings; }
    GLint getMaxVertexAttribRelativeOffset() const override { return m_maxVertexAttribRelativeOffset; }
    GLint getMaxVertexAttribStride() const override { return m_maxVertexAttribStride; }
    GLint getMaxVertexImageUniforms() const override { return m_maxVertexImageUniforms; }
    GLint getMaxFragmentImageUniforms() const override { return m_maxFragmentImageUniforms; }
    GLint getMaxCombinedImageUniforms() const override { return m_maxCombinedImageUniforms; }
    GLint getMaxImageUnits() const override { return m_maxImageUnits; }

private:
    // Limits are plain fields so that the checks can run from one table.
    bool m_texture3dFlag;
    bool m_ati = false;
    bool m_mesa = false;
    GLfloat m_aliasedLineWidthRange[2] = {0.0f, 0.0f};
    GLfloat m_aliasedPointSizeRange[2] = {0.0f, 0.0f};
    GLint m_max3dTextureSize = 0;
    GLint m_maxArrayTextureLayers = 0;
    GLint m_maxColorAttachments = 0;
    GLint m_maxCombinedTextureImageUnits = 0;
    GLint m_maxCombinedUniformBlocks = 0;
    GLint m_maxCubeMapTextureSize = 0;
    GLint m_maxDrawBuffers = 0;
    GLint m_maxElementIndex = 0;
    GLint m_maxElementsIndices = 0;
    GLint m_maxElementsVertices = 0;
    GLint m_maxFragmentInputComponents = 0;
    GLint m_maxFragmentUniformBlocks = 0;
    GLint m_maxFragmentUniformComponents = 0;
    GLint m_maxFragmentUniformVectors = 0;
    GLint m_maxProgramTexelOffset = 0;
    GLint m_maxRenderbufferSize = 0;
    GLint m_maxSamples = 0;
    GLint64 m_maxServerWaitTimeout = 0;
    GLint m_maxTextureImageUnits = 0;
    GLint m_maxTextureSize = 0;
    GLint m_maxTransformFeedbackInterleavedComponents = 0;
    GLfloat m_maxTextureLodBias = 0.0f;
    GLint m_maxTransformFeedbackSeparateAttribs = 0;
    GLint m_maxTransformFeedbackSeparateComponents = 0;
    GLint64 m_maxUniformBlockSize = 0;
    GLint m_maxUniformBufferBindings = 0;
    GLint m_maxShaderStorageBufferBindings = 0;
    GLint m_maxAtomicCounterBufferBindings = 0;
    GLint m_maxVaryingComponents = 0;
    GLint m_maxVaryingVectors = 0;
    GLint m_maxVertexAttribs = 0;
    GLint m_maxVertexOutputComponents = 0;
    GLint m_maxVertexTextureImageUnits = 0;
    GLint m_maxVertexUniformBlocks = 0;
    GLint m_maxVertexUniformComponents = 0;
    GLint m_maxVertexUniformVectors = 0;
    GLint m_maxViewportDims[2] = {0, 0};
    GLint m_minProgramTexelOffset = 0;
    GLint m_samples = 0;
    GLint m_subpixelBits = 0;
    GLint m_uniformBufferOffsetAlignment = 0;
    GLExtensionStringParser m_gLExtensions;
    GLint m_maxComputeWorkGroupCount[3] = {0, 0, 0};
    GLint m_maxComputeWorkGroupInvocations = 0;
    GLint m_maxComputeWorkGroupSize[3] = {0, 0, 0};
    GLint m_maxComputeAtomicCounterBuffers = 0;
    GLint m_maxComputeUniformComponents = 0;
    GLint m_maxComputeUniformBlocks = 0;
    GLint m_maxComputeImageUniforms = 0;
    GLint m_maxComputeTextureImageUnits = 0;
    GLint m_maxComputeAtomicCounters = 0;
    GLint m_maxComputeSharedMemorySize = 0;
    GLint m_minProgramTextureGatherOffset = 0;
    GLint m_maxProgramTextureGatherOffset = 0;
    GLint m_maxUniformLocations = 0;
    GLint m_maxAtomicCounterBufferSize = 0;
    GLint m_maxVertexAtomicCounters = 0;
    GLint m_maxVertexAtomicCounterBuffers = 0;
    GLint m_maxFragmentAtomicCounters = 0;
    GLint m_maxFragmentAtomicCounterBuffers = 0;
    GLint m_maxCombinedAtomicCounters = 0;
    GLint m_maxCombinedAtomicCounterBuffers = 0;
    GLint m_maxVertexShaderStorageBlocks = 0;
    GLint m_maxCombinedShaderStorageBlocks = 0;
    GLint m_maxFragmentShaderStorageBlocks = 0;
    GLint m_shaderStorageBufferOffsetAlignment = 0;
    GLint64 m_maxShaderStorageBlockSize = 0;
    GLint m_maxComputeShaderStorageBlocks = 0;
    GLint m_maxCombinedShaderOutputResources = 0;
    GLint m_maxFramebufferWidth = 0;
    GLint m_maxFramebufferHeight = 0;
    GLint m_maxFramebufferSamples = 0;
    GLint m_maxVertexAttribBindings = 0;
    GLint m_maxVertexAttribRelativeOffset = 0;
    GLint m_maxVertexAttribStride = 0;
    GLint m_maxVertexImageUniforms = 0;
    GLint m_maxFragmentImageUniforms = 0;
    GLint m_maxCombinedImageUniforms = 0;
    GLint m_maxImageUnits = 0;

    void clearQueriedLimits();
    void queryLimits(GLApiInterface& gl, ContextType type);
    void checkLimits(std::vector<Report>& reports, ContextType type, bool es2Compatibility);
};

} // namespace gles
