/*
 * Holds the state of one OpenGL ES context: plain values, its own object maps, bindings, and a
 * link to the share group it joins on construction. No host function is reachable until the first
 * doOnMakeCurrent builds the proxy, reads the extensions and creates the default objects;
 * doRelease takes all of it down under the group's critical section. Buffers and the program in
 * use are counted by the share group, so a dropped binding has to give its usage back. Changes to
 * vertex arrays, buffer targets, the program or the pipeline call noteDrawInputChange after the
 * new value is stored, and texture units have signals of their own.
 */
#include "gles/ContextImpl.h"
#include "gles/SharedContext.h"

#include "gl_error_proxy/GLErrorProxy.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ContextTables.h"
#include "gles/DrawInputs.h"
#include "gles/ErrorStack.h"
#include "gles/FirstMakeCurrent.h"
#include "gles/GLExtensionStringParser.h"
#include "gles/GlesApiFactory.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IIndexedBindings.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/IQueryObject.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISamplerObject.h"
#include "gles/ISharedContext.h"
#include "gles/ISystemFBO.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/IVertexArrayObject.h"
#include "gles/ImplementationDependentValues.h"
#include "gles/Imports.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"
#include "gles/MapLookup.h"
#include "gles/TextureStateGeneration.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>

namespace gles {

namespace {

// Puts a space between names and none at the ends: "A" and "B" give "A B", and an empty list gives
// an empty string.
std::string joinExtensions(const std::vector<const char*>& names)
{
    std::string joined;
    for (const char* name : names) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += name;
    }
    return joined;
}

// The static lives inside the function, so it is initialized on first use; a factory registered
// during static initialization elsewhere is not overwritten later, whatever the order of the
// files.
GlesApiFactory& apiFactory()
{
    static GlesApiFactory factory = nullptr;
    return factory;
}

// Held the same way as the factory. Null is a valid state: initializeGLFunctionProxy then falls
// back to the native library handle.
NativeInterfaceSource& nativeSource()
{
    static NativeInterfaceSource source = nullptr;
    return source;
}

} // namespace

// The source is read when a context is first made current, so a change has no effect on contexts
// that already have their proxy.
void setNativeInterfaceSource(NativeInterfaceSource source) { nativeSource() = source; }

// The factory is read on a context's first getGlesApi() call; a context that already built its API
// object keeps that one.
void setGlesApiFactory(GlesApiFactory factory) { apiFactory() = factory; }
GlesApiFactory getGlesApiFactory() { return apiFactory(); }

std::unique_ptr<IGlesContext> IGlesContext::create(egl::Context& eglContext,
                                                   const std::unique_ptr<IGlesContext>& shareContext,
                                                   ContextType type)
{
    // Stays empty without a share context, which tells the constructor to start a new group.
    // Otherwise both contexts own the group jointly, so it outlives whichever goes first.
    std::shared_ptr<ISharedContext> shared;
    if (shareContext) {
        shared = shareContext->getSharedContext();
    }
    return std::make_unique<ContextImpl>(eglContext, shared, type);
}

// m_ownSharedContext is a non-owning view of the object that m_sharedContext keeps alive, and it
// is null if the group is some other implementation. Its initializer reads m_sharedContext, so the
// class must declare m_sharedContext first: members are initialized in declaration order, not in
// the order of this list.
ContextImpl::ContextImpl(egl::Context& eglContext, const std::shared_ptr<ISharedContext>& sharedContext,
                         ContextType type)
    : m_eglContext(eglContext)
    , m_type(type)
    , m_modifiers(IContextModifiers::create(type))
    , m_sharedContext(sharedContext ? sharedContext : ISharedContext::create())
    , m_ownSharedContext(dynamic_cast<SharedContext*>(m_sharedContext.get()))
    , m_limits(std::make_unique<ImplementationDependentValues>(true))
    , m_activeExtensions(joinExtensions(embeddedExtensions(type)))
    , m_blendingInfo(IBlendingInfo::create())
    , m_pixelStore(IPixelStoreProperties::create())
    , m_errorStack(std::make_unique<OneElementErrorStack>())
{
    // The flag records that this context is counted in the group. The destructor and doRelease
    // both test it, so each join is matched by at most one leave.
    m_sharedContext->joinContext();
    m_inShareGroup = true;
}

ContextImpl::~ContextImpl()
{
    // A context destroyed without a release leaves quietly, releasing
    // nothing; still counted, it would keep the group's last released
    // context from seeing itself last.
    if (m_inShareGroup) {
        m_sharedContext->leaveContext();
    }
}

// ---------------------------------------------------------------- API object

GLES32ApiInterface& ContextImpl::getGlesApi()
{
    // The object is built once and then reused, so references handed out earlier stay valid while
    // the context lives and m_api is not replaced.
    if (m_api) {
        return *m_api;
    }
    const bool known = m_type == CONTEXT_TYPE_GLES20 || m_type == CONTEXT_TYPE_GLES30 ||
                       m_type == CONTEXT_TYPE_GLES31 || m_type == CONTEXT_TYPE_GLES32;
    // The type is checked before the factory, so an unknown type is reported even when no factory
    // is registered. Nothing is cached on either throw, and a later call tries again.
    if (!known) {
        VORN_FATAL(LOG_GLES,
                   "GLES: (%s %i): Attempt of creating GL ES implementation object for unsupported context type: %d.",
                   "getGlesApi", __LINE__, int(m_type));
        throw std::logic_error("No OpenGL ES API object for this context type");
    }
    GlesApiFactory factory = getGlesApiFactory();
    if (factory == nullptr) {
        throw std::logic_error("No OpenGL ES API object is available in this build");
    }
    m_api = factory(*this);
    return *m_api;
}

// Both accessors return the same m_debugOutput object under different interfaces, so filter
// settings and stored messages belong together.
khrdebug::IFilterControl& ContextImpl::filterControl() { return m_debugOutput; }
khrdebug::IMessageStore& ContextImpl::messageStore() { return m_debugOutput; }

// ------------------------------------------------------------------ identity

const egl::Context& ContextImpl::getEGLContext() const { return m_eglContext; }
egl::Context& ContextImpl::getEGLContext() { return m_eglContext; }

bool ContextImpl::isCompatibleContext(const IGlesContext& other) const
{
    // Compares addresses, not contents: two contexts are compatible exactly when they refer to the
    // same share group object.
    return &other.getSharedContext() == m_sharedContext.get();
}

const IContextModifiers& ContextImpl::getModifiers() const { return *m_modifiers; }
IContextModifiers& ContextImpl::getModifiers() { return *m_modifiers; }

// ------------------------------------------------------ capabilities, modes

bool ContextImpl::supportsExtension(Extension extension) const { return m_supportedExtensions.count(extension) != 0; }

void ContextImpl::setExtensionSupported(Extension extension, bool supported)
{
    // A set holds each extension once, so repeating either call changes nothing, and erasing one
    // that was never added is harmless.
    if (supported) {
        m_supportedExtensions.insert(extension);
    } else {
        m_supportedExtensions.erase(extension);
    }
}

// Modes are bits of one 32-bit word: mode 3 is 1u << 3, the value 8. Shifting by 32 or more would
// be undefined, hence this check on the enumerator and the range tests in the two methods below.
static_assert(IGlesContext::MODE_SAMPLE_SHADING < 32, "one bit per mode");
void ContextImpl::enableMode(Mode mode)
{
    // The cast turns a negative value into a large one, so a single comparison drops everything
    // outside 0 to 31 without touching the word.
    if (uint32_t(mode) < 32)
        m_enabledModes |= 1u << mode;
}
void ContextImpl::disableMode(Mode mode)
{
    // Same range test as in enableMode; the inverted mask clears one bit and leaves the other
    // modes as they are.
    if (uint32_t(mode) < 32)
        m_enabledModes &= ~(1u << mode);
}

