/*
 * Holds the state of one OpenGL ES context: capabilities, fixed-function values, bindings, the
 * objects that belong to a single context, and the proxy to the desktop library. ES entry points
 * read and change it through IGlesContext. The getters on the hottest paths are inline here and
 * read a field directly. What several contexts share is reached through m_sharedContext. Generic
 * buffer bindings are kept twice, in an owning map and in an array of plain pointers indexed by
 * slot, and the two have to change together. The proxy starts out null, so
 * initializeGLFunctionProxy has to run before desktop calls are made through it.
 */
#pragma once
#include "gl_error_proxy/GLErrorProxy.h"
#include "gles/ContextStateBlocks.h"
#include "gles/ErrorStack.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/SafeMemoryBlock.h"
#include "gles/entrypoints/glDrawShared.h"
#include "gles/khrdebug/DebugOutput.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace gles {

// Declared but not defined here, although m_limits owns one through a unique_ptr. The deleter
// needs the full type, so the constructor and destructor have to be defined where that type is
// known; a destructor defaulted inside the class would not compile.
class ImplementationDependentValues;
class SharedContext;

// Where contexts get the desktop interface that their error proxy wraps: the
// process's desktop library unless a test puts a recording interface there.
using NativeInterfaceSource = std::shared_ptr<GLApiInterface> (*)();
// nullptr restores the desktop library.
void setNativeInterfaceSource(NativeInterfaceSource source);

// The OpenGL ES context: one per EGL context.
class ContextImpl : public virtual IGlesContext {
public:
    // The EGL context is kept as a plain reference, so it must outlive this object. The share
    // group is kept by shared_ptr, so it lives at least as long as this context holds it.
    ContextImpl(egl::Context& eglContext, const std::shared_ptr<ISharedContext>& sharedContext, ContextType type);
    ~ContextImpl() override;
    // A copy would carry over m_targetBuffers and the two bound framebuffer pointers, which would
    // then point at objects held by the source context.
    ContextImpl(const ContextImpl&) = delete;
    ContextImpl& operator=(const ContextImpl&) = delete;

