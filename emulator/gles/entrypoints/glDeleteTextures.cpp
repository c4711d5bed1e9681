#include "gles3x_proxy/GLES32Api.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gles/EntrypointsShared.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/LoggingManager.h"
#include "gles/TextureObjectContainer.h"
#include "gles/gl33backend/IAPIBackend.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glDeleteTextures(GLsizei n, const GLuint* gles_textures)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDeleteTextures(n=[%d] gles_textures=[%p])", __func__, __LINE__, n,
               static_cast<const void*>(gles_textures));
    if (n < 0) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "n is negative", "onGLESDeleteTextures", __LINE__);
        return;
    }
    // A null array cannot hold the n names to read.
    if (n == 0 || gles_textures == nullptr) {
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    TextureObjectContainer& container = m_context.getSharedContext()->getTextureObjectContainer();
    const GLint imageUnits = m_context.getImplementationDependentConstants().getMaxImageUnits();
    for (GLsizei i = 0; i < n; ++i) {
        const GLuint name = gles_textures[i];
        if (name == 0) {
            continue;
        }
        std::shared_ptr<ITextureObject> texture = container.getTextureObject(name);
        // A sibling's last picture reaches the others before its name goes:
        // its image does not keep it alive.
        if (texture && texture->getEGLImageAttachedTo()) {
            texture->getEGLImageAttachedTo()->updateSiblings(m_context, 0);
        }
        container.removeTextureObject(name);
        if (!texture) {
            continue;
        }
        // The units that held it are rebound; the sweep finds its desktop
        // texture once the last holder lets it go.
        IAPIBackend::instance()->onTextureBindingChanged(m_context, 0);
        if (texture.use_count() != 1) {
            m_context.releaseAllTextureUnitTextureTargetMappings(name);
            m_context.unbindTextureFromFBOAttachmentPointByTextureID(name);
        }
        for (GLint unit = 0; unit < imageUnits; ++unit) {
            ImageUnit& image = m_context.getImageUnit(static_cast<unsigned>(unit));
            if (image.textureName == texture->getGLESid()) {
                image = ImageUnit{};
            }
        }
    }
}

} // namespace gles