const IBlendingInfo& ContextImpl::getBlendingInfo() const { return *m_blendingInfo; }
IBlendingInfo& ContextImpl::getBlendingInfo() { return *m_blendingInfo; }
const IPixelStoreProperties& ContextImpl::getPixelStoreProperties() const { return *m_pixelStore; }
IPixelStoreProperties& ContextImpl::getPixelStoreProperties() { return *m_pixelStore; }
const std::string& ContextImpl::getActiveExtensions() const { return m_activeExtensions; }

// ------------------------------------------------------------ state values

uint8_t ContextImpl::getColorWriteMask(int component) const { return m_colorWriteMask[component]; }
unsigned int ContextImpl::getCullFaceMode() const { return m_cullFaceMode; }
unsigned int ContextImpl::getDepthFunc() const { return m_depthFunc; }
uint32_t ContextImpl::getDepthWriteMask() const { return m_depthWriteMask; }
unsigned int ContextImpl::getFragmentShaderDerivativeHint() const { return m_fragmentShaderDerivativeHint; }
unsigned int ContextImpl::getFrontFace() const { return m_frontFace; }
unsigned int ContextImpl::getGenerateMipmapHint() const { return m_generateMipmapHint; }
unsigned int ContextImpl::getStencilBackFail() const { return m_stencilBackFail; }
unsigned int ContextImpl::getStencilBackFunc() const { return m_stencilBackFunc; }
unsigned int ContextImpl::getStencilBackPassDepthFail() const { return m_stencilBackPassDepthFail; }
unsigned int ContextImpl::getStencilBackPassDepthPass() const { return m_stencilBackPassDepthPass; }
uint32_t ContextImpl::getStencilBackRef() const { return m_stencilBackRef; }
uint32_t ContextImpl::getStencilBackValueMask() const { return m_stencilBackValueMask; }
uint32_t ContextImpl::getStencilBackWritemask() const { return m_stencilBackWritemask; }
unsigned int ContextImpl::getStencilFail() const { return m_stencilFail; }
unsigned int ContextImpl::getStencilFunc() const { return m_stencilFunc; }
unsigned int ContextImpl::getStencilPassDepthFail() const { return m_stencilPassDepthFail; }
unsigned int ContextImpl::getStencilPassDepthPass() const { return m_stencilPassDepthPass; }
uint32_t ContextImpl::getStencilRef() const { return m_stencilRef; }
uint32_t ContextImpl::getStencilValueMask() const { return m_stencilValueMask; }
uint32_t ContextImpl::getStencilWritemask() const { return m_stencilWritemask; }
float ContextImpl::getClearColor(int component) const { return m_clearColor[component]; }
float ContextImpl::getDepthClear() const { return m_depthClear; }
float ContextImpl::getDepthRangeFar() const { return m_depthRangeFar; }
float ContextImpl::getDepthRangeNear() const { return m_depthRangeNear; }
float ContextImpl::getLineWidth() const { return m_lineWidth; }
float ContextImpl::getPolygonOffsetFactor() const { return m_polygonOffsetFactor; }
float ContextImpl::getPolygonOffsetUnits() const { return m_polygonOffsetUnits; }
float ContextImpl::getSampleCoverageInvert() const { return m_sampleCoverageInvert; }
float ContextImpl::getSampleCoverageValue() const { return m_sampleCoverageValue; }
// Index 0 is the width and index 1 the height, as setScissorBoxSize stores them; the index is not
// checked. The viewport getters use the same layout.
float ContextImpl::getScissorBoxSize(int index) const { return m_scissorBoxSize[index]; }
float ContextImpl::getScissorBoxXY(int index) const { return m_scissorBoxXY[index]; }
float ContextImpl::getViewportSize(int index) const { return m_viewportSize[index]; }
float ContextImpl::getViewportXY(int index) const { return m_viewportXY[index]; }
int32_t ContextImpl::getStencilClearValue() const { return m_stencilClearValue; }

// Recorded as given, without clamping. Components 0 to 3 are red, green, blue and alpha, the order
// getClearColor expects.
void ContextImpl::setClearColor(float red, float green, float blue, float alpha)
{
    m_clearColor[0] = red;
    m_clearColor[1] = green;
    m_clearColor[2] = blue;
    m_clearColor[3] = alpha;
}

void ContextImpl::setColorWriteMask(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    m_colorWriteMask[0] = red;
    m_colorWriteMask[1] = green;
    m_colorWriteMask[2] = blue;
    m_colorWriteMask[3] = alpha;
}

// The setters in this group only record a value: none is checked or clamped, and no host call is
// made here.
void ContextImpl::setCullFaceMode(unsigned int mode) { m_cullFaceMode = mode; }
void ContextImpl::setDepthClear(float value) { m_depthClear = value; }
void ContextImpl::setDepthFunc(unsigned int func) { m_depthFunc = func; }
void ContextImpl::setDepthRangeFar(float value) { m_depthRangeFar = value; }
void ContextImpl::setDepthRangeNear(float value) { m_depthRangeNear = value; }
void ContextImpl::setDepthWriteMask(uint32_t mask) { m_depthWriteMask = mask; }
void ContextImpl::setFragmentShaderDerivativeHint(unsigned int hint) { m_fragmentShaderDerivativeHint = hint; }
void ContextImpl::setFrontFace(unsigned int mode) { m_frontFace = mode; }
void ContextImpl::setLineWidth(float width) { m_lineWidth = width; }
void ContextImpl::setGenerateMipmapHint(unsigned int hint) { m_generateMipmapHint = hint; }
void ContextImpl::setPolygonOffsetFactor(float factor) { m_polygonOffsetFactor = factor; }
void ContextImpl::setPolygonOffsetUnits(float units) { m_polygonOffsetUnits = units; }
void ContextImpl::setSampleCoverageInvert(float invert) { m_sampleCoverageInvert = invert; }
void ContextImpl::setSampleCoverageValue(float value) { m_sampleCoverageValue = value; }

void ContextImpl::setScissorBoxXY(float x, float y)
{
    m_scissorBoxXY[0] = x;
    m_scissorBoxXY[1] = y;
}

void ContextImpl::setScissorBoxSize(float width, float height)
{
    m_scissorBoxSize[0] = width;
    m_scissorBoxSize[1] = height;
}

// Front and back stencil state are separate fields. Setting one face never changes the other, so a
// call meant for both faces has to use both setters.
void ContextImpl::setStencilBackFail(unsigned int op) { m_stencilBackFail = op; }
void ContextImpl::setStencilBackFunc(unsigned int func) { m_stencilBackFunc = func; }
void ContextImpl::setStencilBackPassDepthFail(unsigned int op) { m_stencilBackPassDepthFail = op; }
void ContextImpl::setStencilBackPassDepthPass(unsigned int op) { m_stencilBackPassDepthPass = op; }
void ContextImpl::setStencilBackRef(uint32_t ref) { m_stencilBackRef = ref; }
void ContextImpl::setStencilBackValueMask(uint32_t mask) { m_stencilBackValueMask = mask; }
void ContextImpl::setStencilBackWritemask(uint32_t mask) { m_stencilBackWritemask = mask; }
void ContextImpl::setStencilClear(int32_t value) { m_stencilClearValue = value; }
void ContextImpl::setStencilFail(unsigned int op) { m_stencilFail = op; }
void ContextImpl::setStencilFunc(unsigned int func) { m_stencilFunc = func; }
void ContextImpl::setStencilPassDepthFail(unsigned int op) { m_stencilPassDepthFail = op; }
void ContextImpl::setStencilPassDepthPass(unsigned int op) { m_stencilPassDepthPass = op; }
void ContextImpl::setStencilRef(uint32_t ref) { m_stencilRef = ref; }
void ContextImpl::setStencilValueMask(uint32_t mask) { m_stencilValueMask = mask; }
void ContextImpl::setStencilWritemask(uint32_t mask) { m_stencilWritemask = mask; }

