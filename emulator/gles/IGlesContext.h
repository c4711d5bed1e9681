/*
 * Gives the emulator one abstract view of everything a single OpenGL ES context remembers between
 * calls. A context comes out of create as a unique pointer, gets its driver proxy, capabilities
 * and limits at the first make-current, and is then read and changed by the entry points through
 * paired getters and setters. Objects live in tables keyed by name, while the current bindings are
 * kept apart from those tables, some as names and some as object pointers. Shared pointers carry
 * ownership; the raw-pointer variants for the draw path lean on the context or the binding still
 * holding the object, so they must not be kept across a change.
 */
#pragma once
#include "VornExport.h"
#include "gles/ContextType.h"
#include "gles/IGlesApiProvider.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// Declared but not defined here, which is enough because these types appear only behind pointers,
// references and shared_ptr. Code that calls into one of them has to include its definition
// itself.
class GLApiInterface;
class GLErrorProxy;
class SafeMemoryBlock;

namespace egl {
class Context;
}

namespace khrdebug {
class IFilterControl;
class IMessageStore;
}

namespace gles {

class IAtomicCounterObject;
class IBlendingInfo;
class IBufferObject;
class IContextModifiers;
class IErrorStack;
class IFramebufferObject;
class IGenericVertexAttributeData;
class IImplementationDependentValues;
class IIndexedBufferObjectBinding;
class IPixelStoreProperties;
class IQueryObject;
class IRenderbufferObject;
class ISamplerObject;
class IShaderStorageObject;
class ISharedContext;
class ISystemFBO;
class ITextureObject;
class ITextureUnit;
class ITransformFeedbackObject;
class IVertexArrayObject;
// Stays incomplete here; keptDrawChecks passes around nothing but a pointer to it, so its layout
// can change without touching this interface.
struct KeptDrawChecks;

// One image unit as glBindImageTexture sets it.
struct ImageUnit {
    // Name 0 means that no texture is bound to the unit. Together the defaults match the state
    // OpenGL ES gives an image unit before the first glBindImageTexture, so a fresh unit can be
    // queried without being set up.
    uint32_t textureName = 0;
    int32_t level = 0;
    uint8_t layered = 0;
    // OpenGL ES looks at this only when layered is 0; a layered binding exposes the whole level
    // and ignores the layer number.
    int32_t layer = 0;
    uint32_t access = 0x88B8;  // GL_READ_ONLY
    uint32_t format = 0x8236;  // GL_R32UI
};

// Thrown by doOnMakeCurrent when the desktop driver cannot serve the context
// at all (it misses functions of the needed level and reports neither a
// vendor nor a renderer). The context stays not made current; the EGL side
// turns this into a failed eglMakeCurrent instead of the process ending.
class HostDriverUnusableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The state of one OpenGL ES context: fixed-function values, bindings, the
// per-context objects and the lifecycle that the EGL context drives. The
// operations store what they are given; the entry points validate first.
class IGlesContext : public virtual IGlesApiProvider {
public:
    // Desktop capabilities probed at the first make-current.
    enum Extension : int32_t {
        // These are plain indices from 0 to 5, not GL enums. The enum is unscoped, so its names
        // land directly in IGlesContext and must not clash with those of the enums that follow.
        ES2_COMPATIBILITY = 0,
        GET_PROGRAM_BINARY = 1,
        INTERNALFORMAT_QUERY = 2,
        TEXTURE_STORAGE = 3,
        TRANSFORM_FEEDBACK2 = 4,
        MULTISAMPLED_RENDER_TO_TEXTURE = 5,
    };

    // Capabilities of the enabled set (glEnable/glDisable).
    enum Mode : int32_t {
        // With this mode on, the largest value of the index type restarts the primitive, for
        // example 65535 for GL_UNSIGNED_SHORT. Unlike desktop primitive restart, the application
        // cannot choose the index.
        MODE_PRIMITIVE_RESTART_FIXED_INDEX = 0,
        MODE_CULL_FACE = 1,
        MODE_BLEND = 2,
        // The one capability in this list that OpenGL ES starts out enabled; the others start
        // disabled. An initial state that clears them all alike would report the wrong answer for
        // GL_DITHER.
        MODE_DITHER = 3,
        MODE_STENCIL_TEST = 4,
        MODE_DEPTH_TEST = 5,
        MODE_SCISSOR_TEST = 6,
        MODE_POLYGON_OFFSET_FILL = 7,
        MODE_SAMPLE_ALPHA_TO_COVERAGE = 8,
        MODE_SAMPLE_COVERAGE = 9,
        MODE_RASTERIZER_DISCARD = 10,
        MODE_SAMPLE_MASK = 11,
        MODE_SAMPLE_SHADING = 12,
    };

