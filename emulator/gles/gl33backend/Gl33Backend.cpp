#include "gles/gl33backend/Gl33Backend.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureParameters.h"
#include "gles/ITextureUnit.h"
#include "gles/LogAndPost.h"
#include "gles/SectionHold.h"
#include "gles/TexEntrypointsShared.h"
#include "gles/TextureStateGeneration.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "gles/gl33backend/FormatMapping.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace gles {

namespace {

std::unique_ptr<IAPIBackend>& apiBackendSingleton()
{
    static std::unique_ptr<IAPIBackend> backend;
    return backend;
}

std::once_flag& creationFlag()
{
    static std::once_flag flag;
    return flag;
}

// The context tells the backend about its life through the hooks; they are
// registered as soon as the backend is part of the library.
const bool HANDLERS_REGISTERED = [] {
    ContextLifecycleHandlers handlers;
    handlers.onContextCreated = [](IGlesContext& ctx) { IAPIBackend::instance()->onContextCreated(ctx); };
    handlers.commitChanges = [](IGlesContext& ctx) { IAPIBackend::instance()->commitChanges(ctx); };
    handlers.onContextDeleted = [](IGlesContext& ctx) { IAPIBackend::instance()->onContextDeleted(ctx); };
    handlers.textureGLid = [](IGlesContext& ctx, const std::shared_ptr<const ITextureObject>& texture) {
        return static_cast<unsigned int>(IAPIBackend::instance()->getTextureGLidTEMPORARY(ctx, texture));
    };
    setContextLifecycleHandlers(handlers);
    return true;
}();

// Backend work other than a commit may move the context's desktop state; the
// context is current on the calling thread.
void forgetLastCommit() { noteContextTextureStateChanged(); }

// Moves whenever a context's or share group's entry comes or goes, so that a
// thread's remembered lookup cannot outlive its entries (nor stand for a
// later context at the same address).
std::atomic<uint64_t> entriesEpoch{1};

// The calling thread's last lookup: the entries of the context it uses,
// found without the maps' lock while no entry came or went.
struct LookupCache {
    const GL33Backend* backend;
    const IGlesContext* context;
    uint64_t epoch;
    GL33ContextBackend* contextEntry;
    GL33SharedBackend* sharedEntry;
};
__thread LookupCache lookupCache = {nullptr, nullptr, 0, nullptr, nullptr};

// The desktop driver indexes its level records with the base level
// unchecked, so it is never handed one past the last level a texture can
// have (14, at 16384 texels). A base level beyond that leaves the texture
// incomplete, as it stays on the desktop with its max level below its base.
constexpr GLuint DESKTOP_LAST_LEVEL = 14;

GLint desktopBaseLevel(const ITextureParameters& p)
{
    return GLint(std::min(p.getTextureBaseLevel(), DESKTOP_LAST_LEVEL));
}

GLint desktopMaxLevel(const ITextureParameters& p)
{
    return p.getTextureBaseLevel() > DESKTOP_LAST_LEVEL ? GLint(DESKTOP_LAST_LEVEL - 1) : GLint(p.getTextureMaxLevel());
}

// The integer values of a parameter block, in the order they are sent, with
// what a new desktop texture of a sampled target starts with.
struct IntegerParameter {
    GLenum name;
    GLint (*read)(const ITextureParameters&);
    GLint desktopDefault;
};
constexpr IntegerParameter INTEGER_PARAMETERS[TextureParameterValues::INTEGERS] = {
    {GL_TEXTURE_BASE_LEVEL, [](const ITextureParameters& p) { return desktopBaseLevel(p); }, 0},
    {GL_TEXTURE_COMPARE_MODE, [](const ITextureParameters& p) { return GLint(p.getTextureCompareMode()); }, GL_NONE},
    {GL_TEXTURE_COMPARE_FUNC, [](const ITextureParameters& p) { return GLint(p.getTextureCompareFunc()); }, GL_LEQUAL},
    {GL_TEXTURE_MAG_FILTER, [](const ITextureParameters& p) { return GLint(p.getTextureMagFilter()); }, GL_LINEAR},
    {GL_TEXTURE_MAX_LEVEL, [](const ITextureParameters& p) { return desktopMaxLevel(p); }, 1000},
    {GL_TEXTURE_MIN_FILTER, [](const ITextureParameters& p) { return GLint(p.getTextureMinFilter()); },
     GL_NEAREST_MIPMAP_LINEAR},
    {GL_TEXTURE_SWIZZLE_R, [](const ITextureParameters& p) { return GLint(p.getTextureSwizzleR()); }, GL_RED},
    {GL_TEXTURE_SWIZZLE_G, [](const ITextureParameters& p) { return GLint(p.getTextureSwizzleG()); }, GL_GREEN},
    {GL_TEXTURE_SWIZZLE_B, [](const ITextureParameters& p) { return GLint(p.getTextureSwizzleB()); }, GL_BLUE},
    {GL_TEXTURE_SWIZZLE_A, [](const ITextureParameters& p) { return GLint(p.getTextureSwizzleA()); }, GL_ALPHA},
    {GL_TEXTURE_WRAP_S, [](const ITextureParameters& p) { return GLint(p.getTextureWrapS()); }, GL_REPEAT},
    {GL_TEXTURE_WRAP_T, [](const ITextureParameters& p) { return GLint(p.getTextureWrapT()); }, GL_REPEAT},
    {GL_TEXTURE_WRAP_R, [](const ITextureParameters& p) { return GLint(p.getTextureWrapR()); }, GL_REPEAT},
    // Sent only when an application asks for the stencil view (ES 3.1).
    {GL_DEPTH_STENCIL_TEXTURE_MODE, [](const ITextureParameters& p) { return GLint(p.getDepthStencilTextureMode()); },
     GL_DEPTH_COMPONENT},
};

constexpr TextureParameterValues desktopDefaults()
{
    TextureParameterValues v = {{}, 1000.0f, -1000.0f, {0.0f, 0.0f, 0.0f, 0.0f}};
    for (std::size_t i = 0; i < TextureParameterValues::INTEGERS; ++i) {
        v.integers[i] = INTEGER_PARAMETERS[i].desktopDefault;
    }
    return v;
}
constexpr TextureParameterValues DESKTOP_DEFAULTS = desktopDefaults();

TextureParameterValues valuesOf(const ITextureParameters& p)
{
    TextureParameterValues v = {{}, p.getTextureMaxLod(), p.getTextureMinLod(), {}};
    for (std::size_t i = 0; i < TextureParameterValues::INTEGERS; ++i) {
        v.integers[i] = INTEGER_PARAMETERS[i].read(p);
    }
    p.getBorderColorEXT(v.border);
    return v;
}

// Floats by their bits: what was sent is what is compared.
bool sameBits(const void* a, const void* b, std::size_t size) { return std::memcmp(a, b, size) == 0; }

// A compatibility context samples depth textures as luminance, (d, d, d, 1);
// OpenGL ES samples them as red, (d, 0, 0, 1). The mode belongs to the
// texture object, so it is set where a depth image is specified.
constexpr GLenum DESKTOP_DEPTH_TEXTURE_MODE = 0x884B;

void sampleDepthAsRed(GLApiInterface& gl, GLenum target, GLenum desktopFormat)
{
    if (desktopFormat != GL_DEPTH_COMPONENT && desktopFormat != GL_DEPTH_STENCIL) {
        return;
    }
    const bool face = target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
    gl.glTexParameteri(face ? GL_TEXTURE_CUBE_MAP : target, DESKTOP_DEPTH_TEXTURE_MODE, GL_RED);
}

GLuint levelCount(GLsizei largest)
{
    return static_cast<GLuint>(std::floor(std::log2(static_cast<double>(std::max(largest, 1))))) + 1;
}

} // namespace

