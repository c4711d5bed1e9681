#include "gles/IFramebufferObject.h"

#include "gles/FramebufferAttachmentPoint.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/ISystemFBO.h"
#include "gles/ITextureObject.h"
#include "gles/LogAndPost.h"
#include "platform/CriticalSection.h"

#include <stdexcept>

namespace gles {

// Starts above 0, the inputs value of a framebuffer never judged.
std::atomic<uint64_t> completenessInputsGeneration{1};

class FramebufferObject : public IFramebufferObject {
public:
    FramebufferObject(IGlesContext& context, GLuint glesName, GLuint glName)
    {
        names.desktop = glName;
        names.es = glesName;
        const IImplementationDependentValues& limits = context.getImplementationDependentConstants();
        const GLint colorAttachments = std::max(limits.getMaxColorAttachments(), 0);
        const GLint drawBuffers = std::max(limits.getMaxDrawBuffers(), 0);
        m_drawBuffers.assign(static_cast<size_t>(drawBuffers), GL_NONE);
        if (!m_drawBuffers.empty()) {
            m_drawBuffers[0] = GL_COLOR_ATTACHMENT0;
        }
        m_points.reserve(static_cast<size_t>(colorAttachments) + 2);
        for (GLint i = 0; i < colorAttachments; ++i) {
            m_points.push_back(std::make_unique<FramebufferAttachmentPoint>(GL_COLOR_ATTACHMENT0 + i, glesName));
        }
        m_points.push_back(std::make_unique<FramebufferAttachmentPoint>(GL_DEPTH_ATTACHMENT, glesName));
        m_points.push_back(std::make_unique<FramebufferAttachmentPoint>(GL_STENCIL_ATTACHMENT, glesName));
    }

    // Turns this object into framebuffer 0 standing for the system framebuffer.
    void makeDefault(IGlesContext& context, const ISystemFBO& system)
    {
        verdict.complete = true;
        verdict.inputs = Verdict::ALWAYS;
        if (!m_drawBuffers.empty()) {
            m_drawBuffers[0] = GL_BACK;
        }
        m_readBuffer = GL_BACK;
        for (IFramebufferAttachmentPoint* point : {getDepthAttachment(), getStencilAttachment()}) {
            point->attachDefaultFramebuffer(context);
            point->setDepthSize(static_cast<GLint>(system.getDepthSize()));
            point->setStencilSize(static_cast<GLint>(system.getStencilSize()));
        }
    }

    void setLabel(const std::string& label) override { m_label = khrdebug::truncateLabel(label); }
    const std::string& getLabel() const override { return m_label; }

    std::vector<IFramebufferAttachmentPoint*> getAttachmentPoints() const override
    {
        std::vector<IFramebufferAttachmentPoint*> points;
        for (const auto& point : m_points) {
            points.push_back(point.get());
        }
        return points;
    }

    std::vector<IFramebufferAttachmentPoint*> getAttachmentPoints() override
    {
        return static_cast<const FramebufferObject*>(this)->getAttachmentPoints();
    }

    IFramebufferAttachmentPoint* getAttachment(GLenum attachment) override { return find(attachment); }
    const IFramebufferAttachmentPoint* getAttachment(GLenum attachment) const override { return find(attachment); }

    bool hasAttachment(GLenum attachment) const override
    {
        for (const auto& point : m_points) {
            if (point->getAttachmentType() == attachment) {
                return true;
            }
        }
        return false;
    }

    size_t getNumColorAttachments() const override { return m_points.size() - 2; }

    IFramebufferAttachmentPoint* getColorAttachment(size_t index) override { return color(index); }
    const IFramebufferAttachmentPoint* getColorAttachment(size_t index) const override { return color(index); }
    IFramebufferAttachmentPoint* getDepthAttachment() override { return m_points[m_points.size() - 2].get(); }
    const IFramebufferAttachmentPoint* getDepthAttachment() const override { return m_points[m_points.size() - 2].get(); }
    IFramebufferAttachmentPoint* getStencilAttachment() override { return m_points.back().get(); }
    const IFramebufferAttachmentPoint* getStencilAttachment() const override { return m_points.back().get(); }

