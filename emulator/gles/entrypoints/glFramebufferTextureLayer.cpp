#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>

namespace gles {

namespace {

bool isSnormFormat(GLenum internalFormat)
{
    return internalFormat == GL_R8_SNORM || internalFormat == GL_RG8_SNORM || internalFormat == GL_RGB8_SNORM
           || internalFormat == GL_RGBA8_SNORM;
}

} // namespace

void GLES32Api::glFramebufferTextureLayer(GLenum target, GLenum attachment, GLuint texture, GLint level, GLint layer)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glFramebufferTextureLayer(target=[0x%x] attachment=[0x%x] texture=[%u] level=[%d] "
               "layer=[%d])",
               __func__, __LINE__, target, attachment, texture, level, layer);
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    GLenum desktopTarget;
    if (target == GL_READ_FRAMEBUFFER) {
        desktopTarget = GL_READ_FRAMEBUFFER;
    } else if (target == GL_DRAW_FRAMEBUFFER || target == GL_FRAMEBUFFER) {
        desktopTarget = GL_DRAW_FRAMEBUFFER;
    } else {
        VORN_REPORT(ERROR, m_context, 9590, MEDIUM, "GLES: (%s %i) Invalid target [%d] requested", __func__, __LINE__,
                    int(target));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    IFramebufferObject& framebuffer = framebufferForTarget(m_context, desktopTarget);
    if (framebuffer.getGLESid() == 0) {
        VORN_REPORT(ERROR, m_context, 9778, MEDIUM, "GLES: (%s %i) No FBO bound to target [%d]", __func__, __LINE__,
                    int(desktopTarget));
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    const IImplementationDependentValues& limits = m_context.getImplementationDependentConstants();
    if (!isColorAttachmentBelowLimit(m_context, attachment) && attachment != GL_DEPTH_ATTACHMENT && attachment != GL_STENCIL_ATTACHMENT
        && attachment != GL_DEPTH_STENCIL_ATTACHMENT) {
        VORN_REPORT(ERROR, m_context, 8245, MEDIUM, "GLES: (%s %i) Attachment [%d] is invalid", __func__, __LINE__,
                    int(attachment));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    std::shared_ptr<ITextureObject> object;
    GLuint desktopName = 0;
    if (texture != 0) {
        object = m_context.getSharedContext()->getTextureObject(texture);
        if (!object) {
            VORN_REPORT(ERROR, m_context, 8513, MEDIUM,
                        "GLES: (%s %i) Could not find texture descriptor for texture [%d]", __func__, __LINE__,
                        int(texture));
            m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
            return;
        }
        GLint layerLimit;
        GLint levelLimit;
        if (object->getTextureTarget() == GL_TEXTURE_3D) {
            layerLimit = limits.getMax3dTextureSize();
            levelLimit = highestMipLevel(limits.getMax3dTextureSize());
        } else if (object->getTextureTarget() == GL_TEXTURE_2D_ARRAY) {
            layerLimit = limits.getMaxArrayTextureLayers();
            levelLimit = highestMipLevel(limits.getMaxTextureSize());
        } else if (object->getTextureTarget() == GL_TEXTURE_CUBE_MAP_ARRAY && m_context.getType() > 30) {
            // The layers of a cube-map array are its faces, six to a cube.
            layerLimit = limits.getMaxArrayTextureLayers();
            levelLimit = highestMipLevel(limits.getMaxCubeMapTextureSize());
        } else if (object->getTextureTarget() == GL_TEXTURE_2D_MULTISAMPLE_ARRAY && m_context.getType() > 30) {
            // Offered with the multisample 2D-array extension: one level.
            layerLimit = limits.getMaxArrayTextureLayers();
            levelLimit = 0;
        } else {
            VORN_REPORT(ERROR, m_context, 10308, MEDIUM,
                        "GLES: (%s %i) Texture object [%d] does not describe a 2D array/3D texture.", __func__,
                        __LINE__, int(texture));
            m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
            return;
        }
        if (layer < 0 || layer >= layerLimit) {
            VORN_REPORT(ERROR, m_context, 9511, MEDIUM,
                        "GLES: (%s %i) Incorrect layer parameter value [%d] - it does not fit within <0, %d) range.",
                        __func__, __LINE__, int(layer), int(layerLimit));
            m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
            return;
        }
        if (level < 0 || level > levelLimit) {
            VORN_REPORT(ERROR, m_context, 9512, MEDIUM,
                        "GLES: (%s %i) Incorrect level parameter value [%d] - it does not fit within <0, %d> range.",
                        __func__, __LINE__, int(level), int(levelLimit));
            m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
            return;
        }
        // A level beyond the texture's records has never been specified.
        if (size_t(level) < object->getNumMipLevels()) {
            const IMipmapProperties& mip = object->getMipLevelByTarget(object->getTextureTarget(), GLuint(level));
            if (mip.hasBeenSpecified() && isSnormFormat(mip.getInternalFormat())) {
                VORN_REPORT(ERROR, m_context, 9555, MEDIUM,
                            "GLES: (%s %i) Internal format of destination texture [%d] is not allowed.", __func__,
                            __LINE__, int(mip.getInternalFormat()));
                m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
                return;
            }
        }
        desktopName = hostBackendTextureGLid(m_context, object);
    }
    m_context.glProxy()->glFramebufferTextureLayer(desktopTarget, attachment, desktopName, level, layer);
    if (desktopCallFailed(m_context)) {
        return;
    }
    for (IFramebufferAttachmentPoint* point : attachmentPoints(framebuffer, attachment)) {
        if (point == nullptr) {
            continue;
        }
        if (object) {
            point->attachTexture(m_context, object, object->getTextureTarget(), level, layer);
        } else {
            point->detachObject(m_context);
        }
    }
    if (object && object->getTextureTarget() == GL_TEXTURE_2D_MULTISAMPLE_ARRAY) {
        framebuffer.setNumSamples(object->getNumSamples());
    }
    framebuffer.updateCompletenessStatus(m_context);
}

} // namespace gles