void ContextImpl::setViewportXY(float x, float y)
{
    m_viewportXY[0] = x;
    m_viewportXY[1] = y;
}

void ContextImpl::setViewportSize(float width, float height)
{
    m_viewportSize[0] = width;
    m_viewportSize[1] = height;
}

// ----------------------------------------------------------------- lifecycle

bool ContextImpl::hasPreviouslyBeenMadeCurrent() const { return m_previouslyMadeCurrent; }

// Does its work on the first make-current and returns at once afterwards. The order matters: the
// proxy and the extension flags come first, then the context data, then the objects sized by the
// limits. If a step before the flag throws, the context still counts as never made current and the
// next attempt starts over.
void ContextImpl::doOnMakeCurrent()
{
    if (hasPreviouslyBeenMadeCurrent()) {
        return;
    }
    initializeGLFunctionProxy();
    initializeContextSpecificData();
    updateImplementationDependentConstants();
    // The maximum guards the conversion: a limit of -1 would become a huge size_t, while here it
    // gives an empty vector.
    m_imageUnits.resize(size_t(std::max(0, getImplementationDependentConstants().getMaxImageUnits())));
    setPreviouslyBeenMadeCurrent();
    // The hook runs after the flag is set, so the backend is handed a context whose proxy, limits
    // and default objects are in place.
    hostBackendContextCreated(*this);
}

void ContextImpl::initializeGLFunctionProxy()
{
    // at() throws std::out_of_range for a type that is not in the table, before any proxy is
    // built.
    const int level = TYPE_TO_GL_TARGET_LEVEL.at(m_type);
    // A registered source takes precedence over the native library handle; the handle is not even
    // requested then.
    std::shared_ptr<GLApiInterface> native =
        nativeSource() ? nativeSource()() : GLES30Imports::getNativeLibraryHandle();
    // Each context builds its own proxy on its own error stack, so contexts of one share group do
    // not mix their errors.
    m_glProxy = std::make_shared<GLErrorProxy>(native, *m_errorStack);

    // A missing function alone does not stop the context. It is reported, and setup goes on unless
    // the driver also fails to name both its vendor and its renderer.
    if (!m_glProxy->hasVersion(level)) {
        std::printf("\n");
        std::fflush(stdout);
        // The text goes through "%s", so a percent sign in a prepared message, such as a driver
        // string, is not read as a format directive.
        auto fatal = [this](khrdebug::MessageId id, const std::string& text) {
            VORN_REPORT(FATAL, *this, id, HIGH, "%s", text.c_str());
        };
        char line[512];
        fatal(0x2001, "-------------------------------------------------------------------------------------------");
        std::snprintf(line, sizeof(line),
                      "GLES: (%s %i) At least one GL%d function is unavailable - potential crash ahead.",
                      "initializeGLFunctionProxy", __LINE__, level);
        fatal(0x2031, line);
        const GLubyte* vendor = m_glProxy->glGetString(GL_VENDOR);
        const GLubyte* renderer = m_glProxy->glGetString(GL_RENDERER);
        // Passing null to %s is undefined, so missing strings get a placeholder. A very long
        // driver string is cut to fit the 512-byte line.
        std::snprintf(line, sizeof(line), "GLES: Loaded OpenGL driver library reports GL_VENDOR as %s and GL_RENDERER as %s",
                      vendor ? reinterpret_cast<const char*>(vendor) : "(null)",
                      renderer ? reinterpret_cast<const char*>(renderer) : "(null)");
        fatal(0x3173, line);
        // Both strings must be missing for the driver to be given up; one of them is enough for
        // setup to continue after the reports.
        if (vendor == nullptr && renderer == nullptr) {
            fatal(0x3174, "GLES: This driver does not look like the one you can use for OpenGL ES emulation.");
            fatal(0x3175, "GLES: Try to explicitly set up LD_LIBRARY_PATH environment variable to the location where "
                          "libGL.so.1 library is located.");
            // The make-current fails instead of ending the application; the
            // context stays not made current.
            throw HostDriverUnusableError("The desktop OpenGL driver cannot serve OpenGL ES contexts");
        }
    }
    // Needs the proxy stored in m_glProxy, and is reached with or without the version reports
    // above as long as nothing was thrown.
    checkAndEnableExtensions();
}

void ContextImpl::checkAndEnableExtensions()
{
    // If the driver returns no extension string, the parser gets an empty one and no row finds a
    // name in it, instead of null reaching the parser.
    const GLubyte* text = m_glProxy->glGetString(GL_EXTENSIONS);
    GLExtensionStringParser tokens(text ? reinterpret_cast<const char*>(text) : "");
    for (const auto& row : EXTENSION_GL_MAP) {
        bool supported = false;
        // One of a row's names is enough, but that name must pass both tests, the driver's list
        // and the proxy. If the first name is listed and the proxy lacks it, the second can still
        // make the row supported.
        for (const std::string& name : row.second) {
            if (tokens.isExtensionSupported(name) && m_glProxy->hasExtension(name)) {
                supported = true;
                break;
            }
        }
        // Written for unsupported rows too, so running this again also removes flags that no
        // longer hold.
        setExtensionSupported(row.first, supported);
    }
}

void ContextImpl::initializeContextSpecificData() { init_context_data_from_within_active_context(*this); }

void ContextImpl::setPreviouslyBeenMadeCurrent() { m_previouslyMadeCurrent = true; }

// Reads the limits rather than changing them: it rebuilds the default objects, those under name 0,
// and for vertex arrays also depends on the limits for their size. The limits must therefore have
// their final values before this runs.
void ContextImpl::updateImplementationDependentConstants()
{
    // Seeds name 0 with an empty entry so that the loop below creates the default object. In a map
    // that already has entries, each one is replaced by a new object under the same name.
    if (m_transformFeedbackObjects.empty()) {
        m_transformFeedbackObjects[0] = nullptr;
    }
    for (auto& entry : m_transformFeedbackObjects) {
        entry.second = ITransformFeedbackObject::create(*this);
    }

    // Whatever was stored before is dropped, leaving one default object, and the bound name
    // returns to 0 so that it cannot refer to a dropped entry. Atomic counters and vertex arrays
    // follow the same pattern.
    m_shaderStorageObjects.clear();
    m_shaderStorageObjects[0] = IShaderStorageObject::create(*this);
    m_boundShaderStorageObject = 0;

    m_atomicCounterObjects.clear();
    m_atomicCounterObjects[0] = IAtomicCounterObject::create(*this, 0);
    m_boundAtomicCounterObject = 0;

    // Created before the old map is cleared, so if creation throws, the existing vertex arrays
    // remain.
    auto defaultVertexArray =
        IVertexArrayObject::create(GLuint(m_limits->getMaxVertexAttribs()), GLuint(m_limits->getMaxVertexAttribBindings()));
    m_vertexArrayObjects.clear();
    m_vertexArrayObjects[0] = defaultVertexArray;
    m_boundVertexArrayObject = 0;
    // The bound vertex array is now another object, even though its name may be 0 as before, so
    // anything derived from the old one has to be worked out again.
    noteDrawInputChange();
}

