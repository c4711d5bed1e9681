#include "gles/entrypoints/FramebufferShared.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/LogAndPost.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>

namespace gles {

bool desktopCallFailed(const IGlesContext& context) { return context.getErrorStack().lastResult() != GL_NO_ERROR; }

void attachedSize(IGlesContext& context, const IFramebufferAttachmentPoint* point, GLsizei* width, GLsizei* height)
{
    *width = *height = 0;
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    const GLenum type = point->getAttachedObjectType();
    if (type == GL_RENDERBUFFER) {
        // One share of the record for both sizes: a read asks on every call.
        if (const auto renderbuffer = point->getAttachedRenderbuffer()) {
            *width = GLsizei(renderbuffer->getWidth());
            *height = GLsizei(renderbuffer->getHeight());
        }
    } else if (type == GL_TEXTURE && point->getAttachedTexture()) {
        const auto texture = point->getAttachedTexture();
        const GLenum target =
            texture->getTextureTarget() == GL_TEXTURE_CUBE_MAP ? point->getTextureCubeMapFace() : texture->getTextureTarget();
        const auto& level = texture->getMipLevelByTarget(target, GLuint(std::max(point->getTextureLevel(), 0)));
        *width = GLsizei(level.getWidth());
        *height = GLsizei(level.getHeight());
    }
}

bool attachedFormatAndSize(IGlesContext& context, const IFramebufferAttachmentPoint& point, GLenum* internalformat,
                           GLsizei* width, GLsizei* height, bool* sized)
{
    *sized = false;
    if (point.getAttachedObjectType() != GL_RENDERBUFFER) {
        return _shared_get_ap_internalformat(&point, context, internalformat);
    }
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    const auto renderbuffer = point.getAttachedRenderbuffer();
    if (!renderbuffer) {
        return false;
    }
    *internalformat = GLenum(renderbuffer->getInternalFormat());
    *width = GLsizei(renderbuffer->getWidth());
    *height = GLsizei(renderbuffer->getHeight());
    *sized = true;
    return true;
}

bool isColorAttachmentBelowLimit(const IGlesContext& context, GLenum attachment)
{
    const GLint limit = context.getImplementationDependentConstants().getMaxColorAttachments();
    return attachment >= GL_COLOR_ATTACHMENT0 && GLint(attachment - GL_COLOR_ATTACHMENT0) < limit;
}

GLint highestMipLevel(GLint sizeLimit)
{
    if (sizeLimit <= 0) {
        return 0;
    }
    return static_cast<GLint>(std::floor(std::log(double(sizeLimit)) / std::log(2.0)));
}

IFramebufferObject& framebufferForTarget(IGlesContext& context, GLenum target)
{
    return target == GL_READ_FRAMEBUFFER ? *context.getBoundReadFramebuffer() : *context.getBoundDrawFramebuffer();
}

std::array<IFramebufferAttachmentPoint*, 2> attachmentPoints(IFramebufferObject& framebuffer, GLenum attachment)
{
    if (attachment == GL_DEPTH_STENCIL_ATTACHMENT) {
        return {framebuffer.getDepthAttachment(), framebuffer.getStencilAttachment()};
    }
    return {framebuffer.hasAttachment(attachment) ? framebuffer.getAttachment(attachment) : nullptr, nullptr};
}

namespace {

// The resolve reads the context's records and drives its desktop interface;
// neither changes the ES state, hence the const context of the hooks.
IGlesContext& mutableContext(const IGlesContext& context) { return const_cast<IGlesContext&>(context); }

bool blitStep(IGlesContext& context, const char* failure)
{
    if (!desktopCallFailed(context)) {
        return true;
    }
    VORN_REPORT(ERROR, context, 0x2410, MEDIUM, "GLES: (%s %i) %s", "mrtt_blit_multisampled_color_attachment_for_fbo",
                __LINE__, failure);
    VORN_REPORT(FATAL, context, 0x2411, HIGH,
                "GLES: (%s %i) Multisampled render to texture failed - cannot blit renderbuffer to a texture!",
                "mrtt_blit_multisampled_color_attachment_for_fbo", __LINE__);
    return false;
}

} // namespace

namespace {

void resolveMultisampledColorAttachment(IGlesContext& context, const IFramebufferObject& object)
{
    if (object.getNumColorAttachments() == 0) {
        return;
    }
    const IFramebufferAttachmentPoint& point = *object.getColorAttachment(0);
    if (point.getTextureMultisampleIntermediateSamples() <= 0 || point.getAttachedObjectType() != GL_TEXTURE ||
        !context.getSharedContext()->getTextureToMultisampledRTT(point.getAttachedObjectName())) {
        return;
    }
    GLApiInterface* gl = context.glProxy();
    const GLsizei width = point.getTextureMultisampleIntermediateWidth();
    const GLsizei height = point.getTextureMultisampleIntermediateHeight();
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, point.getTextureMultisampleIntermediateDrawFBOid());
    if (blitStep(context, "Cannot bind draw framebuffer")) {
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, point.getTextureMultisampleIntermediateReadFBOid());
        if (blitStep(context, "Cannot bind read framebuffer")) {
            gl->glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            blitStep(context, "Cannot blit multisampled renderbuffer to a texture");
        }
    }
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context.getBoundDrawFramebuffer()->getGLid());
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, context.getBoundReadFramebuffer()->getGLid());
}

} // namespace

