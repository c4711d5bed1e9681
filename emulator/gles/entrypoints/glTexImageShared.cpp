/*
 * Checks and carries out 3D texture uploads, and holds the helpers that the 2D path shares. An
 * upload passes argument tests, the format tuple check and the limits of the bound texture before
 * runBackendHook calls the backend. A full upload then rewrites the level's record, and a
 * sub-image upload reads that record for its bounds and internal format. The last accepted tuple
 * is kept per thread, so checkTexTuple reaches walkTexTuple only when something differs. Both
 * upload functions and the unpack buffer check take the share group's lock themselves.
 */
#include "gles/entrypoints/glTexImageShared.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gles/EGLImage.h"
#include "gles/EntrypointsShared.h"
#include "gles/ErrorStack.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/LogAndPost.h"
#include "gles/TexEntrypointsShared.h"
#include "gles/gl33backend/IAPIBackend.h"
#include "platform/CriticalSection.h"

#include <cstdint>

namespace gles {

// The six face enums are consecutive, from 0x8515 for positive X to 0x851A for negative Z, so a
// range test covers them. GL_TEXTURE_CUBE_MAP itself is 0x8513 and gives false.
bool isCubeMapFaceTarget(GLenum target)
{
    return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}

// Looks only in the active texture unit. Callers must test the result for null.
std::shared_ptr<ITextureObject> boundTextureForImageTarget(IGlesContext& context, GLenum target)
{
    return context.getActiveTextureUnit().getBoundTexture(isCubeMapFaceTarget(target) ? GLenum(GL_TEXTURE_CUBE_MAP)
                                                                                      : target);
}

// Each thread has its own slot, so it needs no lock. Its walker starts at 0, which texTupleWalker
// never returns (its values run from 1 to 4), so a thread's first check has to walk. The TLS model
// must match the header's declaration; it lets the slot be reached at a fixed offset from the
// thread pointer without a lookup call.
__thread AcceptedTexTuple lastAcceptedTexTuple __attribute__((tls_model("initial-exec"))) = {0, 0, 0, 0, 0};

// Runs the validator for the context's version and dimension, which leaves its findings as flags
// in v. A match refreshes the thread's slot; a failure turns the flags into one error and leaves
// the slot alone.
bool walkTexTuple(IGlesContext& context, bool is3D, GLenum target, GLenum internalformat, GLenum format, GLenum type)
{
    const bool es2 = context.getType() <= 29;
    TexTupleValidator v;
    v.internalformat = internalformat;
    v.format = format;
    v.type = type;
    if (es2) {
        (is3D ? validateGLES20Texture3DTexTuple : validateGLES20Texture2DTexTuple)(v, target);
    } else {
        (is3D ? validateGLES30Texture3DTexTuple : validateGLES30Texture2DTexTuple)(v, target);
    }
    if (v.matchFound) {
        // The walker is part of the key because the same tuple can be legal in one version and not
        // in another: ES 2.0 with 3D gives 1 + 2 + 1 = 4, ES 3.0 with 2D gives 1. There is one
        // slot, so a thread that alternates between two tuples walks each time.
        lastAcceptedTexTuple = AcceptedTexTuple{texTupleWalker(es2, is3D), target, internalformat, format, type};
        return true;
    }
    const char* function = es2 ? "areArgumentsValidForGLES20" : "areArgumentsValidForGLES30";
    // The order decides which error wins. An unknown type comes first, then, for ES 2.0 alone, an
    // unknown format. After that a known internal format means the parts do not fit together, and
    // an unknown one is itself the error.
    if (!v.typeSeen) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Type is not an accepted value", function, __LINE__);
    } else if (es2 && !v.formatSeen) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Format is not an accepted value", function, __LINE__);
    } else if (v.internalformatSeen) {
        glErrorAndLog(context, GL_INVALID_OPERATION, "Combination of internal format, format and type is invalid",
                      function, __LINE__);
    } else {
        glErrorAndLog(context, GL_INVALID_VALUE, "Internalformat is not an accepted format", function, __LINE__);
    }
    return false;
}

