#pragma once
// What the copies from the read framebuffer into textures share.
#include "gles/GLESTypes.h"

#include <memory>

namespace gles {

class IFramebufferAttachmentPoint;
class IFramebufferObject;
class IGlesContext;
class ITextureObject;

// The kind of copy the sub-image checks serve: into a 2D texture or cube-map
// face, or into a 3D, 2D-array or cube-map-array texture.
enum _do_tex_sub_image_call_type { COPY_TEX_SUB_IMAGE_2D = 0, COPY_TEX_SUB_IMAGE_3D = 1 };

bool _shared_do_tex_sub_image_checks(_do_tex_sub_image_call_type kind, GLenum target, GLint level, GLint xoffset,
                                     GLint yoffset, GLint zoffset, GLint x, GLint y, GLsizei width, GLsizei height,
                                     GLsizei depth, IGlesContext& context, GLenum format, GLenum type,
                                     const GLvoid* pixels);

void shared_glCopyTexSubImage3D(IGlesContext& context, GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                GLint zoffset, GLint x, GLint y, GLsizei width, GLsizei height);

// The read framebuffer's attachment for its read buffer, null when it has none.
IFramebufferAttachmentPoint* copySourceAttachment(IFramebufferObject& framebuffer);

// The base of an internal format with integer bases told apart; 0 when unknown.
GLenum copyBaseFormat(GLenum internalformat);

bool isSrgbCopyDestination(GLenum internalformat);

// The sub-image copies' colour-encoding rule: a linear source may not fill an
// sRGB destination nor an sRGB source a linear one. False, with the error
// given and recorded, when the copy breaks it; name is the caller in messages.
bool copyEncodingAllowed(IGlesContext& context, GLenum sourceEncoding, GLenum destinationFormat, const char* name);

// The internal format of a level that has been specified, else 0 (also for
// a level past the texture's records).
GLenum specifiedInternalFormat(const ITextureObject& texture, GLenum target, GLint level);

// After a copy into a texture: an EGL image the texture is a target of learns
// that this sibling was written; name is the caller in messages.
void markCopyDestinationDirty(IGlesContext& context, const std::shared_ptr<ITextureObject>& texture, const char* name);

} // namespace gles
