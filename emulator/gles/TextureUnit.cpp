#include "gles/TextureStateGeneration.h"
#include "gles/ITextureUnit.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gles/ISamplerObject.h"
#include "gles/ITextureObject.h"

#include <algorithm>
#include <array>

namespace gles {

namespace {

// The unit's targets in slot order.
constexpr std::array<GLenum, 9> TARGETS = {
    GL_TEXTURE_2D,       GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_2D_MULTISAMPLE_ARRAY,
    GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D,             GL_TEXTURE_2D_ARRAY,
    GL_TEXTURE_EXTERNAL_OES, GL_TEXTURE_BUFFER,     GL_TEXTURE_CUBE_MAP_ARRAY,
};

enum Slot : size_t {
    SLOT_2D,
    SLOT_2D_MULTISAMPLE,
    SLOT_2D_MULTISAMPLE_ARRAY,
    SLOT_CUBE_MAP,
    SLOT_3D,
    SLOT_2D_ARRAY,
    SLOT_EXTERNAL,
    SLOT_BUFFER,
    SLOT_CUBE_MAP_ARRAY,
    SLOT_NONE,
};

// The commit asks for every target of a unit on many calls: a switch, not
// a walk over the list.
constexpr size_t slotOf(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_2D: return SLOT_2D;
    case GL_TEXTURE_2D_MULTISAMPLE: return SLOT_2D_MULTISAMPLE;
    case GL_TEXTURE_2D_MULTISAMPLE_ARRAY: return SLOT_2D_MULTISAMPLE_ARRAY;
    case GL_TEXTURE_CUBE_MAP: return SLOT_CUBE_MAP;
    case GL_TEXTURE_3D: return SLOT_3D;
    case GL_TEXTURE_2D_ARRAY: return SLOT_2D_ARRAY;
    case GL_TEXTURE_EXTERNAL_OES: return SLOT_EXTERNAL;
    case GL_TEXTURE_BUFFER: return SLOT_BUFFER;
    case GL_TEXTURE_CUBE_MAP_ARRAY: return SLOT_CUBE_MAP_ARRAY;
    default: return SLOT_NONE;
    }
}

constexpr bool slotsFollowTargets()
{
    for (size_t i = 0; i < TARGETS.size(); ++i) {
        if (slotOf(TARGETS[i]) != i) {
            return false;
        }
    }
    return true;
}
static_assert(slotsFollowTargets(), "the switch and the list of targets disagree");

} // namespace

class TextureUnit : public virtual ITextureUnit {
public:
    explicit TextureUnit(IGlesContext& context)
    {
        // Default textures draw their unique ids in ascending target order.
        std::array<GLenum, 9> byValue = TARGETS;
        std::sort(byValue.begin(), byValue.end());
        for (GLenum target : byValue) {
            const size_t index = slotOf(target);
            m_defaults[index] = ITextureObject::create(context, 0, target);
            m_slots[index] = m_defaults[index];
        }
    }

    TexturePtr getBoundTexture(GLenum target) override { return slot(target); }
    TexturePtr getBoundTexture(GLenum target) const override { return slot(target); }
    const ITextureObject* findBoundTexture(GLenum target) const override
    {
        const size_t index = slotOf(target);
        return index == SLOT_NONE ? nullptr : m_slots[index].get();
    }
    void findBoundTextures(const GLenum* targets, std::size_t count, const ITextureObject** out) const override
    {
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = TextureUnit::findBoundTexture(targets[i]);
        }
    }
    TexturePtr getBoundTexture2D() override { return m_slots[SLOT_2D]; }
    TexturePtr getBoundTexture2D() const override { return m_slots[SLOT_2D]; }
    TexturePtr getBoundTexture2DMultisample() override { return m_slots[SLOT_2D_MULTISAMPLE]; }
    TexturePtr getBoundTexture2DMultisample() const override { return m_slots[SLOT_2D_MULTISAMPLE]; }
    TexturePtr getBoundTexture2DMultisampleArray() override { return m_slots[SLOT_2D_MULTISAMPLE_ARRAY]; }
    TexturePtr getBoundTexture2DMultisampleArray() const override { return m_slots[SLOT_2D_MULTISAMPLE_ARRAY]; }
    TexturePtr getBoundTexture3D() override { return m_slots[SLOT_3D]; }
    TexturePtr getBoundTexture3D() const override { return m_slots[SLOT_3D]; }
    TexturePtr getBoundTextureCubeMap() override { return m_slots[SLOT_CUBE_MAP]; }
    TexturePtr getBoundTextureCubeMap() const override { return m_slots[SLOT_CUBE_MAP]; }
    TexturePtr getBoundTexture2DArray() override { return m_slots[SLOT_2D_ARRAY]; }
    TexturePtr getBoundTexture2DArray() const override { return m_slots[SLOT_2D_ARRAY]; }
    TexturePtr getBoundTextureExternalOES() override { return m_slots[SLOT_EXTERNAL]; }
    TexturePtr getBoundTextureExternalOES() const override { return m_slots[SLOT_EXTERNAL]; }
    TexturePtr getBoundTextureBuffer() override { return m_slots[SLOT_BUFFER]; }
    TexturePtr getBoundTextureBuffer() const override { return m_slots[SLOT_BUFFER]; }
    TexturePtr getBoundTextureCubeMapArray() override { return m_slots[SLOT_CUBE_MAP_ARRAY]; }
    TexturePtr getBoundTextureCubeMapArray() const override { return m_slots[SLOT_CUBE_MAP_ARRAY]; }

    void setBoundTexture(GLenum target, const TexturePtr& texture) override
    {
        const size_t index = slotOf(target);
        if (index != SLOT_NONE) {
            m_slots[index] = texture;
            noteContextTextureStateChanged();
        }
    }

    std::shared_ptr<ISamplerObject> getBoundSampler() override { return m_sampler; }
    std::shared_ptr<ISamplerObject> getBoundSampler() const override { return m_sampler; }
    void setBoundSampler(const std::shared_ptr<ISamplerObject>& sampler) override { m_sampler = sampler; }

    void forEachTargetMapping(
        const std::function<bool(GLenum, std::shared_ptr<const ITextureObject>)>& fn) const override
    {
        for (size_t i = 0; i < TARGETS.size(); ++i) {
            if (!fn(TARGETS[i], m_slots[i])) {
                return;
            }
        }
    }

    TexturePtr getDefaultTexture(GLenum target) override
    {
        const size_t index = slotOf(target);
        return index == SLOT_NONE ? nullptr : m_defaults[index];
    }

    TexturePtr getDefaultTextureOrExternalOESFor2D(GLenum target) override
    {
        const TexturePtr& external = m_slots[SLOT_EXTERNAL];
        if (target == GL_TEXTURE_2D && external && external->getGLESid() != 0 && external->getEGLImageAttachedTo()) {
            return external->getEGLImageAttachedTo()->getInternalTexture2D();
        }
        return getDefaultTexture(target);
    }

private:
    TexturePtr slot(GLenum target) const
    {
        const size_t index = slotOf(target);
        return index == SLOT_NONE ? nullptr : m_slots[index];
    }

    std::array<TexturePtr, 9> m_slots;
    std::shared_ptr<ISamplerObject> m_sampler;
    // By slot, as the bindings: every context makes one per target of each
    // of its units, so a map's nodes would cost thousands of allocations.
    std::array<TexturePtr, 9> m_defaults;
};

std::unique_ptr<ITextureUnit> ITextureUnit::create(IGlesContext& context)
{
    return std::unique_ptr<ITextureUnit>(new TextureUnit(context));
}

} // namespace gles