// The flag changes only the log text: when set, a real GL_OUT_OF_MEMORY gets its own message.
// GL_NO_ERROR is not filtered out, so callers must test for it first.
void reportUploadFailure(IGlesContext& context, GLenum result, const char* function, bool distinguishOutOfMemory)
{
    if (distinguishOutOfMemory && result == GL_OUT_OF_MEMORY) {
        glErrorAndLog(context, GL_OUT_OF_MEMORY, "Underlying GL call returned GL_OUT_OF_MEMORY", function, __LINE__);
    } else {
        glErrorAndLog(context, GL_OUT_OF_MEMORY,
                      "Underlying GL call returned an error. This should never happen. Let's pretend we're out of "
                      "memory and hope the user believes us",
                      function, __LINE__);
    }
}

// Serves glTexImage3D and glTexImage3DOES alike, with the context's version choosing the legal
// targets and the tuple walker. A refused or failed upload leaves the level's record as it was.
void onGLESTexImage3D(IGlesContext& context, GLenum target, GLint level, GLint internalformat, GLsizei width,
                      GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type, const void* pixels)
{
    // Held until the record is written, so another thread that takes this lock cannot find the new
    // image with the old record.
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    const char* checks = "areArgumentsValid";
    if (border != 0) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Border must be zero", checks, __LINE__);
        return;
    }
    if (level < 0) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Level must be zero or positive", checks, __LINE__);
        return;
    }
    if (width < 0) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Width cannot be less than zero", checks, __LINE__);
        return;
    }
    if (height < 0) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Height cannot be less than zero", checks, __LINE__);
        return;
    }
    if (depth < 0) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Depth cannot be less than zero", checks, __LINE__);
        return;
    }
    const bool es2 = context.getType() < 30;
    const bool targetValid = es2 ? target == GL_TEXTURE_3D
                                 : (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY
                                    || target == GL_TEXTURE_CUBE_MAP_ARRAY);
    if (!targetValid) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Target is invalid",
                      es2 ? "areArgumentsValidForGLES20" : "areArgumentsValidForGLES30", __LINE__);
        return;
    }
    // Follows the target test, so a bad target is reported as such and not as a bad format
    // combination.
    if (!checkTexTuple(context, true, target, static_cast<GLenum>(internalformat), format, type)) {
        return;
    }
    if (!es2
        && !isValidBoundPixelUnpackBufferForFormatAndType3D(context, format, type, static_cast<unsigned>(width),
                                                            static_cast<unsigned>(height),
                                                            static_cast<unsigned>(depth), pixels,
                                                            "areArgumentsValidForGLES30", __LINE__)) {
        return;
    }
    const std::shared_ptr<ITextureObject> texture = context.getActiveTextureUnit().getBoundTexture(target);
    if (!texture) {
        return;
    }
    if (texture->isImmutable()) {
        glErrorAndLog(context, GL_INVALID_OPERATION, "Texture is immutable", checks, __LINE__);
        return;
    }
    if (static_cast<std::size_t>(level) >= texture->getNumMipLevels()) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Specified mip level is too high", checks, __LINE__);
        return;
    }
    const GLuint maximum = texture->getMaxTextureSizeAtLevel(static_cast<GLuint>(level));
    // Depth is held to the per-level size limit only for GL_TEXTURE_3D, where it shrinks with each
    // mip level like width and height. For the array targets it counts layers: with a maximum of
    // 512, a 2D array of 16 by 16 by 1000 passes here and is left to the layer limit below.
    if (static_cast<GLuint>(height) > maximum || static_cast<GLuint>(width) > maximum
        || (target == GL_TEXTURE_3D && static_cast<GLuint>(depth) > maximum)) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Texture dimensions are too large for specified mip level", checks,
                      __LINE__);
        return;
    }
    // The number of layers is the same at each mip level, so one constant serves for all of them.
    if (target == GL_TEXTURE_2D_ARRAY
        && depth > context.getImplementationDependentConstants().getMaxArrayTextureLayers()) {
        glErrorAndLog(context, GL_INVALID_VALUE, "2D Array texture depth cannot be greater than MAX_ARRAY_TEXTURE_LAYERS",
                      checks, __LINE__);
        return;
    }
    const GLenum result = runBackendHook(context, [&] {
        return IAPIBackend::instance()->onGLESTexImage3D(context, target, level, internalformat, width,
                                                                    height, depth, 0, format, type, pixels);
    });
    if (result != GL_NO_ERROR) {
        reportUploadFailure(context, result, "onGLESTexImage3D", true);
        return;
    }
    texture->getMipLevelByTarget(target, static_cast<GLuint>(level))
        .set(static_cast<GLuint>(depth), static_cast<GLuint>(height), static_cast<GLuint>(width),
             static_cast<GLenum>(internalformat), format, type);
    context.areFramebuffersComplete();
}

