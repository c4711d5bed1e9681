#pragma once
// A context and limits for testing the object kinds without a desktop
// driver: every operation the objects do not use throws, the few they use
// are served by ObjectTestContext.
#include "gl_recording/RecordingGLApi.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISharedContext.h"
#include "gles/ISystemFBO.h"
#include "gles/IFramebufferObject.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace gles {
namespace test {

template <typename T>
[[noreturn]] T unused(const char* name)
{
    throw std::logic_error(std::string("not used by the object tests: ") + name);
}

// Limits by getter name; unset limits read 0.
class FakeLimits : public IImplementationDependentValues {
public:
    std::map<std::string, GLint> values;

    GLint limit(const char* name) const
    {
        auto it = values.find(name);
        return it == values.end() ? 0 : it->second;
    }

    void reset(GLApiInterface& gl, IGlesContext& context, ContextType type, bool es2Compatibility) override {}
    bool isMesaDriverUsed() const override { return {}; }
    bool areAtiDriversUsed() const override { return {}; }
    const GLfloat* getAliasedLineWidthRange() const override { return nullptr; }
    const GLfloat* getAliasedPointSizeRange() const override { return nullptr; }
    GLint getMax3dTextureSize() const override { return static_cast<GLint>(limit("getMax3dTextureSize")); }
    GLint getMaxArrayTextureLayers() const override { return static_cast<GLint>(limit("getMaxArrayTextureLayers")); }
    GLint getMaxColorAttachments() const override { return static_cast<GLint>(limit("getMaxColorAttachments")); }
    GLint getMaxCombinedTextureImageUnits() const override { return static_cast<GLint>(limit("getMaxCombinedTextureImageUnits")); }
    GLint getMaxCombinedUniformBlocks() const override { return static_cast<GLint>(limit("getMaxCombinedUniformBlocks")); }
    GLint getMaxCubeMapTextureSize() const override { return static_cast<GLint>(limit("getMaxCubeMapTextureSize")); }
    GLint getMaxDrawBuffers() const override { return static_cast<GLint>(limit("getMaxDrawBuffers")); }
    GLint getMaxElementIndex() const override { return static_cast<GLint>(limit("getMaxElementIndex")); }
    GLint getMaxElementsIndices() const override { return static_cast<GLint>(limit("getMaxElementsIndices")); }
    GLint getMaxElementsVertices() const override { return static_cast<GLint>(limit("getMaxElementsVertices")); }
    GLint getMaxFragmentInputComponents() const override { return static_cast<GLint>(limit("getMaxFragmentInputComponents")); }
    GLint getMaxFragmentUniformBlocks() const override { return static_cast<GLint>(limit("getMaxFragmentUniformBlocks")); }
    GLint getMaxFragmentUniformComponents() const override { return static_cast<GLint>(limit("getMaxFragmentUniformComponents")); }
    GLint getMaxFragmentUniformVectors() const override { return static_cast<GLint>(limit("getMaxFragmentUniformVectors")); }
    GLint getMaxProgramTexelOffset() const override { return static_cast<GLint>(limit("getMaxProgramTexelOffset")); }
    GLint getMaxRenderbufferSize() const override { return static_cast<GLint>(limit("getMaxRenderbufferSize")); }
    GLint getMaxSamples() const override { return static_cast<GLint>(limit("getMaxSamples")); }
    GLint64 getMaxServerWaitTimeout() const override { return static_cast<GLint64>(limit("getMaxServerWaitTimeout")); }
    GLint getMaxTextureImageUnits() const override { return static_cast<GLint>(limit("getMaxTextureImageUnits")); }
    GLfloat getMaxTextureLodBias() const override { return static_cast<GLfloat>(limit("getMaxTextureLodBias")); }
    GLint getMaxTextureSize() const override { return static_cast<GLint>(limit("getMaxTextureSize")); }
    GLint getMaxTransformFeedbackInterleavedComponents() const override { return static_cast<GLint>(limit("getMaxTransformFeedbackInterleavedComponents")); }
    GLint getMaxTransformFeedbackSeparateAttribs() const override { return static_cast<GLint>(limit("getMaxTransformFeedbackSeparateAttribs")); }
    GLint getMaxTransformFeedbackSeparateComponents() const override { return static_cast<GLint>(limit("getMaxTransformFeedbackSeparateComponents")); }
    GLint64 getMaxUniformBlockSize() const override { return static_cast<GLint64>(limit("getMaxUniformBlockSize")); }
    GLint getMaxUniformBufferBindings() const override { return static_cast<GLint>(limit("getMaxUniformBufferBindings")); }
    GLint getMaxShaderStorageBufferBindings() const override { return static_cast<GLint>(limit("getMaxShaderStorageBufferBindings")); }
    GLint getMaxAtomicCounterBufferBindings() const override { return static_cast<GLint>(limit("getMaxAtomicCounterBufferBindings")); }
    GLint getMaxVaryingComponents() const override { return static_cast<GLint>(limit("getMaxVaryingComponents")); }
    GLint getMaxVaryingVectors() const override { return static_cast<GLint>(limit("getMaxVaryingVectors")); }
    GLint getMaxVertexAttribs() const override { return static_cast<GLint>(limit("getMaxVertexAttribs")); }
    GLint getMaxVertexOutputComponents() const override { return static_cast<GLint>(limit("getMaxVertexOutputComponents")); }
    GLint getMaxVertexTextureImageUnits() const override { return static_cast<GLint>(limit("getMaxVertexTextureImageUnits")); }
    GLint getMaxVertexUniformBlocks() const override { return static_cast<GLint>(limit("getMaxVertexUniformBlocks")); }
    GLint getMaxVertexUniformComponents() const override { return static_cast<GLint>(limit("getMaxVertexUniformComponents")); }
    GLint getMaxVertexUniformVectors() const override { return static_cast<GLint>(limit("getMaxVertexUniformVectors")); }
    const GLint* getMaxViewportDims() const override { return nullptr; }
    GLint getMinProgramTexelOffset() const override { return static_cast<GLint>(limit("getMinProgramTexelOffset")); }
    GLint getSamples() const override { return static_cast<GLint>(limit("getSamples")); }
    GLint getSubpixelBits() const override { return static_cast<GLint>(limit("getSubpixelBits")); }
    GLint getUniformBufferOffsetAlignment() const override { return static_cast<GLint>(limit("getUniformBufferOffsetAlignment")); }
    const GLExtensionStringParser& getGLExtensions() const override { return unused<const GLExtensionStringParser&>("getGLExtensions"); }
    const GLint* getMaxComputeWorkGroupCount() const override { return nullptr; }
    GLint getMaxComputeWorkGroupInvocations() const override { return static_cast<GLint>(limit("getMaxComputeWorkGroupInvocations")); }
    const GLint* getMaxComputeWorkGroupSize() const override { return nullptr; }
    GLint getMaxComputeAtomicCounterBuffers() const override { return static_cast<GLint>(limit("getMaxComputeAtomicCounterBuffers")); }
    GLint getMaxComputeUniformComponents() const override { return static_cast<GLint>(limit("getMaxComputeUniformComponents")); }
    GLint getMaxComputeUniformBlocks() const override { return static_cast<GLint>(limit("getMaxComputeUniformBlocks")); }
    GLint getMaxComputeImageUniforms() const override { return static_cast<GLint>(limit("getMaxComputeImageUniforms")); }
    GLint getMaxComputeTextureImageUnits() const override { return static_cast<GLint>(limit("getMaxComputeTextureImageUnits")); }
    GLint getMaxComputeAtomicCounters() const override { return static_cast<GLint>(limit("getMaxComputeAtomicCounters")); }
    GLint getMaxComputeSharedMemorySize() const override { return static_cast<GLint>(limit("getMaxComputeSharedMemorySize")); }
    GLint getMinProgramTextureGatherOffset() const override { return static_cast<GLint>(limit("getMinProgramTextureGatherOffset")); }
    GLint getMaxProgramTextureGatherOffset() const override { return static_cast<GLint>(limit("getMaxProgramTextureGatherOffset")); }
    GLint getMaxUniformLocations() const override { return static_cast<GLint>(limit("getMaxUniformLocations")); }
    GLint getMaxAtomicCounterBufferSize() const override { return static_cast<GLint>(limit("getMaxAtomicCounterBufferSize")); }
    GLint getMaxVertexAtomicCounters() const override { return static_cast<GLint>(limit("getMaxVertexAtomicCounters")); }
    GLint getMaxVertexAtomicCounterBuffers() const override { return static_cast<GLint>(limit("getMaxVertexAtomicCounterBuffers")); }
    GLint getMaxFragmentAtomicCounters() const override { return static_cast<GLint>(limit("getMaxFragmentAtomicCounters")); }
    GLint getMaxFragmentAtomicCounterBuffers() const override { return static_cast<GLint>(limit("getMaxFragmentAtomicCounterBuffers")); }
    GLint getMaxCombinedAtomicCounters() const override { return static_cast<GLint>(limit("getMaxCombinedAtomicCounters")); }
    GLint getMaxCombinedAtomicCounterBuffers() const override { return static_cast<GLint>(limit("getMaxCombinedAtomicCounterBuffers")); }
    GLint getMaxVertexShaderStorageBlocks() const override { return static_cast<GLint>(limit("getMaxVertexShaderStorageBlocks")); }
    GLint getMaxCombinedShaderStorageBlocks() const override { return static_cast<GLint>(limit("getMaxCombinedShaderStorageBlocks")); }
    GLint getMaxFragmentShaderStorageBlocks() const override { return static_cast<GLint>(limit("getMaxFragmentShaderStorageBlocks")); }
    GLint getShaderStorageBufferOffsetAlignment() const override { return static_cast<GLint>(limit("getShaderStorageBufferOffsetAlignment")); }
    GLint64 getMaxShaderStorageBlockSize() const override { return static_cast<GLint64>(limit("getMaxShaderStorageBlockSize")); }
    GLint getMaxComputeShaderStorageBlocks() const override { return static_cast<GLint>(limit("getMaxComputeShaderStorageBlocks")); }
    GLint getMaxCombinedShaderOutputResources() const override { return static_cast<GLint>(limit("getMaxCombinedShaderOutputResources")); }
    GLint getMaxFramebufferWidth() const override { return static_cast<GLint>(limit("getMaxFramebufferWidth")); }
    GLint getMaxFramebufferHeight() const override { return static_cast<GLint>(limit("getMaxFramebufferHeight")); }
    GLint getMaxFramebufferSamples() const override { return static_cast<GLint>(limit("getMaxFramebufferSamples")); }
    GLint getMaxVertexAttribBindings() const override { return static_cast<GLint>(limit("getMaxVertexAttribBindings")); }
    GLint getMaxVertexAttribRelativeOffset() const override { return static_cast<GLint>(limit("getMaxVertexAttribRelativeOffset")); }
    GLint getMaxVertexAttribStride() const override { return static_cast<GLint>(limit("getMaxVertexAttribStride")); }
    GLint getMaxVertexImageUniforms() const override { return static_cast<GLint>(limit("getMaxVertexImageUniforms")); }
    GLint getMaxFragmentImageUniforms() const override { return static_cast<GLint>(limit("getMaxFragmentImageUniforms")); }
    GLint getMaxCombinedImageUniforms() const override { return static_cast<GLint>(limit("getMaxCombinedImageUniforms")); }
    GLint getMaxImageUnits() const override { return static_cast<GLint>(limit("getMaxImageUnits")); }
};

class FakeGlesContextBase : public IGlesContext {
public:
    GLES32ApiInterface& getGlesApi() override { return unused<GLES32ApiInterface&>("getGlesApi"); }
    khrdebug::IFilterControl& filterControl() override { return unused<khrdebug::IFilterControl&>("filterControl"); }
    khrdebug::IMessageStore& messageStore() override { return unused<khrdebug::IMessageStore&>("messageStore"); }
    const egl::Context& getEGLContext() const override { return unused<const egl::Context&>("getEGLContext"); }
    egl::Context& getEGLContext() override { return unused<egl::Context&>("getEGLContext"); }
    ContextType getType() const override { return {}; }
    bool isCompatibleContext(const IGlesContext& other) const override { return {}; }
    const IContextModifiers& getModifiers() const override { return unused<const IContextModifiers&>("getModifiers"); }
    IContextModifiers& getModifiers() override { return unused<IContextModifiers&>("getModifiers"); }
    bool supportsExtension(Extension extension) const override { return {}; }
    void setExtensionSupported(Extension extension, bool supported) override {}
    bool isModeEnabled(Mode mode) const override { return {}; }
    void enableMode(Mode mode) override {}
    void disableMode(Mode mode) override {}
    const IBlendingInfo& getBlendingInfo() const override { return unused<const IBlendingInfo&>("getBlendingInfo"); }
    IBlendingInfo& getBlendingInfo() override { return unused<IBlendingInfo&>("getBlendingInfo"); }
    const IPixelStoreProperties& getPixelStoreProperties() const override { return unused<const IPixelStoreProperties&>("getPixelStoreProperties"); }
    IPixelStoreProperties& getPixelStoreProperties() override { return unused<IPixelStoreProperties&>("getPixelStoreProperties"); }
    const std::string& getActiveExtensions() const override { return unused<const std::string&>("getActiveExtensions"); }
    uint8_t getColorWriteMask(int component) const override { return {}; }
    unsigned int getCullFaceMode() const override { return {}; }
    unsigned int getDepthFunc() const override { return {}; }
    uint32_t getDepthWriteMask() const override { return {}; }
    unsigned int getFragmentShaderDerivativeHint() const override { return {}; }
    unsigned int getFrontFace() const override { return {}; }
    unsigned int getGenerateMipmapHint() const override { return {}; }
    unsigned int getStencilBackFail() const override { return {}; }
    unsigned int getStencilBackFunc() const override { return {}; }
    unsigned int getStencilBackPassDepthFail() const override { return {}; }
    unsigned int getStencilBackPassDepthPass() const override { return {}; }
    uint32_t getStencilBackRef() const override { return {}; }
    uint32_t getStencilBackValueMask() const override { return {}; }
    uint32_t getStencilBackWritemask() const override { return {}; }
    unsigned int getStencilFail() const override { return {}; }
    unsigned int getStencilFunc() const override { return {}; }
    unsigned int getStencilPassDepthFail() const override { return {}; }
    unsigned int getStencilPassDepthPass() const override { return {}; }
    uint32_t getStencilRef() const override { return {}; }
    uint32_t getStencilValueMask() const override { return {}; }
    uint32_t getStencilWritemask() const override { return {}; }
    float getClearColor(int component) const override { return {}; }
    float getDepthClear() const override { return {}; }
    float getDepthRangeFar() const override { return {}; }
    float getDepthRangeNear() const override { return {}; }
    float getLineWidth() const override { return {}; }
    float getPolygonOffsetFactor() const override { return {}; }
    float getPolygonOffsetUnits() const override { return {}; }
    float getSampleCoverageInvert() const override { return {}; }
    float getSampleCoverageValue() const override { return {}; }
    float getScissorBoxSize(int index) const override { return {}; }
    float getScissorBoxXY(int index) const override { return {}; }
    float getViewportSize(int index) const override { return {}; }
    float getViewportXY(int index) const override { return {}; }
    int32_t getStencilClearValue() const override { return {}; }
    void setClearColor(float red, float green, float blue, float alpha) override {}
    void setColorWriteMask(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) override {}
    void setCullFaceMode(unsigned int mode) override {}
    void setDepthClear(float value) override {}
    void setDepthFunc(unsigned int func) override {}
    void setDepthRangeFar(float value) override {}
    void setDepthRangeNear(float value) override {}
    void setDepthWriteMask(uint32_t mask) override {}
    void setFragmentShaderDerivativeHint(unsigned int hint) override {}
    void setFrontFace(unsigned int mode) override {}
    void setLineWidth(float width) override {}
    void setGenerateMipmapHint(unsigned int hint) override {}
    void setPolygonOffsetFactor(float factor) override {}
    void setPolygonOffsetUnits(float units) override {}
    void setSampleCoverageInvert(float invert) override {}
    void setSampleCoverageValue(float value) override {}
    void setScissorBoxXY(float x, float y) override {}
    void setScissorBoxSize(float width, float height) override {}
    void setStencilBackFail(unsigned int op) override {}
    void setStencilBackFunc(unsigned int func) override {}
    void setStencilBackPassDepthFail(unsigned int op) override {}
    void setStencilBackPassDepthPass(unsigned int op) override {}
    void setStencilBackRef(uint32_t ref) override {}
    void setStencilBackValueMask(uint32_t mask) override {}
    void setStencilBackWritemask(uint32_t mask) override {}
    void setStencilClear(int32_t value) override {}
    void setStencilFail(unsigned int op) override {}
    void setStencilFunc(unsigned int func) override {}
    void setStencilPassDepthFail(unsigned int op) override {}
    void setStencilPassDepthPass(unsigned int op) override {}
    void setStencilRef(uint32_t ref) override {}
    void setStencilValueMask(uint32_t mask) override {}
    void setStencilWritemask(uint32_t mask) override {}
    void setViewportXY(float x, float y) override {}
    void setViewportSize(float width, float height) override {}
    bool hasPreviouslyBeenMadeCurrent() const override { return {}; }
    void doOnMakeCurrent() override {}
    void initializeGLFunctionProxy() override {}
    void checkAndEnableExtensions() override {}
    void initializeContextSpecificData() override {}
    void setPreviouslyBeenMadeCurrent() override {}
    void updateImplementationDependentConstants() override {}
    void doRelease() override {}
    IErrorStack& getErrorStack() override { return unused<IErrorStack&>("getErrorStack"); }
    const IErrorStack& getErrorStack() const override { return unused<const IErrorStack&>("getErrorStack"); }
    std::shared_ptr<GLApiInterface> getGLFunctionProxy() const override { return {}; }
    const IImplementationDependentValues& getImplementationDependentConstants() const override { return unused<const IImplementationDependentValues&>("getImplementationDependentConstants"); }
    IImplementationDependentValues& getImplementationDependentConstants() override { return unused<IImplementationDependentValues&>("getImplementationDependentConstants"); }
    std::shared_ptr<ISharedContext>& getSharedContext() override { return unused<std::shared_ptr<ISharedContext>&>("getSharedContext"); }
    const ISharedContext& getSharedContext() const override { return unused<const ISharedContext&>("getSharedContext"); }
    bool hasSiblingContexts() const override { return {}; }
    bool isEGLEnabled() const override { return {}; }
    void setEGLEnabled() override {}
    std::shared_ptr<ITextureObject> getEGLImageDefaultTextureObject() const override { return {}; }
    void setEGLImageDefaultTextureObject(std::shared_ptr<ITextureObject> texture) override {}
    void clearEGLImageDefaultTextureObject() override {}
    bool isEGLImageDefaultTextureBeingInitialized() const override { return {}; }
    void setEGLImageDefaultTextureBeingInitialized() override {}
    void resetGenericVertexAttributes() override {}
    bool hasGenericVertexAttributeData(unsigned int index) const override { return {}; }
    const std::unique_ptr<IGenericVertexAttributeData>& getGenericVertexAttributeData(unsigned int index) const override { return unused<const std::unique_ptr<IGenericVertexAttributeData>&>("getGenericVertexAttributeData"); }
    const SafeMemoryBlock& getVertexAttributeDataBuffer() const override { return unused<const SafeMemoryBlock&>("getVertexAttributeDataBuffer"); }
    SafeMemoryBlock& getVertexAttributeDataBuffer() override { return unused<SafeMemoryBlock&>("getVertexAttributeDataBuffer"); }
    unsigned int getBoundVertexArrayObjectId() const override { return {}; }
    void setBoundVertexArrayObjectId(unsigned int name) override {}
    std::shared_ptr<IVertexArrayObject> getVertexArrayObject(unsigned int name) const override { return {}; }
    void setVertexArrayObject(unsigned int name, const std::shared_ptr<IVertexArrayObject>& object) override {}
    void releaseVertexArrayObjectBufferByGLESId(unsigned int bufferName) override {}
    void eraseVertexArrayObjects(unsigned int name) override {}
    void forEachVertexArrayObject(const VertexArrayVisitor& visit) const override {}
    void recreateSystemFBO() override {}
    const ISystemFBO* getSystemFBO() const override { return nullptr; }
    ISystemFBO* getSystemFBO() override { return nullptr; }
    void unbindTextureFromFBOAttachmentPointByTextureID(unsigned int textureName) override {}
    void areFramebuffersComplete() override {}
    IFramebufferObject* addFramebufferObject(unsigned int glesName, unsigned int glName) override { return nullptr; }
    unsigned int getFirstUnusedFramebufferObjectGLESid() const override { return {}; }
    IFramebufferObject* getBoundDrawFramebuffer() override { return nullptr; }
    const IFramebufferObject* getBoundDrawFramebuffer() const override { return nullptr; }
    void bindDrawFramebuffer(IFramebufferObject& framebuffer) override {}
    IFramebufferObject* getBoundReadFramebuffer() override { return nullptr; }
    const IFramebufferObject* getBoundReadFramebuffer() const override { return nullptr; }
    void bindReadFramebuffer(IFramebufferObject& framebuffer) override {}
    IFramebufferObject* getFramebufferObject(unsigned int name) override { return nullptr; }
    const IFramebufferObject* getFramebufferObject(unsigned int name) const override { return nullptr; }
    void deleteFramebufferObject(IFramebufferObject& framebuffer) override {}
    void forEachFramebufferObject(const FramebufferVisitor& visit) override {}
    std::shared_ptr<IRenderbufferObject> getBoundRenderbuffer() const override { return {}; }
    unsigned int getBoundRenderbufferGLESid() const override { return {}; }
    void setBoundRenderbuffer(const std::shared_ptr<IRenderbufferObject>& renderbuffer) override {}
    void resetTextureUnits() override {}
    unsigned int getActiveTextureUnitIndex() const override { return {}; }
    ITextureUnit& getActiveTextureUnit() override { return unused<ITextureUnit&>("getActiveTextureUnit"); }
    const ITextureUnit& getActiveTextureUnit() const override { return unused<const ITextureUnit&>("getActiveTextureUnit"); }
    ITextureUnit& getTextureUnitData(unsigned int unit) override { return unused<ITextureUnit&>("getTextureUnitData"); }
    const ITextureUnit& getTextureUnitData(unsigned int unit) const override { return unused<const ITextureUnit&>("getTextureUnitData"); }
    void setActiveTextureUnit(unsigned int unit) override {}
    void releaseAllTextureUnitTextureTargetMappings(unsigned int textureName) override {}
    bool isTextureUnit(unsigned int unit) const override { return {}; }
    bool isTextureUnitEnum(unsigned int textureEnum) const override { return {}; }
    void unbindSamplerObject(const std::shared_ptr<ISamplerObject>& sampler, bool erase) override {}
    unsigned int getQueryTargetID(unsigned int target) const override { return {}; }
    void setQueryTargetID(unsigned int target, unsigned int name) override {}
    std::shared_ptr<IQueryObject> getQueryObject(unsigned int name) const override { return {}; }
    void setQueryObject(unsigned int name, const std::shared_ptr<IQueryObject>& query) override {}
    void eraseQueryObject(unsigned int name) override {}
    unsigned int getBoundAtomicCounterObjectId() const override { return {}; }
    void setBoundAtomicCounterObjectId(unsigned int name) override {}
    std::shared_ptr<IAtomicCounterObject> getAtomicCounterObject(unsigned int name) const override { return {}; }
    void setAtomicCounterObject(unsigned int name, const std::shared_ptr<IAtomicCounterObject>& object) override {}
    void eraseAtomicCounterObject(unsigned int name) override {}
    TransformFeedbackStatus getTransformFeedbackStatus() const override { return {}; }
    unsigned int getTransformFeedbackOwnerProgramId() const override { return {}; }
    void setTransformFeedbackOwnerProgramId(unsigned int program) override {}
    unsigned int getBoundTransformFeedbackObjectId() const override { return {}; }
    void setBoundTransformFeedbackObjectId(unsigned int name) override {}
    std::shared_ptr<ITransformFeedbackObject> getTransformFeedbackObject(unsigned int name) const override { return {}; }
    void setTransformFeedbackObject(unsigned int name, const std::shared_ptr<ITransformFeedbackObject>& object) override {}
    void setTransformFeedbackState(unsigned int ownerProgram, unsigned int primitiveMode, TransformFeedbackStatus status) override {}
    void setTransformFeedbackStatus(TransformFeedbackStatus status) override {}
    void releaseTFOAttribBindingsByBindingPointGLESId(unsigned int bufferName) override {}
    void eraseTransformFeedbackObject(unsigned int name) override {}
    unsigned int getTransformFeedbackPrimitiveMode() const override { return {}; }
    unsigned int getTransformFeedbackOperatingMode() const override { return {}; }
    void setTransformFeedbackOperatingMode(unsigned int mode) override {}
    bool isTFOProgramRelinkedWhileResumed() const override { return {}; }
    void setTFOProgramRelinkedWhileResumedStatus(bool relinked) override {}
    int32_t getTransformFeedbackNumberOfBindingPointsUsed() const override { return {}; }
    void setTransformFeedbackNumberOfBindingPointsUsed(int32_t count) override {}
    unsigned int getUsedProgramObjectID() const override { return {}; }
    void setUsedProgramObjectID(unsigned int name) override {}
    unsigned int getBoundProgramPipelineObjectID() const override { return {}; }
    void setBoundProgramPipelineObjectID(unsigned int name) override {}
    unsigned int getActiveShaderProgramObjectID() const override { return {}; }
    void setActiveShaderProgramObjectID(unsigned int name) override {}
    unsigned int getBufferObjectGLId(unsigned int glesName) const override { return {}; }
    unsigned int getBufferObjectGLESId(unsigned int glName) const override { return {}; }
    std::shared_ptr<IBufferObject> getBufferObjectTargetBinding(unsigned int target) override { return {}; }
    std::shared_ptr<IBufferObject> getBufferObjectTargetBinding(unsigned int target) const override { return {}; }
    void setBufferObjectTargetBinding(unsigned int target, const std::shared_ptr<IBufferObject>& buffer) override {}
    void releaseBufferObjectTargetBinding(unsigned int target) override {}
    void releaseBufferObjectTargetBindingByGLESId(unsigned int bufferName) override {}
    void resetAtomicCounterBindingPoints() override {}
    std::shared_ptr<IIndexedBufferObjectBinding> getAtomicCounterBlockBindingPoint(unsigned int index) const override { return {}; }
    void setAtomicCounterBlockBindingPoint(unsigned int index, const std::shared_ptr<IIndexedBufferObjectBinding>& binding) override {}
    void resetShaderStorageBindingPoints() override {}
    std::shared_ptr<IIndexedBufferObjectBinding> getShaderStorageBlockBindingPoint(unsigned int index) const override { return {}; }
    void setShaderStorageBlockBindingPoint(unsigned int index, const std::shared_ptr<IIndexedBufferObjectBinding>& binding) override {}
    unsigned int getBoundShaderStorageObjectId() const override { return {}; }
    void setBoundShaderStorageObjectId(unsigned int name) override {}
    std::shared_ptr<IShaderStorageObject> getShaderStorageObject(unsigned int name) const override { return {}; }
    void setShaderStorageObject(unsigned int name, const std::shared_ptr<IShaderStorageObject>& object) override {}
    void eraseShaderStorageObject(unsigned int name) override {}
    void resetUniformBindingPoints() override {}
    std::shared_ptr<IIndexedBufferObjectBinding> getUniformBlockBindingPoint(unsigned int index) const override { return {}; }
    void setUniformBlockBindingPoint(unsigned int index, const std::shared_ptr<IIndexedBufferObjectBinding>& binding) override {}
    ImageUnit& getImageUnit(unsigned int unit) override { return unused<ImageUnit&>("getImageUnit"); }
    void setPrimitiveBoundingBox(const float (&box)[8]) override {}
    void getPrimitiveBoundingBox(float (&box)[8]) const override {}
};

} // namespace test
} // namespace gles