    GLES32ApiInterface& getGlesApi() override;
    khrdebug::IFilterControl& filterControl() override;
    khrdebug::IMessageStore& messageStore() override;
    const egl::Context& getEGLContext() const override;
    egl::Context& getEGLContext() override;
    // Final and inline, like the other getters below that the hottest entry
    // points read through GLES32Api's m_impl: plain field reads there.
    ContextType getType() const final { return m_type; }
    bool isCompatibleContext(const IGlesContext& other) const override;
    const IContextModifiers& getModifiers() const override;
    IContextModifiers& getModifiers() final;
    bool supportsExtension(Extension extension) const override;
    void setExtensionSupported(Extension extension, bool supported) override;
    // The range test has to come first, because shifting a 32-bit value by 32 or more is
    // undefined. A negative mode turns into a large number in the cast and is refused as well.
    // With the bits 101 set, mode 2 shifts down to 1 and is enabled, while mode 1 shifts down to
    // 10, whose lowest bit is 0. A new mode must have a value below 32, or it would always read as
    // disabled.
    bool isModeEnabled(Mode mode) const final { return uint32_t(mode) < 32 && (m_enabledModes >> mode & 1u); }
    void enableMode(Mode mode) override;
    void disableMode(Mode mode) override;
    const IBlendingInfo& getBlendingInfo() const override;
    IBlendingInfo& getBlendingInfo() override;
    const IPixelStoreProperties& getPixelStoreProperties() const override;
    IPixelStoreProperties& getPixelStoreProperties() override;
    // Returned by reference, so a character pointer taken from the string stays valid only until
    // m_activeExtensions is changed.
    const std::string& getActiveExtensions() const override;
    // The component indexes a four-element array in the order red, green, blue, alpha, so it has
    // to lie between 0 and 3.
    uint8_t getColorWriteMask(int component) const override;
    unsigned int getCullFaceMode() const override;
    unsigned int getDepthFunc() const override;
    uint32_t getDepthWriteMask() const override;
    unsigned int getFragmentShaderDerivativeHint() const override;
    unsigned int getFrontFace() const override;
    unsigned int getGenerateMipmapHint() const override;
    unsigned int getStencilBackFail() const override;
    unsigned int getStencilBackFunc() const override;
    unsigned int getStencilBackPassDepthFail() const override;
    unsigned int getStencilBackPassDepthPass() const override;
    uint32_t getStencilBackRef() const override;
    uint32_t getStencilBackValueMask() const override;
    uint32_t getStencilBackWritemask() const override;
    unsigned int getStencilFail() const override;
    unsigned int getStencilFunc() const override;
    unsigned int getStencilPassDepthFail() const override;
    unsigned int getStencilPassDepthPass() const override;
    uint32_t getStencilRef() const override;
    uint32_t getStencilValueMask() const override;
    uint32_t getStencilWritemask() const override;
    float getClearColor(int component) const override;
    float getDepthClear() const override;
    float getDepthRangeFar() const override;
    float getDepthRangeNear() const override;
    float getLineWidth() const override;
    float getPolygonOffsetFactor() const override;
    float getPolygonOffsetUnits() const override;
    float getSampleCoverageInvert() const override;
    float getSampleCoverageValue() const override;
    // The pairs for the scissor box and the viewport have two elements each, so the index in these
    // four getters is 0 or 1.
    float getScissorBoxSize(int index) const override;
    float getScissorBoxXY(int index) const override;
    float getViewportSize(int index) const override;
    float getViewportXY(int index) const override;
    int32_t getStencilClearValue() const override;
    void setClearColor(float red, float green, float blue, float alpha) override;
    void setColorWriteMask(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) override;
    void setCullFaceMode(unsigned int mode) override;
    void setDepthClear(float value) override;
    void setDepthFunc(unsigned int func) override;
    void setDepthRangeFar(float value) override;
    void setDepthRangeNear(float value) override;
    void setDepthWriteMask(uint32_t mask) override;
    void setFragmentShaderDerivativeHint(unsigned int hint) override;
    void setFrontFace(unsigned int mode) override;
    void setLineWidth(float width) override;
    void setGenerateMipmapHint(unsigned int hint) override;
    void setPolygonOffsetFactor(float factor) override;
    void setPolygonOffsetUnits(float units) override;
    void setSampleCoverageInvert(float invert) override;
    void setSampleCoverageValue(float value) override;
    void setScissorBoxXY(float x, float y) override;
    void setScissorBoxSize(float width, float height) override;
    void setStencilBackFail(unsigned int op) override;
    void setStencilBackFunc(unsigned int func) override;
    void setStencilBackPassDepthFail(unsigned int op) override;
    void setStencilBackPassDepthPass(unsigned int op) override;
    void setStencilBackRef(uint32_t ref) override;
    void setStencilBackValueMask(uint32_t mask) override;
    void setStencilBackWritemask(uint32_t mask) override;
    void setStencilClear(int32_t value) override;
    void setStencilFail(unsigned int op) override;
    void setStencilFunc(unsigned int func) override;
    void setStencilPassDepthFail(unsigned int op) override;
    void setStencilPassDepthPass(unsigned int op) override;
    void setStencilRef(uint32_t ref) override;
    void setStencilValueMask(uint32_t mask) override;
    void setStencilWritemask(uint32_t mask) override;
    void setViewportXY(float x, float y) override;
    void setViewportSize(float width, float height) override;
    bool hasPreviouslyBeenMadeCurrent() const override;
    void doOnMakeCurrent() override;
    // Fills m_glProxy. Until it has run, glProxy and errorProxy both give null, so a step that
    // queries the desktop library, such as reading limits or extensions through the proxy, has to
    // follow it.
    void initializeGLFunctionProxy() override;
    void checkAndEnableExtensions() override;
    void initializeContextSpecificData() override;
    void setPreviouslyBeenMadeCurrent() override;
    void updateImplementationDependentConstants() override;
    void doRelease() override;
    // Dereferences without a test, so m_errorStack must have been filled before the first call and
    // must not be emptied while calls can still arrive.
    OneElementErrorStack& getErrorStack() final { return *m_errorStack; }
    const IErrorStack& getErrorStack() const override;
    // Hands out a share in the proxy, which costs a reference count update but keeps it alive for
    // the caller. The raw pointer of glProxy is cheaper and is good only while m_glProxy holds the
    // same object.
    std::shared_ptr<GLApiInterface> getGLFunctionProxy() const override;
    GLApiInterface* glProxy() const final { return m_glProxy.get(); }
    // The same proxy by its own type (initializeGLFunctionProxy only ever
    // makes a GLErrorProxy), so that a call on it needs no vtable.
    GLErrorProxy* errorProxy() const { return static_cast<GLErrorProxy*>(m_glProxy.get()); }
    // Needs no test of its own: a static_cast of a null pointer stays null, so the result is null
    // exactly when no proxy has been made. The cast isn't checked at run time, so storing another
    // kind of GLApiInterface in m_glProxy would break each user of errorProxy.
    GLErrorProxy* errorProxyOrNull() const final { return errorProxy(); }
    const IImplementationDependentValues& getImplementationDependentConstants() const override;
    IImplementationDependentValues& getImplementationDependentConstants() override;
    // The reference allows assignment, but m_ownSharedContext is const and could not follow.
    // Putting another group in here would leave the two naming different groups.
    std::shared_ptr<ISharedContext>& getSharedContext() override;
    const ISharedContext& getSharedContext() const override;
    // The share group by its own type when it is the library's store (else
    // null), so that the hottest entry points reach its lock and objects
    // without virtual calls. The group never changes for a context.
    SharedContext* ownSharedContext() const { return m_ownSharedContext; }
    bool hasSiblingContexts() const override;
    bool isEGLEnabled() const override;
    void setEGLEnabled() override;
    std::shared_ptr<ITextureObject> getEGLImageDefaultTextureObject() const override;
    void setEGLImageDefaultTextureObject(std::shared_ptr<ITextureObject> texture) override;
    void clearEGLImageDefaultTextureObject() override;
    bool isEGLImageDefaultTextureBeingInitialized() const override;
    void setEGLImageDefaultTextureBeingInitialized() override;
    void resetGenericVertexAttributes() override;
    bool hasGenericVertexAttributeData(unsigned int index) const override;
    const std::unique_ptr<IGenericVertexAttributeData>& getGenericVertexAttributeData(unsigned int index) const override;
    const SafeMemoryBlock& getVertexAttributeDataBuffer() const override;
    SafeMemoryBlock& getVertexAttributeDataBuffer() override;
    unsigned int getBoundVertexArrayObjectId() const final { return m_boundVertexArrayObject; }
    void setBoundVertexArrayObjectId(unsigned int name) override;
    std::shared_ptr<IVertexArrayObject> getVertexArrayObject(unsigned int name) const override;
    // Lends the object without touching a reference count, unlike getVertexArrayObject. The
    // pointer must not be kept beyond the point where the object can be erased or replaced.
    IVertexArrayObject* findVertexArrayObject(unsigned int name) const override;
    void setVertexArrayObject(unsigned int name, const std::shared_ptr<IVertexArrayObject>& object) override;
    void releaseVertexArrayObjectBufferByGLESId(unsigned int bufferName) override;
    void eraseVertexArrayObjects(unsigned int name) override;
    void forEachVertexArrayObject(const VertexArrayVisitor& visit) const override;
    // The address of a member: never null, and valid for as long as the context exists.
    KeptDrawChecks* keptDrawChecks() override { return &m_keptDrawChecks; }
    void recreateSystemFBO() override;
    const ISystemFBO* getSystemFBO() const override;
    ISystemFBO* getSystemFBO() override;
    void unbindTextureFromFBOAttachmentPointByTextureID(unsigned int textureName) override;
    void areFramebuffersComplete() override;
    IFramebufferObject* addFramebufferObject(unsigned int glesName, unsigned int glName) override;
    unsigned int getFirstUnusedFramebufferObjectGLESid() const override;
    IFramebufferObject* getBoundDrawFramebuffer() final { return m_boundDrawFramebuffer; }
    const IFramebufferObject* getBoundDrawFramebuffer() const override;
    // Takes a reference, so there is no way to bind null. Leaving a framebuffer means binding
    // another one in its place. The draw and read bindings are separate, and both may name the
    // same object.
    void bindDrawFramebuffer(IFramebufferObject& framebuffer) final;
    IFramebufferObject* getBoundReadFramebuffer() final { return m_boundReadFramebuffer; }
    const IFramebufferObject* getBoundReadFramebuffer() const override;
    void bindReadFramebuffer(IFramebufferObject& framebuffer) final;
    IFramebufferObject* getFramebufferObject(unsigned int name) final;
    const IFramebufferObject* getFramebufferObject(unsigned int name) const override;
    void deleteFramebufferObject(IFramebufferObject& framebuffer) override;
    void forEachFramebufferObject(const FramebufferVisitor& visit) override;
    std::shared_ptr<IRenderbufferObject> getBoundRenderbuffer() const override;
    unsigned int getBoundRenderbufferGLESid() const override;
    void setBoundRenderbuffer(const std::shared_ptr<IRenderbufferObject>& renderbuffer) override;
    void resetTextureUnits() override;
    unsigned int getActiveTextureUnitIndex() const override;
    ITextureUnit& getActiveTextureUnit() override;
    const ITextureUnit& getActiveTextureUnit() const override;
    ITextureUnit& getTextureUnitData(unsigned int unit) override;
    const ITextureUnit& getTextureUnitData(unsigned int unit) const override;
    void setActiveTextureUnit(unsigned int unit) override;
    void releaseAllTextureUnitTextureTargetMappings(unsigned int textureName) override;
    bool isTextureUnit(unsigned int unit) const override;
    bool isTextureUnitEnum(unsigned int textureEnum) const override;
    void unbindSamplerObject(const std::shared_ptr<ISamplerObject>& sampler, bool erase) override;
    unsigned int getQueryTargetID(unsigned int target) const override;
    void setQueryTargetID(unsigned int target, unsigned int name) override;
    std::shared_ptr<IQueryObject> getQueryObject(unsigned int name) const override;
    void setQueryObject(unsigned int name, const std::shared_ptr<IQueryObject>& query) override;
    void eraseQueryObject(unsigned int name) override;
    unsigned int getBoundAtomicCounterObjectId() const override;
    void setBoundAtomicCounterObjectId(unsigned int name) override;
    std::shared_ptr<IAtomicCounterObject> getAtomicCounterObject(unsigned int name) const override;
    void setAtomicCounterObject(unsigned int name, const std::shared_ptr<IAtomicCounterObject>& object) override;
    void eraseAtomicCounterObject(unsigned int name) override;
    TransformFeedbackStatus getTransformFeedbackStatus() const override;
    unsigned int getTransformFeedbackOwnerProgramId() const override;
    void setTransformFeedbackOwnerProgramId(unsigned int program) override;
    unsigned int getBoundTransformFeedbackObjectId() const override;
    void setBoundTransformFeedbackObjectId(unsigned int name) override;
    std::shared_ptr<ITransformFeedbackObject> getTransformFeedbackObject(unsigned int name) const override;
    void setTransformFeedbackObject(unsigned int name, const std::shared_ptr<ITransformFeedbackObject>& object) override;
    // Owner program, primitive mode and status come together because glBeginTransformFeedback
    // settles all three at once. Pausing and resuming change the status alone, for which
    // setTransformFeedbackStatus is enough.
    void setTransformFeedbackState(unsigned int ownerProgram, unsigned int primitiveMode, TransformFeedbackStatus status) override;
    void setTransformFeedbackStatus(TransformFeedbackStatus status) override;
    void releaseTFOAttribBindingsByBindingPointGLESId(unsigned int bufferName) override;
    void eraseTransformFeedbackObject(unsigned int name) override;
    unsigned int getTransformFeedbackPrimitiveMode() const override;
    unsigned int getTransformFeedbackOperatingMode() const override;
    void setTransformFeedbackOperatingMode(unsigned int mode) override;
    bool isTFOProgramRelinkedWhileResumed() const override;
    void setTFOProgramRelinkedWhileResumedStatus(bool relinked) override;
    int32_t getTransformFeedbackNumberOfBindingPointsUsed() const override;
    void setTransformFeedbackNumberOfBindingPointsUsed(int32_t count) override;
    // Inline: the uniform setters ask on every call, and a program in use
    // answers without the pipeline.
    unsigned int getUsedProgramObjectID() const final
    {
        // A program set by glUseProgram takes precedence over a bound pipeline, as ES prescribes.
        // With program 5 in use and a pipeline bound, the answer is 5; the pipeline is consulted
        // only once m_usedProgram is back at 0.
        return m_usedProgram != 0 ? m_usedProgram : pipelineProgramInUse();
    }
    // The program of glUseProgram alone, 0 without one: for the uniform
    // setters' common path, which leaves the pipeline's to the full path.
    unsigned int usedProgramOfUseProgram() const { return m_usedProgram; }
    void setUsedProgramObjectID(unsigned int name) override;
    unsigned int getBoundProgramPipelineObjectID() const override;
    void setBoundProgramPipelineObjectID(unsigned int name) override;
    unsigned int getActiveShaderProgramObjectID() const override;
    void setActiveShaderProgramObjectID(unsigned int name) override;
    // Translates the application's name into the desktop library's, and the next method goes the
    // other way. Both kinds of name are plain unsigned integers, so the compiler won't notice when
    // one is passed for the other.
    unsigned int getBufferObjectGLId(unsigned int glesName) const override;
    unsigned int getBufferObjectGLESId(unsigned int glName) const override;
    std::shared_ptr<IBufferObject> getBufferObjectTargetBinding(unsigned int target) override;
    std::shared_ptr<IBufferObject> getBufferObjectTargetBinding(unsigned int target) const override;
    // Inline for the generic targets: uploads and buffer writes ask on every
    // call.
    // The slot of a target that a context of the type binds buffers to
    // directly (the generic targets), -1 for any other target; and the
    // buffer bound at a slot. One test of the target for the write paths
    // that check it and then look its buffer up.
    static int genericBufferSlot(ContextType type, unsigned int target)
    {
        // Vertex data first: the most frequent target leaves at once.
        if (target == 0x8892) // GL_ARRAY_BUFFER
            return 0;
        // Per slot, the highest context type that lacks the target.
        static constexpr int8_t lacking[kBufferTargetSlots] = {0, 0, 29, 29, 29, 30, 29, 29, 29, 30, 30, 30, 30};
        // GL_ARRAY_BUFFER has already returned, so the first entry of the table is not consulted;
        // its 0 keeps the positions in line with the slot numbers.
        const int slot = bufferTargetSlot(target);
        // The slot test must come first, since -1 is no index into the table. For a context type
        // of value 30, GL_UNIFORM_BUFFER has slot 4 and 30 > 29 holds, so the result is 4.
        // GL_DRAW_INDIRECT_BUFFER has slot 9, but 30 > 30 fails, so the result is -1, the same as
        // for an unknown target.
        return slot >= 0 && type > lacking[slot] ? slot : -1;
    }
    // Does no range check: the slot has to be a non-negative result of genericBufferSlot. A null
    // result means that nothing is bound there.
    IBufferObject* boundBufferAtSlot(int slot) const { return m_targetBuffers[slot]; }
    IBufferObject* findBufferObjectTargetBinding(unsigned int target) const final
    {
        const int slot = bufferTargetSlot(target);
        // Unlike genericBufferSlot, this ignores the context type, and -1 isn't an error here: it
        // only means that the target has no slot and has to be searched for in the map.
        return slot >= 0 ? m_targetBuffers[slot] : findBufferObjectTargetBindingInMap(target);
    }
    void setBufferObjectTargetBinding(unsigned int target, const std::shared_ptr<IBufferObject>& buffer) override;
    void releaseBufferObjectTargetBinding(unsigned int target) override;
    void releaseBufferObjectTargetBindingByGLESId(unsigned int bufferName) override;
    void resetAtomicCounterBindingPoints() override;
    std::shared_ptr<IIndexedBufferObjectBinding> getAtomicCounterBlockBindingPoint(unsigned int index) const override;
    void setAtomicCounterBlockBindingPoint(unsigned int index, const std::shared_ptr<IIndexedBufferObjectBinding>& binding) override;
    void resetShaderStorageBindingPoints() override;
    std::shared_ptr<IIndexedBufferObjectBinding> getShaderStorageBlockBindingPoint(unsigned int index) const override;
    void setShaderStorageBlockBindingPoint(unsigned int index, const std::shared_ptr<IIndexedBufferObjectBinding>& binding) override;
    unsigned int getBoundShaderStorageObjectId() const override;
    void setBoundShaderStorageObjectId(unsigned int name) override;
    std::shared_ptr<IShaderStorageObject> getShaderStorageObject(unsigned int name) const override;
    void setShaderStorageObject(unsigned int name, const std::shared_ptr<IShaderStorageObject>& object) override;
    void eraseShaderStorageObject(unsigned int name) override;
    void resetUniformBindingPoints() override;
    std::shared_ptr<IIndexedBufferObjectBinding> getUniformBlockBindingPoint(unsigned int index) const override;
    void setUniformBlockBindingPoint(unsigned int index, const std::shared_ptr<IIndexedBufferObjectBinding>& binding) override;
    ImageUnit& getImageUnit(unsigned int unit) override;
    // The array is taken by reference, so its length is part of the type, and passing a shorter
    // array or a bare pointer does not compile.
    void setPrimitiveBoundingBox(const float (&box)[8]) override;
    void getPrimitiveBoundingBox(float (&box)[8]) const override;

private:
    void giveBackBindingUsages();
    // The program in use through the bound pipeline, 0 when none.
    unsigned int pipelineProgramInUse() const;

