#pragma once
#include "gles/GLESTypes.h"
#include "gles/TextureStateGeneration.h"

#include <functional>
#include <memory>

namespace platform {
class CriticalSection;
}

namespace gles {

class IGlesContext;
class NamePool;
class IBufferObject;
class IProgramObject;
class IProgramPipelineObject;
class IRenderbufferObject;
class IShaderObject;
class ISamplerObject;
class ISyncObject;
class ITextureObject;
class TextureObjectContainer;
class IMRTT;

// The object store of one share group. It validates nothing and takes no
// lock: callers hold getCriticalSection() around every use.
class ISharedContext {
public:
    static std::shared_ptr<ISharedContext> create();

    virtual ~ISharedContext() = default;

    // Stamps the host texture backend's commits of the group's contexts.
    TextureGeneration& textureGeneration() const { return m_textureGeneration; }

    virtual platform::CriticalSection& getCriticalSection() const = 0;
    virtual NamePool& getNamePool() = 0;

    virtual std::shared_ptr<IBufferObject> getBufferObject(GLuint name) const = 0;
    virtual std::shared_ptr<IProgramObject> getProgramObject(GLuint name) const = 0;
    // The same object without taking a reference, for callers that hold the
    // group's lock (which keeps it in the map) and run on every call.
    virtual IProgramObject* findProgramObject(GLuint name) const { return getProgramObject(name).get(); }
    virtual std::shared_ptr<IProgramPipelineObject> getProgramPipelineObject(GLuint name) const = 0;
    // Likewise without a reference, under the group's lock.
    virtual IProgramPipelineObject* findProgramPipelineObject(GLuint name) const
    {
        return getProgramPipelineObject(name).get();
    }
    virtual std::shared_ptr<IRenderbufferObject> getRenderbufferObject(GLuint name) const = 0;
    virtual std::shared_ptr<IShaderObject> getShaderObject(GLuint name) const = 0;
    virtual std::shared_ptr<ISamplerObject> getSamplerObject(GLuint name) const = 0;
    virtual std::shared_ptr<ISyncObject> getSyncObject(GLsync sync) const = 0;
    virtual std::shared_ptr<ITextureObject> getTextureObject(GLuint name) = 0;
    virtual TextureObjectContainer& getTextureObjectContainer() = 0;
    virtual const TextureObjectContainer& getTextureObjectContainer() const = 0;
    virtual std::shared_ptr<const IMRTT> getTextureToMultisampledRTT(GLuint texture) const = 0;
    virtual bool hasTextureToMultisampledRTTMappings() const = 0;

    // Walks visit entries in ascending key order and stop at the first false.
    virtual void forEachTextureToMultisampledRTTMapping(
        const std::function<bool(GLuint, std::shared_ptr<const IMRTT>)>& fn) const = 0;
    virtual void forEachBufferObject(
        const std::function<bool(GLuint, std::shared_ptr<IBufferObject>)>& fn) const = 0;
    virtual void forEachProgramObject(
        const std::function<bool(GLuint, std::shared_ptr<IProgramObject>)>& fn) const = 0;
    virtual void forEachProgramPipelineObject(
        const std::function<bool(GLuint, std::shared_ptr<IProgramPipelineObject>)>& fn) const = 0;

    virtual void setBufferObject(GLuint name, const std::shared_ptr<IBufferObject>& buffer) = 0;
    virtual void setProgramObject(GLuint name, const std::shared_ptr<IProgramObject>& program) = 0;
    virtual void setProgramPipelineObject(GLuint name,
                                          const std::shared_ptr<IProgramPipelineObject>& pipeline) = 0;
    virtual void addRenderbufferObject(GLuint name,
                                       const std::shared_ptr<IRenderbufferObject>& renderbuffer) = 0;
    virtual void setShaderObject(GLuint name, const std::shared_ptr<IShaderObject>& shader) = 0;
    virtual void setSamplerObject(GLuint name, const std::shared_ptr<ISamplerObject>& sampler) = 0;
    virtual void setSyncObject(GLsync sync, const std::shared_ptr<ISyncObject>& syncObject) = 0;
    virtual void setTextureToMultisampledRTT(GLuint texture, const std::shared_ptr<IMRTT>& record) = 0;

    virtual void eraseRenderBufferObject(GLuint name) = 0;
    virtual void eraseTextureToMultisampledRTT(GLuint texture) = 0;
    virtual void eraseSyncObject(GLsync sync) = 0;
    virtual void eraseBufferObject(GLuint name) = 0;
    virtual void eraseSamplerObject(GLuint name) = 0;

    // Gives back the name count of every counted object and empties the
    // texture and renderbuffer stores; run by the group's last context.
    virtual void releaseAll(IGlesContext& context) = 0;
    // Each release gives one usage count back and deletes the object, with
    // its host object, when the count reaches 0.
    virtual void releaseBufferObject(IGlesContext& context, const std::shared_ptr<IBufferObject>& buffer) = 0;
    virtual void releaseShaderObject(IGlesContext& context, const std::shared_ptr<IShaderObject>& shader) = 0;
    virtual void releaseProgramObject(IGlesContext& context, GLuint glName,
                                      const std::shared_ptr<IProgramObject>& program) = 0;
    virtual void releaseProgramPipelineObject(IGlesContext& context, GLuint name,
                                              const std::shared_ptr<IProgramPipelineObject>& pipeline) = 0;
    virtual void releaseSyncObject(IGlesContext& context, const std::shared_ptr<ISyncObject>& sync) = 0;

    // The contexts that belong to the group, counted by the group itself:
    // other holders of the store's pointer (a temporary copy, an EGL image)
    // are no contexts, and two contexts released at once on two threads
    // must not both see the other. Each takes the group's lock.
    virtual void joinContext() = 0;
    // True for the context that leaves last: it releases the group's objects.
    virtual bool leaveContext() = 0;
    virtual unsigned int contextCount() const = 0;

private:
    mutable TextureGeneration m_textureGeneration;
};

} // namespace gles