    void updateCompletenessStatus(IGlesContext& context) override;

    bool isComplete() const override { return verdict.complete; }
    GLenum getIncompletenessReason() const override { return verdict.reason; }

    void releaseResources(IGlesContext& context) override
    {
        for (const auto& point : m_points) {
            point->detachObject(context);
        }
    }

    void setHasBeenBound() override { names.bound = true; }
    bool hasBeenBound() const override { return names.bound; }
    void setNumSamples(GLuint samples) override { m_samples = samples; }
    GLuint getNumSamples() const override { return m_samples; }
    void setReadBuffer(GLenum buffer) override { m_readBuffer = buffer; }
    GLenum getReadBuffer() const override { return m_readBuffer; }
    size_t getNumDrawBuffers() const override { return m_drawBuffers.size(); }

    GLenum getDrawBuffer(size_t index) const override
    {
        if (index >= m_drawBuffers.size()) {
            throw std::logic_error("Draw buffer does not exist");
        }
        return m_drawBuffers[index];
    }

    void setDrawBuffer(size_t index, GLenum buffer) override { m_drawBuffers[index] = buffer; }
    GLuint getGLid() const override { return names.desktop; }
    GLuint getGLESid() const override { return names.es; }
    GLint getDefaultHeight() const override { return m_defaultHeight; }
    GLint getDefaultWidth() const override { return m_defaultWidth; }
    void setDefaultHeight(GLint height) override
    {
        m_defaultHeight = height;
        noteCompletenessInputChanged();
    }
    void setDefaultWidth(GLint width) override
    {
        m_defaultWidth = width;
        noteCompletenessInputChanged();
    }
    GLint getDefaultSamples() const override { return m_defaultSamples; }
    GLint getDefaultFixedSampleLocations() const override { return m_defaultFixedSampleLocations; }
    void setDefaultSamples(GLint samples) override { m_defaultSamples = samples; }
    void setDefaultFixedSampleLocations(GLint fixed) override { m_defaultFixedSampleLocations = fixed; }
    void setDefaultLayers(GLuint layers) override { m_defaultLayers = layers; }
    GLuint getDefaultLayers() const override { return m_defaultLayers; }

private:
    IFramebufferAttachmentPoint* find(GLenum attachment) const
    {
        for (const auto& point : m_points) {
            if (point->getAttachmentType() == attachment) {
                return point.get();
            }
        }
        throw std::logic_error("Attachment type does not exist");
    }

    IFramebufferAttachmentPoint* color(size_t index) const
    {
        if (index >= getNumColorAttachments()) {
            throw std::logic_error("Color attachment does not exist");
        }
        return m_points[index].get();
    }

    // The rules in order; the first that fails gives the reason.
    GLenum checkCompleteness(IGlesContext& context) const;