// Called by doRelease with the group's critical section held and before the maps are cleared;
// afterwards there would be no bindings left to walk.
void ContextImpl::giveBackBindingUsages()
{
    // Every binding that refers to a counted object holds one usage of it;
    // dropping the binding without giving the usage back would keep the
    // object, and its host object, alive for the life of the share group.
    ISharedContext& store = *m_sharedContext;
    for (auto& entry : m_bufferTargetBindings) {
        if (entry.second) {
            store.releaseBufferObject(*this, entry.second);
        }
    }
    m_bufferTargetBindings.clear();
    // Emptied together with the map, so that the per-target table does not keep naming buffers
    // whose bindings are gone.
    std::fill(std::begin(m_targetBuffers), std::end(m_targetBuffers), nullptr);

    for (auto& entry : m_vertexArrayObjects) {
        if (entry.second && entry.second->getElementArrayBuffer()) {
            // The local pointer keeps the buffer alive between detaching it from the vertex array
            // and handing it to the group for release.
            auto buffer = entry.second->getElementArrayBuffer();
            entry.second->setElementArrayBuffer(nullptr);
            store.releaseBufferObject(*this, buffer);
        }
    }

    // The usage goes back first, while the binding still has its buffer, and the descriptor is
    // cleared after that. An entry handled this way no longer refers to a buffer.
    auto release = [this](IIndexedBufferObjectBinding& binding) {
        binding.releaseBindingPointBufferObject(*this);
        binding.setBindingPointBufferObjectDescriptor(nullptr);
    };
    for (auto* points : {&m_uniformBindingPoints, &m_shaderStorageBindingPoints, &m_atomicCounterBindingPoints}) {
        for (auto& entry : *points) {
            if (entry.second) {
                release(*entry.second);
            }
        }
    }

    // An owner's bindings are walked until its index runs out.
    auto releaseOwners = [&release](auto& owners, auto getBinding) {
        for (auto& entry : owners) {
            if (!entry.second) {
                continue;
            }
            // There is no upper bound here; the owner ends the walk by throwing or by returning an
            // empty pointer. With four bindings, indices 0 to 3 are released and index 4 stops the
            // loop.
            for (GLuint i = 0;; ++i) {
                std::shared_ptr<IIndexedBufferObjectBinding> binding;
                try {
                    binding = getBinding(*entry.second, i);
                } catch (const std::exception&) {
                    // Here an exception means the index ran out. It ends this owner's walk only,
                    // and the next owner is still visited.
                    break;
                }
                if (!binding) {
                    break;
                }
                release(*binding);
            }
        }
    };
    releaseOwners(m_transformFeedbackObjects, [](auto& owner, GLuint i) { return owner.getAttribBinding(i); });
    releaseOwners(m_atomicCounterObjects, [](auto& owner, GLuint i) { return owner.getBinding(i); });
    releaseOwners(m_shaderStorageObjects, [](auto& owner, GLuint i) { return owner.getBinding(i); });

    // The program in use holds a usage as well. If the group no longer knows the name there is
    // nothing to give back, and the name is cleared all the same.
    if (m_usedProgram != 0) {
        if (auto program = store.getProgramObject(m_usedProgram)) {
            store.releaseProgramObject(*this, m_usedProgram, program);
        }
        m_usedProgram = 0;
    }
    noteDrawInputChange();
}

void ContextImpl::doRelease()
{
    {
        // Everything below may touch the share group's objects and records.
        // The backend's question whether siblings remain and this context's
        // leaving are one step for the group: two of its contexts released
        // at once must not both find the other still there.
        platform::CriticalSection::Lock lock(m_sharedContext->getCriticalSection());
        // The backend is told first, while this context is still counted in its group and its
        // objects still exist.
        hostBackendContextDeleted(*this);
        // Has to come before the clears below: destroying the maps drops pointers but does not
        // lower the group's usage counts.
        giveBackBindingUsages();

        m_genericVertexAttributes.clear();
        m_queryObjects.clear();
        m_transformFeedbackObjects.clear();
        m_atomicCounterObjects.clear();
        m_vertexArrayObjects.clear();
        noteDrawInputChange();
        m_uniformBindingPoints.clear();
        m_shaderStorageBindingPoints.clear();
        m_atomicCounterBindingPoints.clear();

        // The framebuffers are cleared with the context passed in, so the proxy and the share
        // group must still be available at this point.
        m_framebuffers.clear(*this);
        m_textureUnits.clear();
        // These are raw pointers into m_framebuffers, which was just emptied, so they must not be
        // left set.
        m_boundDrawFramebuffer = nullptr;
        m_boundReadFramebuffer = nullptr;

        // The flag drops before the context leaves, so neither the destructor nor a second
        // doRelease can leave the group again.
        const bool wasInShareGroup = m_inShareGroup;
        m_inShareGroup = false;
        // The last context to leave frees what the group holds. With two contexts, the first
        // release gets false and keeps the shared objects for the other, and the second gets true
        // and runs releaseAll.
        if (wasInShareGroup && m_sharedContext->leaveContext()) {
            m_sharedContext->releaseAll(*this);
        }
    }
    // Placed after the inner block on purpose: the critical section has been let go by the time
    // this is called.
    eglImageContextReleased(*this);
}

// ------------------------------------------------------------------ services

const IErrorStack& ContextImpl::getErrorStack() const { return *m_errorStack; }
std::shared_ptr<GLApiInterface> ContextImpl::getGLFunctionProxy() const { return m_glProxy; }
const IImplementationDependentValues& ContextImpl::getImplementationDependentConstants() const { return *m_limits; }
IImplementationDependentValues& ContextImpl::getImplementationDependentConstants() { return *m_limits; }
// Hands out the owning pointer, so a new context can join the group through it; the const overload
// below gives access to the group without ownership.
std::shared_ptr<ISharedContext>& ContextImpl::getSharedContext() { return m_sharedContext; }
const ISharedContext& ContextImpl::getSharedContext() const { return *m_sharedContext; }
bool ContextImpl::hasSiblingContexts() const
{
    // This context is discounted only while it is still in the group. A count of 2 including this
    // one means a sibling; a count of 1 means none. After leaving, a count of 1 is itself a
    // sibling.
    return m_sharedContext->contextCount() > (m_inShareGroup ? 1u : 0u);
}
bool ContextImpl::isEGLEnabled() const { return m_eglEnabled; }
void ContextImpl::setEGLEnabled() { m_eglEnabled = true; }

// --------------------------------------------------- EGL-image default texture

std::shared_ptr<ITextureObject> ContextImpl::getEGLImageDefaultTextureObject() const { return m_eglImageDefaultTexture; }

void ContextImpl::setEGLImageDefaultTextureObject(std::shared_ptr<ITextureObject> texture)
{
    m_eglImageDefaultTexture = std::move(texture);
}

void ContextImpl::clearEGLImageDefaultTextureObject()
{
    m_eglImageDefaultTextureBeingInitialized = false;
    // The swap empties the member before the old texture is let go at the end of the function, so
    // code that runs on its destruction already finds no default texture here.
    std::shared_ptr<ITextureObject> previous;
    previous.swap(m_eglImageDefaultTexture);
}

bool ContextImpl::isEGLImageDefaultTextureBeingInitialized() const { return m_eglImageDefaultTextureBeingInitialized; }
void ContextImpl::setEGLImageDefaultTextureBeingInitialized() { m_eglImageDefaultTextureBeingInitialized = true; }