    khrdebug::ContextDebugOutput m_debugOutput;
    egl::Context& m_eglContext;
    ContextType m_type;
    std::unique_ptr<IContextModifiers> m_modifiers;
    std::shared_ptr<ISharedContext> m_sharedContext;
    // Doesn't own the group; m_sharedContext does. That member is declared first and is therefore
    // initialised before this pointer and destroyed after it.
    SharedContext* const m_ownSharedContext;
    // Counted among the group's contexts: from construction until doRelease
    // (or destruction without one) lets it leave.
    bool m_inShareGroup = false;
    std::unique_ptr<ISystemFBO> m_systemFBO;
    std::shared_ptr<ITextureObject> m_eglImageDefaultTexture;
    bool m_eglImageDefaultTextureBeingInitialized = false;
    // Members are destroyed in reverse order of declaration, so the texture units, object maps and
    // framebuffers below go before this hold on the proxy does. Moving it further down would
    // change that.
    std::shared_ptr<GLApiInterface> m_glProxy;
    std::set<Extension> m_supportedExtensions;
    // Maps a query target to the name of the query set for it. The query objects themselves are in
    // m_queryObjects, keyed by name.
    std::map<unsigned int, unsigned int> m_activeQueries;
    // Each unit is allocated on its own, so a reference to a unit survives growth of the vector,
    // though not the replacement of that unit.
    std::vector<std::unique_ptr<ITextureUnit>> m_textureUnits;
    std::shared_ptr<IRenderbufferObject> m_boundRenderbuffer;
    unsigned int m_boundTransformFeedbackObject = 0;
    // Unlike most binding points, 0 here doesn't mean that nothing is bound: in ES it names the
    // default vertex array. The same holds for the transform feedback name above.
    unsigned int m_boundVertexArrayObject = 0;
    unsigned int m_usedProgram = 0;
    unsigned int m_boundProgramPipeline = 0;
    unsigned int m_boundAtomicCounterObject = 0;
    unsigned int m_boundShaderStorageObject = 0;
    unsigned int m_activeShaderProgram = 0;
    // Keyed by binding index, and separate from the generic binding of the same target. In GL,
    // glBindBufferBase changes both the indexed and the generic binding, while glBindBuffer
    // changes only the generic one. The two maps below follow the same scheme for their targets.
    std::map<unsigned int, std::shared_ptr<IIndexedBufferObjectBinding>> m_uniformBindingPoints;
    std::map<unsigned int, std::shared_ptr<IIndexedBufferObjectBinding>> m_shaderStorageBindingPoints;
    std::map<unsigned int, std::shared_ptr<IIndexedBufferObjectBinding>> m_atomicCounterBindingPoints;
    // The owning side of the buffer bindings: its shared_ptr keeps a bound buffer alive even after
    // other holders have dropped it.
    std::map<unsigned int, std::shared_ptr<IBufferObject>> m_bufferTargetBindings;
    // The generic targets' entries of the map, by slot (null when none):
    // the map holds the buffers, these only find them without a search.
    static constexpr int kBufferTargetSlots = 13;
    // The slot numbers are positions in m_targetBuffers and in the table of genericBufferSlot. A
    // new target needs a case here, a larger kBufferTargetSlots and an entry in that table. If the
    // entry were forgotten, it would be filled with 0, and every context type above 0 would accept
    // the target.
    static int bufferTargetSlot(unsigned int target)
    {
        switch (target) {
        case 0x8892: return 0;  // GL_ARRAY_BUFFER
        case 0x8893: return 1;  // GL_ELEMENT_ARRAY_BUFFER
        case 0x88EB: return 2;  // GL_PIXEL_PACK_BUFFER
        case 0x88EC: return 3;  // GL_PIXEL_UNPACK_BUFFER
        case 0x8A11: return 4;  // GL_UNIFORM_BUFFER
        case 0x8C2A: return 5;  // GL_TEXTURE_BUFFER
        case 0x8C8E: return 6;  // GL_TRANSFORM_FEEDBACK_BUFFER
        case 0x8F36: return 7;  // GL_COPY_READ_BUFFER
        case 0x8F37: return 8;  // GL_COPY_WRITE_BUFFER
        case 0x8F3F: return 9;  // GL_DRAW_INDIRECT_BUFFER
        case 0x90D2: return 10; // GL_SHADER_STORAGE_BUFFER
        case 0x90EE: return 11; // GL_DISPATCH_INDIRECT_BUFFER
        case 0x92C0: return 12; // GL_ATOMIC_COUNTER_BUFFER
        default: return -1;
        }
    }
    // Has to accompany each change of a map entry, including its removal, where null is passed.
    // Binding a buffer to GL_UNIFORM_BUFFER, for instance, sets the map entry and slot 4. If the
    // removal were not noted, slot 4 would still point at a buffer that may already have been
    // destroyed.
    void noteTargetBuffer(unsigned int target, IBufferObject* buffer)
    {
        const int slot = bufferTargetSlot(target);
        // Targets without a slot are skipped without harm, because lookups for them go to the map.
        if (slot >= 0)
            m_targetBuffers[slot] = buffer;
    }
    IBufferObject* findBufferObjectTargetBindingInMap(unsigned int target) const;
    // Starts with all slots null, matching the empty map.
    IBufferObject* m_targetBuffers[kBufferTargetSlots] = {};
    // ES doesn't share transform feedback objects, vertex arrays or queries between contexts. The
    // same name can therefore stand for different objects in two contexts of one group, which is
    // why these are looked up here.
    std::map<unsigned int, std::shared_ptr<ITransformFeedbackObject>> m_transformFeedbackObjects;
    std::map<unsigned int, std::shared_ptr<IAtomicCounterObject>> m_atomicCounterObjects;
    std::map<unsigned int, std::shared_ptr<IShaderStorageObject>> m_shaderStorageObjects;
    // The key is signed while the methods take unsigned names. The conversion keeps different
    // names apart, but a name from 0x80000000 upwards becomes negative: 0xFFFFFFFF is stored as -1
    // and sorts before 0.
    std::map<int32_t, std::shared_ptr<IVertexArrayObject>> m_vertexArrayObjects;
    std::map<unsigned int, std::shared_ptr<IQueryObject>> m_queryObjects;
    // The units lie directly in the vector, so resizing it invalidates references to them, unlike
    // with m_textureUnits.
    std::vector<ImageUnit> m_imageUnits;
    KeptDrawChecks m_keptDrawChecks;
    TransformFeedbackStatus m_transformFeedbackStatus = TFO_STATUS_INACTIVE;
    bool m_tfoProgramRelinkedWhileResumed = false;
    // The value 0 is also GL_POINTS, so it can't serve as a sign that no transform feedback is
    // running. m_transformFeedbackStatus tells that.
    unsigned int m_transformFeedbackPrimitiveMode = 0;
    unsigned int m_transformFeedbackOperatingMode = 0x8C8C; // GL_INTERLEAVED_ATTRIBS
    int32_t m_transformFeedbackBindingPointsUsed = 0;
    unsigned int m_transformFeedbackOwnerProgram = 0;
    bool m_previouslyMadeCurrent = false;
    std::unique_ptr<ImplementationDependentValues> m_limits;
    std::map<unsigned int, std::unique_ptr<IGenericVertexAttributeData>> m_genericVertexAttributes;
    // The ordered set of enabled modes as one bit per mode: switching a
    // capability is on the call path and must not allocate.
    uint32_t m_enabledModes = 1u << MODE_DITHER;
    unsigned int m_depthFunc = 0x0201; // GL_LESS
    std::string m_activeExtensions;
    unsigned int m_activeTextureUnit = 0;
    std::unique_ptr<IBlendingInfo> m_blendingInfo;
    std::unique_ptr<IPixelStoreProperties> m_pixelStore;