GL33Backend::~GL33Backend()
{
    // Contexts still alive when the library goes are released after this:
    // they find no backend to tell.
    setContextLifecycleHandlers(ContextLifecycleHandlers{});
}

IAPIBackend* IAPIBackend::instance()
{
    // Asked on every texture call and commit: once the backend exists, one
    // load instead of call_once's thread-local set-up and pthread_once.
    static std::atomic<IAPIBackend*> created{nullptr};
    if (IAPIBackend* backend = created.load(std::memory_order_acquire))
        return backend;
    std::call_once(creationFlag(), [] {
        apiBackendSingleton() = std::make_unique<GL33Backend>();
        created.store(apiBackendSingleton().get(), std::memory_order_release);
    });
    return apiBackendSingleton().get();
}

// ------------------------------------------------------------ shared records

GL33SharedBackend::Records::iterator GL33SharedBackend::onTextureBind(
    GLApiInterface& gl, const IGlesContext& ctx, const std::shared_ptr<const ITextureObject>& texture)
{
    const GLuint id = texture->getUniqueID();
    auto it = m_records.lower_bound(id);
    if (it != m_records.end() && it->first == id) {
        return it;
    }
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    logFatalErrorIfGLError(ctx, "Could not generate new GL texture object", "onTextureBind", __LINE__);
    it = m_records.emplace_hint(it, id, Entry{TextureRef{name, texture, id}, 0, false, {DESKTOP_DEFAULTS, true}});
    // Until a slot takes it (a name asked for directly may never be bound).
    markLoose(it);
    return it;
}

const TextureRef& GL33SharedBackend::holdTextureRecord(GLApiInterface& gl, const IGlesContext& ctx,
                                                       const std::shared_ptr<const ITextureObject>& texture)
{
    Entry& entry = onTextureBind(gl, ctx, texture)->second;
    ++entry.slots;
    return entry.ref;
}

const TextureRef& GL33SharedBackend::handOutTextureRecord(GLApiInterface& gl, const IGlesContext& ctx,
                                                          const std::shared_ptr<const ITextureObject>& texture)
{
    Entry& entry = onTextureBind(gl, ctx, texture)->second;
    // Whoever asks may set the desktop texture's parameters themselves.
    entry.parameters.known = false;
    return entry.ref;
}

GL33SharedBackend::DesktopParameters* GL33SharedBackend::findDesktopParameters(GLuint uniqueId)
{
    auto it = m_records.find(uniqueId);
    return it == m_records.end() ? nullptr : &it->second.parameters;
}

void GL33SharedBackend::markLoose(Records::iterator it)
{
    if (!it->second.loose) {
        it->second.loose = true;
        m_loose.push_back(it);
    }
}

void GL33SharedBackend::releaseRecord(GLuint uniqueId)
{
    auto it = m_records.find(uniqueId);
    if (it != m_records.end() && it->second.slots != 0 && --it->second.slots == 0) {
        markLoose(it);
    }
}

