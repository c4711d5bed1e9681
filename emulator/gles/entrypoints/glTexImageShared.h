#pragma once
// What the texture image and sub-image entry points share.
#include "gles/GLESTypes.h"

#include <memory>

namespace gles {

class IGlesContext;
class IBufferObject;
class ITextureObject;

// The tuple check of the image calls: the walker of the context's version,
// then the error the walk's flags select. `is3D` picks the 3D walkers.
bool checkTexTuple(IGlesContext& context, bool is3D, GLenum target, GLenum internalformat, GLenum format, GLenum type);

// The texture an image call on `target` acts on: a cube-map face's is the
// one bound to GL_TEXTURE_CUBE_MAP.
std::shared_ptr<ITextureObject> boundTextureForImageTarget(IGlesContext& context, GLenum target);

bool isCubeMapFaceTarget(GLenum target);

// Reports a failed desktop upload as ES does: always out of memory.
void reportUploadFailure(IGlesContext& context, GLenum result, const char* function, bool distinguishOutOfMemory);

void onGLESTexImage3D(IGlesContext& context, GLenum target, GLint level, GLint internalformat, GLsizei width,
                      GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type, const void* pixels);
void onGLESTexSubImage3D(IGlesContext& context, GLenum target, GLint level, GLint xoffset, GLint yoffset,
                         GLint zoffset, GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type,
                         const void* pixels);

bool _shared_do_tex_image_bo_checks(IGlesContext& context, GLsizeiptr offset, GLsizeiptr size,
                                    std::shared_ptr<IBufferObject>* buffer);

} // namespace gles
