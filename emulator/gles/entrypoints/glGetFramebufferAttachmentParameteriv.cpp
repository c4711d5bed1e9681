/*
 * Answers queries about one attachment of the framebuffer bound to a target. The entry point
 * commits pending host changes, takes the shared context's lock, checks the target and turns the
 * attachment token into an attachment point, using one set of tokens for framebuffer 0 and another
 * for other framebuffers. _determine_params then checks pname against the context type and the
 * attached object, and writes the value. A query refused here records a GL error and leaves params
 * untouched. The layered query takes a different path and goes straight to the native driver.
 */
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

namespace gles {

namespace {

// Accepted as a pname in GLES 2.0 contexts too, but answered only for a texture that has a
// multisampled render-to-texture record.
constexpr GLenum ATTACHMENT_TEXTURE_SAMPLES = 0x8D6C;

// Returns void, so the void functions below can record the error and leave in one statement.
void refuse(IGlesContext& context, GLenum error)
{
    context.getErrorStack().addCallResult(error, false);
}

} // namespace

// Expects a point the caller has already resolved, with the shared lock still held, because
// texture and framebuffer records are read here. isDefault tells that the point belongs to
// framebuffer 0, which changes how an empty point and the object type are answered.
void _determine_params(IGlesContext& context, const IFramebufferAttachmentPoint& point, GLenum pname, GLint* params,
                       bool isDefault)
{
    // This filter runs before the attachment is looked at. A GLES 2.0 query for
    // GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE therefore gets GL_INVALID_ENUM even on an empty point,
    // not the GL_INVALID_OPERATION given further down.
    if (context.getType() == CONTEXT_TYPE_GLES20) {
        switch (pname) {
        case GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE:
        case GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME:
        case GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL:
        case GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE:
        case GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER:
        case ATTACHMENT_TEXTURE_SAMPLES:
            break;
        default:
            VORN_REPORT(ERROR, context, 9862, MEDIUM, "GLES: (%s %i) pname [%d] is not supported for GLES2.0 contexts",
                        __func__, __LINE__, int(pname));
            return refuse(context, GL_INVALID_ENUM);
        }
    }
    const GLenum type = point.getAttachedObjectType();
    // With nothing attached, the object type is the one property that reads GL_NONE in every
    // context type. The object name reads 0 from GLES 3.0 on but is GL_INVALID_ENUM in GLES 2.0,
    // and other pnames are GL_INVALID_OPERATION. Framebuffer 0 skips this branch, so it can still
    // report GL_FRAMEBUFFER_DEFAULT.
    if (type == GL_NONE && !isDefault) {
        if (pname == GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) {
            if (params != nullptr) {
                *params = GL_NONE;
            }
        } else if (pname == GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME && context.getType() != CONTEXT_TYPE_GLES20) {
            if (params != nullptr) {
                *params = 0;
            }
        } else if (pname == GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME) {
            VORN_REPORT(ERROR, context, 8833, MEDIUM,
                        "GLES: (%s %i) GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE is NONE - "
                        "GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME property unavailable",
                        __func__, __LINE__);
            refuse(context, GL_INVALID_ENUM);
        } else {
            VORN_REPORT(ERROR, context, 8757, MEDIUM,
                        "GLES: (%s %i) FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE is NONE and this query is forbidden",
                        __func__, __LINE__);
            refuse(context, GL_INVALID_OPERATION);
        }
        return;
    }
    const bool isTexture = type == GL_TEXTURE;
    const auto texture = isTexture ? point.getAttachedTexture() : nullptr;
    // Stays GL_NONE for a renderbuffer or when no texture object is found, which makes the cube
    // face and layer cases below produce 0.
    const GLenum textureTarget = texture ? texture->getTextureTarget() : GL_NONE;
    // The switch computes value and permission separately, and params is written only after
    // allowed has been checked. A level query on a renderbuffer may thus read a value that is then
    // dropped.
    bool allowed = true;
    GLint value = 0;
    switch (pname) {
    case GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE:
        value = GLint(isDefault ? GL_FRAMEBUFFER_DEFAULT : type);
        break;
    case GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME:
        // This also applies to framebuffer 0: its name query is refused unless the point holds a
        // texture or a renderbuffer.
        allowed = isTexture || type == GL_RENDERBUFFER;
        value = GLint(point.getAttachedObjectName());
        break;
    case GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL:
        allowed = isTexture;
        value = point.getTextureLevel();
        break;
    case GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE:
        allowed = isTexture;
        // The face is meaningful for cube maps alone; a 2D texture is a legal subject for this
        // query and reads 0.
        value = textureTarget == GL_TEXTURE_CUBE_MAP ? GLint(point.getTextureCubeMapFace()) : 0;
        break;
    case GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER:
        allowed = isTexture;
        // Only array and 3D textures have a layer to report; other texture targets read 0 instead
        // of an error.
        value = textureTarget == GL_TEXTURE_2D_ARRAY || textureTarget == GL_TEXTURE_3D ? point.getTextureLayer() : 0;
        break;
    case ATTACHMENT_TEXTURE_SAMPLES: {
        // Refused until proven otherwise. The sample count is kept on another framebuffer: the
        // texture name leads to a record, the record's id to that framebuffer, and its colour
        // attachment 0 holds the count. If a link is absent, the query ends in GL_INVALID_ENUM.
        allowed = false;
        const auto record =
            isTexture ? context.getSharedContext()->getTextureToMultisampledRTT(point.getAttachedObjectName()) : nullptr;
        const IFramebufferObject* owner = record ? context.getFramebufferObject(record->getId()) : nullptr;
        if (owner != nullptr && owner->getNumColorAttachments() > 0) {
            allowed = true;
            value = owner->getColorAttachment(0)->getTextureMultisampleIntermediateSamples();
        }
        break;
    }
    case GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING:
        value = GLint(point.getColorEncoding());
        break;
    case GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE:
        value = GLint(point.getComponentType());
        break;
    case GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE:
        value = point.getRedSize();
        break;
    case GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE:
        value = point.getGreenSize();
        break;
    case GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE:
        value = point.getBlueSize();
        break;
    case GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE:
        value = point.getAlphaSize();
        break;
    case GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE:
        value = point.getDepthSize();
        break;
    case GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE:
        value = point.getStencilSize();
        break;
    default:
        allowed = false;
        break;
    }
    if (!allowed) {
        VORN_REPORT(ERROR, context, 10338, MEDIUM,
                    "GLES: (%s %i) This combination of framebuffer type[%d] and pname[%d] is forbidden", __func__,
                    __LINE__, int(type), int(pname));
        return refuse(context, GL_INVALID_ENUM);
    }
    if (params != nullptr) {
        *params = value;
    }
}

void GLES32Api::glGetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glGetFramebufferAttachmentParameteriv(target=[0x%x] attachment=[0x%x] pname=[0x%x] "
               "params=[%p])",
               __func__, __LINE__, target, attachment, pname, static_cast<void*>(params));
    // Runs before the lock is taken, as in the other getters here that lock.
    hostBackendCommitChanges(m_context);
    // Held until return, so the attachment point cannot be changed by another holder of this lock
    // while _determine_params reads it.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const bool es2 = m_context.getType() == CONTEXT_TYPE_GLES20;
    // GLES 2.0 has no separate read and draw targets, so only GL_FRAMEBUFFER passes there.
    if (es2 ? target != GL_FRAMEBUFFER
            : target != GL_FRAMEBUFFER && target != GL_DRAW_FRAMEBUFFER && target != GL_READ_FRAMEBUFFER) {
        VORN_REPORT(ERROR, m_context, 10279, MEDIUM, "GLES: (%s %i) Target [%i] is not one of the accepted tokens",
                    "_execute_check", __LINE__, int(target));
        return refuse(m_context, GL_INVALID_ENUM);
    }
    // Forwarded before the attachment is examined, so the attachment and pname checks below do not
    // apply to it.
    if (pname == GL_FRAMEBUFFER_ATTACHMENT_LAYERED) {
        m_context.glProxy()->glGetFramebufferAttachmentParameteriv(target, attachment, pname, params);
        return;
    }
    IFramebufferObject& framebuffer = framebufferForTarget(m_context, target);
    // Used in log text only; GL_FRAMEBUFFER is shown as the draw target.
    const int selected = target == GL_READ_FRAMEBUFFER ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER;
    // Framebuffer 0 is addressed by GL_BACK, GL_DEPTH and GL_STENCIL. GL_COLOR_ATTACHMENT0 matches
    // none of them, leaves point null and is refused with GL_INVALID_OPERATION.
    if (framebuffer.getGLESid() == 0) {
        const IFramebufferAttachmentPoint* point = nullptr;
        if (attachment == GL_BACK) {
            point = framebuffer.getColorAttachment(0);
        } else if (attachment == GL_DEPTH) {
            point = framebuffer.getDepthAttachment();
        } else if (attachment == GL_STENCIL) {
            point = framebuffer.getStencilAttachment();
        }
        if (point == nullptr) {
            VORN_REPORT(ERROR, m_context, 8246, MEDIUM,
                        "GLES: (%s %i) Attachment [%d] is not one of the accepted values for target [%d]",
                        "_execute_check", __LINE__, int(attachment), selected);
            return refuse(m_context, GL_INVALID_OPERATION);
        }
        return _determine_params(m_context, *point, pname, params, true);
    }
    const IFramebufferAttachmentPoint* point = nullptr;
    if (attachment == GL_COLOR_ATTACHMENT0) {
        point = framebuffer.getColorAttachment(0);
    } else if (attachment > GL_COLOR_ATTACHMENT0 && attachment <= GL_COLOR_ATTACHMENT15) {
        if (es2) {
            VORN_REPORT(ERROR, m_context, 9826, MEDIUM,
                        "GLES: (%s %i) Only GL_COLOR_ATTACHMENT0 color attachment is supported for GLES2.0 context",
                        "check_color_attachment", __LINE__);
            return refuse(m_context, GL_INVALID_ENUM);
        }
        // GL_COLOR_ATTACHMENT3 gives index 3. It must be below both the context's limit and the
        // framebuffer's own count, so with a limit of 4 indices 1 to 3 may pass, and 4 is
        // GL_INVALID_OPERATION although the token itself is known.
        const GLint index = GLint(attachment - GL_COLOR_ATTACHMENT0);
        if (index >= m_context.getImplementationDependentConstants().getMaxColorAttachments() ||
            size_t(index) >= framebuffer.getNumColorAttachments()) {
            VORN_REPORT(ERROR, m_context, 8200, MEDIUM, "GLES: (%s %i)  GL_COLOR_ATTACHMENT[%d]  is out of range",
                        "check_color_attachment", __LINE__, index);
            return refuse(m_context, GL_INVALID_OPERATION);
        }
        point = framebuffer.getColorAttachment(size_t(index));
    } else if (attachment == GL_DEPTH_ATTACHMENT) {
        point = framebuffer.getDepthAttachment();
    } else if (attachment == GL_STENCIL_ATTACHMENT) {
        point = framebuffer.getStencilAttachment();
    } else if (attachment == GL_DEPTH_STENCIL_ATTACHMENT) {
        // A combined depth and stencil attachment has no single component type to return.
        if (pname == GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE) {
            VORN_REPORT(ERROR, m_context, 8249, MEDIUM,
                        "GLES: (%s %i) Attachment is selected as GL_DEPTH_STENCIL_ATTACHMENT and pname is "
                        "GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, which is forbidden.",
                        "_execute_check", __LINE__);
            return refuse(m_context, GL_INVALID_OPERATION);
        }
        const IFramebufferAttachmentPoint* depth = framebuffer.getDepthAttachment();
        const IFramebufferAttachmentPoint* stencil = framebuffer.getStencilAttachment();
        // Both type and name must match, because textures and renderbuffers are numbered
        // separately: texture 5 and renderbuffer 5 are different objects. Once they match, the
        // depth point answers for the pair.
        if (depth->getAttachedObjectType() != stencil->getAttachedObjectType() ||
            depth->getAttachedObjectName() != stencil->getAttachedObjectName()) {
            VORN_REPORT(ERROR, m_context, 8722, MEDIUM,
                        "GLES: (%s %i) Different objects are bound to the depth and stencil attachment points of "
                        "target [%d]",
                        "_execute_check", __LINE__, selected);
            return refuse(m_context, GL_INVALID_OPERATION);
        }
        point = depth;
    } else {
        VORN_REPORT(ERROR, m_context, 8199, MEDIUM,
                    "GLES: (%s %i)  Attachment [%d] is not one of the accepted values for target[%d]", "_execute_check",
                    __LINE__, int(attachment), selected);
        return refuse(m_context, GL_INVALID_OPERATION);
    }
    _determine_params(m_context, *point, pname, params, false);
}

} // namespace gles