// ------------------------------------------------- generic vertex attributes

void ContextImpl::resetGenericVertexAttributes()
{
    // Existing attribute data is dropped, so references obtained from
    // getGenericVertexAttributeData are invalid after this call.
    m_genericVertexAttributes.clear();
    // Both sides are widened to 64 bits, so a limit of -1 gives no iterations; converted to
    // unsigned it would be above four billion.
    for (unsigned int i = 0; int64_t(i) < int64_t(m_limits->getMaxVertexAttribs()); ++i) {
        m_genericVertexAttributes[i] = IGenericVertexAttributeData::create();
    }
}

bool ContextImpl::hasGenericVertexAttributeData(unsigned int index) const
{
    return m_genericVertexAttributes.count(index) != 0;
}

const std::unique_ptr<IGenericVertexAttributeData>& ContextImpl::getGenericVertexAttributeData(unsigned int index) const
{
    // at() throws std::out_of_range for an unknown index, and the map is empty before
    // resetGenericVertexAttributes and after doRelease. hasGenericVertexAttributeData answers
    // without throwing.
    return m_genericVertexAttributes.at(index);
}

const SafeMemoryBlock& ContextImpl::getVertexAttributeDataBuffer() const { return m_vertexAttributeDataBuffer; }
SafeMemoryBlock& ContextImpl::getVertexAttributeDataBuffer() { return m_vertexAttributeDataBuffer; }

// ------------------------------------------------------------- vertex arrays

void ContextImpl::setBoundVertexArrayObjectId(unsigned int name)
{
    // The name is stored without checking that an object exists for it; a name with no entry shows
    // up later as an empty result from getVertexArrayObject.
    m_boundVertexArrayObject = name;
    noteDrawInputChange();
}

std::shared_ptr<IVertexArrayObject> ContextImpl::getVertexArrayObject(unsigned int name) const
{
    // An unknown name gives an empty pointer and adds no entry, which operator[] would do. The
    // same lookup serves the other object maps here.
    return findOrEmpty(m_vertexArrayObjects, int32_t(name));
}

// Returns a borrowed pointer and so saves a reference count. It stays valid only until the entry
// is replaced or erased, so it should not be kept across such calls.
IVertexArrayObject* ContextImpl::findVertexArrayObject(unsigned int name) const
{
    auto it = m_vertexArrayObjects.find(int32_t(name));
    return it == m_vertexArrayObjects.end() ? nullptr : it->second.get();
}

void ContextImpl::setVertexArrayObject(unsigned int name, const std::shared_ptr<IVertexArrayObject>& object)
{
    // The map is keyed by a signed type. Names above 0x7FFFFFFF become negative keys, which works
    // because each access converts the same way and forEachVertexArrayObject converts back.
    m_vertexArrayObjects[int32_t(name)] = object;
    noteDrawInputChange();
}

// Visits all vertex arrays of this context, not just the bound one. Each array that refers to the
// buffer holds its own usage, so two such arrays give back two.
void ContextImpl::releaseVertexArrayObjectBufferByGLESId(unsigned int bufferName)
{
    for (auto& entry : m_vertexArrayObjects) {
        if (!entry.second) {
            continue;
        }
        // A copy, so the buffer survives being detached from the array until the group has taken
        // its usage back.
        auto buffer = entry.second->getElementArrayBuffer();
        if (buffer && buffer->getGlesId() == bufferName) {
            entry.second->setElementArrayBuffer(nullptr);
            m_sharedContext->releaseBufferObject(*this, buffer);
        }
    }
}

void ContextImpl::eraseVertexArrayObjects(unsigned int name)
{
    // Only the map entry goes. The bound name is left alone, so a caller that erases the bound
    // array has to choose a new binding itself.
    m_vertexArrayObjects.erase(int32_t(name));
    noteDrawInputChange();
}

void ContextImpl::forEachVertexArrayObject(const VertexArrayVisitor& visit) const
{
    for (const auto& entry : m_vertexArrayObjects) {
        // A visitor returns false to stop early. It must not add or erase vertex arrays, since
        // erasing the current entry would invalidate the iterator of this loop.
        if (!visit(unsigned(entry.first), entry.second)) {
            return;
        }
    }
}

// -------------------------------------------------------------- framebuffers

void ContextImpl::recreateSystemFBO()
{
    // The replacement is created while the old one is still in place, so if creation throws, the
    // context keeps the system framebuffer it had.
    std::unique_ptr<ISystemFBO> fresh = ISystemFBO::create(*this);
    m_systemFBO.swap(fresh);
    // Destroys the previous system framebuffer at this point, before the default framebuffer
    // object may be added below, rather than at the end of the function.
    fresh.reset();
    // Framebuffer 0 is added on the first call only; later calls exchange the system framebuffer
    // and keep the existing object, so pointers to it stay good.
    if (getFramebufferObject(0) == nullptr) {
        m_framebuffers.addDefaultFramebufferObject(*this);
    }
}

const ISystemFBO* ContextImpl::getSystemFBO() const { return m_systemFBO.get(); }
ISystemFBO* ContextImpl::getSystemFBO() { return m_systemFBO.get(); }

void ContextImpl::unbindTextureFromFBOAttachmentPointByTextureID(unsigned int textureName)
{
    // Only the bound framebuffers let a deleted texture go: another
    // framebuffer keeps it as its attachment until it is detached there.
    for (IFramebufferObject* framebuffer : {getBoundDrawFramebuffer(), getBoundReadFramebuffer()}) {
        // Either binding can be null until one is set. If both name the same framebuffer, the
        // second pass finds the texture already detached.
        if (framebuffer == nullptr) {
            continue;
        }
        bool detached = false;
        for (IFramebufferAttachmentPoint* point : framebuffer->getAttachmentPoints()) {
            // The type is compared along with the name because textures and renderbuffers are
            // numbered separately: texture 5 and renderbuffer 5 can exist together, and only the
            // texture should go.
            if (point->getAttachedObjectType() == GL_TEXTURE && point->getAttachedObjectName() == textureName) {
                point->detachObject(*this);
                detached = true;
            }
        }
        // Recomputed once after all points were visited, since one texture may sit on several of
        // them, and not at all when nothing was detached.
        if (detached) {
            framebuffer->updateCompletenessStatus(*this);
        }
    }
}

// Despite its name this returns no answer; it refreshes the stored status of each framebuffer of
// this context.
void ContextImpl::areFramebuffersComplete()
{
    for (auto& entry : m_framebuffers) {
        entry.second->updateCompletenessStatus(*this);
    }
}

IFramebufferObject* ContextImpl::addFramebufferObject(unsigned int glesName, unsigned int glName)
{
    return m_framebuffers.addFramebufferObject(*this, glesName, glName);
}

unsigned int ContextImpl::getFirstUnusedFramebufferObjectGLESid() const
{
    return m_framebuffers.getFirstUnusedFramebufferObjectGLESid();
}

const IFramebufferObject* ContextImpl::getBoundDrawFramebuffer() const { return m_boundDrawFramebuffer; }
// The binding is a raw pointer and takes no ownership, so the framebuffer must stay in
// m_framebuffers while bound. deleteFramebufferObject moves the binding away before it removes
// one.
void ContextImpl::bindDrawFramebuffer(IFramebufferObject& framebuffer) { m_boundDrawFramebuffer = &framebuffer; }
const IFramebufferObject* ContextImpl::getBoundReadFramebuffer() const { return m_boundReadFramebuffer; }
void ContextImpl::bindReadFramebuffer(IFramebufferObject& framebuffer) { m_boundReadFramebuffer = &framebuffer; }
IFramebufferObject* ContextImpl::getFramebufferObject(unsigned int name) { return m_framebuffers.getFramebufferObject(name); }