void GL33SharedBackend::deleteExpiredTextures(GLApiInterface& gl, const IGlesContext& ctx)
{
    // An object held by a slot is bound in a unit, which keeps it alive:
    // only the loose records can have expired. The list is unordered.
    auto drop = [this](std::size_t i) {
        m_loose[i] = m_loose.back();
        m_loose.pop_back();
    };
    for (std::size_t i = 0; i < m_loose.size();) {
        const Records::iterator it = m_loose[i];
        Entry& entry = it->second;
        if (entry.slots != 0) {
            entry.loose = false;
            drop(i);
            continue;
        }
        if (!entry.ref.texture.expired()) {
            ++i;
            continue;
        }
        GLuint name = entry.ref.glName;
        gl.glDeleteTextures(1, &name);
        logFatalErrorIfGLError(ctx, "Could not delete GL texture", "deleteExpiredTextures", __LINE__);
        drop(i);
        m_records.erase(it);
    }
}

// ------------------------------------------------------------ context mirror

const GLenum GL33ContextBackend::TARGETS[TARGET_COUNT] = {GL_TEXTURE_2D,       GL_TEXTURE_2D_MULTISAMPLE,
                                                          GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D,
                                                          GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BUFFER,
                                                          GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_2D_MULTISAMPLE_ARRAY};

namespace {

// TARGETS, in their order, then the external target.
constexpr GLenum TARGETS_AND_EXTERNAL[GL33ContextBackend::TARGET_COUNT + 1] = {
    GL_TEXTURE_2D,       GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_CUBE_MAP,      GL_TEXTURE_3D,
    GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BUFFER,         GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_2D_MULTISAMPLE_ARRAY,
    GL_TEXTURE_EXTERNAL_OES};

} // namespace

GL33ContextBackend::GL33ContextBackend(uint32_t unitCount) : m_rowOfUnit(unitCount, NO_ROW) {}

void GL33ContextBackend::addRow(uint32_t unit)
{
    if (unit < m_rowOfUnit.size() && m_rowOfUnit[unit] == NO_ROW) {
        m_rowOfUnit[unit] = static_cast<uint32_t>(m_rows.size());
        m_rows.push_back(Row{unit, {}});
    }
}

void GL33ContextBackend::synchroniseTextureUnitState(const IGlesContext& ctx, GL33SharedBackend& shared)
{
    GLApiInterface* gl = ctx.glProxy();
    // The active unit's textures take parameter changes and uploads even
    // where no binding ever changed.
    const unsigned active = ctx.getActiveTextureUnitIndex();
    addRow(active);
    for (Row& row : m_rows) {
        synchroniseRow(*gl, ctx, shared, row);
    }
    if (active != m_activeUnit) {
        setGLActiveTextureIfNotAlreadySet(*gl, ctx, active);
    }
    // Objects die when their last holder lets go: after binding changes
    // mostly, and otherwise they are looked for now and then.
    if (m_sweepDue || ++m_commitsSinceSweep >= 256) {
        shared.deleteExpiredTextures(*gl, ctx);
        m_sweepDue = false;
        m_commitsSinceSweep = 0;
    }
}

void GL33ContextBackend::synchroniseRow(GLApiInterface& gl, const IGlesContext& ctx, GL33SharedBackend& shared,
                                        Row& row)
{
    const ITextureUnit& data = ctx.getTextureUnitData(row.unit);
    // The slots' targets and, last, the external target: one call for all.
    const ITextureObject* bound[TARGET_COUNT + 1];
    data.findBoundTextures(TARGETS_AND_EXTERNAL, TARGET_COUNT + 1, bound);
    const ITextureObject* texture2D = bound[0];
    const ITextureObject* external = texture2D ? bound[TARGET_COUNT] : nullptr;
    // The desktop samples an external image through the unit's 2D target:
    // its picture stands in while no named 2D texture is bound there.
    const egl::imagekhr::IImageKHRInstance* image2D = nullptr;
    if (external && external->getGLESid() != 0) {
        if (texture2D->getGLESid() != 0) {
            VORN_REPORT(WARNING, ctx, 12647, LOW,
                        "GLES: (%s %i) Warning: We do not support 2 textures on the same TextureUnit bound to "
                        "TEXTURE_2D and TEXTURE_EXTERNAL_OES ",
                        "synchroniseTextureUnitState", __LINE__);
        } else if (const auto& image = external->getEGLImageAttachedTo()) {
            if (const ITextureObject* picture = image->findInternalTexture2D()) {
                bound[0] = picture;
                image2D = image.get();
            }
        }
    }
    for (std::size_t slot = 0; slot < TARGET_COUNT; ++slot) {
        const ITextureObject* texture = bound[slot];
        if (!texture) {
            continue;
        }
        // Only a new binding needs a reference: it is recorded with the
        // group, which keeps the object.
        Slot& s = row.slots[slot];
        if (!s.set || s.uniqueId != texture->getUniqueID()) {
            if (slot == 0 && image2D != nullptr) {
                bindSlot(gl, ctx, shared, row.unit, s, TARGETS[slot], image2D->getInternalTexture2D());
            } else {
                bindSlot(gl, ctx, shared, row.unit, s, TARGETS[slot], data.getBoundTexture(TARGETS[slot]));
            }
        }
        // Most commits find nothing changed: the flag is looked at here.
        if (texture->getParameters().isModified()) {
            updateTextureParametersIfDirty(gl, ctx, shared, *texture, TARGETS[slot], row.unit);
        }
    }
}

void GL33ContextBackend::noteUnitChanged(unsigned unit)
{
    addRow(unit);
    m_sweepDue = true;
}

void GL33ContextBackend::releaseSlots(GL33SharedBackend& shared)
{
    for (Row& row : m_rows) {
        for (Slot& slot : row.slots) {
            if (slot.set) {
                shared.releaseRecord(slot.uniqueId);
                slot.set = false;
            }
        }
    }
}

