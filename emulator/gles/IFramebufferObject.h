#pragma once
#include "gles/CompletenessInputs.h"
#include "gles/GLESTypes.h"
#include "gles/khrdebug/ILabelable.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace gles {

class IGlesContext;
class IFramebufferAttachmentPoint;

// One framebuffer object of a context (never shared).
class IFramebufferObject : public khrdebug::ILabelable {
public:
    static std::unique_ptr<IFramebufferObject> create(IGlesContext& context, GLuint glesName, GLuint glName);
    // Framebuffer 0, standing for the context's system framebuffer.
    static std::unique_ptr<IFramebufferObject> createDefaultFBO(IGlesContext& context);

    ~IFramebufferObject() override = default;
    virtual std::vector<IFramebufferAttachmentPoint*> getAttachmentPoints() const = 0;
    virtual std::vector<IFramebufferAttachmentPoint*> getAttachmentPoints() = 0;
    // Throw std::logic_error when the framebuffer has no such point.
    virtual IFramebufferAttachmentPoint* getAttachment(GLenum attachment) = 0;
    virtual const IFramebufferAttachmentPoint* getAttachment(GLenum attachment) const = 0;
    virtual bool hasAttachment(GLenum attachment) const = 0;
    virtual size_t getNumColorAttachments() const = 0;
    virtual IFramebufferAttachmentPoint* getColorAttachment(size_t index) = 0;
    virtual const IFramebufferAttachmentPoint* getColorAttachment(size_t index) const = 0;
    virtual IFramebufferAttachmentPoint* getDepthAttachment() = 0;
    virtual const IFramebufferAttachmentPoint* getDepthAttachment() const = 0;
    virtual IFramebufferAttachmentPoint* getStencilAttachment() = 0;
    virtual const IFramebufferAttachmentPoint* getStencilAttachment() const = 0;
    // Framebuffer completeness; takes the share group's lock itself.
    virtual void updateCompletenessStatus(IGlesContext& context) = 0;
    virtual bool isComplete() const = 0;
    virtual GLenum getIncompletenessReason() const = 0;
    // Detaches every point (deleting their host intermediates).
    virtual void releaseResources(IGlesContext& context) = 0;
    virtual void setHasBeenBound() = 0;
    virtual bool hasBeenBound() const = 0;
    virtual void setNumSamples(GLuint samples) = 0;
    virtual GLuint getNumSamples() const = 0;
    virtual void setReadBuffer(GLenum buffer) = 0;
    virtual GLenum getReadBuffer() const = 0;
    virtual size_t getNumDrawBuffers() const = 0;
    virtual GLenum getDrawBuffer(size_t index) const = 0;
    virtual void setDrawBuffer(size_t index, GLenum buffer) = 0;
    virtual GLuint getGLid() const = 0;
    virtual GLuint getGLESid() const = 0;
    virtual GLint getDefaultHeight() const = 0;
    virtual GLint getDefaultWidth() const = 0;
    virtual void setDefaultHeight(GLint height) = 0;
    virtual void setDefaultWidth(GLint width) = 0;
    virtual GLint getDefaultSamples() const = 0;
    virtual GLint getDefaultFixedSampleLocations() const = 0;
    virtual void setDefaultSamples(GLint samples) = 0;
    virtual void setDefaultFixedSampleLocations(GLint fixed) = 0;
    virtual void setDefaultLayers(GLuint layers) = 0;
    virtual GLuint getDefaultLayers() const = 0;

    // isComplete() and getIncompletenessReason() as plain reads, for
    // glCheckFramebufferStatus, which asks on every call: an implementation
    // keeps its verdict in 'verdict'.
    bool completeVerdict() const { return verdict.complete; }
    GLenum incompletenessVerdict() const { return verdict.reason; }
    // Whether updateCompletenessStatus would reach the verdict it holds, so
    // that callers on hot paths can leave it out: a complete verdict holds
    // until one of its inputs changes. An incomplete one is judged again, as
    // judging it reports why.
    bool completeVerdictHolds() const
    {
        return verdict.complete && (verdict.inputs == Verdict::ALWAYS ||
                                    verdict.inputs == completenessInputsGeneration.load(std::memory_order_acquire));
    }

    // getGLid(), getGLESid() and setHasBeenBound() without the virtual
    // call, for glBindFramebuffer, which needs all three on every call: an
    // implementation keeps them in 'names'.
    GLuint desktopName() const { return names.desktop; }
    GLuint esName() const { return names.es; }
    void markBound() { names.bound = true; }

protected:
    struct Names {
        GLuint desktop = 0;
        GLuint es = 0;
        bool bound = false;
    } names;
    struct Verdict {
        // The inputs value of a verdict that no input can change.
        static constexpr uint64_t ALWAYS = ~uint64_t(0);
        bool complete = false;
        GLenum reason = GL_FRAMEBUFFER_COMPLETE;
        // completenessInputsGeneration when the verdict was reached.
        uint64_t inputs = 0;
    } verdict;
};

// A context's framebuffers by ES name; name 0 is the default framebuffer.
class FramebufferObjectContainer {
public:
    using Map = std::map<GLuint, std::unique_ptr<IFramebufferObject>>;

    FramebufferObjectContainer();
    ~FramebufferObjectContainer();
    FramebufferObjectContainer(const FramebufferObjectContainer&) = delete;
    FramebufferObjectContainer& operator=(const FramebufferObjectContainer&) = delete;

    IFramebufferObject* addFramebufferObject(IGlesContext& context, GLuint glesName, GLuint glName);
    IFramebufferObject* addDefaultFramebufferObject(IGlesContext& context);
    GLuint getFirstUnusedFramebufferObjectGLESid() const;
    // Binds alternate between a few names, 0 among them: those are found
    // without walking the map.
    IFramebufferObject* getFramebufferObject(GLuint name)
    {
        if (name == m_lastName && m_last != nullptr) {
            return m_last;
        }
        if (name == 0 && m_default != nullptr) {
            return m_default;
        }
        return findAndRemember(name);
    }
    const IFramebufferObject* getFramebufferObject(GLuint name) const;
    void removeFramebufferObject(IGlesContext& context, GLuint name);
    void clear(IGlesContext& context);

    Map::iterator begin() { return m_framebuffers.begin(); }
    Map::iterator end() { return m_framebuffers.end(); }
    Map::const_iterator begin() const { return m_framebuffers.begin(); }
    Map::const_iterator end() const { return m_framebuffers.end(); }

private:
    IFramebufferObject* findAndRemember(GLuint name);
    void forget(GLuint name);

    Map m_framebuffers;
    // Entries of the map (owned there), null once their entry is gone.
    IFramebufferObject* m_default = nullptr;
    IFramebufferObject* m_last = nullptr;
    GLuint m_lastName = 0;
};

} // namespace gles