const IFramebufferObject* ContextImpl::getFramebufferObject(unsigned int name) const
{
    return m_framebuffers.getFramebufferObject(name);
}

void ContextImpl::deleteFramebufferObject(IFramebufferObject& framebuffer)
{
    // Read up front, because the reference may no longer be valid once the framebuffer has been
    // removed.
    const GLuint name = framebuffer.getGLESid();
    IFramebufferObject* defaultFramebuffer = getFramebufferObject(0);
    // A deleted framebuffer that is bound gives way to framebuffer 0. Both bindings are checked on
    // their own, so deleting one that is bound for drawing alone leaves the read binding as it
    // was.
    if (m_boundDrawFramebuffer && m_boundDrawFramebuffer->getGLESid() == name) {
        m_boundDrawFramebuffer = defaultFramebuffer;
    }
    if (m_boundReadFramebuffer && m_boundReadFramebuffer->getGLESid() == name) {
        m_boundReadFramebuffer = defaultFramebuffer;
    }
    // Comes last, when neither bound pointer refers to the object any more; removing it earlier
    // would leave them dangling.
    m_framebuffers.removeFramebufferObject(*this, name);
}

void ContextImpl::forEachFramebufferObject(const FramebufferVisitor& visit)
{
    for (auto& entry : m_framebuffers) {
        // False ends the walk. The visitor may change a framebuffer but must not add or delete one
        // while the container is being iterated.
        if (!visit(*entry.second)) {
            return;
        }
    }
}

// -------------------------------------------------------------- renderbuffer

std::shared_ptr<IRenderbufferObject> ContextImpl::getBoundRenderbuffer() const { return m_boundRenderbuffer; }

unsigned int ContextImpl::getBoundRenderbufferGLESid() const
{
    // Gives 0 when nothing is bound, the name GL uses for no renderbuffer.
    return m_boundRenderbuffer ? m_boundRenderbuffer->getGlesId() : 0;
}

void ContextImpl::setBoundRenderbuffer(const std::shared_ptr<IRenderbufferObject>& renderbuffer)
{
    m_boundRenderbuffer = renderbuffer;
}

// ------------------------------------------------ texture units and samplers

void ContextImpl::resetTextureUnits()
{
    // All units go, and with them their texture and sampler bindings, so references from
    // getTextureUnitData do not survive this call.
    m_textureUnits.clear();
    const GLint count = m_limits->getMaxCombinedTextureImageUnits();
    // The count is signed, so a negative limit leaves the context without units instead of looping
    // almost endlessly.
    for (GLint i = 0; i < count; ++i) {
        m_textureUnits.push_back(ITextureUnit::create(*this));
    }
    // The index must refer to one of the new units; the old one could lie beyond a smaller count.
    m_activeTextureUnit = 0;
    noteTextureStateChanged();
}

unsigned int ContextImpl::getActiveTextureUnitIndex() const { return m_activeTextureUnit; }
ITextureUnit& ContextImpl::getActiveTextureUnit() { return getTextureUnitData(m_activeTextureUnit); }
const ITextureUnit& ContextImpl::getActiveTextureUnit() const { return getTextureUnitData(m_activeTextureUnit); }
// at() throws std::out_of_range for a unit past the count, and for every unit before
// resetTextureUnits has run; isTextureUnit tells in advance.
ITextureUnit& ContextImpl::getTextureUnitData(unsigned int unit) { return *m_textureUnits.at(unit); }
const ITextureUnit& ContextImpl::getTextureUnitData(unsigned int unit) const { return *m_textureUnits.at(unit); }
// Commit stamps know nothing of units: a new active unit ends the calling
// thread's, so its next entry point brings the desktop unit in line.
void ContextImpl::setActiveTextureUnit(unsigned int unit)
{
    // Selecting the unit that is already active changes nothing, so it leaves existing commit
    // stamps usable.
    if (m_activeTextureUnit == unit)
        return;
    m_activeTextureUnit = unit;
    noteContextTextureStateChanged();
}

// Affects the units of this context only. A unit can hold the texture at more than one target, so
// matching targets are collected first and then rebound one by one.
void ContextImpl::releaseAllTextureUnitTextureTargetMappings(unsigned int textureName)
{
    for (auto& unit : m_textureUnits) {
        std::vector<GLenum> targets;
        unit->forEachTargetMapping([&](GLenum target, std::shared_ptr<const ITextureObject> texture) {
            if (texture && texture->getGLESid() == textureName) {
                targets.push_back(target);
            }
            // Continues after a match too, so that further targets of the same unit are found.
            return true;
        });
        // Rebinding while walking the unit's own map would disturb the walk.
        for (GLenum target : targets) {
            // The target falls back to the unit's default texture, as GL does for a deleted
            // texture, rather than being left empty.
            unit->setBoundTexture(target, unit->getDefaultTextureOrExternalOESFor2D(target));
        }
    }
}

bool ContextImpl::isTextureUnit(unsigned int unit) const { return unit < m_textureUnits.size(); }
bool ContextImpl::isTextureUnitEnum(unsigned int textureEnum) const
{
    // The subtraction is unsigned, so one comparison covers both ends. GL_TEXTURE0 is 0x84C0:
    // 0x84C3 gives unit 3, while 0x84BF wraps to 0xFFFFFFFF and is rejected.
    return isTextureUnit(uint32_t(textureEnum) - uint32_t(GL_TEXTURE0));
}

void ContextImpl::unbindSamplerObject(const std::shared_ptr<ISamplerObject>& sampler, bool erase)
{
    // Without this return, a null sampler would compare equal to each unit that has none, and the
    // erase below would dereference it.
    if (!sampler) {
        return;
    }
    for (auto& unit : m_textureUnits) {
        if (unit->getBoundSampler() == sampler) {
            unit->setBoundSampler(nullptr);
        }
    }
    // Unbinding concerns this context's units, while erasing removes the sampler from the whole
    // share group. Units of sibling contexts are not visited here.
    if (erase) {
        m_sharedContext->eraseSamplerObject(sampler->getId());
    }
}

// ------------------------------------------------------------------- queries

unsigned int ContextImpl::getQueryTargetID(unsigned int target) const { return findOrEmpty(m_activeQueries, target); }
void ContextImpl::setQueryTargetID(unsigned int target, unsigned int name) { m_activeQueries[target] = name; }
std::shared_ptr<IQueryObject> ContextImpl::getQueryObject(unsigned int name) const { return findOrEmpty(m_queryObjects, name); }

void ContextImpl::setQueryObject(unsigned int name, const std::shared_ptr<IQueryObject>& query)
{
    // Query objects live in the context rather than in the share group, so the same name can mean
    // different queries in two sharing contexts.
    m_queryObjects[name] = query;
}

void ContextImpl::eraseQueryObject(unsigned int name) { m_queryObjects.erase(name); }

// ---------------------------------------------------- atomic-counter objects

unsigned int ContextImpl::getBoundAtomicCounterObjectId() const { return m_boundAtomicCounterObject; }
void ContextImpl::setBoundAtomicCounterObjectId(unsigned int name) { m_boundAtomicCounterObject = name; }

std::shared_ptr<IAtomicCounterObject> ContextImpl::getAtomicCounterObject(unsigned int name) const
{
    return findOrEmpty(m_atomicCounterObjects, name);
}

void ContextImpl::setAtomicCounterObject(unsigned int name, const std::shared_ptr<IAtomicCounterObject>& object)
{
    m_atomicCounterObjects[name] = object;
}

