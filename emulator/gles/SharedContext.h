#pragma once
#include "gles/ISharedContext.h"
#include "gles/NamePool.h"
#include "gles/TextureObjectContainer.h"
#include "platform/CriticalSection.h"

#include <atomic>
#include <map>
#include <memory>

class GLApiInterface;

namespace gles {

class SharedContext : public virtual ISharedContext {
public:
    SharedContext();
    ~SharedContext() override;

    platform::CriticalSection& getCriticalSection() const override;
    NamePool& getNamePool() override;

    std::shared_ptr<IBufferObject> getBufferObject(GLuint name) const override;
    std::shared_ptr<IProgramObject> getProgramObject(GLuint name) const override;
    // The last two programs found are answered inline: the uniform setters
    // ask for the program in use on every call, glUseProgram for the one it
    // leaves and the one it takes.
    IProgramObject* findProgramObject(GLuint name) const override
    {
        if (m_foundProgram != nullptr && name == m_foundProgramName)
            return m_foundProgram;
        if (m_earlierProgram != nullptr && name == m_earlierProgramName)
            return m_earlierProgram;
        return findProgramObjectInStore(name);
    }
    // The same answer when the program is one of the last two found, else
    // null without asking the store: for the uniform setters' common path,
    // which makes no call before the desktop one.
    IProgramObject* findRecentProgramObject(GLuint name) const
    {
        if (m_foundProgram != nullptr && name == m_foundProgramName)
            return m_foundProgram;
        if (m_earlierProgram != nullptr && name == m_earlierProgramName)
            return m_earlierProgram;
        return nullptr;
    }
    std::shared_ptr<IProgramPipelineObject> getProgramPipelineObject(GLuint name) const override;
    IProgramPipelineObject* findProgramPipelineObject(GLuint name) const override;
    std::shared_ptr<IRenderbufferObject> getRenderbufferObject(GLuint name) const override;
    std::shared_ptr<IShaderObject> getShaderObject(GLuint name) const override;
    std::shared_ptr<ISamplerObject> getSamplerObject(GLuint name) const override;
    std::shared_ptr<ISyncObject> getSyncObject(GLsync sync) const override;
    std::shared_ptr<ITextureObject> getTextureObject(GLuint name) override;
    TextureObjectContainer& getTextureObjectContainer() override;
    const TextureObjectContainer& getTextureObjectContainer() const override;
    std::shared_ptr<const IMRTT> getTextureToMultisampledRTT(GLuint texture) const override;
    // Asked without the lock on every bind and read of a framebuffer: the
    // count, not the map, so that an answer read while another context
    // changes the map is no data race.
    bool hasTextureToMultisampledRTTMappings() const override
    {
        return m_multisampledRTTCount.load(std::memory_order_acquire) != 0;
    }

    void forEachTextureToMultisampledRTTMapping(
        const std::function<bool(GLuint, std::shared_ptr<const IMRTT>)>& fn) const override;
    void forEachBufferObject(const std::function<bool(GLuint, std::shared_ptr<IBufferObject>)>& fn) const override;
    void forEachProgramObject(const std::function<bool(GLuint, std::shared_ptr<IProgramObject>)>& fn) const override;
    // The program walk of the calls that make it every time: inline, with no
    // std::function and no reference taken per program. The caller holds
    // the group's section.
    template <typename Visit>
    void visitEachProgram(const Visit& visit) const
    {
        for (const auto& entry : m_programs) {
            if (entry.second) {
                visit(*entry.second);
            }
        }
    }
    void forEachProgramPipelineObject(
        const std::function<bool(GLuint, std::shared_ptr<IProgramPipelineObject>)>& fn) const override;

    void setBufferObject(GLuint name, const std::shared_ptr<IBufferObject>& buffer) override;
    void setProgramObject(GLuint name, const std::shared_ptr<IProgramObject>& program) override;
    void setProgramPipelineObject(GLuint name, const std::shared_ptr<IProgramPipelineObject>& pipeline) override;
    void addRenderbufferObject(GLuint name, const std::shared_ptr<IRenderbufferObject>& renderbuffer) override;
    void setShaderObject(GLuint name, const std::shared_ptr<IShaderObject>& shader) override;
    void setSamplerObject(GLuint name, const std::shared_ptr<ISamplerObject>& sampler) override;
    void setSyncObject(GLsync sync, const std::shared_ptr<ISyncObject>& syncObject) override;
    void setTextureToMultisampledRTT(GLuint texture, const std::shared_ptr<IMRTT>& record) override;