void mrtt_blit_multisampled_color_attachment_for_fbo(const IGlesContext& constContext, GLuint framebuffer)
{
    IGlesContext& context = mutableContext(constContext);
    const IFramebufferObject* object = context.getFramebufferObject(framebuffer);
    if (object == nullptr) {
        VORN_REPORT(ERROR, context, 0x2412, MEDIUM, "GLES: (%s %i) Could not find FBO descriptor", __func__, __LINE__);
        return;
    }
    resolveMultisampledColorAttachment(context, *object);
}

void mrtt_blit_multisampled_color_attachment_for_bound_fbo(const IGlesContext& constContext)
{
    // The binding is an object of the context's map already: no lookup of
    // its name.
    // Nothing renders through an intermediate while the group's map is
    // empty, and a resolve needs the map's entry: one look suffices.
    if (!constContext.getSharedContext().hasTextureToMultisampledRTTMappings()) {
        return;
    }
    IGlesContext& context = mutableContext(constContext);
    const IFramebufferObject& bound = *context.getBoundDrawFramebuffer();
    if (bound.getGLESid() != 0) {
        resolveMultisampledColorAttachment(context, bound);
    }
}

void mrtt_do_a_read_pixels_call_resolve_check(const IGlesContext& context)
{
    mrtt_blit_multisampled_color_attachment_for_bound_fbo(context);
}

void mrtt_do_a_bindframebuffer_call_resolve_check(const IGlesContext& context)
{
    mrtt_blit_multisampled_color_attachment_for_bound_fbo(context);
}

void mrtt_do_a_flush_call_resolve_check(const IGlesContext& context)
{
    mrtt_blit_multisampled_color_attachment_for_bound_fbo(context);
}

void mrtt_do_a_finish_call_resolve_check(const IGlesContext& context)
{
    mrtt_blit_multisampled_color_attachment_for_bound_fbo(context);
}

void mrtt_do_a_draw_call_resolve_check(const IGlesContext& context)
{
    const ISharedContext& shared = context.getSharedContext();
    if (!shared.hasTextureToMultisampledRTTMappings()) {
        return;
    }
    // One pass over the map: a resolve changes neither the map nor the
    // bindings, so a second pass would only repeat the same blits.
    shared.forEachTextureToMultisampledRTTMapping([&context](GLuint texture, std::shared_ptr<const IMRTT> record) {
        for (GLint unit = 0; record && unit < context.getImplementationDependentConstants().getMaxTextureImageUnits();
             ++unit) {
            context.getTextureUnitData(GLuint(unit)).forEachTargetMapping(
                [&](GLenum, std::shared_ptr<const ITextureObject> bound) {
                    if (bound && bound->getGLESid() == texture) {
                        mrtt_blit_multisampled_color_attachment_for_fbo(context, record->getId());
                    }
                    return true;
                });
        }
        return true;
    });
}

namespace {

// The framebuffer that renders into the texture bound to target on the
// active unit; 0 when there is none.
GLuint renderingFramebuffer(const IGlesContext& context, GLenum target)
{
    // Most contexts never render to a texture this way: one look suffices.
    if (!context.getSharedContext().hasTextureToMultisampledRTTMappings()) {
        return 0;
    }
    if (IsCubeMapFace(target)) {
        target = GL_TEXTURE_CUBE_MAP;
    }
    const auto texture = context.getActiveTextureUnit().getBoundTexture(target);
    if (!texture) {
        return 0;
    }
    const auto record = context.getSharedContext().getTextureToMultisampledRTT(texture->getGLESid());
    if (!record || mutableContext(context).getFramebufferObject(record->getId()) == nullptr) {
        return 0;
    }
    return record->getId();
}

} // namespace

void mrtt_blit_multisampled_color_attachment_for_bound_fbo_and_specific_textarget(const IGlesContext& context,
                                                                                  GLenum target)
{
    if (const GLuint framebuffer = renderingFramebuffer(context, target)) {
        mrtt_blit_multisampled_color_attachment_for_fbo(context, framebuffer);
    }
}