    enum TransformFeedbackStatus : int32_t {
        // Must remain 0: SetAsideFeedbackOperation stores its status as a plain int32_t that
        // starts at 0, and takeSetAsideOperation reports 0 when nothing was set aside.
        TFO_STATUS_INACTIVE = 0,
        TFO_STATUS_ACTIVE = 1,
        TFO_STATUS_PAUSED = 2,
    };

    using VertexArrayVisitor = std::function<bool(unsigned int, const std::shared_ptr<IVertexArrayObject>&)>;
    using FramebufferVisitor = std::function<bool(IFramebufferObject&)>;

    // Makes a context; with a share context it joins that context's share
    // group, otherwise it starts a new one.
    VORN_EXPORT static std::unique_ptr<IGlesContext> create(egl::Context& eglContext,
                                                            const std::unique_ptr<IGlesContext>& shareContext,
                                                            ContextType type);

    // Deleting through the unique_ptr that create returns reaches the derived class because the
    // destructor is virtual. IGlesApiProvider is a virtual base, so getting from a provider back
    // to its context takes a dynamic_cast; static_cast does not compile.
    ~IGlesContext() override = default;

    // API object and debug output
    virtual khrdebug::IFilterControl& filterControl() = 0;
    virtual khrdebug::IMessageStore& messageStore() = 0;

    // Identity
    virtual const egl::Context& getEGLContext() const = 0;
    // Overload resolution picks this one on a non-const context and the read-only one on a const
    // context. The same pairing recurs for the state blocks, framebuffers and texture units.
    virtual egl::Context& getEGLContext() = 0;
    virtual ContextType getType() const = 0;
    virtual bool isCompatibleContext(const IGlesContext& other) const = 0;
    virtual const IContextModifiers& getModifiers() const = 0;
    virtual IContextModifiers& getModifiers() = 0;

    // Capabilities and modes
    virtual bool supportsExtension(Extension extension) const = 0;
    virtual void setExtensionSupported(Extension extension, bool supported) = 0;
    virtual bool isModeEnabled(Mode mode) const = 0;
    // Takes a Mode, so an entry point translates the GL capability first: GL_BLEND, 0x0BE2,
    // becomes MODE_BLEND, 2. Passing the GL number directly does not compile, as integers do not
    // convert to an enum implicitly.
    virtual void enableMode(Mode mode) = 0;
    virtual void disableMode(Mode mode) = 0;

    // State blocks and extension string
    virtual const IBlendingInfo& getBlendingInfo() const = 0;
    virtual IBlendingInfo& getBlendingInfo() = 0;
    virtual const IPixelStoreProperties& getPixelStoreProperties() const = 0;
    virtual IPixelStoreProperties& getPixelStoreProperties() = 0;
    virtual const std::string& getActiveExtensions() const = 0;

