#pragma once
#include "egl/imagekhr/IImageKHRInstance.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace gles {
class ISharedContext;
}

namespace egl {

class Context;

namespace imagekhr {

// Runs its callable when it goes out of scope, on every exit.
template <class Callable>
class Promise {
public:
    explicit Promise(Callable callable) : m_callable(std::move(callable)) {}
    ~Promise() { m_callable(); }
    Promise(const Promise&) = delete;
    Promise& operator=(const Promise&) = delete;

private:
    Callable m_callable;
};

namespace _EGLImageKHRInstanceImpl {

struct ContextDescriptor {
    std::weak_ptr<egl::Context> eglContext;
    std::vector<std::weak_ptr<gles::IRenderbufferObject>> renderbufferTargets;
    std::vector<std::weak_ptr<gles::ITextureObject>> textureTargets;
};

} // namespace _EGLImageKHRInstanceImpl

// What an image does whatever its source: the private copy, the targets per
// context and the lazy copies between siblings. No lock of its own: callers
// hold the share group's critical section.
template <class SOURCE_TYPE>
class ImageKHRInstance : public virtual IImageKHRInstance {
public:
    enum UpdateSourceKind : unsigned { NONE = 0, SOURCE_OBJECT = 1, RENDERBUFFER_TARGET = 2, TEXTURE_TARGET = 3 };
    using ContextDescriptor = _EGLImageKHRInstanceImpl::ContextDescriptor;

    ImageKHRInstance(const std::shared_ptr<egl::Context>& context, GLuint drawFramebuffer, GLuint readFramebuffer);
    ~ImageKHRInstance() override;

    virtual const std::shared_ptr<SOURCE_TYPE>& getSourceObject() const = 0;

    GLuint getDrawFramebufferID() const override { return m_drawFramebufferID; }
    GLuint getReadFramebufferID() const override { return m_readFramebufferID; }
    bool isTarget(gles::IGlesContext& context, const std::shared_ptr<gles::IRenderbufferObject>& object) const override;
    bool isTarget(gles::IGlesContext& context, const std::shared_ptr<gles::ITextureObject>& object) const override;
    bool releaseContext(gles::IGlesContext& context) override;
    bool updateSiblings(gles::IGlesContext& context, GLenum target) override;
    bool markDirty(gles::IGlesContext& context, const std::shared_ptr<gles::IRenderbufferObject>& object) override;
    bool markDirty(gles::IGlesContext& context, const std::shared_ptr<gles::ITextureObject>& object) override;
    bool detachTarget(gles::IGlesContext& context, const gles::IRenderbufferObject& object) override;
    bool detachTarget(gles::IGlesContext& context, const gles::ITextureObject& object) override;
    bool attachRenderbufferObject(gles::IGlesContext& context,
                                  const std::shared_ptr<gles::IRenderbufferObject>& object) override;
    bool attachTextureObject(gles::IGlesContext& context, const std::shared_ptr<gles::ITextureObject>& object) override;
    bool clone(gles::IGlesContext& context, const gles::IRenderbufferObject& object) override;
    bool clone(gles::IGlesContext& context, const gles::ITextureObject& object) override;
    std::shared_ptr<gles::ITextureObject> getInternalTexture2D() const override { return m_internalTexture2D; }
    const gles::ITextureObject* findInternalTexture2D() const override { return m_internalTexture2D.get(); }
    bool wasDestroyCalled() const override { return m_destroyWasCalled; }
    void setDestroyWasCalled() override { m_destroyWasCalled = true; }

    static std::shared_ptr<egl::Context> getEGLContextObjectSharedPtrFromEGLContextObject(egl::Context& context);