void GL33ContextBackend::bindSlot(GLApiInterface& gl, const IGlesContext& ctx, GL33SharedBackend& shared,
                                  uint32_t unit, Slot& s, GLenum target,
                                  const std::shared_ptr<const ITextureObject>& texture)
{
    const TextureRef& record = shared.holdTextureRecord(gl, ctx, texture);
    if (s.set) {
        shared.releaseRecord(s.uniqueId);
    }
    s.set = true;
    s.uniqueId = record.uniqueId;
    setGLActiveTextureIfNotAlreadySet(gl, ctx, unit);
    VORN_DEBUG(LOG_GLES, "BOUND TEXTURE: UNIT %u, TARGET %x, GLESID %u, GLID %u, PTR %p", unit, target,
               texture->getGLESid(), record.glName, static_cast<const void*>(texture.get()));
    gl.glBindTexture(target, record.glName);
    logFatalErrorIfGLError(ctx, "Could not bind texture", "bindGLTextureToTargetAndTextureUnit", __LINE__);
}

void GL33ContextBackend::setGLActiveTextureIfNotAlreadySet(GLApiInterface& gl, const IGlesContext& ctx,
                                                           uint32_t unit)
{
    if (unit == m_activeUnit) {
        return;
    }
    gl.glActiveTexture(GL_TEXTURE0 + unit);
    logFatalErrorIfGLError(ctx, "Could not set active texture", "setGLActiveTextureIfNotAlreadySet", __LINE__);
    m_activeUnit = unit;
}

void GL33ContextBackend::updateTextureParametersIfDirty(GLApiInterface& gl, const IGlesContext& ctx,
                                                        GL33SharedBackend& shared, const ITextureObject& texture,
                                                        GLenum target, uint32_t unit)
{
    // The flag is the block's own; clearing it is part of sending it.
    auto& parameters = const_cast<ITextureParameters&>(texture.getParameters());
    if (!parameters.isModified()) {
        return;
    }
    parameters.setModified(false);
    if (target == GL_TEXTURE_BUFFER || target == GL_TEXTURE_2D_MULTISAMPLE
        || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY) {
        return;
    }
    const TextureParameterValues now = valuesOf(parameters);
    GL33SharedBackend::DesktopParameters* desktop = shared.findDesktopParameters(texture.getUniqueID());
    const bool known = desktop != nullptr && desktop->known;
    const TextureParameterValues& held = known ? desktop->values : now;
    if (known && sameBits(&held, &now, sizeof now)) {
        return;
    }
    // Unknown until every call has gone through: a failing one throws.
    if (desktop) {
        desktop->known = false;
    }
    setGLActiveTextureIfNotAlreadySet(gl, ctx, unit);
    for (std::size_t i = 0; i < TextureParameterValues::INTEGERS; ++i) {
        if (!known || held.integers[i] != now.integers[i]) {
            gl.glTexParameteri(target, INTEGER_PARAMETERS[i].name, now.integers[i]);
            logFatalErrorIfGLError(ctx, "Could not update integer texture parameter", "operator()", __LINE__);
        }
    }
    if (!known || !sameBits(&held.maxLod, &now.maxLod, sizeof now.maxLod)) {
        gl.glTexParameterf(target, GL_TEXTURE_MAX_LOD, now.maxLod);
        logFatalErrorIfGLError(ctx, "Could not update float texture parameter", "operator()", __LINE__);
    }
    if (!known || !sameBits(&held.minLod, &now.minLod, sizeof now.minLod)) {
        gl.glTexParameterf(target, GL_TEXTURE_MIN_LOD, now.minLod);
        logFatalErrorIfGLError(ctx, "Could not update float texture parameter", "operator()", __LINE__);
    }
    if (!known || !sameBits(held.border, now.border, sizeof now.border)) {
        gl.glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, now.border);
    }
    if (desktop) {
        desktop->values = now;
        desktop->known = true;
    }
}

// ------------------------------------------------------------ backend

struct GL33Backend::Frame {
    GL33ContextBackend& context;
    GL33SharedBackend& shared;
};

bool GL33Backend::findEntries(const IGlesContext& ctx, GL33ContextBackend*& context, GL33SharedBackend*& shared)
{
    LookupCache& cache = lookupCache;
    if (cache.backend == this && cache.context == &ctx &&
        cache.epoch == entriesEpoch.load(std::memory_order_acquire)) {
        context = cache.contextEntry;
        shared = cache.sharedEntry;
        return true;
    }
    std::lock_guard<std::mutex> lock(m_mapsMutex);
    auto c = m_contexts.find(&ctx);
    auto s = m_sharedContexts.find(&ctx.getSharedContext());
    if (c == m_contexts.end() || s == m_sharedContexts.end()) {
        return false;
    }
    context = &c->second;
    shared = &s->second;
    // Read under the lock that every move of the epoch is made under.
    cache = LookupCache{this, &ctx, entriesEpoch.load(std::memory_order_relaxed), context, shared};
    return true;
}

GL33Backend::Frame GL33Backend::lookUp(const IGlesContext& ctx)
{
    forgetLastCommit();
    GL33ContextBackend* context = nullptr;
    GL33SharedBackend* shared = nullptr;
    if (!findEntries(ctx, context, shared)) {
        throw std::out_of_range("map::at");
    }
    return Frame{*context, *shared};
}