// Replaces a box inside a level that already has an image. The level's record supplies the bounds
// and the internal format and is not changed.
void onGLESTexSubImage3D(IGlesContext& context, GLenum target, GLint level, GLint xoffset, GLint yoffset,
                         GLint zoffset, GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type,
                         const void* pixels)
{
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    const char* checks = "areArgumentsValid";
    const struct {
        bool bad;
        const char* text;
    } negatives[] = {{level < 0, "Level must be zero or positive"},     {width < 0, "Width cannot be less than zero"},
                     {height < 0, "Height cannot be less than zero"},   {depth < 0, "Depth cannot be less than zero"},
                     {xoffset < 0, "Xoffset cannot be less than zero"}, {yoffset < 0, "Yoffset cannot be less than zero"},
                     {zoffset < 0, "Zoffset cannot be less than zero"}};
    // The first bad entry in table order is the one reported: with level and zoffset both at -1,
    // the message is about the level. The logged line number is the same for all seven, so the
    // text tells them apart.
    for (const auto& n : negatives) {
        if (n.bad) {
            glErrorAndLog(context, GL_INVALID_VALUE, n.text, checks, __LINE__);
            return;
        }
    }
    const bool es2 = context.getType() <= 29;
    const bool targetValid = es2 ? target == GL_TEXTURE_3D
                                 : (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY
                                    || target == GL_TEXTURE_CUBE_MAP_ARRAY);
    if (!targetValid) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Target is invalid", checks, __LINE__);
        return;
    }
    const std::shared_ptr<ITextureObject> texture = context.getActiveTextureUnit().getBoundTexture(target);
    if (!texture) {
        return;
    }
    if (static_cast<std::size_t>(level) >= texture->getNumMipLevels()) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Specified mip level is too high", checks, __LINE__);
        return;
    }
    const IMipmapProperties& record = texture->getMipLevelByTarget(target, static_cast<GLuint>(level));
    // A level can be in range and still have no image, and then its record has no size to test
    // against. Immutable textures are not turned away as in onGLESTexImage3D, because sub-image
    // calls are how they get their contents.
    if (!record.hasBeenSpecified()) {
        glErrorAndLog(context, GL_INVALID_OPERATION,
                      "The specified texture level has not been defined by a previous glTexImage2D or glTexStorage2D "
                      "operation",
                      checks, __LINE__);
        return;
    }
    // Sums in 64 bits: an offset near the top of the range must not wrap.
    if (int64_t(xoffset) + width > int64_t(record.getWidth())) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Xoffset + width is greater than the width of the texture", checks,
                      __LINE__);
        return;
    }
    // The box may touch the edge but not cross it: in a level 16 high, offset 12 with height 4
    // ends at 16 and passes, while offset 13 ends at 17 and is refused.
    if (int64_t(yoffset) + height > int64_t(record.getHeight())) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Yoffset + height is greater than the height of the texture", checks,
                      __LINE__);
        return;
    }
    if (int64_t(zoffset) + depth > int64_t(record.getDepth())) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Zoffset + depth is greater than the depth of the texture", checks,
                      __LINE__);
        return;
    }
    // A sub-image call names no internal format, so the recorded one completes the tuple.
    const GLenum internalformat = record.getInternalFormat();
    if (!checkTexTuple(context, true, target, internalformat, format, type)) {
        return;
    }
    if (!es2
        && !isValidBoundPixelUnpackBufferForFormatAndType3D(context, format, type, static_cast<unsigned>(width),
                                                            static_cast<unsigned>(height),
                                                            static_cast<unsigned>(depth), pixels,
                                                            "areArgumentsValidForGLES30", __LINE__)) {
        return;
    }
    // Nothing to copy is not an error, but it is settled only after the checks, so an empty box
    // with bad arguments is still reported. A null pixels counts as no data only without an unpack
    // buffer; with one bound it means offset 0.
    if (width == 0 || height == 0 || depth == 0
        || (pixels == nullptr && !context.getBufferObjectTargetBinding(GL_PIXEL_UNPACK_BUFFER))) {
        return;
    }
    const GLenum result = runBackendHook(context, [&] {
        return IAPIBackend::instance()->onGLESTexSubImage3D(
        context, target, level, xoffset, yoffset, zoffset, width, height, depth, internalformat, format, type, pixels);
    });
    if (result != GL_NO_ERROR) {
        reportUploadFailure(context, result, "onGLESTexSubImage3D", false);
        return;
    }
    // The test for any living image comes first and spares the per-texture question when there is
    // none. Framebuffers are not looked at again, since the level keeps its size and format.
    if (IEGLImage::anyImageAlive() && texture->getEGLImageAttachedTo()) {
        IEGLImage::instance()->markDirty(context, texture->getEGLImageAttachedTo(), texture);
    }
}