void mrtt_blit_multisampled_color_attachment_for_bound_fbo_and_specific_textarget_at_given_level(
    const IGlesContext& context, GLenum target, GLint level)
{
    const GLuint framebuffer = renderingFramebuffer(context, target);
    if (framebuffer == 0) {
        return;
    }
    const IFramebufferObject* object = mutableContext(context).getFramebufferObject(framebuffer);
    if (object->getNumColorAttachments() > 0 && object->getColorAttachment(0)->getTextureLevel() == level) {
        mrtt_blit_multisampled_color_attachment_for_fbo(context, framebuffer);
    }
}

void mrtt_do_a_generatemipmap_call_resolve_check(const IGlesContext& context, GLenum target)
{
    mrtt_blit_multisampled_color_attachment_for_bound_fbo_and_specific_textarget(context, target);
}

void mrtt_do_a_copy_teximage_call_resolve_check(const IGlesContext& context, GLenum target, GLint level)
{
    mrtt_blit_multisampled_color_attachment_for_bound_fbo_and_specific_textarget_at_given_level(context, target, level);
}

void mrtt_do_a_copy_texsubimage_call_resolve_check(const IGlesContext& context, GLenum target, GLint level)
{
    mrtt_blit_multisampled_color_attachment_for_bound_fbo_and_specific_textarget_at_given_level(context, target, level);
}

void mrtt_do_a_texsubimage_call_resolve_check(const IGlesContext& context, GLenum target, GLint level)
{
    mrtt_blit_multisampled_color_attachment_for_bound_fbo_and_specific_textarget_at_given_level(context, target, level);
}

void mrtt_do_a_compressedtexsubimage_call_resolve_check(const IGlesContext& context, GLenum target, GLint level)
{
    mrtt_blit_multisampled_color_attachment_for_bound_fbo_and_specific_textarget_at_given_level(context, target, level);
}

void mrtt_do_a_teximage_call_resolve_check(const IGlesContext& context, GLenum target, GLint level)
{
    mrtt_blit_multisampled_color_attachment_for_bound_fbo_and_specific_textarget_at_given_level(context, target, level);
}

void mrtt_do_a_compressedteximage_call_resolve_check(const IGlesContext& context, GLenum target, GLint level)
{
    mrtt_blit_multisampled_color_attachment_for_bound_fbo_and_specific_textarget_at_given_level(context, target, level);
}

} // namespace gles

void _shared_set_framebuffer_srgb(gles::IGlesContext& context, bool enable)
{
    constexpr GLenum DESKTOP_FRAMEBUFFER_SRGB = 0x8DB9;
    // Plain pointer: the context holds its proxy for its whole life.
    GLApiInterface* gl = context.glProxy();
    if (enable) {
        gl->glEnable(DESKTOP_FRAMEBUFFER_SRGB);
    } else {
        gl->glDisable(DESKTOP_FRAMEBUFFER_SRGB);
    }
}

void _shared_update_samples_for_fbo(gles::IGlesContext& context, gles::IFramebufferObject* framebuffer)
{
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    GLuint samples = 0;
    for (const gles::IFramebufferAttachmentPoint* point : framebuffer->getAttachmentPoints()) {
        GLuint pointSamples = 0;
        if (point->getAttachedObjectType() == GL_RENDERBUFFER && point->getAttachedRenderbuffer()) {
            pointSamples = GLuint(std::max(point->getAttachedRenderbuffer()->getSamples(), 0));
        } else if (point->getAttachedObjectType() == GL_TEXTURE && point->getAttachedTexture()) {
            pointSamples = std::max(point->getAttachedTexture()->getNumSamples(),
                                    GLuint(std::max(point->getTextureMultisampleIntermediateSamples(), 0)));
        }
        samples = std::max(samples, pointSamples);
    }
    framebuffer->setNumSamples(samples);
}

bool _shared_get_ap_internalformat(const gles::IFramebufferAttachmentPoint* point,
                                             gles::IGlesContext& context, GLenum* out)
{
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    switch (point->getAttachedObjectType()) {
    case GL_TEXTURE: {
        const auto texture = point->getAttachedTexture();
        if (!texture) {
            return false;
        }
        const GLenum target =
            texture->getTextureTarget() == GL_TEXTURE_CUBE_MAP ? point->getTextureCubeMapFace() : texture->getTextureTarget();
        *out = texture->getMipLevelByTarget(target, GLuint(point->getTextureLevel())).getInternalFormat();
        return true;
    }
    case GL_RENDERBUFFER: {
        const auto renderbuffer = point->getAttachedRenderbuffer();
        if (!renderbuffer) {
            return false;
        }
        *out = GLenum(renderbuffer->getInternalFormat());
        return true;
    }
    case GL_FRAMEBUFFER_DEFAULT:
        *out = point->getAttachedObjectName();
        return true;
    default:
        return false;
    }
}