    // State getters
    virtual uint8_t getColorWriteMask(int component) const = 0;
    virtual unsigned int getCullFaceMode() const = 0;
    virtual unsigned int getDepthFunc() const = 0;
    virtual uint32_t getDepthWriteMask() const = 0;
    virtual unsigned int getFragmentShaderDerivativeHint() const = 0;
    virtual unsigned int getFrontFace() const = 0;
    virtual unsigned int getGenerateMipmapHint() const = 0;
    // OpenGL ES keeps stencil state per face. The getters with Back in their name serve back faces
    // and the ones without it serve front faces.
    virtual unsigned int getStencilBackFail() const = 0;
    virtual unsigned int getStencilBackFunc() const = 0;
    virtual unsigned int getStencilBackPassDepthFail() const = 0;
    virtual unsigned int getStencilBackPassDepthPass() const = 0;
    virtual uint32_t getStencilBackRef() const = 0;
    virtual uint32_t getStencilBackValueMask() const = 0;
    virtual uint32_t getStencilBackWritemask() const = 0;
    virtual unsigned int getStencilFail() const = 0;
    virtual unsigned int getStencilFunc() const = 0;
    virtual unsigned int getStencilPassDepthFail() const = 0;
    virtual unsigned int getStencilPassDepthPass() const = 0;
    virtual uint32_t getStencilRef() const = 0;
    virtual uint32_t getStencilValueMask() const = 0;
    virtual uint32_t getStencilWritemask() const = 0;
    virtual float getClearColor(int component) const = 0;
    virtual float getDepthClear() const = 0;
    virtual float getDepthRangeFar() const = 0;
    virtual float getDepthRangeNear() const = 0;
    virtual float getLineWidth() const = 0;
    virtual float getPolygonOffsetFactor() const = 0;
    virtual float getPolygonOffsetUnits() const = 0;
    // The invert flag of glSampleCoverage is carried as a float: GL_TRUE arrives as 1.0 and
    // GL_FALSE as 0.0 through the ordinary conversion, so readers test it against zero.
    virtual float getSampleCoverageInvert() const = 0;
    virtual float getSampleCoverageValue() const = 0;
    // Scissor and viewport values are integers in the GL calls but floats here. A float holds each
    // whole number exactly up to 16777216, far beyond usual surface sizes.
    virtual float getScissorBoxSize(int index) const = 0;
    virtual float getScissorBoxXY(int index) const = 0;
    virtual float getViewportSize(int index) const = 0;
    virtual float getViewportXY(int index) const = 0;
    virtual int32_t getStencilClearValue() const = 0;

    // State setters
    virtual void setClearColor(float red, float green, float blue, float alpha) = 0;
    // The four masks are written together but read back one at a time through getColorWriteMask.
    virtual void setColorWriteMask(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) = 0;
    virtual void setCullFaceMode(unsigned int mode) = 0;
    virtual void setDepthClear(float value) = 0;
    virtual void setDepthFunc(unsigned int func) = 0;
    // Near and far are stored by separate calls, so handling glDepthRangef takes both; after only
    // one, the stored pair mixes old and new values. Viewport and scissor are split the same way
    // into position and size.
    virtual void setDepthRangeFar(float value) = 0;
    virtual void setDepthRangeNear(float value) = 0;
    virtual void setDepthWriteMask(uint32_t mask) = 0;
    virtual void setFragmentShaderDerivativeHint(unsigned int hint) = 0;
    virtual void setFrontFace(unsigned int mode) = 0;
    virtual void setLineWidth(float width) = 0;
    virtual void setGenerateMipmapHint(unsigned int hint) = 0;
    virtual void setPolygonOffsetFactor(float factor) = 0;
    virtual void setPolygonOffsetUnits(float units) = 0;
    virtual void setSampleCoverageInvert(float invert) = 0;
    virtual void setSampleCoverageValue(float value) = 0;
    virtual void setScissorBoxXY(float x, float y) = 0;
    virtual void setScissorBoxSize(float width, float height) = 0;
    // The back-face setters do not stand in for the front ones. glStencilOp, glStencilFunc and
    // glStencilMask affect both faces, so recording them takes both groups, while the Separate
    // variants may need just one.
    virtual void setStencilBackFail(unsigned int op) = 0;
    virtual void setStencilBackFunc(unsigned int func) = 0;
    virtual void setStencilBackPassDepthFail(unsigned int op) = 0;
    virtual void setStencilBackPassDepthPass(unsigned int op) = 0;
    virtual void setStencilBackRef(uint32_t ref) = 0;
    virtual void setStencilBackValueMask(uint32_t mask) = 0;
    virtual void setStencilBackWritemask(uint32_t mask) = 0;
    virtual void setStencilClear(int32_t value) = 0;
    virtual void setStencilFail(unsigned int op) = 0;
    virtual void setStencilFunc(unsigned int func) = 0;
    virtual void setStencilPassDepthFail(unsigned int op) = 0;
    virtual void setStencilPassDepthPass(unsigned int op) = 0;
    // glStencilFunc passes a signed reference, whereas this is unsigned: -1 is held as 4294967295
    // and has to be converted back before it is treated as signed.
    virtual void setStencilRef(uint32_t ref) = 0;
    virtual void setStencilValueMask(uint32_t mask) = 0;
    virtual void setStencilWritemask(uint32_t mask) = 0;
    virtual void setViewportXY(float x, float y) = 0;
    virtual void setViewportSize(float width, float height) = 0;

