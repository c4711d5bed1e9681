#include "gles3x_proxy/GLES32Api.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gles/EGLImage.h"
#include "gles/EntrypointsShared.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"
#include "gles/TextureObjectContainer.h"
#include "gles/gl33backend/IAPIBackend.h"
#include "platform/CriticalSection.h"

#include <memory>

namespace gles {

namespace {

bool takenByGLES20(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_2D:
    case GL_TEXTURE_CUBE_MAP:
    case GL_TEXTURE_3D:
    case GL_TEXTURE_EXTERNAL_OES: return true;
    default: return false;
    }
}

bool takenByGLES30(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_2D:
    case GL_TEXTURE_3D:
    case GL_TEXTURE_2D_ARRAY:
    case GL_TEXTURE_CUBE_MAP:
    case GL_TEXTURE_EXTERNAL_OES: return true;
    default: return false;
    }
}

bool takenByGLES31(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_2D:
    case GL_TEXTURE_3D:
    case GL_TEXTURE_2D_ARRAY:
    case GL_TEXTURE_CUBE_MAP:
    case GL_TEXTURE_2D_MULTISAMPLE:
    case GL_TEXTURE_BUFFER:
    case GL_TEXTURE_EXTERNAL_OES:
    case GL_TEXTURE_CUBE_MAP_ARRAY:
    case GL_TEXTURE_2D_MULTISAMPLE_ARRAY: return true;
    default: return false;
    }
}

// The extension targets are taken whether or not the extension is enabled.
bool isTargetValid(IGlesContext& context, GLenum target)
{
    switch (context.getType()) {
    case 20:
        if (!takenByGLES20(target)) {
            glErrorAndLog(context, GL_INVALID_ENUM, "Target is incorrect", "areArgumentsValidForGLES20", __LINE__);
            return false;
        }
        return true;
    case 30:
        if (!takenByGLES30(target)) {
            glErrorAndLog(context, GL_INVALID_ENUM, "Target is incorrect", "areArgumentsValidForGLES30", __LINE__);
            return false;
        }
        return true;
    case 31:
    case 32:
        if (!takenByGLES31(target)) {
            glErrorAndLog(context, GL_INVALID_ENUM, "Target is incorrect", "areArgumentsValidForGLES31", __LINE__);
            return false;
        }
        return true;
    default:
        glErrorAndLog(context, GL_INVALID_OPERATION, "Unsupported context version detected.", "areArgumentsValid",
                      __LINE__);
        return false;
    }
}

} // namespace

void GLES32Api::glBindTexture(GLenum target, GLuint texture)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBindTexture(target=[%x] texture=[%d])", __func__, __LINE__, target,
               texture);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (!isTargetValid(m_context, target)) {
        return;
    }
    TextureObjectContainer& container = m_context.getSharedContext()->getTextureObjectContainer();
    std::shared_ptr<ITextureObject> object = texture != 0 ? container.getTextureObject(texture) : nullptr;
    if (object && object->getTextureTarget() != target) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION, "Cannot bind texture object to a different target than earlier",
                      "areArgumentsValid", __LINE__);
        return;
    }
    // An image sibling shows the picture written last before it is used.
    if (object && object->getEGLImageAttachedTo() && !object->getEGLImageAttachedTo()->updateSiblings(m_context, target)) {
        VORN_REPORT(ERROR, m_context, 0x2180, MEDIUM, "GLES: (%s %i) Could not update owner IEGLImage siblings",
                    "onGLESBindTexture", __LINE__);
    }
    ITextureUnit& unit = m_context.getActiveTextureUnit();
    if (texture == 0) {
        object = unit.getDefaultTextureOrExternalOESFor2D(target);
    } else if (!object) {
        object = container.addTextureObject(m_context, texture, target);
    }
    unit.setBoundTexture(target, object);
    IAPIBackend::instance()->onTextureBindingChanged(m_context, m_context.getActiveTextureUnitIndex());
    if (target == GL_TEXTURE_EXTERNAL_OES) {
        IEGLImage::instance()->externalInit(m_context);
    }
}

} // namespace gles