// Removes the entry only; m_boundAtomicCounterObject keeps its value, and looking up an erased
// name gives an empty pointer.
void ContextImpl::eraseAtomicCounterObject(unsigned int name) { m_atomicCounterObjects.erase(name); }

// --------------------------------------------------------- transform feedback

IGlesContext::TransformFeedbackStatus ContextImpl::getTransformFeedbackStatus() const
{
    return m_transformFeedbackStatus;
}

unsigned int ContextImpl::getTransformFeedbackOwnerProgramId() const { return m_transformFeedbackOwnerProgram; }
void ContextImpl::setTransformFeedbackOwnerProgramId(unsigned int program) { m_transformFeedbackOwnerProgram = program; }
unsigned int ContextImpl::getBoundTransformFeedbackObjectId() const { return m_boundTransformFeedbackObject; }
void ContextImpl::setBoundTransformFeedbackObjectId(unsigned int name) { m_boundTransformFeedbackObject = name; }

std::shared_ptr<ITransformFeedbackObject> ContextImpl::getTransformFeedbackObject(unsigned int name) const
{
    return findOrEmpty(m_transformFeedbackObjects, name);
}

void ContextImpl::setTransformFeedbackObject(unsigned int name, const std::shared_ptr<ITransformFeedbackObject>& object)
{
    m_transformFeedbackObjects[name] = object;
}

// Sets owner, primitive mode and status in one call, so that none of them is left over from an
// earlier capture. setTransformFeedbackStatus changes the status alone, which lets a pause or
// resume keep the other two.
void ContextImpl::setTransformFeedbackState(unsigned int ownerProgram, unsigned int primitiveMode,
                                            TransformFeedbackStatus status)
{
    m_transformFeedbackOwnerProgram = ownerProgram;
    m_transformFeedbackPrimitiveMode = primitiveMode;
    m_transformFeedbackStatus = status;
}

void ContextImpl::setTransformFeedbackStatus(TransformFeedbackStatus status) { m_transformFeedbackStatus = status; }

void ContextImpl::releaseTFOAttribBindingsByBindingPointGLESId(unsigned int bufferName)
{
    for (auto& entry : m_transformFeedbackObjects) {
        // Covers objects that are not bound as well. An entry may be empty, since a name can be
        // stored without an object, and such entries are skipped.
        if (entry.second) {
            entry.second->resetAttribBindingsByBindingPointGlesID(*this, bufferName);
        }
    }
}

void ContextImpl::eraseTransformFeedbackObject(unsigned int name) { m_transformFeedbackObjects.erase(name); }
unsigned int ContextImpl::getTransformFeedbackPrimitiveMode() const { return m_transformFeedbackPrimitiveMode; }
unsigned int ContextImpl::getTransformFeedbackOperatingMode() const { return m_transformFeedbackOperatingMode; }
void ContextImpl::setTransformFeedbackOperatingMode(unsigned int mode) { m_transformFeedbackOperatingMode = mode; }
bool ContextImpl::isTFOProgramRelinkedWhileResumed() const { return m_tfoProgramRelinkedWhileResumed; }
void ContextImpl::setTFOProgramRelinkedWhileResumedStatus(bool relinked) { m_tfoProgramRelinkedWhileResumed = relinked; }
int32_t ContextImpl::getTransformFeedbackNumberOfBindingPointsUsed() const { return m_transformFeedbackBindingPointsUsed; }
void ContextImpl::setTransformFeedbackNumberOfBindingPointsUsed(int32_t count) { m_transformFeedbackBindingPointsUsed = count; }

// ------------------------------------------------------------------ programs

unsigned int ContextImpl::pipelineProgramInUse() const
{
    // Name 0 means no pipeline is bound. The program set by setUsedProgramObjectID is not
    // considered in this method.
    if (m_boundProgramPipeline == 0) {
        return 0;
    }
    auto pipeline = m_sharedContext->getProgramPipelineObject(m_boundProgramPipeline);
    if (!pipeline) {
        // The pipeline entry points keep the bound name valid; a stale name
        // simply has no program in use.
        return 0;
    }
    // The stages are asked in the order compute, vertex, fragment, and the first nonzero program
    // wins. With vertex program 5 and fragment program 7 the answer is 5; with only the fragment
    // stage set it is 7; a compute program hides both. If no stage has one, the result is 0.
    if (GLuint compute = pipeline->getComputeShaderStageProgramID()) {
        return compute;
    }
    if (GLuint vertex = pipeline->getVertexShaderStageProgramID()) {
        return vertex;
    }
    return pipeline->getFragmentShaderStageProgramID();
}

void ContextImpl::setUsedProgramObjectID(unsigned int name)
{
    // Only the name is stored; no usage is taken or given back here. Because giveBackBindingUsages
    // later returns one usage for this name, the caller must hold one for it.
    m_usedProgram = name;
    noteDrawInputChange();
}
unsigned int ContextImpl::getBoundProgramPipelineObjectID() const { return m_boundProgramPipeline; }
void ContextImpl::setBoundProgramPipelineObjectID(unsigned int name)
{
    // The pipeline can supply the programs for drawing, so a new binding counts as a draw input
    // just like a new program in use.
    m_boundProgramPipeline = name;
    noteDrawInputChange();
}
unsigned int ContextImpl::getActiveShaderProgramObjectID() const { return m_activeShaderProgram; }
// Signals no draw-input change: in GL the active shader program selects where glUniform calls go,
// not what is drawn with.
void ContextImpl::setActiveShaderProgramObjectID(unsigned int name) { m_activeShaderProgram = name; }

// ------------------------------------------------------------------- buffers

unsigned int ContextImpl::getBufferObjectGLId(unsigned int glesName) const
{
    // Name 0 stands for no buffer and is answered without taking the lock or reporting anything.
    if (glesName == 0) {
        return 0;
    }
    // The buffer table belongs to the share group, and a context on another thread may change it,
    // so the lookup and the read of the name happen under the group's lock.
    platform::CriticalSection::Lock lock(m_sharedContext->getCriticalSection());
    if (auto buffer = m_sharedContext->getBufferObject(glesName)) {
        return buffer->getGlId();
    }
    // An unknown name is reported as a notification and answered with 0; no GL error is raised
    // here.
    VORN_REPORT(INFO, *this, 0x2405, NOTIFICATION, "GLES: (%s %i) GLES buffer object id [%d] has not been recognized",
                "getBufferObjectGLId", __LINE__, int(glesName));
    return 0;
}

unsigned int ContextImpl::getBufferObjectGLESId(unsigned int glName) const
{
    if (glName == 0) {
        return 0;
    }
    platform::CriticalSection::Lock lock(m_sharedContext->getCriticalSection());
    GLuint found = 0;
    // The group is searched by GLES name elsewhere, so finding a host name takes a walk over all
    // its buffers, at a cost that grows with their number. The callback returns false to stop at
    // the first match.
    m_sharedContext->forEachBufferObject([&](GLuint, std::shared_ptr<IBufferObject> buffer) {
        if (buffer && buffer->getGlId() == glName) {
            found = buffer->getGlesId();
            return false;
        }
        return true;
    });
    // Still 0 when no buffer has that host name; unlike getBufferObjectGLId, this direction
    // reports nothing.
    return found;
}

std::shared_ptr<IBufferObject> ContextImpl::getBufferObjectTargetBinding(unsigned int target)
{
    return findOrEmpty(m_bufferTargetBindings, target);
}

std::shared_ptr<IBufferObject> ContextImpl::getBufferObjectTargetBinding(unsigned int target) const
{
    return findOrEmpty(m_bufferTargetBindings, target);
}