    // Lifecycle. doOnMakeCurrent runs after every make-current that binds
    // this context; only the first does anything. It throws
    // HostDriverUnusableError when the desktop driver cannot be used.
    virtual bool hasPreviouslyBeenMadeCurrent() const = 0;
    virtual void doOnMakeCurrent() = 0;
    // Has to come before the limits are read, because IImplementationDependentValues::reset takes
    // a GLApiInterface by reference and therefore needs an existing proxy.
    virtual void initializeGLFunctionProxy() = 0;
    // reset also wants to be told whether ES2 compatibility is present, so the capability probe
    // belongs ahead of the limits too.
    virtual void checkAndEnableExtensions() = 0;
    virtual void initializeContextSpecificData() = 0;
    // No call here takes the mark back. It belongs after the steps that can throw: set too early,
    // a failed first make-current would leave later ones believing that the setup was done.
    virtual void setPreviouslyBeenMadeCurrent() = 0;
    virtual void updateImplementationDependentConstants() = 0;
    // The defaulted destructor of this interface does not call it, so release is a step of its
    // own. Giving a buffer usage back needs a live IGlesContext, as
    // releaseBindingPointBufferObject shows, which is no longer at hand once the context is gone.
    virtual void doRelease() = 0;

    // Services
    virtual IErrorStack& getErrorStack() = 0;
    virtual const IErrorStack& getErrorStack() const = 0;
    // Returns a share by value, so each call moves the reference count up and down. The default
    // glProxy drops that share before it returns, and its pointer is then kept alive by the
    // context's own share alone.
    virtual std::shared_ptr<GLApiInterface> getGLFunctionProxy() const = 0;
    // The same proxy without taking a share of it, for the call path: the
    // context keeps it for as long as the context lives.
    virtual GLApiInterface* glProxy() const { return getGLFunctionProxy().get(); }
    // The same proxy by its own type where it is the library's error proxy,
    // else null: the per-frame uploads then reach the driver inline.
    virtual GLErrorProxy* errorProxyOrNull() const { return nullptr; }
    virtual const IImplementationDependentValues& getImplementationDependentConstants() const = 0;
    virtual IImplementationDependentValues& getImplementationDependentConstants() = 0;
    // Hands out the context's own shared_ptr by reference, so assigning to the result moves the
    // context to another share group. The const overload gives the group itself and cannot reseat
    // it.
    virtual std::shared_ptr<ISharedContext>& getSharedContext() = 0;
    virtual const ISharedContext& getSharedContext() const = 0;
    virtual bool hasSiblingContexts() const = 0;
    virtual bool isEGLEnabled() const = 0;
    virtual void setEGLEnabled() = 0;

    // EGL-image default texture
    virtual std::shared_ptr<ITextureObject> getEGLImageDefaultTextureObject() const = 0;
    virtual void setEGLImageDefaultTextureObject(std::shared_ptr<ITextureObject> texture) = 0;
    virtual void clearEGLImageDefaultTextureObject() = 0;
    virtual bool isEGLImageDefaultTextureBeingInitialized() const = 0;
    // Takes no argument and can only switch the state on; this interface has no matching call that
    // switches just this flag off.
    virtual void setEGLImageDefaultTextureBeingInitialized() = 0;

    // Generic vertex attributes
    virtual void resetGenericVertexAttributes() = 0;
    virtual bool hasGenericVertexAttributeData(unsigned int index) const = 0;
    // The reference is to the owning unique_ptr, so ownership stays with the context and the data
    // must not be kept across resetGenericVertexAttributes. Ask hasGenericVertexAttributeData
    // first; vertex attribute indices end one below getMaxVertexAttribs, so 16 attributes mean 0
    // to 15.
    virtual const std::unique_ptr<IGenericVertexAttributeData>& getGenericVertexAttributeData(unsigned int index) const = 0;
    virtual const SafeMemoryBlock& getVertexAttributeDataBuffer() const = 0;
    virtual SafeMemoryBlock& getVertexAttributeDataBuffer() = 0;

