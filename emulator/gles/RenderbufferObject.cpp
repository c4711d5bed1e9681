/*
 * Keeps the state of one renderbuffer: its two names, storage size, format, sample count, channel
 * sizes, label and the EGLImage it is a target of. The setters store what they are given without
 * checking it. Those for width, height, internal format and samples also report the change through
 * noteCompletenessInputChanged. The image link sits in an EglImageTarget, which is set without a
 * context but cleared or cloned with one. The destructor clears a link that is still there.
 */
#include "gles/IRenderbufferObject.h"

#include "egl/ApiProvider.h"
#include "egl/Context.h"
#include "egl/IApi.h"
#include "gles/CompletenessInputs.h"
#include "gles/EglImageTarget.h"

namespace gles {

class RenderbufferObject : public virtual IRenderbufferObject {
public:
    RenderbufferObject(GLuint glName, GLuint glesName) : m_glName(glName), m_glesName(glesName) {}

    ~RenderbufferObject() override
    {
        // With no image attached there is nothing to undo, so the current context is not even
        // looked up.
        if (!m_image.get()) {
            return;
        }
        // The image is told only when a context is current to tell it with.
        egl::Context* current = egl::ApiProvider::instance()->getCurrentContext();
        if (current != nullptr) {
            clearIsEGLImageTarget(current->getGLESContext());
        }
    }

    // The stored label may be shorter than the one given, since truncateLabel cuts it first;
    // getLabel returns the cut text.
    void setLabel(const std::string& label) override { m_label = khrdebug::truncateLabel(label); }
    const std::string& getLabel() const override { return m_label; }
    void setIsEGLImageTarget(const ImagePtr& image) override { m_image.set(image); }
    const ImagePtr& getEGLImageAttachedTo() const override { return m_image.get(); }
    // Clearing needs the context and this object, unlike setting, which is why the destructor has
    // to find a context first.
    void clearIsEGLImageTarget(IGlesContext& context) override { m_image.clear(context, *this); }
    bool cloneAndReleaseEGLImageTarget(IGlesContext& context) override
    {
        return m_image.cloneAndRelease(context, *this);
    }

    GLint getAlphaSize() const override { return m_alpha; }
    GLint getBlueSize() const override { return m_blue; }
    GLint getDepthSize() const override { return m_depth; }
    GLuint getGlId() const override { return m_glName; }
    GLuint getGlesId() const override { return m_glesName; }
    GLint getGreenSize() const override { return m_green; }
    bool hasBeenBound() const override { return m_hasBeenBound; }
    GLuint getHeight() const override { return m_height; }
    GLint getInternalFormat() const override { return m_internalFormat; }
    GLint getRedSize() const override { return m_red; }
    GLint getSamples() const override { return m_samples; }
    GLint getStencilSize() const override { return m_stencil; }
    GLuint getWidth() const override { return m_width; }
    // One way: nothing in this class turns the flag off again.
    void setHasBeenBound() override { m_hasBeenBound = true; }
    void setAlphaSize(GLint size) override { m_alpha = size; }
    void setBlueSize(GLint size) override { m_blue = size; }
    void setDepthSize(GLint size) override { m_depth = size; }
    void setGreenSize(GLint size) override { m_green = size; }
    // What completeness reads of a renderbuffer: size, format, samples.
    void setHeight(GLuint height) override
    {
        // The new value is stored before the change is reported, and the report is made even when
        // the value is the same as before.
        m_height = height;
        noteCompletenessInputChanged();
    }
    void setInternalFormat(GLint format) override
    {
        m_internalFormat = format;
        noteCompletenessInputChanged();
    }
    // Channel, depth and stencil sizes are plain stored values; changing them reports nothing to
    // completeness.
    void setRedSize(GLint size) override { m_red = size; }
    void setSamples(GLint samples) override
    {
        m_samples = samples;
        noteCompletenessInputChanged();
    }
    void setStencilSize(GLint size) override { m_stencil = size; }
    void setWidth(GLuint width) override
    {
        m_width = width;
        noteCompletenessInputChanged();
    }

private:
    bool m_hasBeenBound = false;
    GLuint m_width = 0;
    GLuint m_height = 0;
    // The initial internal format OpenGL ES gives a renderbuffer that has no storage yet.
    GLint m_internalFormat = GL_RGBA4;
    GLint m_red = 0;
    GLint m_green = 0;
    GLint m_blue = 0;
    GLint m_alpha = 0;
    GLint m_depth = 0;
    GLint m_stencil = 0;
    GLint m_samples = 0;
    GLuint m_glName;
    GLuint m_glesName;
    EglImageTarget m_image;
    std::string m_label;
};

std::shared_ptr<IRenderbufferObject> IRenderbufferObject::create(GLuint glName, GLuint glesName)
{
    return std::make_shared<RenderbufferObject>(glName, glesName);
}

} // namespace gles