    void eraseRenderBufferObject(GLuint name) override;
    void eraseTextureToMultisampledRTT(GLuint texture) override;
    void eraseSyncObject(GLsync sync) override;
    void eraseBufferObject(GLuint name) override;
    void eraseSamplerObject(GLuint name) override;

    void releaseAll(IGlesContext& context) override;
    void releaseBufferObject(IGlesContext& context, const std::shared_ptr<IBufferObject>& buffer) override;
    void releaseShaderObject(IGlesContext& context, const std::shared_ptr<IShaderObject>& shader) override;
    void releaseProgramObject(IGlesContext& context, GLuint glName,
                              const std::shared_ptr<IProgramObject>& program) override;
    void releaseProgramPipelineObject(IGlesContext& context, GLuint name,
                                      const std::shared_ptr<IProgramPipelineObject>& pipeline) override;
    void releaseSyncObject(IGlesContext& context, const std::shared_ptr<ISyncObject>& sync) override;

    void joinContext() override;
    bool leaveContext() override;
    unsigned int contextCount() const override;

private:
    // The interface through which host objects of this group may be deleted
    // on the calling thread; empty when no context of the group is current.
    std::shared_ptr<GLApiInterface> hostDeletionProxy(IGlesContext& context, const char* what, GLuint name) const;
    // findProgramObject past the last program found.
    IProgramObject* findProgramObjectInStore(GLuint name) const;

    std::map<GLuint, std::shared_ptr<IBufferObject>> m_buffers;
    std::map<GLuint, std::shared_ptr<IProgramObject>> m_programs;
    // The program last found by name: the uniform setters and the draws ask
    // for the program in use on every call. Forgotten whenever the entry
    // changes; guarded, like the maps, by the group's lock.
    mutable GLuint m_foundProgramName = 0;
    mutable IProgramObject* m_foundProgram = nullptr;
    // The one found before it.
    mutable GLuint m_earlierProgramName = 0;
    mutable IProgramObject* m_earlierProgram = nullptr;
    void forgetFoundPrograms() const
    {
        m_foundProgram = nullptr;
        m_earlierProgram = nullptr;
    }
    std::map<GLuint, std::shared_ptr<IProgramPipelineObject>> m_pipelines;
    std::map<GLuint, std::shared_ptr<IRenderbufferObject>> m_renderbuffers;
    std::map<GLuint, std::shared_ptr<IShaderObject>> m_shaders;
    std::map<GLuint, std::shared_ptr<ISamplerObject>> m_samplers;
    std::map<GLsync, std::shared_ptr<ISyncObject>> m_syncs;
    TextureObjectContainer m_textures;
    // Guarded by m_lock, which its members take themselves: a framebuffer's
    // deletion erases from it without holding the lock. The count follows
    // its size.
    std::map<GLuint, std::shared_ptr<IMRTT>> m_multisampledRTT;
    std::atomic<size_t> m_multisampledRTTCount{0};
    // On a cache line of its own: every entry and exit of every context of
    // the group writes it, and the count above is read without the lock on
    // every framebuffer bind and read and on every draw.
    alignas(64) mutable platform::CriticalSection m_lock;
    // Guarded by m_lock; on the next line, away from the lock's words.
    alignas(64) unsigned int m_contexts = 0;
    std::unique_ptr<NamePool> m_namePool;
};

// A share group's lock and program lookup, direct on the library's store
// and through the interface on any other.
inline platform::CriticalSection& sectionOf(const SharedContext& group)
{
    return group.SharedContext::getCriticalSection();
}
inline platform::CriticalSection& sectionOf(const ISharedContext& group) { return group.getCriticalSection(); }
inline IProgramObject* programOf(const SharedContext& group, GLuint program)
{
    return group.SharedContext::findProgramObject(program);
}
inline IProgramObject* programOf(const ISharedContext& group, GLuint program)
{
    return group.findProgramObject(program);
}

} // namespace gles