void GL33Backend::onContextCreated(const IGlesContext& ctx)
{
    ctx.getSharedContext().textureGeneration().move();
    std::lock_guard<std::mutex> lock(m_mapsMutex);
    entriesEpoch.fetch_add(1, std::memory_order_acq_rel);
    const auto units = static_cast<uint32_t>(
        std::max(0, ctx.getImplementationDependentConstants().getMaxCombinedTextureImageUnits()));
    m_contexts.emplace(&ctx, GL33ContextBackend(units));
    m_sharedContexts.emplace(&ctx.getSharedContext(), GL33SharedBackend());
}

void GL33Backend::onContextDeleted(const IGlesContext& ctx)
{
    ctx.getSharedContext().textureGeneration().move();
    // The group lock before the maps' lock, as on the binding path.
    platform::CriticalSection::Lock section(ctx.getSharedContext().getCriticalSection());
    std::lock_guard<std::mutex> lock(m_mapsMutex);
    entriesEpoch.fetch_add(1, std::memory_order_acq_rel);
    auto context = m_contexts.find(&ctx);
    auto shared = m_sharedContexts.find(&ctx.getSharedContext());
    if (context != m_contexts.end() && shared != m_sharedContexts.end()) {
        // What only this context bound becomes loose, for the group's
        // next sweep.
        context->second.releaseSlots(shared->second);
    }
    m_contexts.erase(&ctx);
    if (!ctx.hasSiblingContexts()) {
        m_sharedContexts.erase(&ctx.getSharedContext());
    }
}

bool GL33Backend::knows(const IGlesContext& ctx) const
{
    std::lock_guard<std::mutex> lock(m_mapsMutex);
    return m_contexts.count(&ctx) != 0 && m_sharedContexts.count(&ctx.getSharedContext()) != 0;
}

std::size_t GL33Backend::recordCount(const IGlesContext& ctx) const
{
    std::lock_guard<std::mutex> lock(m_mapsMutex);
    auto it = m_sharedContexts.find(&ctx.getSharedContext());
    return it == m_sharedContexts.end() ? 0 : it->second.size();
}

std::size_t GL33Backend::looseRecordCount(const IGlesContext& ctx) const
{
    std::lock_guard<std::mutex> lock(m_mapsMutex);
    auto it = m_sharedContexts.find(&ctx.getSharedContext());
    return it == m_sharedContexts.end() ? 0 : it->second.looseCount();
}

std::size_t GL33Backend::mirroredUnitCount(const IGlesContext& ctx) const
{
    std::lock_guard<std::mutex> lock(m_mapsMutex);
    auto it = m_contexts.find(&ctx);
    return it == m_contexts.end() ? 0 : it->second.rowCount();
}

void GL33Backend::commitChanges(const IGlesContext& ctx)
{
    const TextureGeneration& group = ctx.getSharedContext().textureGeneration();
    const uint64_t generation = group.current();
    if (hostCommitStamp.context == &ctx && hostCommitStamp.generation == generation)
        return;
    // Looked up without throwing: every entry point passes here, and this
    // path must not allocate.
    GL33ContextBackend* context = nullptr;
    GL33SharedBackend* shared = nullptr;
    if (!findEntries(ctx, context, shared)) {
        // A context that was never made current has no desktop state to
        // bring in line; only one that has been released is an error.
        if (ctx.hasPreviouslyBeenMadeCurrent()) {
            VORN_REPORT(FATAL, ctx, 8195, HIGH, "%s",
                        "Calling commit after context has been deleted! Are you calling GLES entrypoints on "
                        "deleteContext?");
        }
        return;
    }
    SectionHold hold(ctx.getSharedContext().getCriticalSection());
    context->synchroniseTextureUnitState(ctx, *shared);
    hostCommitStamp = HostCommitStamp{&ctx, &group, generation};
}

namespace {

// The part the upload hooks share after their lookup: conversion, neutral
// unpack state, the desktop call, restoration.
template <typename Upload>
GLenum upload(const IGlesContext& ctx, ConvertedBuffer converted, const UnpackBuffer& unpack, const void* pixels,
              Upload&& call)
{
    GLApiInterface* const gl = ctx.glProxy();
    // Without converted data the unpack state stays the context's: the
    // neutral state is set and restored only around a converted buffer.
    if (converted) {
        setUpGLStateBeforeTextureUpload(*gl, ctx, converted, unpack);
    }
    call(*gl, converted ? static_cast<const void*>(converted->data()) : pixels);
    const GLenum error = ctx.getErrorStack().lastResult();
    if (converted) {
        restoreGLStateAfterTextureUpload(ctx, *gl, ctx.getErrorStack(), converted, unpack);
    }
    return error;
}

// Whether the desktop takes the upload's data as the ES tuple gives it, so
// that there is nothing to convert (the conversion would give no buffer).
bool takenAsGiven(const GLESTexFormatTuple& es, const GLESTexFormatTuple& desktop)
{
    return es.type == desktop.type && es.format == desktop.format;
}

UnpackBuffer unpackBufferOf(const IGlesContext& ctx)
{
    return ctx.getBufferObjectTargetBinding(GL_PIXEL_UNPACK_BUFFER);
}

// An image upload binds nothing after its unit synchronisation: its units,
// active unit and sent parameters stand as a full commit's would. The
// generation is the one read before that synchronisation, as in a commit.
void standAsCommit(const IGlesContext& ctx, uint64_t generation)
{
    hostCommitStamp = HostCommitStamp{&ctx, &ctx.getSharedContext().textureGeneration(), generation};
}

} // namespace

