#pragma once
// What the texture image and sub-image entry points share.
#include "gles/GLESTypes.h"

#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"

#include "platform/CriticalSection.h"

#include "gles/SectionHold.h"

#include <memory>

namespace gles {

class IGlesContext;

class IBufferObject;
class ITextureObject;

// The tuple check of the image calls: the walker of the context's version,
// then the error the walk's flags select. `is3D` picks the 3D walkers.
inline bool checkTexTuple(IGlesContext& context, bool is3D, GLenum target, GLenum internalformat, GLenum format,
                          GLenum type);

// The calling thread's last accepted tuple with what chose its walker: an
// application uploads in the same few formats over and over, and a walk is
// a pure function of these. Only acceptance is kept; a refusal walks again
// for the flags that pick its error.
struct AcceptedTexTuple {
    GLenum walker; // 0 until a tuple is accepted, else texTupleWalker()
    GLenum target;
    GLenum internalformat;
    GLenum format;
    GLenum type;
};
extern __thread AcceptedTexTuple lastAcceptedTexTuple __attribute__((tls_model("initial-exec")));

constexpr GLenum texTupleWalker(bool es2, bool is3D)
{
    return 1 + (es2 ? 2 : 0) + (is3D ? 1 : 0);
}

// The walk and its error report, out of line.
[[gnu::noinline]] bool walkTexTuple(IGlesContext& context, bool is3D, GLenum target, GLenum internalformat, GLenum format, GLenum type);

// The texture an image call on `target` acts on: a cube-map face's is the
// one bound to GL_TEXTURE_CUBE_MAP.
std::shared_ptr<ITextureObject> boundTextureForImageTarget(IGlesContext& context, GLenum target);

bool isCubeMapFaceTarget(GLenum target);

// Runs a backend hook so that a failed desktop call is seen by the
// application as the out-of-memory error the caller reports next, while an
// error the application had not read yet still comes first.
template <typename Context, typename Hook>
GLenum runBackendHook(Context& context, Hook&& hook);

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

namespace gles {

void onGLESTexStorage2D(IGlesContext& context, GLenum target, GLsizei levels, GLenum internalformat, GLsizei width,
                        GLsizei height);
void onGLESTexStorage3D(IGlesContext& context, GLenum target, GLsizei levels, GLenum internalformat, GLsizei width,
                        GLsizei height, GLsizei depth);

} // namespace gles

namespace gles {

// A template on the context as well: over the library's own its error slot
// is reached without a virtual call.
template <typename Context, typename Hook>
GLenum runBackendHook(Context& context, Hook&& hook)
{
    auto& errors = context.getErrorStack();
    const GLenum pending = errors.popCallResult();
    GLenum result = GL_NO_ERROR;
    try {
        result = hook();
    } catch (...) {
        if (pending != GL_NO_ERROR) {
            errors.addCallResult(pending, true);
        }
        throw;
    }
    if (result != GL_NO_ERROR) {
        errors.popCallResult();
    }
    if (pending != GL_NO_ERROR) {
        errors.addCallResult(pending, false);
    }
    return result;
}

} // namespace gles

namespace gles {

void onGLESCompressedTexImage3D(IGlesContext& context, GLenum target, GLint level, GLenum internalformat,
                                GLsizei width, GLsizei height, GLsizei depth, GLint border, GLsizei imageSize,
                                const void* data);

} // namespace gles

namespace gles {

[[gnu::always_inline]] inline bool checkTexTuple(IGlesContext& context, bool is3D, GLenum target,
                                                 GLenum internalformat, GLenum format, GLenum type)
{
    const AcceptedTexTuple& last = lastAcceptedTexTuple;
    if (last.walker == texTupleWalker(context.getType() <= 29, is3D) && last.target == target &&
        last.internalformat == internalformat && last.format == format && last.type == type) {
        return true;
    }
    return walkTexTuple(context, is3D, target, internalformat, format, type);
}

} // namespace gles