    // Vertex arrays
    virtual unsigned int getBoundVertexArrayObjectId() const = 0;
    // Name 0 is a usable binding in OpenGL ES, the default vertex array, and not the absence of
    // one.
    virtual void setBoundVertexArrayObjectId(unsigned int name) = 0;
    virtual std::shared_ptr<IVertexArrayObject> getVertexArrayObject(unsigned int name) const = 0;
    // The same object without taking a reference, for the draw path: the
    // context's own thread is the only one that erases it.
    virtual IVertexArrayObject* findVertexArrayObject(unsigned int name) const
    {
        // The temporary share ends with this statement, so the result is good only while the
        // context still stores the object; an empty share gives null. This fallback still touches
        // the reference count, and an implementation overrides it to avoid that.
        return getVertexArrayObject(name).get();
    }
    virtual void setVertexArrayObject(unsigned int name, const std::shared_ptr<IVertexArrayObject>& object) = 0;
    // The argument names a buffer, not a vertex array, unlike in the neighbouring calls; both are
    // unsigned int, so a mix-up compiles.
    virtual void releaseVertexArrayObjectBufferByGLESId(unsigned int bufferName) = 0;
    virtual void eraseVertexArrayObjects(unsigned int name) = 0;
    // The visitor receives the shared_ptr by reference; one that wants the object beyond the visit
    // must copy it.
    virtual void forEachVertexArrayObject(const VertexArrayVisitor& visit) const = 0;
    // Where the draw path keeps what it concluded for the next draw
    // (glDrawShared.h); a context without a place works it out every time.
    virtual KeptDrawChecks* keptDrawChecks() { return nullptr; }

    // Framebuffers
    virtual void recreateSystemFBO() = 0;
    // A plain pointer without ownership. recreateSystemFBO can put another object in its place, so
    // fetch it again afterwards instead of keeping it.
    virtual const ISystemFBO* getSystemFBO() const = 0;
    virtual ISystemFBO* getSystemFBO() = 0;
    virtual void unbindTextureFromFBOAttachmentPointByTextureID(unsigned int textureName) = 0;
    virtual void areFramebuffersComplete() = 0;
    // glesName is the name the application sees and glName the one the desktop driver uses. The
    // two can differ, say 1 and 7, and swapping them compiles, so keep the order.
    virtual IFramebufferObject* addFramebufferObject(unsigned int glesName, unsigned int glName) = 0;
    // A const lookup that reserves nothing: asking twice without addFramebufferObject in between
    // gives the same name. Generating several names therefore alternates the two calls.
    virtual unsigned int getFirstUnusedFramebufferObjectGLESid() const = 0;
    virtual IFramebufferObject* getBoundDrawFramebuffer() = 0;
    virtual const IFramebufferObject* getBoundDrawFramebuffer() const = 0;
    // Draw and read bindings are separate, so glBindFramebuffer with GL_FRAMEBUFFER has to update
    // both. The parameter is a reference, so even binding name 0 needs an actual framebuffer
    // object.
    virtual void bindDrawFramebuffer(IFramebufferObject& framebuffer) = 0;
    virtual IFramebufferObject* getBoundReadFramebuffer() = 0;
    virtual const IFramebufferObject* getBoundReadFramebuffer() const = 0;
    virtual void bindReadFramebuffer(IFramebufferObject& framebuffer) = 0;
    virtual IFramebufferObject* getFramebufferObject(unsigned int name) = 0;
    virtual const IFramebufferObject* getFramebufferObject(unsigned int name) const = 0;
    // Treat the reference and pointers from getFramebufferObject as dead afterwards. OpenGL ES
    // also makes a deleted framebuffer's bindings fall back to 0.
    virtual void deleteFramebufferObject(IFramebufferObject& framebuffer) = 0;
    virtual void forEachFramebufferObject(const FramebufferVisitor& visit) = 0;

    // Renderbuffer
    virtual std::shared_ptr<IRenderbufferObject> getBoundRenderbuffer() const = 0;
    virtual unsigned int getBoundRenderbufferGLESid() const = 0;
    virtual void setBoundRenderbuffer(const std::shared_ptr<IRenderbufferObject>& renderbuffer) = 0;

    // Texture units and samplers
    virtual void resetTextureUnits() = 0;
    virtual unsigned int getActiveTextureUnitIndex() const = 0;
    virtual ITextureUnit& getActiveTextureUnit() = 0;
    virtual const ITextureUnit& getActiveTextureUnit() const = 0;
    virtual ITextureUnit& getTextureUnitData(unsigned int unit) = 0;
    virtual const ITextureUnit& getTextureUnitData(unsigned int unit) const = 0;
    virtual void setActiveTextureUnit(unsigned int unit) = 0;
    virtual void releaseAllTextureUnitTextureTargetMappings(unsigned int textureName) = 0;
    virtual bool isTextureUnit(unsigned int unit) const = 0;
    // Tells the enum form from the index form. GL_TEXTURE3 is 0x84C3, and subtracting GL_TEXTURE0,
    // 0x84C0, gives index 3, the form that setActiveTextureUnit and isTextureUnit take.
    virtual bool isTextureUnitEnum(unsigned int textureEnum) const = 0;
    // One sampler can sit on several texture units at once, so it is identified by object here and
    // not by unit.
    virtual void unbindSamplerObject(const std::shared_ptr<ISamplerObject>& sampler, bool erase) = 0;