GLenum GL33Backend::onGLESTexImage2D(const IGlesContext& ctx, GLenum target, GLint level, GLint internalformat,
                                     GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type,
                                     const void* pixels)
{
    const uint64_t generation = ctx.getSharedContext().textureGeneration().current();
    Frame frame = lookUp(ctx);
    platform::CriticalSection::Lock lock(ctx.getSharedContext().getCriticalSection());
    frame.context.synchroniseTextureUnitState(ctx, frame.shared);
    const GLESTexFormatTuple es{static_cast<GLenum>(internalformat), format, type};
    const GLESTexFormatTuple desktop = getGLMappingFromGLESFormat(es);
    const UnpackBuffer unpack = unpackBufferOf(ctx);
    ConvertedBuffer converted = convertTextureDataIfRequired2D(ctx, *ctx.glProxy(), ctx.getErrorStack(), es,
                                                               desktop, unpack, width, height, pixels);
    const GLenum error = upload(ctx, std::move(converted), unpack, pixels, [&](GLApiInterface& gl, const void* data) {
        sampleDepthAsRed(gl, target, desktop.format);
        gl.glTexImage2D(target, level, static_cast<GLint>(desktop.internalformat), width, height, border,
                        desktop.format, desktop.type, data);
    });
    standAsCommit(ctx, generation);
    return error;
}

namespace {

// A sub-image upload whose data the desktop does not take as given: out of
// line, so that the common upload keeps a small frame.
[[gnu::noinline]] GLenum convertedSubImage2D(const IGlesContext& ctx, GLenum target, GLint level, GLint xoffset,
                                             GLint yoffset, GLsizei width, GLsizei height,
                                             const GLESTexFormatTuple& es, const GLESTexFormatTuple& desktop,
                                             const void* pixels)
{
    // Most uploads read client memory: no share of a buffer is taken then.
    const UnpackBuffer unpack =
        ctx.findBufferObjectTargetBinding(GL_PIXEL_UNPACK_BUFFER) != nullptr ? unpackBufferOf(ctx) : UnpackBuffer();
    ConvertedBuffer converted = convertTextureDataIfRequired2D(ctx, *ctx.glProxy(), ctx.getErrorStack(), es, desktop,
                                                               unpack, width, height, pixels);
    GLErrorProxy* const proxy = ctx.errorProxyOrNull();
    return upload(ctx, std::move(converted), unpack, pixels, [&](GLApiInterface& gl, const void* data) {
        if (proxy != nullptr) {
            GLErrorProxyInline(*proxy).glTexSubImage2D(target, level, xoffset, yoffset, width, height,
                                                       desktop.format, desktop.type, data);
        } else {
            gl.glTexSubImage2D(target, level, xoffset, yoffset, width, height, desktop.format, desktop.type, data);
        }
    });
}

} // namespace

GLenum GL33Backend::onGLESTexSubImage2D(const IGlesContext& ctx, GLenum target, GLint level, GLint xoffset,
                                        GLint yoffset, GLsizei width, GLsizei height, GLenum internalformat,
                                        GLenum format, GLenum type, const void* pixels)
{
    // A sub-image update moves no binding, parameter or active unit: the
    // commit brings the units in line (once, while nothing changes) and
    // stays valid after the upload.
    if (!hostBackendCommitted(ctx)) {
        commitChanges(ctx);
    }
    // The only caller, the entry point, holds the share group's section
    // across this hook: a second entry of the recursive section would change
    // nothing but the time.
    const ISharedContext& group = ctx.getSharedContext();
    // A multisampled rendering waiting for this level lands before the
    // upload; with no texture rendered that way there is none to look for.
    if (group.hasTextureToMultisampledRTTMappings()) {
        mrtt_do_a_texsubimage_call_resolve_check(ctx, target, level);
    }
    const GLESTexFormatTuple es{internalformat, format, type};
    const GLESTexFormatTuple desktop = getGLMappingFromGLESFormat(es);
    if (!takenAsGiven(es, desktop)) {
        return convertedSubImage2D(ctx, target, level, xoffset, yoffset, width, height, es, desktop, pixels);
    }
    // Data the desktop takes as given goes to it with the context's unpack
    // state and buffer: there is nothing to convert, set up or restore, and
    // no share of the buffer to hold.
    if (GLErrorProxy* const proxy = ctx.errorProxyOrNull()) {
        GLErrorProxyInline(*proxy).glTexSubImage2D(target, level, xoffset, yoffset, width, height, desktop.format,
                                                   desktop.type, pixels);
    } else {
        ctx.glProxy()->glTexSubImage2D(target, level, xoffset, yoffset, width, height, desktop.format, desktop.type,
                                       pixels);
    }
    return ctx.getErrorStack().lastResult();
}

GLenum GL33Backend::onGLESTexImage3D(const IGlesContext& ctx, GLenum target, GLint level, GLint internalformat,
                                     GLsizei width, GLsizei height, GLsizei depth, GLint border, GLenum format,
                                     GLenum type, const void* pixels)
{
    const uint64_t generation = ctx.getSharedContext().textureGeneration().current();
    Frame frame = lookUp(ctx);
    platform::CriticalSection::Lock lock(ctx.getSharedContext().getCriticalSection());
    frame.context.synchroniseTextureUnitState(ctx, frame.shared);
    const GLESTexFormatTuple es{static_cast<GLenum>(internalformat), format, type};
    const GLESTexFormatTuple desktop = getGLMappingFromGLESFormat(es);
    const UnpackBuffer unpack = unpackBufferOf(ctx);
    ConvertedBuffer converted = convertTextureDataIfRequired3D(ctx, *ctx.glProxy(), ctx.getErrorStack(), es,
                                                               desktop, unpack, width, height, depth, pixels);
    const GLenum error = upload(ctx, std::move(converted), unpack, pixels, [&](GLApiInterface& gl, const void* data) {
        sampleDepthAsRed(gl, target, desktop.format);
        gl.glTexImage3D(target, level, static_cast<GLint>(desktop.internalformat), width, height, depth, border,
                        desktop.format, desktop.type, data);
    });
    standAsCommit(ctx, generation);
    return error;
}