    ContextDescriptor& getOrCreateContextMapEntryForContext(gles::IGlesContext& context);
    void clearUpdateSourceObjects(gles::IGlesContext& context);
    bool isSourceObjectDeletedByGLES(gles::IGlesContext& context) const;
    bool compatibleContextWithOriginalSourceContext(gles::IGlesContext& context) const;
    void initializeInternalSourceObjectCopy();
    UpdateSourceKind getUpdateSourceKind() const { return m_updateSourceKind; }

private:
    template <class T>
    void addTarget(gles::IGlesContext& context, const std::shared_ptr<T>& object);
    template <class T>
    bool sharedDetachTarget(gles::IGlesContext& context, const T& object);
    template <class T>
    bool scheduleFirstUpdate(gles::IGlesContext& context, const std::shared_ptr<T>& object);
    template <class T>
    bool updateAllTargetsUsing(gles::IGlesContext& context, ContextDescriptor& descriptor,
                               gles::IGlesContext& sourceContext, GLenum sourceTarget,
                               const std::shared_ptr<T>& source, GLuint sourceLevel);
    template <class S, class D>
    bool updateTargets(gles::IGlesContext& context, ContextDescriptor& descriptor, gles::IGlesContext& sourceContext,
                       GLenum sourceTarget, const std::shared_ptr<S>& source, GLuint sourceLevel,
                       std::vector<std::weak_ptr<D>>& targets);
    ContextDescriptor* findDescriptor(gles::IGlesContext& context) const;

    bool m_destroyWasCalled = false;
    std::shared_ptr<gles::ITextureObject> m_internalTexture2D;
    std::weak_ptr<egl::Context> m_sourceContext;
    // Where the private copy lives, also after its context is gone.
    std::weak_ptr<gles::ISharedContext> m_sourceShareGroup;
    UpdateSourceKind m_updateSourceKind = NONE;
    std::weak_ptr<egl::Context> m_updateSourceContext;
    bool m_updateInProgress = false;
    // Weak: the written sibling holds the image, and holding it back would
    // keep both alive for ever.
    std::weak_ptr<gles::ITextureObject> m_updateSourceTexture;
    std::weak_ptr<gles::IRenderbufferObject> m_updateSourceRenderbuffer;
    mutable std::map<void*, ContextDescriptor> m_contextDescriptors;
    GLuint m_drawFramebufferID;
    GLuint m_readFramebufferID;
};

extern template class ImageKHRInstance<gles::ITextureObject>;
extern template class ImageKHRInstance<gles::IRenderbufferObject>;

// Copies one level of a sibling into one level of another in the calling
// context; false when a level record was never specified or the blit failed.
bool updateTargetWith(gles::IGlesContext& context, gles::IGlesContext& sourceContext, GLenum sourceTarget,
                      const std::shared_ptr<gles::ITextureObject>& source, GLuint sourceLevel,
                      gles::IGlesContext& destinationContext, GLenum destinationTarget,
                      const std::shared_ptr<gles::ITextureObject>& destination, GLuint destinationLevel);
bool updateTargetWith(gles::IGlesContext& context, gles::IGlesContext& sourceContext, GLenum sourceTarget,
                      const std::shared_ptr<gles::ITextureObject>& source, GLuint sourceLevel,
                      gles::IGlesContext& destinationContext, GLenum destinationTarget,
                      const std::shared_ptr<gles::IRenderbufferObject>& destination, GLuint destinationLevel);
bool updateTargetWith(gles::IGlesContext& context, gles::IGlesContext& sourceContext, GLenum sourceTarget,
                      const std::shared_ptr<gles::IRenderbufferObject>& source, GLuint sourceLevel,
                      gles::IGlesContext& destinationContext, GLenum destinationTarget,
                      const std::shared_ptr<gles::ITextureObject>& destination, GLuint destinationLevel);
bool updateTargetWith(gles::IGlesContext& context, gles::IGlesContext& sourceContext, GLenum sourceTarget,
                      const std::shared_ptr<gles::IRenderbufferObject>& source, GLuint sourceLevel,
                      gles::IGlesContext& destinationContext, GLenum destinationTarget,
                      const std::shared_ptr<gles::IRenderbufferObject>& destination, GLuint destinationLevel);

} // namespace imagekhr
} // namespace egl
