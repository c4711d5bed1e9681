#pragma once
#include "gles/GLESTypes.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace gles {

class IGlesContext;
class ISamplerObject;
class ITextureObject;

// One texture image unit: a slot per texture target, the bound sampler, and
// the unit's own default texture (name 0) per target.
class ITextureUnit {
public:
    using TexturePtr = std::shared_ptr<ITextureObject>;

    static std::unique_ptr<ITextureUnit> create(IGlesContext& context);

    virtual ~ITextureUnit() = default;
    virtual TexturePtr getBoundTexture(GLenum target) = 0;
    virtual TexturePtr getBoundTexture(GLenum target) const = 0;
    // The same without taking a reference, for the commit that looks at
    // every target of a unit on many calls; valid while the binding stands.
    virtual const ITextureObject* findBoundTexture(GLenum target) const = 0;
    // Several targets' bindings in one call (null for a target the unit
    // does not have), in the order of the targets given.
    virtual void findBoundTextures(const GLenum* targets, std::size_t count, const ITextureObject** out) const = 0;
    virtual TexturePtr getBoundTexture2D() = 0;
    virtual TexturePtr getBoundTexture2D() const = 0;
    virtual TexturePtr getBoundTexture2DMultisample() = 0;
    virtual TexturePtr getBoundTexture2DMultisample() const = 0;
    virtual TexturePtr getBoundTexture2DMultisampleArray() = 0;
    virtual TexturePtr getBoundTexture2DMultisampleArray() const = 0;
    virtual TexturePtr getBoundTexture3D() = 0;
    virtual TexturePtr getBoundTexture3D() const = 0;
    virtual TexturePtr getBoundTextureCubeMap() = 0;
    virtual TexturePtr getBoundTextureCubeMap() const = 0;
    virtual TexturePtr getBoundTexture2DArray() = 0;
    virtual TexturePtr getBoundTexture2DArray() const = 0;
    virtual TexturePtr getBoundTextureExternalOES() = 0;
    virtual TexturePtr getBoundTextureExternalOES() const = 0;
    virtual TexturePtr getBoundTextureBuffer() = 0;
    virtual TexturePtr getBoundTextureBuffer() const = 0;
    virtual TexturePtr getBoundTextureCubeMapArray() = 0;
    virtual TexturePtr getBoundTextureCubeMapArray() const = 0;
    virtual void setBoundTexture(GLenum target, const TexturePtr& texture) = 0;
    virtual std::shared_ptr<ISamplerObject> getBoundSampler() = 0;
    virtual std::shared_ptr<ISamplerObject> getBoundSampler() const = 0;
    virtual void setBoundSampler(const std::shared_ptr<ISamplerObject>& sampler) = 0;
    virtual void forEachTargetMapping(
        const std::function<bool(GLenum, std::shared_ptr<const ITextureObject>)>& fn) const = 0;
    virtual TexturePtr getDefaultTexture(GLenum target) = 0;
    virtual TexturePtr getDefaultTextureOrExternalOESFor2D(GLenum target) = 0;
};

} // namespace gles
