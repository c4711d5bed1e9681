/*
 * Keeps the objects of one share group, each kind in a map from name to shared pointer, and
 * decides when an object and its desktop counterpart go. Lookups and setters work on the maps
 * directly and take no lock, so the caller holds the group's section; the multisampled texture
 * records and the context count lock for themselves. A release gives back one usage count, and
 * only when that was the last one does it delete the host object, where there is one to delete
 * here, and then the map entry. Program lookups also pass through a two-entry cache of raw
 * pointers, which has to be cleared whenever a program entry is replaced or erased.
 */
#include "gles/SharedContext.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/CurrentContext.h"
#include "gles/DrawInputs.h"
#include "gles/IBufferObject.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IGlesContext.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/IRenderbufferObject.h"
#include "gles/SectionHold.h"
#include "gles/ISamplerObject.h"
#include "gles/IShaderObject.h"
#include "gles/ISyncObject.h"
#include "gles/ITextureObject.h"
#include "gles/LoggingManager.h"
#include "gles/MapLookup.h"

namespace gles {

namespace {

// Removes the entry only while it still holds this very object: a name can
// be stored again for a new object once the old one was erased.
template <typename Map>
void eraseIfSame(Map& map, const typename Map::key_type& key, const typename Map::mapped_type::element_type* object)
{
    // Comparing addresses and not just names matters here: if name 5 was erased and stored again
    // for a new object, a late release of the old one finds the new pointer and leaves the entry
    // alone.
    auto it = map.find(key);
    if (it != map.end() && it->second.get() == object) {
        map.erase(it);
    }
}

template <typename Map>
bool isStored(const Map& map, const typename Map::key_type& key, const typename Map::mapped_type::element_type* object)
{
    auto it = map.find(key);
    return it != map.end() && it->second.get() == object;
}

// Gives one usage count back; true when the object is to be deleted now.
// An object whose count was already 0 is deleted only if the store still
// holds it (a pipeline stage can take the last count without deleting);
// once deleted it is never deleted again.
template <typename Map, typename Ptr>
bool giveBackUsage(const Map& map, const typename Map::key_type& key, const Ptr& object)
{
    // With a count of 2 the first call leaves 1 and answers false, and the second leaves 0 and
    // answers true. A further call finds 0 already and takes nothing more off, so the count cannot
    // drop below zero; the answer then rests on the map alone.
    if (object->nolongerInUse()) {
        return isStored(map, key, object.get());
    }
    object->decUsageCount();
    return object->nolongerInUse();
}

// Visits entries in ascending key order until fn returns false. The iterator stays on the live
// map, so fn must not erase the entry it is being shown.
template <typename Map, typename Fn>
void walk(const Map& map, const Fn& fn)
{
    for (const auto& entry : map) {
        if (!fn(entry.first, entry.second)) {
            return;
        }
    }
}

// Each release may erase its own entry, so the walk is over a copy.
template <typename Map, typename Release>
void releaseEach(Map entries, const Release& release)
{
    // The copied map holds a reference to each object, so an object stays alive through its own
    // release even when the erased entry was the last other owner.
    for (const auto& entry : entries) {
        release(entry.first, entry.second);
    }
}

} // namespace

std::shared_ptr<ISharedContext> ISharedContext::create()
{
    return std::make_shared<SharedContext>();
}

SharedContext::SharedContext() : m_namePool(new NamePool()) {}

SharedContext::~SharedContext()
{
    // The pool goes first: the maps are members and are destroyed only after this body has run.
    m_namePool.reset();
}

platform::CriticalSection& SharedContext::getCriticalSection() const { return m_lock; }
NamePool& SharedContext::getNamePool() { return *m_namePool; }

std::shared_ptr<IBufferObject> SharedContext::getBufferObject(GLuint name) const
{
    return findOrEmpty(m_buffers, name);
}

std::shared_ptr<IProgramObject> SharedContext::getProgramObject(GLuint name) const
{
    return findOrEmpty(m_programs, name);
}

// The slow path of findProgramObject, reached when neither cached name matches. A hit moves the
// newest slot into the earlier one and takes its place; a miss leaves both slots as they are.
// After finding 3, 5 and 7 the slots hold 7 and 5. Asking for 5 again is answered inline and
// reorders nothing, so a following lookup of 9 leaves 9 and 7, and 5 has to be searched for again.
IProgramObject* SharedContext::findProgramObjectInStore(GLuint name) const
{
    auto it = m_programs.find(name);
    if (it == m_programs.end())
        return nullptr;
    m_earlierProgramName = m_foundProgramName;
    m_earlierProgram = m_foundProgram;
    m_foundProgramName = name;
    // This pointer owns nothing. It stays valid because setProgramObject and releaseProgramObject
    // clear both slots when they change an entry.
    m_foundProgram = it->second.get();
    return m_foundProgram;
}

std::shared_ptr<IProgramPipelineObject> SharedContext::getProgramPipelineObject(GLuint name) const
{
    return findOrEmpty(m_pipelines, name);
}

// Returns a pointer without ownership, good only while the entry or another reference keeps the
// pipeline alive. Use getProgramPipelineObject to hold on to it.
IProgramPipelineObject* SharedContext::findProgramPipelineObject(GLuint name) const
{
    auto it = m_pipelines.find(name);
    return it == m_pipelines.end() ? nullptr : it->second.get();
}

std::shared_ptr<IRenderbufferObject> SharedContext::getRenderbufferObject(GLuint name) const
{
    return findOrEmpty(m_renderbuffers, name);
}

std::shared_ptr<IShaderObject> SharedContext::getShaderObject(GLuint name) const
{
    return findOrEmpty(m_shaders, name);
}

std::shared_ptr<ISamplerObject> SharedContext::getSamplerObject(GLuint name) const
{
    return findOrEmpty(m_samplers, name);
}

std::shared_ptr<ISyncObject> SharedContext::getSyncObject(GLsync sync) const { return findOrEmpty(m_syncs, sync); }
std::shared_ptr<ITextureObject> SharedContext::getTextureObject(GLuint name) { return m_textures.getTextureObject(name); }
TextureObjectContainer& SharedContext::getTextureObjectContainer() { return m_textures; }
const TextureObjectContainer& SharedContext::getTextureObjectContainer() const { return m_textures; }

std::shared_ptr<const IMRTT> SharedContext::getTextureToMultisampledRTT(GLuint texture) const
{
    SectionHold hold(m_lock);
    return findOrEmpty(m_multisampledRTT, texture);
}

void SharedContext::forEachTextureToMultisampledRTTMapping(
    const std::function<bool(GLuint, std::shared_ptr<const IMRTT>)>& fn) const
{
    // The lock is held for the whole walk, so fn runs inside it and should be short.
    SectionHold hold(m_lock);
    walk(m_multisampledRTT, fn);
}

void SharedContext::forEachBufferObject(const std::function<bool(GLuint, std::shared_ptr<IBufferObject>)>& fn) const
{
    walk(m_buffers, fn);
}

void SharedContext::forEachProgramObject(const std::function<bool(GLuint, std::shared_ptr<IProgramObject>)>& fn) const
{
    walk(m_programs, fn);
}

void SharedContext::forEachProgramPipelineObject(
    const std::function<bool(GLuint, std::shared_ptr<IProgramPipelineObject>)>& fn) const
{
    walk(m_pipelines, fn);
}

void SharedContext::setBufferObject(GLuint name, const std::shared_ptr<IBufferObject>& buffer) { m_buffers[name] = buffer; }
void SharedContext::setProgramObject(GLuint name, const std::shared_ptr<IProgramObject>& program)
{
    m_programs[name] = program;
    // The assignment above may just have destroyed the program that a cached pointer refers to, so
    // the cache must be emptied before the next lookup.
    forgetFoundPrograms();
    noteDrawInputChange();
}
void SharedContext::setProgramPipelineObject(GLuint name, const std::shared_ptr<IProgramPipelineObject>& pipeline)
{
    m_pipelines[name] = pipeline;
}
void SharedContext::addRenderbufferObject(GLuint name, const std::shared_ptr<IRenderbufferObject>& renderbuffer)
{
    m_renderbuffers[name] = renderbuffer;
}
void SharedContext::setShaderObject(GLuint name, const std::shared_ptr<IShaderObject>& shader) { m_shaders[name] = shader; }
void SharedContext::setSamplerObject(GLuint name, const std::shared_ptr<ISamplerObject>& sampler)
{
    m_samplers[name] = sampler;
}
void SharedContext::setSyncObject(GLsync sync, const std::shared_ptr<ISyncObject>& syncObject) { m_syncs[sync] = syncObject; }
void SharedContext::setTextureToMultisampledRTT(GLuint texture, const std::shared_ptr<IMRTT>& record)
{
    SectionHold hold(m_lock);
    m_multisampledRTT[texture] = record;
    // Stored while the lock is still held, so that two writers cannot publish their counts in the
    // wrong order. The size is used, not an increment, because storing over an existing texture
    // adds no entry.
    m_multisampledRTTCount.store(m_multisampledRTT.size(), std::memory_order_release);
}

void SharedContext::eraseRenderBufferObject(GLuint name) { m_renderbuffers.erase(name); }
void SharedContext::eraseTextureToMultisampledRTT(GLuint texture)
{
    SectionHold hold(m_lock);
    m_multisampledRTT.erase(texture);
    m_multisampledRTTCount.store(m_multisampledRTT.size(), std::memory_order_release);
}
void SharedContext::eraseSyncObject(GLsync sync) { m_syncs.erase(sync); }
void SharedContext::eraseBufferObject(GLuint name) { m_buffers.erase(name); }
void SharedContext::eraseSamplerObject(GLuint name) { m_samplers.erase(name); }

std::shared_ptr<GLApiInterface> SharedContext::hostDeletionProxy(IGlesContext& context, const char* what,
                                                                 GLuint name) const
{
    // The host call acts on whatever desktop context is current on this
    // thread. Deleting by name there is right only when that context belongs
    // to this share group; otherwise another group's object of the same name
    // would go. Without a context of the group the host object is left to
    // the desktop context's own destruction.
    IGlesContext* host = &context;
    // When current contexts are not tracked, the context passed in is used as it is. When they
    // are, it may differ from the one current on this thread, and another context of the same
    // group serves equally well.
    if (isCurrentContextTracked()) {
        IGlesContext* current = contextCurrentOnThisThread();
        const ISharedContext* self = this;
        if (current != &context
            && (current == nullptr || current->getSharedContext().get() != self)) {
            VORN_WARNING(LOG_GLES,
                         "GLES: (%s %i) No context of the share group is current; host %s %u is not deleted",
                         __FUNCTION__, __LINE__, what, name);
            // An empty result only skips the host call; the callers still remove their map entry.
            return nullptr;
        }
        host = current;
    }
    return host->getGLFunctionProxy();
}

// Accepts a null buffer as nothing to do. Two names are in play: getGlId is the name the host call
// deletes, getGlesId the key in the map.
void SharedContext::releaseBufferObject(IGlesContext& context, const std::shared_ptr<IBufferObject>& buffer)
{
    if (!buffer || !giveBackUsage(m_buffers, buffer->getGlesId(), buffer)) {
        return;
    }
    GLuint hostName = buffer->getGlId();
    if (auto gl = hostDeletionProxy(context, "buffer", hostName)) {
        gl->glDeleteBuffers(1, &hostName);
    }
    eraseIfSame(m_buffers, buffer->getGlesId(), buffer.get());
}

// No host call is made here; the last count only takes the shader out of the map.
void SharedContext::releaseShaderObject(IGlesContext& context, const std::shared_ptr<IShaderObject>& shader)
{
    (void)context;
    if (!giveBackUsage(m_shaders, shader->getGlesId(), shader)) {
        return;
    }
    eraseIfSame(m_shaders, shader->getGlesId(), shader.get());
}

void SharedContext::releaseProgramObject(IGlesContext& context, GLuint glName,
                                         const std::shared_ptr<IProgramObject>& program)
{
    if (!giveBackUsage(m_programs, program->getGlesId(), program)) {
        return;
    }
    // The children are released first, and the entry is looked up afterwards, so the iterator
    // comes from the map as it stands once that work is done.
    program->doReleaseChildren(context);
    auto it = m_programs.find(program->getGlesId());
    // Unlike for buffers, a program that is no longer the stored one gets no host deletion: its
    // name may by now belong to another program.
    if (it == m_programs.end() || it->second != program) {
        return;
    }
    if (auto gl = hostDeletionProxy(context, "program", glName)) {
        gl->glDeleteProgram(glName);
    }
    m_programs.erase(it);
    // Both slots are raw pointers, and the erase may have freed the program behind one of them.
    forgetFoundPrograms();
    noteDrawInputChange();
}

void SharedContext::releaseProgramPipelineObject(IGlesContext& context, GLuint name,
                                                 const std::shared_ptr<IProgramPipelineObject>& pipeline)
{
    (void)name;
    if (!pipeline || !giveBackUsage(m_pipelines, pipeline->getGlesId(), pipeline)) {
        return;
    }
    // Taken from the object, not from the name argument; the same number serves as the map key and
    // as the host name.
    GLuint pipelineName = pipeline->getGlesId();
    if (auto gl = hostDeletionProxy(context, "program pipeline", pipelineName)) {
        gl->glDeleteProgramPipelines(1, &pipelineName);
    }
    eraseIfSame(m_pipelines, pipelineName, pipeline.get());
}

void SharedContext::releaseSyncObject(IGlesContext& context, const std::shared_ptr<ISyncObject>& sync)
{
    (void)context;
    if (!giveBackUsage(m_syncs, sync->getId(), sync)) {
        return;
    }
    eraseIfSame(m_syncs, sync->getId(), sync.get());
}

// Gives back one count per object, so a buffer, shader, program, pipeline or sync that is still
// counted elsewhere keeps its entry. Shaders go before programs, and programs before pipelines.
// For programs the map key is also passed as the host name.
void SharedContext::releaseAll(IGlesContext& context)
{
    releaseEach(m_buffers, [&](GLuint, const auto& buffer) { releaseBufferObject(context, buffer); });
    releaseEach(m_shaders, [&](GLuint, const auto& shader) { releaseShaderObject(context, shader); });
    releaseEach(m_programs, [&](GLuint name, const auto& program) { releaseProgramObject(context, name, program); });
    releaseEach(m_pipelines,
                [&](GLuint name, const auto& pipeline) { releaseProgramPipelineObject(context, name, pipeline); });
    releaseEach(m_syncs, [&](GLsync, const auto& sync) { releaseSyncObject(context, sync); });
    // Textures and renderbuffers are not counted here: the containers simply drop their
    // references, and an object with another owner lives on.
    m_textures.clear();
    m_renderbuffers.clear();
}

void SharedContext::joinContext()
{
    platform::CriticalSection::Lock lock(m_lock);
    ++m_contexts;
}

// True only for the call that takes the count from 1 to 0, so exactly one caller learns that it
// was the last. With two contexts joined, the first leave answers false and the second true.
bool SharedContext::leaveContext()
{
    platform::CriticalSection::Lock lock(m_lock);
    // The count is unsigned, and taking one from 0 would wrap to a huge value; a leave without a
    // join changes nothing and answers false.
    if (m_contexts == 0) {
        return false;
    }
    return --m_contexts == 0;
}

unsigned int SharedContext::contextCount() const
{
    platform::CriticalSection::Lock lock(m_lock);
    return m_contexts;
}

} // namespace gles