    // Queries
    virtual unsigned int getQueryTargetID(unsigned int target) const = 0;
    virtual void setQueryTargetID(unsigned int target, unsigned int name) = 0;
    // OpenGL ES does not share query objects between contexts, nor vertex arrays, framebuffers and
    // transform feedback objects, which is why their tables belong to the context and not to the
    // share group.
    virtual std::shared_ptr<IQueryObject> getQueryObject(unsigned int name) const = 0;
    virtual void setQueryObject(unsigned int name, const std::shared_ptr<IQueryObject>& query) = 0;
    virtual void eraseQueryObject(unsigned int name) = 0;

    // Atomic-counter objects
    virtual unsigned int getBoundAtomicCounterObjectId() const = 0;
    virtual void setBoundAtomicCounterObjectId(unsigned int name) = 0;
    virtual std::shared_ptr<IAtomicCounterObject> getAtomicCounterObject(unsigned int name) const = 0;
    virtual void setAtomicCounterObject(unsigned int name, const std::shared_ptr<IAtomicCounterObject>& object) = 0;
    virtual void eraseAtomicCounterObject(unsigned int name) = 0;

    // Transform feedback
    virtual TransformFeedbackStatus getTransformFeedbackStatus() const = 0;
    virtual unsigned int getTransformFeedbackOwnerProgramId() const = 0;
    virtual void setTransformFeedbackOwnerProgramId(unsigned int program) = 0;
    virtual unsigned int getBoundTransformFeedbackObjectId() const = 0;
    virtual void setBoundTransformFeedbackObjectId(unsigned int name) = 0;
    virtual std::shared_ptr<ITransformFeedbackObject> getTransformFeedbackObject(unsigned int name) const = 0;
    virtual void setTransformFeedbackObject(unsigned int name, const std::shared_ptr<ITransformFeedbackObject>& object) = 0;
    // Sets the three values that SetAsideFeedbackOperation holds, but in another order: a paused
    // operation of program 5 with GL_TRIANGLES is {2, 5, 4} there and (5, 4, TFO_STATUS_PAUSED)
    // here. Its int32_t status needs a cast to the enum.
    virtual void setTransformFeedbackState(unsigned int ownerProgram, unsigned int primitiveMode,
                                           TransformFeedbackStatus status) = 0;
    // For changes such as pausing and resuming, where owner program and primitive mode stay as
    // they are.
    virtual void setTransformFeedbackStatus(TransformFeedbackStatus status) = 0;
    virtual void releaseTFOAttribBindingsByBindingPointGLESId(unsigned int bufferName) = 0;
    virtual void eraseTransformFeedbackObject(unsigned int name) = 0;
    virtual unsigned int getTransformFeedbackPrimitiveMode() const = 0;
    virtual unsigned int getTransformFeedbackOperatingMode() const = 0;
    virtual void setTransformFeedbackOperatingMode(unsigned int mode) = 0;
    virtual bool isTFOProgramRelinkedWhileResumed() const = 0;
    virtual void setTFOProgramRelinkedWhileResumedStatus(bool relinked) = 0;
    virtual int32_t getTransformFeedbackNumberOfBindingPointsUsed() const = 0;
    // The count follows the capture mode: three varyings captured separately use binding points 0
    // to 2, while interleaved capture in OpenGL ES writes to point 0 alone.
    virtual void setTransformFeedbackNumberOfBindingPointsUsed(int32_t count) = 0;

    // Programs
    virtual unsigned int getUsedProgramObjectID() const = 0;
    virtual void setUsedProgramObjectID(unsigned int name) = 0;
    virtual unsigned int getBoundProgramPipelineObjectID() const = 0;
    // A bound pipeline takes effect in OpenGL ES only while no program is in use through
    // glUseProgram, so both names are kept and the used program is looked at first.
    virtual void setBoundProgramPipelineObjectID(unsigned int name) = 0;
    virtual unsigned int getActiveShaderProgramObjectID() const = 0;
    virtual void setActiveShaderProgramObjectID(unsigned int name) = 0;

