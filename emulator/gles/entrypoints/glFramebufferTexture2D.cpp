#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/EntrypointsShared.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IContextModifiers.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "gles/ITextureObject.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <algorithm>

namespace gles {

const GLenum validTexTargets[7] = {GL_TEXTURE_2D,
                                   GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                   GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                   GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
const GLenum validTexTargets31[8] = {GL_TEXTURE_2D, GL_TEXTURE_2D_MULTISAMPLE,
                                     GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                     GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                     GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
const GLenum validGLES20Targets[1] = {GL_FRAMEBUFFER};
const GLenum validGLES30Targets[3] = {GL_DRAW_FRAMEBUFFER, GL_READ_FRAMEBUFFER, GL_FRAMEBUFFER};
const GLenum validGLES20Attachments[3] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
const GLenum validGLES30AttachmentsNonExhaustive[3] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT,
                                                       GL_DEPTH_STENCIL_ATTACHMENT};

namespace {

template <size_t N>
bool contains(const GLenum (&table)[N], GLenum value)
{
    return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

bool failTexture(IGlesContext& context, GLenum error, const char* message, int line)
{
    glErrorAndLog(context, error, message, "areArgumentsValid", line);
    return false;
}

bool textureArgumentsValid(IGlesContext& context, GLenum textarget, GLuint texture, GLint level)
{
    const bool above30 = int(context.getType()) > 30;
    if (above30 ? !contains(validTexTargets31, textarget) : !contains(validTexTargets, textarget)) {
        return failTexture(context, GL_INVALID_ENUM, "TexTarget is not one of the accepted tokens", __LINE__);
    }
    const auto object = context.getSharedContext()->getTextureObject(texture);
    if (!object) {
        return failTexture(context, GL_INVALID_OPERATION,
                           "Texture is neither 0 nor the name of an existing texture object", __LINE__);
    }
    const IImplementationDependentValues& limits = context.getImplementationDependentConstants();
    GLint levelLimit = 0;
    switch (object->getTextureTarget()) {
    case GL_TEXTURE_2D:
        if (textarget != GL_TEXTURE_2D) {
            return failTexture(context, GL_INVALID_OPERATION,
                               "Texture is the name of an existing 2D texture object but textarget is not GL_TEXTURE_2D",
                               __LINE__);
        }
        levelLimit = highestMipLevel(limits.getMaxTextureSize());
        break;
    case GL_TEXTURE_2D_MULTISAMPLE:
        if (textarget == GL_TEXTURE_2D_MULTISAMPLE) {
            levelLimit = 0;
        } else if (above30) {
            return failTexture(context, GL_INVALID_OPERATION,
                               "Texture is the name of an existing 2D multisample texture object but textarget is not "
                               "GL_TEXTURE_2D_MULTISAMPLE",
                               __LINE__);
        } else {
            levelLimit = highestMipLevel(textarget == GL_TEXTURE_2D ? limits.getMaxTextureSize()
                                                                     : limits.getMaxCubeMapTextureSize());
        }
        break;
    case GL_TEXTURE_CUBE_MAP:
        if (!IsCubeMapFace(textarget)) {
            return failTexture(context, GL_INVALID_OPERATION,
                               "Texture is the name of an existing cube map texture object but textarget is GL_TEXTURE_2D",
                               __LINE__);
        }
        levelLimit = highestMipLevel(limits.getMaxCubeMapTextureSize());
        break;
    default:
        return failTexture(context, GL_INVALID_OPERATION, "Texture is neither a 2D texture nor a cubemap texture",
                           __LINE__);
    }
    if (level < 0 || level > levelLimit) {
        return failTexture(context, GL_INVALID_VALUE,
                           "Level is not greater than or equal to 0 and less than the maximum mip level for textarget "
                           "and texture is not 0",
                           __LINE__);
    }
    return true;
}

bool targetAndAttachmentValid(IGlesContext& context, GLenum target, GLenum attachment)
{
    if (context.getType() == CONTEXT_TYPE_GLES20) {
        const char* function = "areArgumentsValidForGLES20";
        if (!contains(validGLES20Targets, target)) {
            glErrorAndLog(context, GL_INVALID_ENUM, "Target is not GL_FRAMEBUFFER", function, __LINE__);
            return false;
        }
        if (context.getBoundDrawFramebuffer()->getGLESid() == 0) {
            glErrorAndLog(context, GL_INVALID_OPERATION, "The default framebuffer object name 0 is bound", function,
                          __LINE__);
            return false;
        }
        if (!contains(validGLES20Attachments, attachment)) {
            glErrorAndLog(context, GL_INVALID_ENUM, "Attachment is not an accepted attachment point", function,
                          __LINE__);
            return false;
        }
        return true;
    }
    const char* function = context.getType() == CONTEXT_TYPE_GLES30 ? "areArgumentsValidForGLES30"
                                                                     : "areArgumentsValidForGLES31";
    if (!contains(validGLES30Targets, target)) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Target is not one of the accepted tokens", function, __LINE__);
        return false;
    }
    if (target == GL_READ_FRAMEBUFFER) {
        if (context.getBoundReadFramebuffer()->getGLESid() == 0) {
            glErrorAndLog(context, GL_INVALID_OPERATION, "The default read framebuffer object name 0 is bound",
                          function, __LINE__);
            return false;
        }
    } else if (context.getBoundDrawFramebuffer()->getGLESid() == 0) {
        glErrorAndLog(context, GL_INVALID_OPERATION, "The default draw framebuffer object name 0 is bound", function,
                      __LINE__);
        return false;
    }
    if (!contains(validGLES30AttachmentsNonExhaustive, attachment) && !isColorAttachmentBelowLimit(context, attachment)) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Attachment is not an accepted attachment point", function, __LINE__);
        return false;
    }
    return true;
}

void onGLESFramebufferTexture2D(IGlesContext& context, GLenum target, GLenum attachment, GLenum textarget,
                                GLuint texture, GLint level)
{
    std::shared_ptr<ITextureObject> object;
    GLuint desktopName = 0;
    if (texture != 0) {
        object = context.getSharedContext()->getTextureObject(texture);
        if (object) {
            desktopName = hostBackendTextureGLid(context, object);
        }
    }
    context.glProxy()->glFramebufferTexture2D(target, attachment, textarget, desktopName, level);
    if (desktopCallFailed(context)) {
        VORN_REPORT(FATAL, context, 8306, HIGH, "GLES: (%s %i) Call to underlying GL failed. This shouldn't be possible.",
                    __func__, __LINE__);
        return;
    }
    IFramebufferObject& framebuffer = framebufferForTarget(context, target);
    for (IFramebufferAttachmentPoint* point : attachmentPoints(framebuffer, attachment)) {
        if (point == nullptr) {
            continue;
        }
        if (object) {
            point->attachTexture(context, object, textarget, level, 0);
        } else {
            point->detachObject(context);
        }
    }
    if (object) {
        framebuffer.setNumSamples(textarget == GL_TEXTURE_2D_MULTISAMPLE ? object->getNumSamples() : 0);
    }
    framebuffer.updateCompletenessStatus(context);
}

} // namespace

void GLES32Api::glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glFramebufferTexture2D(target=[0x%x] attachment=[0x%x] textarget=[0x%x] texture=[%u] "
               "level=[%d])",
               __func__, __LINE__, target, attachment, textarget, texture, level);
    hostBackendCommitChanges(m_context);
    const bool checks = m_context.getModifiers().shouldExecuteGlFramebufferTexture2DApiChecks();
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (checks) {
        if (texture != 0 && !textureArgumentsValid(m_context, textarget, texture, level)) {
            return;
        }
        if (!targetAndAttachmentValid(m_context, target, attachment)) {
            return;
        }
    }
    onGLESFramebufferTexture2D(m_context, target, attachment, textarget, texture, level);
}

} // namespace gles
