#pragma once
// The host texture backend: keeps the desktop textures, unit bindings and
// texture parameters in step with the emulated ES state, and carries out
// every texture specification on the desktop driver.
#include "gles/GLESTypes.h"

#include <memory>

namespace gles {

class IGlesContext;
class ITextureObject;

class IAPIBackend {
public:
    static IAPIBackend* instance();

    virtual void onContextCreated(const IGlesContext& ctx) = 0;
    virtual void onContextDeleted(const IGlesContext& ctx) = 0;
    virtual void commitChanges(const IGlesContext& ctx) = 0;
    // Each hook returns the desktop error of its desktop call, 0 on success.
    virtual GLenum onGLESTexImage2D(const IGlesContext& ctx, GLenum target, GLint level, GLint internalformat,
                                    GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type,
                                    const void* pixels) = 0;
    virtual GLenum onGLESTexSubImage2D(const IGlesContext& ctx, GLenum target, GLint level, GLint xoffset,
                                       GLint yoffset, GLsizei width, GLsizei height, GLenum internalformat,
                                       GLenum format, GLenum type, const void* pixels) = 0;
    virtual GLenum onGLESTexImage3D(const IGlesContext& ctx, GLenum target, GLint level, GLint internalformat,
                                    GLsizei width, GLsizei height, GLsizei depth, GLint border, GLenum format,
                                    GLenum type, const void* pixels) = 0;
    virtual GLenum onGLESTexSubImage3D(const IGlesContext& ctx, GLenum target, GLint level, GLint xoffset,
                                       GLint yoffset, GLint zoffset, GLsizei width, GLsizei height, GLsizei depth,
                                       GLenum internalformat, GLenum format, GLenum type, const void* pixels) = 0;
    virtual GLenum onGLESTexStorage2D(const IGlesContext& ctx, GLenum target, GLsizei levels, GLenum internalformat,
                                      GLsizei width, GLsizei height) = 0;
    virtual GLenum onGLESTexStorage3D(const IGlesContext& ctx, GLenum target, GLsizei levels, GLenum internalformat,
                                      GLsizei width, GLsizei height, GLsizei depth) = 0;
    virtual GLenum onGLESCompressedTexImage2D(const IGlesContext& ctx, GLenum target, GLint level,
                                              GLenum internalformat, GLsizei width, GLsizei height, GLint border,
                                              GLsizei imageSize, const void* data) = 0;
    virtual GLenum onGLESCompressedTexImage3D(const IGlesContext& ctx, GLenum target, GLint level,
                                              GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth,
                                              GLint border, GLsizei imageSize, const void* data) = 0;
    virtual GLenum onGLESGenerateMipmap(const IGlesContext& ctx, GLenum target) = 0;
    virtual GLuint getTextureGLidTEMPORARY(const IGlesContext& ctx,
                                           const std::shared_ptr<const ITextureObject>& texture) = 0;

    // Binding changes on a unit: the next commits look at that unit, and at
    // the textures that may have lost their last holder.
    virtual void onTextureBindingChanged(const IGlesContext& ctx, unsigned unit) = 0;

    virtual ~IAPIBackend() = default;
};

} // namespace gles