GLenum GL33Backend::onGLESTexSubImage3D(const IGlesContext& ctx, GLenum target, GLint level, GLint xoffset,
                                        GLint yoffset, GLint zoffset, GLsizei width, GLsizei height, GLsizei depth,
                                        GLenum internalformat, GLenum format, GLenum type, const void* pixels)
{
    // As for the 2D form: the commit stays valid after the upload.
    commitChanges(ctx);
    SectionHold hold(ctx.getSharedContext().getCriticalSection());
    mrtt_do_a_texsubimage_call_resolve_check(ctx, target, level);
    const GLESTexFormatTuple es{internalformat, format, type};
    const GLESTexFormatTuple desktop = getGLMappingFromGLESFormat(es);
    const UnpackBuffer unpack = unpackBufferOf(ctx);
    ConvertedBuffer converted = convertTextureDataIfRequired3D(ctx, *ctx.glProxy(), ctx.getErrorStack(), es,
                                                               desktop, unpack, width, height, depth, pixels);
    return upload(ctx, std::move(converted), unpack, pixels, [&](GLApiInterface& gl, const void* data) {
        gl.glTexSubImage3D(target, level, xoffset, yoffset, zoffset, width, height, depth, desktop.format,
                           desktop.type, data);
    });
}

GLenum GL33Backend::onGLESCompressedTexImage2D(const IGlesContext& ctx, GLenum target, GLint level,
                                               GLenum internalformat, GLsizei width, GLsizei height, GLint border,
                                               GLsizei imageSize, const void* data)
{
    return onGLESCompressedTexImage3D(ctx, target, level, internalformat, width, height, 1, border, imageSize, data);
}

GLenum GL33Backend::onGLESCompressedTexImage3D(const IGlesContext& ctx, GLenum target, GLint level,
                                               GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth,
                                               GLint border, GLsizei imageSize, const void* data)
{
    // The 2D form is the 3D one with one layer; only the desktop call differs.
    const bool is3D = target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
    Frame frame = lookUp(ctx);
    platform::CriticalSection::Lock lock(ctx.getSharedContext().getCriticalSection());
    frame.context.synchroniseTextureUnitState(ctx, frame.shared);
    const UnpackBuffer unpack = unpackBufferOf(ctx);
    ConvertedBuffer converted = convertCompressedTextureDataIfRequired(*ctx.glProxy(), ctx, internalformat,
                                                                       unpack, width, height, depth, imageSize, data);
    const GLESTexFormatTuple desktop = getGLTexTupleFromCompressedInternalFormat(internalformat);
    const bool hasData = (data != nullptr || unpack) && width > 0 && height > 0 && depth > 0;
    if (hasData && !converted) {
        // Nothing decoded: the compressed bytes must not reach the driver as texels.
        return GL_OUT_OF_MEMORY;
    }
    // Without data the level is allocated from nothing, never from the
    // caller's compressed pointer or the unpack buffer.
    GLApiInterface* const gl = ctx.glProxy();
    const UnpackBuffer noBuffer;
    const UnpackBuffer& bound = converted ? unpack : noBuffer;
    if (!converted && unpack) {
        gl->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        logFatalErrorIfGLError(ctx, "Unbinding of bound GL_PIXEL_UNPACK_BUFFER failed", "onGLESCompressedTexImage",
                               __LINE__);
    }
    const GLenum error = upload(ctx, std::move(converted), bound, nullptr, [&](GLApiInterface& api, const void* p) {
        if (is3D) {
            api.glTexImage3D(target, level, static_cast<GLint>(desktop.internalformat), width, height, depth, border,
                             desktop.format, desktop.type, p);
        } else {
            api.glTexImage2D(target, level, static_cast<GLint>(desktop.internalformat), width, height, border,
                             desktop.format, desktop.type, p);
        }
    });
    if (!hasData && unpack) {
        gl->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack->getGlId());
        logFatalErrorIfGLError(ctx, "Rebinding of bound GL_PIXEL_UNPACK_BUFFER failed", "onGLESCompressedTexImage",
                               __LINE__);
    }
    return error;
}

GLenum GL33Backend::onGLESTexStorage2D(const IGlesContext& ctx, GLenum target, GLsizei, GLenum internalformat,
                                       GLsizei width, GLsizei height)
{
    return storage(ctx, target, internalformat, width, height, 1, false);
}

GLenum GL33Backend::onGLESTexStorage3D(const IGlesContext& ctx, GLenum target, GLsizei, GLenum internalformat,
                                       GLsizei width, GLsizei height, GLsizei depth)
{
    return storage(ctx, target, internalformat, width, height, depth, true);
}