    // From here down, most defaults are the initial values that GL itself prescribes. A query made
    // before the application sets anything thus gives the right answer, and the record agrees with
    // a fresh desktop context. Initialisers send nothing to the driver, so changing one here alone
    // would make the two disagree.
    float m_clearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t m_colorWriteMask[4] = {1, 1, 1, 1};
    unsigned int m_cullFaceMode = 0x0405; // GL_BACK
    float m_depthClear = 1.0f;
    float m_depthRangeNear = 0.0f;
    float m_depthRangeFar = 1.0f;
    uint32_t m_depthWriteMask = 1;
    unsigned int m_fragmentShaderDerivativeHint = 0x1100; // GL_DONT_CARE
    unsigned int m_frontFace = 0x0901;                    // GL_CCW
    unsigned int m_generateMipmapHint = 0x1100;
    float m_lineWidth = 1.0f;
    float m_polygonOffsetFactor = 0.0f;
    float m_polygonOffsetUnits = 0.0f;
    float m_sampleCoverageValue = 1.0f;
    // A boolean in GL, kept as a float: 0.0 stands for GL_FALSE.
    float m_sampleCoverageInvert = 0.0f;
    // GL takes the first scissor box and viewport from the size of the surface that the context is
    // first made current with, so no constant would be right here. The zeros stand only until the
    // setters are called.
    float m_scissorBoxSize[2] = {0.0f, 0.0f};
    float m_scissorBoxXY[2] = {0.0f, 0.0f};
    unsigned int m_stencilBackFail = 0x1E00; // GL_KEEP
    unsigned int m_stencilBackFunc = 0x0207; // GL_ALWAYS
    // Stored unsigned although glStencilFunc takes a signed reference value: -1 arrives here as
    // 4294967295.
    uint32_t m_stencilBackRef = 0;
    unsigned int m_stencilBackPassDepthFail = 0x1E00;
    unsigned int m_stencilBackPassDepthPass = 0x1E00;
    // All bits set means that every stencil bit is written and compared, whatever the depth of the
    // stencil buffer.
    uint32_t m_stencilBackWritemask = 0xFFFFFFFFu;
    uint32_t m_stencilBackValueMask = 0xFFFFFFFFu;
    int32_t m_stencilClearValue = 0;
    unsigned int m_stencilFail = 0x1E00;
    unsigned int m_stencilFunc = 0x0207;
    unsigned int m_stencilPassDepthFail = 0x1E00;
    unsigned int m_stencilPassDepthPass = 0x1E00;
    uint32_t m_stencilRef = 0;
    uint32_t m_stencilValueMask = 0xFFFFFFFFu;
    uint32_t m_stencilWritemask = 0xFFFFFFFFu;
    SafeMemoryBlock m_vertexAttributeDataBuffer;
    float m_viewportXY[2] = {0.0f, 0.0f};
    float m_viewportSize[2] = {0.0f, 0.0f};

    bool m_eglEnabled = false;
    std::unique_ptr<OneElementErrorStack> m_errorStack;
    // Both pointers only borrow their framebuffer and are null until the first bind. An object
    // must not be destroyed while either still points to it, since the inline getters return them
    // unchecked.
    IFramebufferObject* m_boundDrawFramebuffer = nullptr;
    IFramebufferObject* m_boundReadFramebuffer = nullptr;
    FramebufferObjectContainer m_framebuffers;
    // Declared after nearly all the state, so in destruction the context lets go of its entry
    // points before that state is torn down.
    std::shared_ptr<GLES32ApiInterface> m_api;
    // Two corners of four coordinates each, in the argument order of glPrimitiveBoundingBox: the
    // minimum (-1, -1, -1, 1), then the maximum (1, 1, 1, 1). Together they span the whole clip
    // volume, which is the initial value in ES.
    float m_primitiveBoundingBox[8] = {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace gles