    // The concrete points, so that the completeness rules, run on every
    // bind, call their getters directly.
    std::vector<std::unique_ptr<FramebufferAttachmentPoint>> m_points;
    std::vector<GLenum> m_drawBuffers;
    GLenum m_readBuffer = GL_COLOR_ATTACHMENT0;
    GLuint m_samples = 0;
    GLint m_defaultHeight = 0;
    GLint m_defaultWidth = 0;
    GLint m_defaultSamples = 0;
    GLint m_defaultFixedSampleLocations = 0;
    GLuint m_defaultLayers = 0;
    std::string m_label;
};

GLenum FramebufferObject::checkCompleteness(IGlesContext& context) const
{
    bool anyAttached = false;
    for (const auto& point : m_points) {
        if (point->getAttachedObjectType() == GL_NONE) {
            continue;
        }
        anyAttached = true;
        if (!point->isCompleteLocked(context)) {
            VORN_REPORT(INFO, context, 0x2037, NOTIFICATION,
                        "GLES: (%s %i) attachment 0x%X is framebuffer attachment-incomplete! FBO is not fb-complete.",
                        "updateCompletenessStatus", __LINE__, point->getAttachmentType());
            return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT;
        }
    }

    if (context.getType() == CONTEXT_TYPE_GLES20) {
        bool haveReference = false;
        GLuint referenceWidth = 0;
        GLuint referenceHeight = 0;
        for (size_t i = 0; i < getNumColorAttachments(); ++i) {
            const FramebufferAttachmentPoint& point = *m_points[i];
            if (point.getAttachedObjectName() == 0) {
                continue;
            }
            GLuint width = 0;
            GLuint height = 0;
            if (point.getAttachedObjectType() == GL_TEXTURE) {
                const ITextureObject* texture = point.attachedTexture();
                const GLenum target = texture->getTextureTarget() == GL_TEXTURE_CUBE_MAP
                                          ? point.getTextureCubeMapFace()
                                          : texture->getTextureTarget();
                const IMipmapProperties& image = texture->getMipLevelByTarget(target, 0);
                width = image.getWidth();
                height = image.getHeight();
            } else if (point.getAttachedObjectType() == GL_RENDERBUFFER) {
                width = point.attachedRenderbuffer()->getWidth();
                height = point.attachedRenderbuffer()->getHeight();
            } else {
                continue;
            }
            if (width == 0 || height == 0) {
                continue;
            }
            if (!haveReference) {
                haveReference = true;
                referenceWidth = width;
                referenceHeight = height;
            } else if (width != referenceWidth || height != referenceHeight) {
                VORN_REPORT(INFO, context, 0x2030, NOTIFICATION,
                            "GLES: (%s %i) At least one attached image has a different width or height than all the "
                            "other attachments",
                            "updateCompletenessStatus", __LINE__);
                return GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS;
            }
        }
    }

    if (!anyAttached && (m_defaultWidth == 0 || m_defaultHeight == 0)) {
        VORN_REPORT(INFO, context, 0x2635, NOTIFICATION,
                    "GLES: (%s %i) No image attached to the framebuffer and the default width and height have not been "
                    "set - FBO is not fb-complete",
                    "updateCompletenessStatus", __LINE__);
        return GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT;
    }

    const FramebufferAttachmentPoint& depth = *m_points[m_points.size() - 2];
    const FramebufferAttachmentPoint& stencil = *m_points.back();
    if (depth.getAttachedObjectType() != GL_NONE && stencil.getAttachedObjectType() != GL_NONE
        && (depth.getAttachedObjectType() != stencil.getAttachedObjectType()
            || depth.getAttachedObjectName() != stencil.getAttachedObjectName())) {
        VORN_REPORT(INFO, context, 0x2204, NOTIFICATION,
                    "GLES: (%s %i) Depth AP uses a different image than stencil AP - FBO is not fb-complete.",
                    "updateCompletenessStatus", __LINE__);
        return GL_FRAMEBUFFER_UNSUPPORTED;
    }

    bool haveSamples = false;
    GLint referenceSamples = 0;
    for (const auto& point : m_points) {
        GLint samples = 0;
        if (point->getAttachedObjectType() == GL_RENDERBUFFER) {
            samples = point->attachedRenderbuffer()->getSamples();
        } else if (point->getAttachedObjectType() == GL_TEXTURE) {
            samples = point->getTextureMultisampleIntermediateSamples();
        } else {
            continue;
        }
        if (!haveSamples) {
            haveSamples = true;
            referenceSamples = samples;
        } else if (samples != referenceSamples) {
            if (point->getAttachedObjectType() == GL_RENDERBUFFER) {
                VORN_REPORT(INFO, context, 0x2210, NOTIFICATION,
                            "GLES: (%s %i) Determined GL_SAMPLES value is not the same for all attached renderbuffers.",
                            "updateCompletenessStatus", __LINE__);
            } else {
                VORN_REPORT(INFO, context, 0x2209, NOTIFICATION,
                            "GLES: (%s %i) Determined GL_SAMPLES value is not the same for all attached renderbuffers "
                            "and multisampled textures",
                            "updateCompletenessStatus", __LINE__);
            }
            return GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE;
        }
    }
    return 0;
}

void FramebufferObject::updateCompletenessStatus(IGlesContext& context)
{
    // Name 0 is the context's default framebuffer and no other object. It
    // reads nothing of the share group, so it needs no lock: the object
    // belongs to the context alone.
    if (names.es == 0) {
        verdict.complete = true;
        verdict.reason = 0;
        verdict.inputs = Verdict::ALWAYS;
        return;
    }
    if (completeVerdictHolds()) {
        return;
    }
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    // Read before the rules run: a change made while they run moves the
    // value past the one kept, and the next update judges again.
    const uint64_t inputs = completenessInputsGeneration.load(std::memory_order_acquire);
    const GLenum reason = checkCompleteness(context);
    verdict.complete = reason == 0;
    verdict.reason = reason;
    verdict.inputs = inputs;
}

std::unique_ptr<IFramebufferObject> IFramebufferObject::create(IGlesContext& context, GLuint glesName, GLuint glName)
{
    return std::unique_ptr<IFramebufferObject>(new FramebufferObject(context, glesName, glName));
}

std::unique_ptr<IFramebufferObject> IFramebufferObject::createDefaultFBO(IGlesContext& context)
{
    const ISystemFBO& system = *context.getSystemFBO();
    std::unique_ptr<FramebufferObject> framebuffer(new FramebufferObject(context, 0, system.getFboId()));
    framebuffer->makeDefault(context, system);
    return std::unique_ptr<IFramebufferObject>(framebuffer.release());
}

FramebufferObjectContainer::FramebufferObjectContainer() = default;
FramebufferObjectContainer::~FramebufferObjectContainer() = default;

IFramebufferObject* FramebufferObjectContainer::addFramebufferObject(IGlesContext& context, GLuint glesName,
                                                                     GLuint glName)
{
    auto it = m_framebuffers.find(glesName);
    if (it == m_framebuffers.end()) {
        it = m_framebuffers.emplace(glesName, IFramebufferObject::create(context, glesName, glName)).first;
    }
    return it->second.get();
}

IFramebufferObject* FramebufferObjectContainer::addDefaultFramebufferObject(IGlesContext& context)
{
    auto it = m_framebuffers.find(0);
    if (it == m_framebuffers.end()) {
        it = m_framebuffers.emplace(0, IFramebufferObject::createDefaultFBO(context)).first;
    }
    return it->second.get();
}

GLuint FramebufferObjectContainer::getFirstUnusedFramebufferObjectGLESid() const
{
    GLuint name = 0;
    for (const auto& entry : m_framebuffers) {
        if (entry.first != name) {
            break;
        }
        ++name;
    }
    return name;
}

IFramebufferObject* FramebufferObjectContainer::findAndRemember(GLuint name)
{
    auto it = m_framebuffers.find(name);
    if (it == m_framebuffers.end()) {
        return nullptr;
    }
    if (name == 0) {
        m_default = it->second.get();
    } else {
        m_last = it->second.get();
        m_lastName = name;
    }
    return it->second.get();
}

void FramebufferObjectContainer::forget(GLuint name)
{
    if (name == 0) {
        m_default = nullptr;
    }
    if (name == m_lastName) {
        m_last = nullptr;
    }
}

const IFramebufferObject* FramebufferObjectContainer::getFramebufferObject(GLuint name) const
{
    auto it = m_framebuffers.find(name);
    return it == m_framebuffers.end() ? nullptr : it->second.get();
}

void FramebufferObjectContainer::removeFramebufferObject(IGlesContext& context, GLuint name)
{
    auto it = m_framebuffers.find(name);
    if (it == m_framebuffers.end()) {
        return;
    }
    it->second->releaseResources(context);
    forget(name);
    m_framebuffers.erase(it);
}

void FramebufferObjectContainer::clear(IGlesContext& context)
{
    for (auto& entry : m_framebuffers) {
        entry.second->releaseResources(context);
    }
    m_default = nullptr;
    m_last = nullptr;
    m_framebuffers.clear();
}

} // namespace gles