GLenum GL33Backend::storage(const IGlesContext& ctx, GLenum target, GLenum internalformat, GLsizei width,
                            GLsizei height, GLsizei depth, bool is3D)
{
    Frame frame = lookUp(ctx);
    platform::CriticalSection::Lock lock(ctx.getSharedContext().getCriticalSection());
    frame.context.synchroniseTextureUnitState(ctx, frame.shared);
    GLApiInterface* const gl = ctx.glProxy();
    const char* function = is3D ? "onGLESTexStorage3D" : "onGLESTexStorage2D";
    const UnpackBuffer unpack = unpackBufferOf(ctx);
    if (unpack) {
        if (unpack->isMappingActive()) {
            throw std::logic_error(is3D ? "Unresolvable corner case detected in onGLESTexStorage3D. This should never "
                                          "happen."
                                        : "Unresolvable corner case detected in onGLESTexStorage2D. This should never "
                                          "happen.");
        }
        gl->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        logFatalErrorIfGLError(ctx, "Unbinding of bound GL_PIXEL_UNPACK_BUFFER failed", function, __LINE__);
    }
    const GLESTexFormatTuple desktop =
        isCompressedInternalFormat(internalformat)
            ? getGLTexTupleFromCompressedInternalFormat(internalformat)
            : getGLMappingFromGLESFormat(getAnyCompatibleTexFormatTupleForGivenInternalFormat(internalformat));
    // Layers of arrays (cube-map arrays too) are no mip dimension: they stay
    // at every level.
    const bool layered = target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
    const GLuint levels = levelCount(is3D && !layered ? std::max({width, height, depth}) : std::max(width, height));
    GLsizei w = width;
    GLsizei h = height;
    GLsizei d = depth;
    sampleDepthAsRed(*gl, target, desktop.format);
    GLenum error = GL_NO_ERROR;
    for (GLuint level = 0; level < levels; ++level) {
        if (is3D) {
            if (error == GL_NO_ERROR) {
                gl->glTexImage3D(target, static_cast<GLint>(level), static_cast<GLint>(desktop.internalformat), w, h,
                                 d, 0, desktop.format, desktop.type, nullptr);
                error = ctx.getErrorStack().lastResult();
            }
        } else if (target == GL_TEXTURE_2D) {
            if (error == GL_NO_ERROR) {
                gl->glTexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(desktop.internalformat), w, h,
                                 0, desktop.format, desktop.type, nullptr);
                error = ctx.getErrorStack().lastResult();
            }
        } else {
            for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
                if (error == GL_NO_ERROR) {
                    gl->glTexImage2D(face, static_cast<GLint>(level), static_cast<GLint>(desktop.internalformat), w,
                                     h, 0, desktop.format, desktop.type, nullptr);
                    error = ctx.getErrorStack().lastResult();
                }
            }
        }
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        if (!layered) {
            d = std::max(1, d / 2);
        }
    }
    if (unpack) {
        gl->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack->getGlId());
        logFatalErrorIfGLError(ctx, "Rebinding of bound GL_PIXEL_UNPACK_BUFFER failed", function, __LINE__);
    }
    return error;
}

GLenum GL33Backend::onGLESGenerateMipmap(const IGlesContext& ctx, GLenum target)
{
    Frame frame = lookUp(ctx);
    platform::CriticalSection::Lock lock(ctx.getSharedContext().getCriticalSection());
    frame.context.synchroniseTextureUnitState(ctx, frame.shared);
    mrtt_do_a_generatemipmap_call_resolve_check(ctx, target);
    ctx.glProxy()->glGenerateMipmap(target);
    return ctx.getErrorStack().lastResult();
}

void GL33Backend::onTextureBindingChanged(const IGlesContext& ctx, unsigned unit)
{
    noteContextTextureStateChanged();
    GL33ContextBackend* context = nullptr;
    GL33SharedBackend* shared = nullptr;
    if (findEntries(ctx, context, shared)) {
        context->noteUnitChanged(unit);
    }
}

GLuint GL33Backend::getTextureGLidTEMPORARY(const IGlesContext& ctx,
                                            const std::shared_ptr<const ITextureObject>& texture)
{
    // The commit stamp stands: the target's binding is put back below, so the
    // desktop units stay as the last commit left them.
    GL33ContextBackend* context = nullptr;
    GL33SharedBackend* shared = nullptr;
    if (!findEntries(ctx, context, shared)) {
        // A context never made current may still ask through its group.
        std::lock_guard<std::mutex> lock(m_mapsMutex);
        shared = &m_sharedContexts.at(&ctx.getSharedContext());
    }
    GLApiInterface* const gl = ctx.glProxy();
    const TextureRef& record = shared->handOutTextureRecord(*gl, ctx, texture);
    GLenum binding = 0;
    switch (texture->getTextureTarget()) {
    case GL_TEXTURE_2D: binding = GL_TEXTURE_BINDING_2D; break;
    case GL_TEXTURE_3D: binding = GL_TEXTURE_BINDING_3D; break;
    case GL_TEXTURE_CUBE_MAP: binding = GL_TEXTURE_BINDING_CUBE_MAP; break;
    case GL_TEXTURE_2D_ARRAY: binding = GL_TEXTURE_BINDING_2D_ARRAY; break;
    case GL_TEXTURE_2D_MULTISAMPLE: binding = GL_TEXTURE_BINDING_2D_MULTISAMPLE; break;
    case GL_TEXTURE_2D_MULTISAMPLE_ARRAY: binding = GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY; break;
    case GL_TEXTURE_CUBE_MAP_ARRAY: binding = GL_TEXTURE_BINDING_CUBE_MAP_ARRAY; break;
    case GL_TEXTURE_BUFFER: binding = GL_TEXTURE_BINDING_BUFFER; break;
    default: throw std::runtime_error("Unkonwn texTarget in GL33Backend::getTextureGLidTEMPORARY()");
    }
    GLint previous = static_cast<GLint>(0xFFFFFFFFu);
    gl->glGetIntegerv(binding, &previous);
    gl->glBindTexture(texture->getTextureTarget(), record.glName);
    gl->glBindTexture(texture->getTextureTarget(), static_cast<GLuint>(previous));
    return record.glName;
}

} // namespace gles