// Tells whether offset and size fit the bound pixel unpack buffer. With no buffer bound the answer
// is true and *buffer is emptied, so a caller tells client memory from a buffer by looking at
// *buffer. On failure *buffer is left untouched.
bool _shared_do_tex_image_bo_checks(IGlesContext& context, GLsizeiptr offset, GLsizeiptr size,
                                    std::shared_ptr<IBufferObject>* buffer)
{
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    std::shared_ptr<IBufferObject> bound = context.getBufferObjectTargetBinding(GL_PIXEL_UNPACK_BUFFER);
    if (!bound) {
        if (buffer != nullptr) {
            buffer->reset();
        }
        return true;
    }
    // ES does not allow a mapped buffer to be the source of an upload.
    if (bound->isMappingActive()) {
        VORN_REPORT(ERROR, context, 0x2062, MEDIUM,
                    "GLES: (%s %i) Buffer object [%d] to be used for unpacking the data is currently mapped! Aborting.",
                    "_shared_do_tex_image_bo_checks", __LINE__, bound->getGlesId());
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return false;
    }
    // The sum in 64 bits, as unsigned: a negative offset or size is huge.
    const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(size);
    // The first test catches a wrapped sum: offset -4 with size 8 gives 4, which is below the huge
    // unsigned offset. The second catches a plain overrun: in a 64-byte buffer, offset 16 with
    // size 48 ends at 64 and passes, while size 49 is refused.
    if (end < static_cast<uint64_t>(offset) || end > static_cast<uint64_t>(bound->getSize())) {
        VORN_REPORT(ERROR, context, 0x2732, MEDIUM,
                    "GLES: (%s %i) PU buffer object store [%d] is not large enough to act as source of data of "
                    "requested size [%d]",
                    "_shared_do_tex_image_bo_checks", __LINE__, bound->getGlesId(), static_cast<int>(size));
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return false;
    }
    // The pointer may be null when the caller wants only the verdict. Otherwise the shared pointer
    // keeps the buffer object alive after the lock is released.
    if (buffer != nullptr) {
        *buffer = bound;
    }
    return true;
}

} // namespace gles
