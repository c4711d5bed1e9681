#pragma once
#include "gles/Shared.h"
#include "gles/GLESTypes.h"

#include <array>
#include <memory>

class GLApiInterface;

namespace gles {

class IFramebufferAttachmentPoint;
class IFramebufferObject;
class IGlesContext;
class ITextureObject;

// Whether the last desktop call through the error proxy failed.
bool desktopCallFailed(const IGlesContext& context);

// Whether attachment is a colour attachment below GL_MAX_COLOR_ATTACHMENTS.
bool isColorAttachmentBelowLimit(const IGlesContext& context, GLenum attachment);

// Highest mipmap level that a size limit allows: floor(log2(limit)).
GLint highestMipLevel(GLint sizeLimit);

// The size of the image attached at a point, 0 x 0 when it cannot be told.
void attachedSize(IGlesContext& context, const IFramebufferAttachmentPoint* point, GLsizei* width, GLsizei* height);

// The internal format of the image attached at a point, as
// _shared_get_ap_internalformat tells it, and for a renderbuffer also its
// size (sized true): one entry into the share group's section and one
// share of the record for both. False when the format cannot be told.
bool attachedFormatAndSize(IGlesContext& context, const IFramebufferAttachmentPoint& point, GLenum* internalformat,
                           GLsizei* width, GLsizei* height, bool* sized);

// The framebuffer bound to an ES target: the read binding for
// GL_READ_FRAMEBUFFER, otherwise the draw binding.
IFramebufferObject& framebufferForTarget(IGlesContext& context, GLenum target);

// The points that an attachment enum names: depth then stencil for
// GL_DEPTH_STENCIL_ATTACHMENT, else the one point (null when absent).
std::array<IFramebufferAttachmentPoint*, 2> attachmentPoints(IFramebufferObject& framebuffer, GLenum attachment);

// Storage of the bound renderbuffer, the body of the three storage entry
// points; plain and core name the caller (glRenderbufferStorage, the 3.0
// glRenderbufferStorageMultisample).
void shared_glRenderbufferStorageMultisample(IGlesContext& context, GLenum target, GLsizei samples,
                                             GLenum internalformat, GLsizei width, GLsizei height, bool plain,
                                             bool core);

// Resolve of one framebuffer's multisampled render-to-texture colour
// attachment, and the hooks that run it before an operation needs the
// texture's contents. They take no lock of their own.
void mrtt_blit_multisampled_color_attachment_for_fbo(const IGlesContext& context, GLuint framebuffer);
void mrtt_blit_multisampled_color_attachment_for_bound_fbo(const IGlesContext& context);
void mrtt_do_a_read_pixels_call_resolve_check(const IGlesContext& context);
void mrtt_do_a_bindframebuffer_call_resolve_check(const IGlesContext& context);
void mrtt_do_a_flush_call_resolve_check(const IGlesContext& context);
void mrtt_do_a_finish_call_resolve_check(const IGlesContext& context);
// Before a draw: every mapped texture bound on a texture unit, one pass.
void mrtt_do_a_draw_call_resolve_check(const IGlesContext& context);
// Before an operation on the texture bound to target on the active unit.
void mrtt_blit_multisampled_color_attachment_for_bound_fbo_and_specific_textarget(const IGlesContext& context,
                                                                                  GLenum target);
void mrtt_blit_multisampled_color_attachment_for_bound_fbo_and_specific_textarget_at_given_level(
    const IGlesContext& context, GLenum target, GLint level);
void mrtt_do_a_generatemipmap_call_resolve_check(const IGlesContext& context, GLenum target);
void mrtt_do_a_copy_teximage_call_resolve_check(const IGlesContext& context, GLenum target, GLint level);
void mrtt_do_a_copy_texsubimage_call_resolve_check(const IGlesContext& context, GLenum target, GLint level);
void mrtt_do_a_texsubimage_call_resolve_check(const IGlesContext& context, GLenum target, GLint level);
void mrtt_do_a_compressedtexsubimage_call_resolve_check(const IGlesContext& context, GLenum target, GLint level);
void mrtt_do_a_teximage_call_resolve_check(const IGlesContext& context, GLenum target, GLint level);
void mrtt_do_a_compressedteximage_call_resolve_check(const IGlesContext& context, GLenum target, GLint level);

} // namespace gles

// Framebuffer services the attachment, read-back and blit code share; the
// format predicates they use are the texture code's (gles/Shared.h).
void _shared_set_framebuffer_srgb(gles::IGlesContext& context, bool enable);
void _shared_update_samples_for_fbo(gles::IGlesContext& context, gles::IFramebufferObject* framebuffer);
bool _shared_get_ap_internalformat(const gles::IFramebufferAttachmentPoint* point, gles::IGlesContext& context,
                                   GLenum* out);