// Borrowed pointer without a reference count, null both for a target never bound and for one bound
// to nothing. It must not be kept across a change of that binding.
IBufferObject* ContextImpl::findBufferObjectTargetBindingInMap(unsigned int target) const
{
    auto it = m_bufferTargetBindings.find(target);
    return it == m_bufferTargetBindings.end() ? nullptr : it->second.get();
}

void ContextImpl::setBufferObjectTargetBinding(unsigned int target, const std::shared_ptr<IBufferObject>& buffer)
{
    // Overwrites the previous binding without giving its usage back, and takes none for the new
    // buffer. Usages are the caller's to balance, for instance by calling
    // releaseBufferObjectTargetBinding first.
    m_bufferTargetBindings[target] = buffer;
    // Passes on the same buffer as the map now holds; both must change together, or the two ways
    // of finding a target's buffer would disagree.
    noteTargetBuffer(target, buffer.get());
    noteDrawInputChange();
}

void ContextImpl::releaseBufferObjectTargetBinding(unsigned int target)
{
    auto it = m_bufferTargetBindings.find(target);
    // A target without an entry holds no usage, so there is nothing to give back and no change to
    // announce.
    if (it == m_bufferTargetBindings.end()) {
        return;
    }
    // Erasing the entry drops the map's reference, so this copy is what keeps the buffer alive
    // until the release below.
    std::shared_ptr<IBufferObject> buffer = it->second;
    m_bufferTargetBindings.erase(it);
    noteTargetBuffer(target, nullptr);
    noteDrawInputChange();
    // Comes last, after the map and the table have forgotten the buffer, since giving back the
    // final usage may end it.
    m_sharedContext->releaseBufferObject(*this, buffer);
}

void ContextImpl::releaseBufferObjectTargetBindingByGLESId(unsigned int bufferName)
{
    // The loop header has no increment because erase already returns the next entry. A buffer
    // bound to two targets holds two usages, and each pass that matches gives one back.
    for (auto it = m_bufferTargetBindings.begin(); it != m_bufferTargetBindings.end();) {
        if (it->second && it->second->getGlesId() == bufferName) {
            std::shared_ptr<IBufferObject> buffer = it->second;
            // Must precede the erase, which invalidates the iterator that supplies the target.
            noteTargetBuffer(it->first, nullptr);
            it = m_bufferTargetBindings.erase(it);
            noteDrawInputChange();
            m_sharedContext->releaseBufferObject(*this, buffer);
        } else {
            ++it;
        }
    }
}

// ------------------------------------------- indexed binding points and SSBOs

namespace {

// Shared by the three kinds of binding point; the member pointer selects which limit applies. A
// limit of 4 creates entries 0 to 3.
void resetBindingPoints(std::map<unsigned int, std::shared_ptr<IIndexedBufferObjectBinding>>& points,
                        const IImplementationDependentValues& limits, GLint (IImplementationDependentValues::*limit)() const)
{
    // Dropping the bindings does not give usages back, so points that still hold buffers need to
    // be released before a reset.
    points.clear();
    // Compared in 64 bits, as in resetGenericVertexAttributes, so a negative limit leaves the map
    // empty.
    for (unsigned int i = 0; int64_t(i) < int64_t((limits.*limit)()); ++i) {
        points[i] = IIndexedBufferObjectBinding::create();
    }
}

} // namespace

void ContextImpl::resetAtomicCounterBindingPoints()
{
    // Depends on the limit being known, as do the two resets like it: with a limit of 0 no points
    // exist and later lookups come back empty.
    resetBindingPoints(m_atomicCounterBindingPoints, *m_limits,
                       &IImplementationDependentValues::getMaxAtomicCounterBufferBindings);
}

std::shared_ptr<IIndexedBufferObjectBinding> ContextImpl::getAtomicCounterBlockBindingPoint(unsigned int index) const
{
    // An index beyond the limit gives an empty pointer rather than an exception, unlike
    // getTextureUnitData, so callers test the result.
    return findOrEmpty(m_atomicCounterBindingPoints, index);
}

void ContextImpl::setAtomicCounterBlockBindingPoint(unsigned int index,
                                                    const std::shared_ptr<IIndexedBufferObjectBinding>& binding)
{
    // Replaces the whole binding object rather than its buffer. The index is not compared with the
    // limit, and an unknown one adds an entry.
    m_atomicCounterBindingPoints[index] = binding;
}

void ContextImpl::resetShaderStorageBindingPoints()
{
    resetBindingPoints(m_shaderStorageBindingPoints, *m_limits,
                       &IImplementationDependentValues::getMaxShaderStorageBufferBindings);
}

std::shared_ptr<IIndexedBufferObjectBinding> ContextImpl::getShaderStorageBlockBindingPoint(unsigned int index) const
{
    return findOrEmpty(m_shaderStorageBindingPoints, index);
}

void ContextImpl::setShaderStorageBlockBindingPoint(unsigned int index,
                                                    const std::shared_ptr<IIndexedBufferObjectBinding>& binding)
{
    // The replaced binding is let go without its usage being returned, so it should hold no buffer
    // by then.
    m_shaderStorageBindingPoints[index] = binding;
}

unsigned int ContextImpl::getBoundShaderStorageObjectId() const { return m_boundShaderStorageObject; }
void ContextImpl::setBoundShaderStorageObjectId(unsigned int name) { m_boundShaderStorageObject = name; }

std::shared_ptr<IShaderStorageObject> ContextImpl::getShaderStorageObject(unsigned int name) const
{
    return findOrEmpty(m_shaderStorageObjects, name);
}

void ContextImpl::setShaderStorageObject(unsigned int name, const std::shared_ptr<IShaderStorageObject>& object)
{
    m_shaderStorageObjects[name] = object;
}

// Leaves the bound name as it is; if that was the erased one, getShaderStorageObject returns an
// empty pointer for it.
void ContextImpl::eraseShaderStorageObject(unsigned int name) { m_shaderStorageObjects.erase(name); }

void ContextImpl::resetUniformBindingPoints()
{
    resetBindingPoints(m_uniformBindingPoints, *m_limits, &IImplementationDependentValues::getMaxUniformBufferBindings);
}

std::shared_ptr<IIndexedBufferObjectBinding> ContextImpl::getUniformBlockBindingPoint(unsigned int index) const
{
    return findOrEmpty(m_uniformBindingPoints, index);
}

void ContextImpl::setUniformBlockBindingPoint(unsigned int index,
                                              const std::shared_ptr<IIndexedBufferObjectBinding>& binding)
{
    // No draw-input change is signalled for indexed binding points, in contrast to the bindings
    // set by setBufferObjectTargetBinding.
    m_uniformBindingPoints[index] = binding;
}

// --------------------------------------- image units, primitive bounding box

ImageUnit& ContextImpl::getImageUnit(unsigned int unit) { return m_imageUnits[unit]; }

// The reference to an array of eight fixes the size at compile time: a shorter array or a bare
// pointer is rejected. Values are copied in order, without any check.
void ContextImpl::setPrimitiveBoundingBox(const float (&box)[8])
{
    for (int i = 0; i < 8; ++i) {
        m_primitiveBoundingBox[i] = box[i];
    }
}

void ContextImpl::getPrimitiveBoundingBox(float (&box)[8]) const
{
    // Copies out all eight values, so the caller's array is independent of later changes to the
    // context.
    for (int i = 0; i < 8; ++i) {
        box[i] = m_primitiveBoundingBox[i];
    }
}

} // namespace gles
