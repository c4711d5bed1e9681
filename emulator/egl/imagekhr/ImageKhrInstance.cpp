/*
 * Keeps the siblings of an EGL image in step by remembering which object was written last and
 * copying its picture to the others on request. Attaching an object clones the picture into it,
 * lists it under its context and, when no update source is set, names the source object or the
 * private copy as one. markDirty() hands that role to a written sibling, and updateSiblings()
 * spreads its picture through the updateTargetWith() overloads, which end in the helper's blit.
 * The private texture takes over as the picture for clones once the source is deleted. Contexts
 * and targets are held by weak reference and have to be locked before use.
 */
#include "egl/imagekhr/ImageKhrInstance.h"

#include "egl/ApiProvider.h"
#include "egl/Context.h"
#include "egl/Display.h"
#include "egl/IApi.h"
#include "egl/imagekhr/ImageKhrGlesHelper.h"
#include "gles/EGLImage.h"
#include "gles/IGlesContext.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/LoggingManager.h"
#include "gles/TextureObjectContainer.h"
#include "gles3x_proxy/GLES32ApiInterface.h"
#include "platform/CriticalSection.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <type_traits>

namespace egl {
namespace imagekhr {

namespace {

// The EGL handle is the key of m_contextDescriptors, so lookup, insertion and release must all
// derive it here; log lines print it too.
void* handleOf(gles::IGlesContext& context) { return context.getEGLContext().getEGLContext(); }

// The unnamed pointer is a mere tag: callers pass a null pointer of the source's type to choose
// the namespace, because one number can name both a renderbuffer and a texture.
std::shared_ptr<gles::IRenderbufferObject> lookUp(gles::ISharedContext& shared, const gles::IRenderbufferObject*,
                                                  GLuint name)
{
    return shared.getRenderbufferObject(name);
}

std::shared_ptr<gles::ITextureObject> lookUp(gles::ISharedContext& shared, const gles::ITextureObject*, GLuint name)
{
    return shared.getTextureObject(name);
}

// Lets updateTargets() ask either kind of object for its destination target; a renderbuffer has no
// texture target, so a fixed value stands in.
GLenum targetOf(const gles::IRenderbufferObject&) { return GL_RENDERBUFFER; }
GLenum targetOf(const gles::ITextureObject& texture) { return texture.getTextureTarget(); }

// The bounds test must come first, since the short circuit keeps getMipLevelByTarget() from being
// asked for a level the texture lacks. With one level, level 1 fails before the second test.
bool levelSpecified(const gles::ITextureObject& texture, GLenum target, GLuint level)
{
    return level < texture.getNumMipLevels() && texture.getMipLevelByTarget(target, level).hasBeenSpecified();
}

} // namespace

// Copies one texture level into another. The work is done in context; the source and destination
// contexts serve the log line alone. Both levels must already be specified, because the blit
// writes into existing storage and allocates none.
bool updateTargetWith(gles::IGlesContext& context, gles::IGlesContext& sourceContext, GLenum sourceTarget,
                      const std::shared_ptr<gles::ITextureObject>& source, GLuint sourceLevel,
                      gles::IGlesContext& destinationContext, GLenum destinationTarget,
                      const std::shared_ptr<gles::ITextureObject>& destination, GLuint destinationLevel)
{
    // An external texture receives no pixels here and counts as up to date.
    if (destinationTarget == GL_TEXTURE_EXTERNAL_OES) {
        return true;
    }
    if (!levelSpecified(*source, sourceTarget, sourceLevel) ||
        !levelSpecified(*destination, destinationTarget, destinationLevel)) {
        VORN_ERROR(LOG_EGL,
                   "ERROR: Destination object for IEGLImage clone has invalid mipmap details (EC %p, SC %p, DC %p, "
                   "StID %u StT %x StL %u, DtID %u DtT %x DtL %u)",
                   handleOf(context), static_cast<void*>(&sourceContext), static_cast<void*>(&destinationContext),
                   source->getGLESid(), sourceTarget, sourceLevel, destination->getGLESid(), destinationTarget,
                   destinationLevel);
        return false;
    }
    // The source level sets the size of the copied rectangle; the picture is not scaled to the
    // destination's size.
    const auto& level = source->getMipLevelByTarget(sourceTarget, sourceLevel);
    return IImageKHRGLESHelper::instance()->blitSource(context, *source, sourceTarget, sourceLevel, *destination,
                                                        destinationTarget, destinationLevel, level.getWidth(),
                                                        level.getHeight());
}

// Texture to renderbuffer: just the source has a level to verify, and the destination's target and
// level are unnamed because a renderbuffer has neither.
bool updateTargetWith(gles::IGlesContext& context, gles::IGlesContext& sourceContext, GLenum sourceTarget,
                      const std::shared_ptr<gles::ITextureObject>& source, GLuint sourceLevel,
                      gles::IGlesContext& destinationContext, GLenum,
                      const std::shared_ptr<gles::IRenderbufferObject>& destination, GLuint)
{
    if (!levelSpecified(*source, sourceTarget, sourceLevel)) {
        VORN_ERROR(LOG_EGL,
                   "ERROR: Destination object for IEGLImage clone has invalid mipmap details (EC %p, SC %p, DC %p, "
                   "StID %u StT %x StL %u, DrbID %u)",
                   handleOf(context), static_cast<void*>(&sourceContext), static_cast<void*>(&destinationContext),
                   source->getGLESid(), sourceTarget, sourceLevel, destination->getGlesId());
        return false;
    }
    const auto& level = source->getMipLevelByTarget(sourceTarget, sourceLevel);
    return IImageKHRGLESHelper::instance()->blitSource(context, *source, sourceTarget, sourceLevel, *destination,
                                                        GL_RENDERBUFFER, 0, level.getWidth(), level.getHeight());
}

// Renderbuffer to texture: here the destination is the side whose level must exist, and the
// renderbuffer supplies the size.
bool updateTargetWith(gles::IGlesContext& context, gles::IGlesContext& sourceContext, GLenum,
                      const std::shared_ptr<gles::IRenderbufferObject>& source, GLuint,
                      gles::IGlesContext& destinationContext, GLenum destinationTarget,
                      const std::shared_ptr<gles::ITextureObject>& destination, GLuint destinationLevel)
{
    if (destinationTarget == GL_TEXTURE_EXTERNAL_OES) {
        return true;
    }
    if (!levelSpecified(*destination, destinationTarget, destinationLevel)) {
        VORN_ERROR(LOG_EGL,
                   "ERROR: Destination object for IEGLImage clone has invalid mipmap details (EC %p, SC %p, DC %p, "
                   "SrbID %u, DtID %u DtT %x DtL %u)",
                   handleOf(context), static_cast<void*>(&sourceContext), static_cast<void*>(&destinationContext),
                   source->getGlesId(), destination->getGLESid(), destinationTarget, destinationLevel);
        return false;
    }
    return IImageKHRGLESHelper::instance()->blitSource(context, *source, GL_RENDERBUFFER, 0, *destination,
                                                        destinationTarget, destinationLevel, source->getWidth(),
                                                        source->getHeight());
}

// Neither side has levels, so there is nothing to check beforehand and the blit alone decides the
// result.
bool updateTargetWith(gles::IGlesContext& context, gles::IGlesContext&, GLenum,
                      const std::shared_ptr<gles::IRenderbufferObject>& source, GLuint, gles::IGlesContext&, GLenum,
                      const std::shared_ptr<gles::IRenderbufferObject>& destination, GLuint)
{
    return IImageKHRGLESHelper::instance()->blitSource(context, *source, GL_RENDERBUFFER, 0, *destination,
                                                        GL_RENDERBUFFER, 0, source->getWidth(), source->getHeight());
}

template <class S>
ImageKHRInstance<S>::ImageKHRInstance(const std::shared_ptr<egl::Context>& context, GLuint drawFramebuffer,
                                      GLuint readFramebuffer)
    : m_sourceContext(context), m_drawFramebufferID(drawFramebuffer), m_readFramebufferID(readFramebuffer)
{
    // Balanced by the decrement in the destructor. Relaxed order is enough for a bare count that
    // publishes no other data.
    gles::IEGLImage::liveImages().fetch_add(1, std::memory_order_relaxed);
    // The share group is remembered apart from the context, because the destructor has to reach
    // the private copy's container even after the creating context has ended.
    if (context) {
        m_sourceShareGroup = context->getGLESContext().getSharedContext();
    }
}

template <class S>
ImageKHRInstance<S>::~ImageKHRInstance()
{
    // Takes effect when the destructor's scope ends, so the early return below is counted too.
    Promise<std::function<void()>> counted([] { gles::IEGLImage::liveImages().fetch_sub(1, std::memory_order_relaxed); });
    // Never brings the EGL implementation back once it was released at exit.
    egl::IApi* api = eglAPISingleton.get();
    // Null when there is no API object or the thread has no current context; the steps that need a
    // context are then skipped.
    egl::Context* current = api ? api->getCurrentContext() : nullptr;
    if (current != nullptr) {
        clearUpdateSourceObjects(current->getGLESContext());
        releaseContext(current->getGLESContext());
    }
    // The private copy goes with the image: through the current context when
    // it shares the copy's group, otherwise from the group's store alone.
    auto shared = m_sourceShareGroup.lock();
    // With the share group gone there is no container left to remove the name from.
    if (!m_internalTexture2D || !shared) {
        return;
    }
    // Saved before the reference is dropped, since both ways of deleting below go by name.
    const GLuint name = m_internalTexture2D->getGLESid();
    m_internalTexture2D.reset();
    platform::CriticalSection::Lock lock(shared->getCriticalSection());
    // The same number in another share group is a different texture, so glDeleteTextures may run
    // only if the current context belongs to the copy's group.
    if (current != nullptr && current->getGLESContext().getSharedContext() == shared) {
        gles::IGlesContext& context = current->getGLESContext();
        PendingErrorKeeper keeper(context);
        context.getGlesApi().glDeleteTextures(1, &name);
    } else {
        shared->getTextureObjectContainer().removeTextureObject(name);
    }
}

// Turns a plain reference into the shared pointer its display holds for the same handle, which is
// what weak references to the context are made from.
template <class S>
std::shared_ptr<egl::Context> ImageKHRInstance<S>::getEGLContextObjectSharedPtrFromEGLContextObject(egl::Context& context)
{
    return context.getDisplayObject().getContextObjectFor(context.getEGLContext());
}

// Searches without inserting; null means no target has been recorded for this context. The pointer
// leads into the map, so releaseContext() on the same context invalidates it.
template <class S>
typename ImageKHRInstance<S>::ContextDescriptor* ImageKHRInstance<S>::findDescriptor(gles::IGlesContext& context) const
{
    auto found = m_contextDescriptors.find(handleOf(context));
    return found == m_contextDescriptors.end() ? nullptr : &found->second;
}

template <class S>
typename ImageKHRInstance<S>::ContextDescriptor&
ImageKHRInstance<S>::getOrCreateContextMapEntryForContext(gles::IGlesContext& context)
{
    auto owner = getEGLContextObjectSharedPtrFromEGLContextObject(context.getEGLContext());
    // emplace leaves an existing entry alone, so a second attach in the same context keeps the
    // targets already listed. In both cases inserted.first leads to the entry.
    auto inserted = m_contextDescriptors.emplace(handleOf(context), ContextDescriptor{owner, {}, {}});
    return inserted.first->second;
}

// The kind says which of the weak references has a meaning, so they are reset together. With NONE,
// updateSiblings() has nothing to copy and the next attach chooses a new update source.
template <class S>
void ImageKHRInstance<S>::clearUpdateSourceObjects(gles::IGlesContext&)
{
    m_updateSourceRenderbuffer.reset();
    m_updateSourceTexture.reset();
    m_updateSourceContext.reset();
    m_updateSourceKind = NONE;
}

// A live source object does not prove that the application still has it, so the test is whether
// its name still leads to the same object. If name 5 was deleted and then given to a new texture,
// the lookup finds a different object and the source counts as deleted.
template <class S>
bool ImageKHRInstance<S>::isSourceObjectDeletedByGLES(gles::IGlesContext& context) const
{
    const std::shared_ptr<S> source = getSourceObject();
    // The creating context's share group is asked first; the caller's serves once that context is
    // gone.
    auto creator = m_sourceContext.lock();
    gles::ISharedContext& shared =
        creator ? *creator->getGLESContext().getSharedContext() : *context.getSharedContext();
    if (!source) {
        return true;
    }
    return lookUp(shared, static_cast<const S*>(nullptr), getSourceID()) != source;
}

// Gate for attaching, marking and updating. It gives false without a message when the creating
// context has ended, and false with a log entry when the caller's context is unrelated to it.
template <class S>
bool ImageKHRInstance<S>::compatibleContextWithOriginalSourceContext(gles::IGlesContext& context) const
{
    auto creator = m_sourceContext.lock();
    if (!creator) {
        return false;
    }
    const bool compatible = creator->getGLESContext().isCompatibleContext(context);
    if (!compatible) {
        VORN_FATAL(LOG_EGL,
                   "Emulator IEGLImage implementation does not support sharing EGLImages accross contexts that are "
                   "not related to each other [%p vs %p]",
                   creator->getEGLContext(), handleOf(context));
    }
    return compatible;
}

// Makes the private GL_RGBA8 copy of the source's picture, working in the creating context. An
// existing copy is kept. If storage or copy fails, m_internalTexture2D stays null and the helper
// name is removed again, so a later call can try once more.
template <class S>
void ImageKHRInstance<S>::initializeInternalSourceObjectCopy()
{
    if (m_internalTexture2D) {
        return;
    }
    auto creator = m_sourceContext.lock();
    if (!creator) {
        return;
    }
    gles::IGlesContext& context = creator->getGLESContext();
    std::shared_ptr<gles::ISharedContext> shared = context.getSharedContext();
    // Held until return, so that creating, filling and perhaps removing the name look like one
    // step to others who take the same lock.
    platform::CriticalSection::Lock lock(shared->getCriticalSection());
    auto& container = shared->getTextureObjectContainer();
    const GLuint name = container.addEmptyHelperTextureObject();
    const GLuint width = getSourceWidth();
    const GLuint height = getSourceHeight();
    {
        PendingErrorKeeper keeper(context);
        auto& api = context.getGlesApi();
        auto previous = context.getActiveTextureUnit().getBoundTexture2D();
        // Puts the application's 2D binding back at the end of the block. Being declared after
        // keeper, it is destroyed first, so an error from this last bind is still swallowed.
        Promise<std::function<void()>> restore([&] { api.glBindTexture(GL_TEXTURE_2D, previous ? previous->getGLESid() : 0); });
        api.glBindTexture(GL_TEXTURE_2D, name);
        // A filter without mipmaps keeps the texture complete with level 0 as its only level.
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
        // The texture is adopted only if the setup raised no error; otherwise the pointer stays
        // null and the cleanup below takes over.
        if (keeper.take() == GL_NO_ERROR) {
            m_internalTexture2D = shared->getTextureObject(name);
        }
    }
    bool copied = false;
    if (m_internalTexture2D) {
        // One context plays all three roles here. The source's own face and level go into level 0
        // of the copy, so a picture from level 3 of a cube face is later read as plain
        // GL_TEXTURE_2D, level 0.
        copied = updateTargetWith(context, context, getSourceTarget(), getSourceObject(), getSourceMipmapLevel(),
                                  context, GL_TEXTURE_2D, m_internalTexture2D, 0);
    }
    // Handles failed storage and a failed copy alike. The reference goes first, then the GL
    // texture, then whatever entry the container still has for the name.
    if (!copied) {
        m_internalTexture2D.reset();
        PendingErrorKeeper keeper(context);
        context.getGlesApi().glDeleteTextures(1, &name);
        container.removeTextureObject(name);
    }
}

// Searches the given context's descriptor alone, so an object attached through another context of
// the same share group is not a target here.
template <class S>
bool ImageKHRInstance<S>::isTarget(gles::IGlesContext& context,
                                   const std::shared_ptr<gles::IRenderbufferObject>& object) const
{
    auto* descriptor = findDescriptor(context);
    if (!descriptor) {
        return false;
    }
    for (const auto& entry : descriptor->renderbufferTargets) {
        if (entry.lock() == object) {
            return true;
        }
    }
    return false;
}

template <class S>
bool ImageKHRInstance<S>::isTarget(gles::IGlesContext& context, const std::shared_ptr<gles::ITextureObject>& object) const
{
    auto* descriptor = findDescriptor(context);
    if (!descriptor) {
        return false;
    }
    for (const auto& entry : descriptor->textureTargets) {
        if (entry.lock() == object) {
            return true;
        }
    }
    return false;
}

// Forgets the context's targets of both types at once and returns whether there were any records.
// The update source is not touched; the destructor clears it separately.
template <class S>
bool ImageKHRInstance<S>::releaseContext(gles::IGlesContext& context)
{
    return m_contextDescriptors.erase(handleOf(context)) != 0;
}

namespace {

// The second argument's type selects the list, which lets addTarget() and sharedDetachTarget() be
// written once for both kinds of object.
std::vector<std::weak_ptr<gles::IRenderbufferObject>>& listOf(_EGLImageKHRInstanceImpl::ContextDescriptor& descriptor,
                                                              const gles::IRenderbufferObject*)
{
    return descriptor.renderbufferTargets;
}

std::vector<std::weak_ptr<gles::ITextureObject>>& listOf(_EGLImageKHRInstanceImpl::ContextDescriptor& descriptor,
                                                         const gles::ITextureObject*)
{
    return descriptor.textureTargets;
}

} // namespace

template <class S>
template <class T>
void ImageKHRInstance<S>::addTarget(gles::IGlesContext& context, const std::shared_ptr<T>& object)
{
    // An object already listed is left alone: cloning again would replace its storage, and a
    // second entry would make every update copy into it twice.
    if (isTarget(context, object)) {
        return;
    }
    if (!clone(context, *object)) {
        VORN_FATAL(LOG_EGL, "IEGLImage could not clone [%p]", handleOf(context));
    }
    listOf(getOrCreateContextMapEntryForContext(context), static_cast<const T*>(nullptr)).push_back(object);
}

// Shared body of both attach methods. It refuses unrelated contexts, adds the target with its
// clone, and makes sure that an update source is set afterwards.
template <class S>
template <class T>
bool ImageKHRInstance<S>::scheduleFirstUpdate(gles::IGlesContext& context, const std::shared_ptr<T>& object)
{
    if (!compatibleContextWithOriginalSourceContext(context)) {
        return false;
    }
    addTarget(context, object);
    // An update source that is already set may be a sibling written since; replacing it with the
    // source object would bring back an older picture.
    if (m_updateSourceKind != NONE) {
        return true;
    }
    if (!isSourceObjectDeletedByGLES(context)) {
        m_updateSourceKind = SOURCE_OBJECT;
    } else {
        // The private copy is presented as a written texture target, since updateSiblings() reads
        // those as GL_TEXTURE_2D, level 0, which is how the copy was made. Without a copy the weak
        // reference is empty, and updateSiblings() drops the request.
        m_updateSourceKind = TEXTURE_TARGET;
        m_updateSourceTexture = m_internalTexture2D;
    }
    // Fits both cases, as the private copy was made in the creating context too.
    m_updateSourceContext = m_sourceContext;
    return true;
}

template <class S>
bool ImageKHRInstance<S>::attachRenderbufferObject(gles::IGlesContext& context,
                                                   const std::shared_ptr<gles::IRenderbufferObject>& object)
{
    return scheduleFirstUpdate(context, object);
}

template <class S>
bool ImageKHRInstance<S>::attachTextureObject(gles::IGlesContext& context,
                                              const std::shared_ptr<gles::ITextureObject>& object)
{
    return scheduleFirstUpdate(context, object);
}

// Makes a written renderbuffer the update source for the next updateSiblings(). False means that
// the context is unrelated or that the object is neither a target in this context nor the source.
template <class S>
bool ImageKHRInstance<S>::markDirty(gles::IGlesContext& context,
                                    const std::shared_ptr<gles::IRenderbufferObject>& object)
{
    if (!compatibleContextWithOriginalSourceContext(context)) {
        return false;
    }
    // A write reported while siblings are being updated is taken as part of that update. Recording
    // it would turn an object just copied into the new update source.
    if (m_updateInProgress) {
        return true;
    }
    if (isTarget(context, object)) {
        // The earlier update source is cleared first, so that the reference of just one kind is
        // set afterwards.
        clearUpdateSourceObjects(context);
        m_updateSourceKind = RENDERBUFFER_TARGET;
        m_updateSourceContext = getEGLContextObjectSharedPtrFromEGLContextObject(context.getEGLContext());
        m_updateSourceRenderbuffer = object;
        return true;
    }
    // S may be the texture type, hence the comparison as void pointers; is_same limits the match
    // to images whose source is a renderbuffer.
    if (std::is_same<S, gles::IRenderbufferObject>::value && object &&
        static_cast<const void*>(object.get()) == static_cast<const void*>(getSourceObject().get())) {
        clearUpdateSourceObjects(context);
        m_updateSourceKind = SOURCE_OBJECT;
        // A write to the source is credited to the creating context, whichever context made it.
        m_updateSourceContext = m_sourceContext;
        return true;
    }
    return false;
}

// Follows the same steps for a texture. The target test comes first, so an object that is both
// target and source is recorded as a target.
template <class S>
bool ImageKHRInstance<S>::markDirty(gles::IGlesContext& context, const std::shared_ptr<gles::ITextureObject>& object)
{
    if (!compatibleContextWithOriginalSourceContext(context)) {
        return false;
    }
    if (m_updateInProgress) {
        return true;
    }
    if (isTarget(context, object)) {
        clearUpdateSourceObjects(context);
        m_updateSourceKind = TEXTURE_TARGET;
        m_updateSourceContext = getEGLContextObjectSharedPtrFromEGLContextObject(context.getEGLContext());
        m_updateSourceTexture = object;
        return true;
    }
    if (std::is_same<S, gles::ITextureObject>::value && object &&
        static_cast<const void*>(object.get()) == static_cast<const void*>(getSourceObject().get())) {
        clearUpdateSourceObjects(context);
        m_updateSourceKind = SOURCE_OBJECT;
        m_updateSourceContext = m_sourceContext;
        return true;
    }
    return false;
}

template <class S>
template <class T>
bool ImageKHRInstance<S>::sharedDetachTarget(gles::IGlesContext& context, const T& object)
{
    auto* descriptor = findDescriptor(context);
    if (!descriptor) {
        return false;
    }
    auto& list = listOf(*descriptor, static_cast<const T*>(nullptr));
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        if (entry->lock().get() == &object) {
            // Erasing invalidates the iterator, so the loop ends here. That is enough, because
            // addTarget() lists an object at most once per context.
            list.erase(entry);
            return true;
        }
    }
    return false;
}

template <class S>
bool ImageKHRInstance<S>::detachTarget(gles::IGlesContext& context, const gles::IRenderbufferObject& object)
{
    // The leaving renderbuffer may hold the newest picture. It is then passed on before the object
    // goes, and if that fails the object stays listed.
    const bool pending = m_updateSourceKind == RENDERBUFFER_TARGET && m_updateSourceRenderbuffer.lock().get() == &object;
    if (pending && !updateSiblings(context, 0)) {
        return false;
    }
    // A sibling that left must not serve as the picture of later updates.
    if (pending) {
        // Needed even after a successful update, because updateSiblings() can return with the
        // written sibling still recorded.
        clearUpdateSourceObjects(context);
    }
    return sharedDetachTarget(context, object);
}

// Keeps the same order for a texture: pass its picture on if it was written last, forget it as the
// update source, then take it off the list.
template <class S>
bool ImageKHRInstance<S>::detachTarget(gles::IGlesContext& context, const gles::ITextureObject& object)
{
    const bool pending = m_updateSourceKind == TEXTURE_TARGET && m_updateSourceTexture.lock().get() == &object;
    if (pending && !updateSiblings(context, 0)) {
        return false;
    }
    if (pending) {
        clearUpdateSourceObjects(context);
    }
    return sharedDetachTarget(context, object);
}

// Copies one source into the live targets of one list and stops at the first failure, leaving the
// targets after it with their old picture.
template <class S>
template <class Src, class D>
bool ImageKHRInstance<S>::updateTargets(gles::IGlesContext& context, ContextDescriptor& descriptor,
                                        gles::IGlesContext& sourceContext, GLenum sourceTarget,
                                        const std::shared_ptr<Src>& source, GLuint sourceLevel,
                                        std::vector<std::weak_ptr<D>>& targets)
{
    auto owner = descriptor.eglContext.lock();
    // A descriptor whose context has ended counts as done, so it does not hold up the other
    // contexts.
    if (!owner) {
        return true;
    }
    for (auto entry = targets.begin(); entry != targets.end();) {
        auto target = entry->lock();
        if (!target) {
            // Targets that no longer exist are pruned on the way. erase() returns the next entry,
            // so the increment below must be skipped.
            entry = targets.erase(entry);
            continue;
        }
        // The written sibling stands in these lists itself and must not be blitted onto itself.
        // Source and target may be of different types, so bare addresses are compared.
        if (static_cast<const void*>(target.get()) != static_cast<const void*>(source.get())) {
            if (!updateTargetWith(context, sourceContext, sourceTarget, source, sourceLevel, owner->getGLESContext(),
                                  targetOf(*target), target, 0)) {
                return false;
            }
        }
        ++entry;
    }
    return true;
}

// Serves one descriptor: renderbuffers, then textures, then the private copy, all from the same
// source and ending at the first failure.
template <class S>
template <class T>
bool ImageKHRInstance<S>::updateAllTargetsUsing(gles::IGlesContext& context, ContextDescriptor& descriptor,
                                                gles::IGlesContext& sourceContext, GLenum sourceTarget,
                                                const std::shared_ptr<T>& source, GLuint sourceLevel)
{
    if (!updateTargets(context, descriptor, sourceContext, sourceTarget, source, sourceLevel,
                       descriptor.renderbufferTargets)) {
        VORN_FATAL(LOG_EGL, "IEGLImage could not update renderbuffer targets for %p", handleOf(context));
        return false;
    }
    if (!updateTargets(context, descriptor, sourceContext, sourceTarget, source, sourceLevel,
                       descriptor.textureTargets)) {
        VORN_FATAL(LOG_EGL, "IEGLImage could not update texture targets for %p", handleOf(context));
        return false;
    }
    // The private copy follows each update, so that it holds the current picture should the source
    // be deleted later. It is skipped when it is the source of this update. With targets in two
    // contexts this runs twice and copies the same picture again.
    if (m_internalTexture2D &&
        static_cast<const void*>(m_internalTexture2D.get()) != static_cast<const void*>(source.get())) {
        auto creator = m_sourceContext.lock();
        gles::IGlesContext& destinationContext = creator ? creator->getGLESContext() : context;
        return updateTargetWith(context, sourceContext, sourceTarget, source, sourceLevel, destinationContext,
                                GL_TEXTURE_2D, m_internalTexture2D, 0);
    }
    return true;
}

template <class S>
bool ImageKHRInstance<S>::updateSiblings(gles::IGlesContext& context, GLenum target)
{
    // After the destroy call, updates go on only for a bind to GL_TEXTURE_EXTERNAL_OES; other
    // calls succeed without copying.
    if (m_destroyWasCalled && target != GL_TEXTURE_EXTERNAL_OES) {
        return true;
    }
    if (!compatibleContextWithOriginalSourceContext(context)) {
        return false;
    }
    // A call that arrives from within the copies below returns at once instead of starting a
    // nested update.
    if (m_updateInProgress) {
        return true;
    }
    m_updateInProgress = true;
    // Resets the flag on every way out. If it stayed set, markDirty() would ignore writes and
    // later updates would copy nothing.
    Promise<std::function<void()>> done([this] { m_updateInProgress = false; });
    const UpdateSourceKind kind = m_updateSourceKind;
    if (kind == NONE) {
        return true;
    }
    bool stays = false;
    // Copies of the written objects: an update may drop the image's records.
    const auto writtenTexture = m_updateSourceTexture.lock();
    const auto writtenRenderbuffer = m_updateSourceRenderbuffer.lock();
    if ((kind == TEXTURE_TARGET && !writtenTexture) || (kind == RENDERBUFFER_TARGET && !writtenRenderbuffer)) {
        // The written sibling is gone; its deletion passed its picture on.
        clearUpdateSourceObjects(context);
        return true;
    }
    for (auto& entry : m_contextDescriptors) {
        ContextDescriptor& descriptor = entry.second;
        bool ok = true;
        if (kind == SOURCE_OBJECT) {
            if (target == GL_TEXTURE_EXTERNAL_OES) {
                // For an external bind the source object remains the update source, so the next
                // such bind copies from it again without a markDirty() in between.
                stays = true;
            }
            if (auto creator = m_sourceContext.lock()) {
                ok = updateAllTargetsUsing(context, descriptor, creator->getGLESContext(), getSourceTarget(),
                                           getSourceObject(), getSourceMipmapLevel());
            }
        } else if (kind == RENDERBUFFER_TARGET) {
            if (auto writer = m_updateSourceContext.lock()) {
                ok = updateAllTargetsUsing(context, descriptor, writer->getGLESContext(), GL_RENDERBUFFER,
                                           writtenRenderbuffer, 0);
            }
        } else if (auto writer = m_updateSourceContext.lock()) {
            // Also the way the private copy is spread after an attach to an image whose source was
            // deleted.
            ok = updateAllTargetsUsing(context, descriptor, writer->getGLESContext(), GL_TEXTURE_2D, writtenTexture, 0);
        }
        if (!ok) {
            return false;
        }
    }
    // The loop above reached targets and the private copy. A picture written to a target still has
    // to get into the source object.
    if (kind == RENDERBUFFER_TARGET || kind == TEXTURE_TARGET) {
        // A deleted source needs no picture any more; the private copy was already refreshed in
        // the loop.
        if (isSourceObjectDeletedByGLES(context)) {
            return true;
        }
        const void* written = kind == TEXTURE_TARGET ? static_cast<const void*>(writtenTexture.get())
                                                     : static_cast<const void*>(writtenRenderbuffer.get());
        // An object can be source and target at once, and then it already holds the picture.
        if (written == static_cast<const void*>(getSourceObject().get())) {
            return true;
        }
        if (auto creator = m_sourceContext.lock()) {
            gles::IGlesContext& sourceContext = creator->getGLESContext();
            // The source is written at its own face and level, say level 2 of a cube face, while
            // the written sibling is read at level 0. These returns leave the sibling recorded, so
            // a later call copies it again until another update source replaces it or it is
            // cleared.
            if (kind == TEXTURE_TARGET) {
                return updateTargetWith(context, sourceContext, GL_TEXTURE_2D, writtenTexture, 0, sourceContext,
                                        getSourceTarget(), getSourceObject(), getSourceMipmapLevel());
            }
            return updateTargetWith(context, sourceContext, GL_RENDERBUFFER, writtenRenderbuffer, 0, sourceContext,
                                    getSourceTarget(), getSourceObject(), getSourceMipmapLevel());
        }
    }
    // An update from the source object ends here: its picture has been spread, so the request is
    // dropped unless an external bind asked to keep it.
    if (!stays) {
        clearUpdateSourceObjects(context);
    }
    return true;
}

// Chooses what to clone from: the private copy when one exists and the source was deleted,
// otherwise the source object itself.
template <class S>
bool ImageKHRInstance<S>::clone(gles::IGlesContext& context, const gles::IRenderbufferObject& object)
{
    // A deleted source has lost its storage: the private copy holds the
    // picture.
    if (m_internalTexture2D && isSourceObjectDeletedByGLES(context)) {
        // The private copy is a 2D texture with a single level, so these arguments are fixed
        // whatever face or level the image was made from.
        return cloneEGLImagePicture(context, *this, *m_internalTexture2D, GL_TEXTURE_2D, 0, object);
    }
    const auto& source = getSourceObject();
    // With neither a copy nor a source there is no picture, and the object's storage is left
    // untouched.
    if (!source) {
        return false;
    }
    return IImageKHRGLESHelper::instance()->cloneEGLImageSource(context, *this, *source, object);
}

// Makes the same choice for a texture. The helper behind it also refuses texture targets other
// than 2D, cube map and external.
template <class S>
bool ImageKHRInstance<S>::clone(gles::IGlesContext& context, const gles::ITextureObject& object)
{
    // A deleted source has lost its storage: the private copy holds the
    // picture.
    if (m_internalTexture2D && isSourceObjectDeletedByGLES(context)) {
        return cloneEGLImagePicture(context, *this, *m_internalTexture2D, GL_TEXTURE_2D, 0, object);
    }
    const auto& source = getSourceObject();
    if (!source) {
        return false;
    }
    return IImageKHRGLESHelper::instance()->cloneEGLImageSource(context, *this, *source, object);
}

// The member functions are defined here and not in the header, so both source types are
// instantiated explicitly for other code to link against. A further source type would need its own
// line.
template class ImageKHRInstance<gles::ITextureObject>;
template class ImageKHRInstance<gles::IRenderbufferObject>;

} // namespace imagekhr
} // namespace egl