    // Buffers
    virtual unsigned int getBufferObjectGLId(unsigned int glesName) const = 0;
    // The reverse of getBufferObjectGLId: if GLES name 3 stands for driver name 41, that call
    // turns 3 into 41 and this one 41 into 3. Both sides are unsigned int, so the compiler cannot
    // catch a mix-up.
    virtual unsigned int getBufferObjectGLESId(unsigned int glName) const = 0;
    virtual std::shared_ptr<IBufferObject> getBufferObjectTargetBinding(unsigned int target) = 0;
    virtual std::shared_ptr<IBufferObject> getBufferObjectTargetBinding(unsigned int target) const = 0;
    // The bound buffer without taking a reference, for the draw path: the
    // binding holds it until the context's own thread changes the binding.
    virtual IBufferObject* findBufferObjectTargetBinding(unsigned int target) const
    {
        // An empty binding gives null. The GL_ELEMENT_ARRAY_BUFFER binding is part of the vertex
        // array state, so a pointer fetched for it must not outlive a change of vertex array
        // either.
        return getBufferObjectTargetBinding(target).get();
    }
    virtual void setBufferObjectTargetBinding(unsigned int target, const std::shared_ptr<IBufferObject>& buffer) = 0;
    virtual void releaseBufferObjectTargetBinding(unsigned int target) = 0;
    // One buffer can be bound to several targets at once; this form goes by the buffer's name,
    // where releaseBufferObjectTargetBinding clears by target.
    virtual void releaseBufferObjectTargetBindingByGLESId(unsigned int bufferName) = 0;

    // Indexed binding points and shader-storage objects
    virtual void resetAtomicCounterBindingPoints() = 0;
    virtual std::shared_ptr<IIndexedBufferObjectBinding> getAtomicCounterBlockBindingPoint(unsigned int index) const = 0;
    // A binding counts as a user of its buffer until releaseBindingPointBufferObject gives that
    // usage back, and the interface's defaulted destructor does not do so. Keep this in mind when
    // replacing one binding object with another.
    virtual void setAtomicCounterBlockBindingPoint(unsigned int index,
                                                   const std::shared_ptr<IIndexedBufferObjectBinding>& binding) = 0;
    virtual void resetShaderStorageBindingPoints() = 0;
    virtual std::shared_ptr<IIndexedBufferObjectBinding> getShaderStorageBlockBindingPoint(unsigned int index) const = 0;
    virtual void setShaderStorageBlockBindingPoint(unsigned int index,
                                                   const std::shared_ptr<IIndexedBufferObjectBinding>& binding) = 0;
    virtual unsigned int getBoundShaderStorageObjectId() const = 0;
    virtual void setBoundShaderStorageObjectId(unsigned int name) = 0;
    virtual std::shared_ptr<IShaderStorageObject> getShaderStorageObject(unsigned int name) const = 0;
    virtual void setShaderStorageObject(unsigned int name, const std::shared_ptr<IShaderStorageObject>& object) = 0;
    virtual void eraseShaderStorageObject(unsigned int name) = 0;
    virtual void resetUniformBindingPoints() = 0;
    virtual std::shared_ptr<IIndexedBufferObjectBinding> getUniformBlockBindingPoint(unsigned int index) const = 0;
    // Indices end one below getMaxUniformBufferBindings. glBindBufferBase and glBindBufferRange
    // also change the general GL_UNIFORM_BUFFER binding, which is kept separately through
    // setBufferObjectTargetBinding.
    virtual void setUniformBlockBindingPoint(unsigned int index,
                                             const std::shared_ptr<IIndexedBufferObjectBinding>& binding) = 0;

    // Image units and primitive bounding box
    virtual ImageUnit& getImageUnit(unsigned int unit) = 0;
    // Eight floats: the minimum corner as x, y, z, w and then the maximum corner. The array
    // reference makes the length part of the type, so a shorter array or a bare pointer does not
    // compile.
    virtual void setPrimitiveBoundingBox(const float (&box)[8]) = 0;
    virtual void getPrimitiveBoundingBox(float (&box)[8]) const = 0;
};

} // namespace gles
