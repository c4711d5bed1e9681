/*
 * Checks a pixel read against the bound read framebuffer, the context version and the pack state,
 * then runs the caller's read callable on a rectangle that is cut where its far edge would
 * overflow. With a pack buffer bound, the pixels go into the buffer object's own memory, which is
 * then uploaded whole to the host buffer. Refusals come before the pack row length or host buffer
 * binding is changed, so they leave nothing to restore. Many checks depend on the context's
 * modifiers; the pack buffer's bounds do not.
 */
#include "gles/entrypoints/ReadPixelsShared.h"

#include "gles3x_proxy/GLES32Api.h"

#include "egl/imagekhr/IImageKHRInstance.h"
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
#include "gles/ISystemFBO.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "gles/IBufferObject.h"
#include "gles/IPixelStoreProperties.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureParameters.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace gles {

namespace {

constexpr const char* FUNCTION = "readPixels";

// Only records and logs the error. It returns void so that a caller can stop with "return
// refuse(...)"; a plain call lets the read go on.
void refuse(IGlesContext& context, GLenum error, const char* text, int line)
{
    glErrorAndLog(context, error, text, FUNCTION, line);
}

// The default of 4 covers GL_RGBA, GL_BGRA_EXT and GL_RGBA_INTEGER, and also any format not named
// here.
unsigned componentCount(GLenum format)
{
    switch (format) {
    case GL_ALPHA: case GL_RED: case GL_RED_INTEGER: case GL_LUMINANCE: return 1;
    case GL_RG: case GL_RG_INTEGER: case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB: case GL_RGB_INTEGER: return 3;
    default: return 4;
    }
}

// A packed type holds the whole pixel, so the format doesn't matter: GL_RGB with
// GL_UNSIGNED_SHORT_5_6_5 is 2 bytes. Other types are multiplied by the component count: GL_RGB
// with GL_HALF_FLOAT is 2 * 3 = 6. Types not named count as one byte per component.
unsigned bytesPerPixel(GLenum format, GLenum type)
{
    switch (type) {
    case GL_UNSIGNED_SHORT_5_6_5: case GL_UNSIGNED_SHORT_4_4_4_4: case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV_EXT: case GL_UNSIGNED_SHORT_1_5_5_5_REV_EXT:
        return 2;
    case GL_UNSIGNED_INT_2_10_10_10_REV: case GL_UNSIGNED_INT_10F_11F_11F_REV: case GL_UNSIGNED_INT_5_9_9_9_REV:
    case GL_UNSIGNED_INT_24_8:
        return 4;
    case GL_UNSIGNED_SHORT: case GL_SHORT: case GL_HALF_FLOAT: case GL_HALF_FLOAT_OES:
        return 2 * componentCount(format);
    case GL_UNSIGNED_INT: case GL_INT: case GL_FLOAT:
        return 4 * componentCount(format);
    default:
        return componentCount(format);
    }
}

bool isIntegerFormat(GLenum format)
{
    return format == GL_RED_INTEGER || format == GL_RG_INTEGER || format == GL_RGB_INTEGER || format == GL_RGBA_INTEGER;
}

// The format and type that a read buffer of internal format I is read in
// without conversion; false when there is none.
bool implementationPair(IGlesContext& context, bool known, GLenum internalformat, GLenum& format, GLenum& type)
{
    // Without a known internal format the outputs are left untouched, so the caller must set them
    // beforehand.
    if (!known) {
        VORN_REPORT(ERROR, context, 0x2450, MEDIUM, "GLES: (%s %i) Could not get internalformat for AP!",
                    "_get_ap_supported_format_type", __LINE__);
        return false;
    }
    // The classes do not overlap: the usual one, normalized fixed point,
    // is asked first.
    if (_shared_is_sized_internalformat_unsigned_normalized_fixed_point(internalformat) ||
        _shared_is_sized_internalformat_signed_normalized_fixed_point(internalformat)) {
        // Every normalized format maps to this one pair, whatever its own width; GL_RGB10_A2 gets
        // its additional packed pair from the caller.
        format = GL_RGBA;
        type = GL_UNSIGNED_BYTE;
    } else if (_shared_is_sized_internalformat_signed_integer(internalformat)) {
        format = GL_RGBA_INTEGER;
        type = GL_INT;
    } else if (_shared_is_sized_internalformat_unsigned_integer(internalformat)) {
        format = GL_RGBA_INTEGER;
        type = GL_UNSIGNED_INT;
    } else {
        // Floating-point formats are listed one by one, and all of them are read as four floats,
        // even those with fewer components.
        switch (internalformat) {
        case GL_R16F: case GL_RG16F: case GL_RGBA16F: case GL_R32F: case GL_RG32F: case GL_RGBA32F:
        case GL_R11F_G11F_B10F:
            format = GL_RGBA;
            type = GL_FLOAT;
            break;
        default:
            // An unsized read buffer is the application's right: it only has
            // no pair of its own, and the standard pair is read instead.
            VORN_REPORT(INFO, context, 0x2451, MEDIUM,
                        "GLES: (%s %i) Internal format [%d] has not been recognized - it most likely is not sized!",
                        "_get_ap_supported_format_type", __LINE__, int(internalformat));
            return false;
        }
    }
    return true;
}

// The formats and types that a read accepts in each version: switches, as
// a read checks both on every call.
bool es2Format(GLenum format)
{
    switch (format) {
    case GL_ALPHA: case GL_RGB: case GL_RGBA: case GL_BGRA_EXT: case GL_RED: case GL_RG:
        return true;
    default:
        return false;
    }
}

// Passing here is not enough: es2PairFits still has to accept the type together with the format.
// GL_UNSIGNED_SHORT_5_6_5 is listed, for instance, but fits GL_RGB alone.
bool es2Type(GLenum type)
{
    switch (type) {
    case GL_UNSIGNED_BYTE: case GL_UNSIGNED_SHORT_5_6_5: case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1: case GL_UNSIGNED_SHORT_4_4_4_4_REV_EXT: case GL_UNSIGNED_SHORT_1_5_5_5_REV_EXT:
        return true;
    default:
        return false;
    }
}

// Beyond the GLES2.0 list this takes the luminance formats and the integer ones, which readPixels
// also compares with the kind of the attached image.
bool es3Format(GLenum format)
{
    switch (format) {
    case GL_ALPHA: case GL_RGB: case GL_RGBA: case GL_LUMINANCE: case GL_LUMINANCE_ALPHA: case GL_RED:
    case GL_RED_INTEGER: case GL_RG: case GL_RG_INTEGER: case GL_RGB_INTEGER: case GL_RGBA_INTEGER: case GL_BGRA_EXT:
        return true;
    default:
        return false;
    }
}

bool es3Type(GLenum type)
{
    switch (type) {
    case GL_UNSIGNED_BYTE: case GL_INT: case GL_UNSIGNED_INT: case GL_FLOAT: case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV_EXT: case GL_UNSIGNED_SHORT_1_5_5_5_REV_EXT: case GL_UNSIGNED_INT_2_10_10_10_REV:
        return true;
    default:
        return false;
    }
}

// Tests the combination of two values that may each be valid alone. An unlisted format gives true,
// since judging the format itself is left to es2Format.
bool es2PairFits(GLenum format, GLenum type)
{
    switch (format) {
    case GL_ALPHA: case GL_RED: case GL_RG:
        return type == GL_UNSIGNED_BYTE;
    case GL_RGB:
        return type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT_5_6_5;
    case GL_RGBA:
        return type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_5_5_1;
    case GL_BGRA_EXT:
        return type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT_4_4_4_4_REV_EXT ||
               type == GL_UNSIGNED_SHORT_1_5_5_5_REV_EXT;
    default:
        return true;
    }
}

} // namespace

// Counts the bytes from the start of the destination to the end of the last pixel, with the
// skipped rows and pixels included. The last row is not padded. For 3x2 GL_RGB bytes at alignment
// 4, a row's 9 bytes round up to a stride of 12, so the result is 1 * 12 + 9 = 21, not 24.
uint64_t packedImageBytes(const IPixelStoreProperties& pack, GLenum format, GLenum type, GLsizei width, GLsizei height)
{
    // An empty read needs no room, and returning early also keeps negative sizes out of the
    // unsigned sums below.
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const uint64_t pixelBytes = bytesPerPixel(format, type);
    // A row length of 0 means that rows are as long as the read is wide; a set one may be larger
    // than width.
    const uint64_t rowPixels = pack.getPackRowLength() > 0 ? uint64_t(pack.getPackRowLength()) : uint64_t(width);
    // The alignment is raised to at least 1 because the next line divides by it.
    const uint64_t alignment = uint64_t(std::max(pack.getPackAlignment(), 1));
    const uint64_t stride = (rowPixels * pixelBytes + alignment - 1) / alignment * alignment;
    const uint64_t skipRows = uint64_t(std::max(pack.getPackSkipRows(), 0));
    const uint64_t skipPixels = uint64_t(std::max(pack.getPackSkipPixels(), 0));
    // With one skipped row and one skipped pixel, the 3x2 example becomes (1 + 2 - 1) * 12 + (1 +
    // 3) * 3 = 36.
    return (skipRows + uint64_t(height) - 1) * stride + (skipPixels + uint64_t(width)) * pixelBytes;
}

// The order matters here: framebuffer and format checks first, then the pack buffer's bounds, then
// the update of EGL image siblings, then the clipping, and the host state is changed last, right
// around the read.
void readPixels(GLES32ApiInterface* api, IGlesContext& context, ReadCallable read, GLint x, GLint y, GLsizei width,
                GLsizei height, GLenum format, GLenum type, GLvoid* pixels)
{
    // Turns the GLES conformance checks on or off. The pack buffer tests further down ignore it,
    // because the read writes into that buffer's memory through a plain pointer.
    const bool checks = context.getModifiers().shouldExecuteGlReadPixelsApiChecks();
    const bool es2 = context.getType() == CONTEXT_TYPE_GLES20;
    const bool integerFormat = isIntegerFormat(format);
    char text[256];
    if (checks && (width < 0 || height < 0)) {
        std::snprintf(text, sizeof text, "Width (%d) and height(%d) has to be greater than or equal to 0", width,
                      height);
        return refuse(context, GL_INVALID_OPERATION, text, __LINE__);
    }
    IFramebufferObject& framebuffer = *context.getBoundReadFramebuffer();
    const GLenum readBuffer = framebuffer.getReadBuffer();
    if (checks && readBuffer == GL_NONE) {
        return refuse(context, GL_INVALID_OPERATION, "Read buffer for currently bound framebuffer is GL_NONE",
                      __LINE__);
    }
    const bool isDefault = framebuffer.getGLESid() == 0;
    // Stays null for GL_NONE and for a read buffer that the framebuffer has no attachment for, so
    // later uses test it first.
    const IFramebufferAttachmentPoint* point = nullptr;
    if (readBuffer == GL_BACK) {
        // GL_BACK is not an attachment name, so colour attachment 0 is taken for it.
        point = framebuffer.getColorAttachment(0);
    } else if (readBuffer != GL_NONE && framebuffer.hasAttachment(readBuffer)) {
        point = framebuffer.getAttachment(readBuffer);
    }
    // The default framebuffer's colour buffer is the surface's, always there.
    const bool attached = isDefault || (point != nullptr && point->getAttachedObjectType() != GL_NONE);
    if (checks && !attached) {
        // The status decides which error is given: an incomplete framebuffer is reported as such,
        // and only a complete one gets the error for the missing image. GLES2.0 has no separate
        // read target, hence the choice of target.
        if (api->glCheckFramebufferStatus(es2 ? GL_FRAMEBUFFER : GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            return refuse(context, GL_INVALID_FRAMEBUFFER_OPERATION, "Framebuffer is incomplete", __LINE__);
        }
        std::snprintf(text, sizeof text, "Read buffer points to attachment point that has no image attached. [%d]",
                      int(readBuffer));
        return refuse(context, GL_INVALID_OPERATION, text, __LINE__);
    }
    // Integer pixels are not converted to floating point, so an integer format can't go with a
    // floating-point type.
    if (checks && integerFormat &&
        (type == GL_FLOAT || type == GL_HALF_FLOAT || type == GL_UNSIGNED_INT_10F_11F_11F_REV)) {
        std::snprintf(text, sizeof text,
                      "Value of 'format' parameter is integer value (%d) and value of 'type' parameter (%d) is "
                      "incompatible.",
                      int(format), int(type));
        return refuse(context, GL_INVALID_OPERATION, text, __LINE__);
    }
    // Multisampled images can't be read directly; the application has to blit them to a
    // single-sampled framebuffer first.
    if (checks && framebuffer.isComplete() && framebuffer.getNumSamples() > 0) {
        return refuse(context, GL_INVALID_OPERATION,
                      "GL_SAMPLES for current read buffer that is fb-complete is larger than 0 which is not allowed",
                      __LINE__);
    }
    // A renderbuffer's size comes with its format, from the one look at its
    // record below; a texture's is taken after its siblings are updated.
    GLsizei imageWidth = 0;
    GLsizei imageHeight = 0;
    // Tells the clipping step below whether the size is already known or has to be fetched with
    // attachedSize.
    bool sized = false;
    if (!isDefault && point != nullptr && point->getAttachedObjectType() != GL_NONE) {
        GLenum implFormat = 0;
        GLenum implType = 0;
        GLenum internalformat = 0;
        const bool known = attachedFormatAndSize(context, *point, &internalformat, &imageWidth, &imageHeight, &sized);
        // The result is not tested: on failure both outputs keep their 0, which is no listed
        // format or type, so a listed request can then match only the fixed pairs below.
        implementationPair(context, known, internalformat, implFormat, implType);
        const bool rgb10a2 = internalformat == GL_RGB10_A2;
        const bool implInteger = implFormat == GL_RGB_INTEGER || implFormat == GL_RGBA_INTEGER;
        if (integerFormat) {
            if (!_shared_is_texture_internalformat_signed_unsigned_integer(internalformat)) {
                VORN_REPORT(ERROR, context, 0x2452, MEDIUM,
                            "GLES: (%s %i) Cannot read integer data from a non-integer read buffer", FUNCTION,
                            __LINE__);
            }
            if (!implInteger) {
                std::snprintf(text, sizeof text,
                              "Value of 'format' parameter is integer value (%x) and format of color buffer is not "
                              "(%x) - this is not allowed.",
                              format, implFormat);
                refuse(context, GL_INVALID_OPERATION, text, __LINE__);
            }
        } else if (implInteger) {
            std::snprintf(text, sizeof text,
                          "Format of color buffer is integer value (%d) and value of 'format' parameter is not - this "
                          "is not allowed.",
                          int(implFormat), int(format));
            refuse(context, GL_INVALID_OPERATION, text, __LINE__);
        }
        // A read may use the image's own pair or GL_RGBA with GL_UNSIGNED_BYTE, and GL_RGB10_A2
        // also allows its packed type. A GL_RGBA16F image thus takes GL_RGBA with GL_FLOAT or
        // GL_UNSIGNED_BYTE, but not GL_RGB with GL_FLOAT.
        const bool accepted = (format == implFormat && type == implType) ||
                              (format == GL_RGBA && type == GL_UNSIGNED_INT_2_10_10_10_REV && rgb10a2) ||
                              (format == GL_RGBA && type == GL_UNSIGNED_BYTE);
        if (checks && !accepted) {
            std::snprintf(text, sizeof text, "Requested <type, format> pair (0x%x,0x%x) cannot be accepted", type,
                          format);
            return refuse(context, GL_INVALID_OPERATION, text, __LINE__);
        }
    }
    if (checks) {
        const bool formatListed = es2 ? es2Format(format) : es3Format(format);
        const bool typeListed = es2 ? es2Type(type) : es3Type(type);
        const char* version = es2 ? "GLES2.0" : "GLES3.0";
        if (!formatListed) {
            std::snprintf(text, sizeof text, "%s context does not support format [%d]", version, int(format));
            refuse(context, GL_INVALID_ENUM, text, __LINE__);
        }
        if (!typeListed) {
            std::snprintf(text, sizeof text, "%s context does not support type [%d]", version, int(type));
            refuse(context, GL_INVALID_ENUM, text, __LINE__);
        }
        // The return waits until both values have been tested, so that a call with a bad format
        // and a bad type logs both.
        if (!formatListed || !typeListed) {
            return;
        }
    }
    if (es2 && !es2PairFits(format, type)) {
        refuse(context, GL_INVALID_OPERATION, "Requested format & type pair is not supported for GLES2.0 contexts",
               __LINE__);
        if (checks) {
            return;
        }
    }
    // A read into a pack buffer must fit in the buffer's store.
    // The binding keeps the buffer alive: only this thread can change it.
    IBufferObject* const packBuffer = context.findBufferObjectTargetBinding(GL_PIXEL_PACK_BUFFER);
    // With a pack buffer bound, pixels is not an address but a byte offset into that buffer.
    if (packBuffer) {
        const uint64_t bytes = packedImageBytes(context.getPixelStoreProperties(), format, type, width, height);
        const uint64_t offset = reinterpret_cast<uintptr_t>(pixels);
        // The offset is compared first so that the subtraction can't wrap below zero. In a
        // 100-byte buffer a 21-byte image fits at offset 79, while at 80 only 20 bytes are left
        // and the read is refused. Missing memory matters only when there is something to write.
        if (offset > packBuffer->getSize() || bytes > packBuffer->getSize() - offset ||
            (bytes > 0 && packBuffer->getData() == nullptr)) {
            return refuse(context, GL_INVALID_OPERATION, "The pixel pack buffer is too small for the requested read",
                          __LINE__);
        }
        // The offset must be a whole number of the type's units: one
        // component's bytes, or a packed pixel's.
        if (offset % bytesPerPixel(GL_RED, type) != 0) {
            return refuse(context, GL_INVALID_OPERATION,
                          "There is a buffer bound to GL_PIXEL_PACK_BUFFER and data (which is an offset into the "
                          "buffer if a buffer is bound) is not evenly divisible by the number of machine units needed "
                          "to store in memory the corresponding GL data type",
                          __LINE__);
        }
    }
    mrtt_do_a_read_pixels_call_resolve_check(context);
    // The attached texture, taken once for both looks below.
    const std::shared_ptr<ITextureObject> attachedTexture =
        point != nullptr && point->getAttachedObjectType() == GL_TEXTURE ? point->getAttachedTexture() : nullptr;
    // A sibling of an EGL image shows the picture written last before it is read.
    if (attachedTexture && attachedTexture->getEGLImageAttachedTo() &&
        !attachedTexture->getEGLImageAttachedTo()->updateSiblings(context, 0)) {
        VORN_REPORT(ERROR, context, 0x2180, MEDIUM, "GLES: (%s %i) Could not update IEGLImage siblings", "readPixels",
                    __LINE__);
    }
    if (!es2 && attachedTexture) {
        const ITextureObject* texture = attachedTexture.get();
        const GLuint base = texture->getParameters().getTextureBaseLevel();
        // Guards the level lookup below, as the base level is a parameter that may lie beyond the
        // levels the texture has.
        if (base < texture->getNumMipLevels()) {
            // A cube map keeps its levels per face, so the attached face is asked for instead of
            // the texture's own target.
            const GLenum target = texture->getTextureTarget() == GL_TEXTURE_CUBE_MAP ? point->getTextureCubeMapFace()
                                                                                      : texture->getTextureTarget();
            const IMipmapProperties& level = texture->getMipLevelByTarget(target, base);
            const GLenum f = level.getFormat();
            const GLenum i = level.getInternalFormat();
            const bool compressed = _shared_is_eac_etc2_internalformat(i) || _shared_is_astc_internalformat(i);
            // Compressed images are limited to these plain byte reads when the checks are on.
            const bool plain = (format == GL_RED || format == GL_RG || format == GL_RGB || format == GL_RGBA) &&
                               type == GL_UNSIGNED_BYTE;
            if (checks && f != 0 && f != GL_DEPTH_COMPONENT && f != GL_DEPTH_STENCIL && compressed && !plain) {
                std::snprintf(text, sizeof text,
                              "Requested <type, format> pair (%#x,%#x) cannot be accepted for target internalformat:%#x",
                              type, format, i);
                return refuse(context, GL_INVALID_OPERATION, text, __LINE__);
            }
        }
    }
    // The desktop driver gets only what overlaps the read image: a rectangle
    // wholly outside it reads nothing (its pixels are undefined and stay as
    // they were), and a far edge beyond the largest GLint is cut at the
    // image's edge, where the driver's own sums would wrap around.
    if (isDefault) {
        // Without a system framebuffer the size stays 0, which turns the clipping below off.
        if (const ISystemFBO* surface = context.getSystemFBO()) {
            imageWidth = GLsizei(surface->getWidth());
            imageHeight = GLsizei(surface->getHeight());
        }
    } else if (point != nullptr && !sized) {
        attachedSize(context, point, &imageWidth, &imageHeight);
    }
    GLsizei readWidth = width;
    GLsizei readHeight = height;
    bool widerRows = false;
    // An unknown image size or an empty request skips the clipping and is passed on as asked.
    if (imageWidth > 0 && imageHeight > 0 && width > 0 && height > 0) {
        // Summed in 64 bits, since x + width can exceed the largest GLint. A read with x = -5 and
        // width = 5 gives right = 0 and so touches no column of the image.
        const int64_t right = int64_t(x) + width;
        const int64_t top = int64_t(y) + height;
        if (x >= imageWidth || y >= imageHeight || right <= 0 || top <= 0) {
            return;
        }
        if (top > INT32_MAX) {
            // Only a sum beyond INT32_MAX is cut; smaller overhangs are left to the driver. Such a
            // sum needs y > 0, and y < imageHeight was tested above, so at least one row remains.
            readHeight = imageHeight - y;
        }
        if (right > INT32_MAX) {
            // For an image 100 wide, x = 10 with width = 2147483647 leaves 90 columns to read.
            readWidth = imageWidth - x;
            // The rows keep the length the application asked for.
            widerRows = context.getPixelStoreProperties().getPackRowLength() == 0;
        }
    }
    // The proxy only for the pack state and pack buffer calls around the read.
    GLApiInterface* const gl = packBuffer || widerRows ? context.glProxy() : nullptr;
    void* destination = pixels;
    if (packBuffer) {
        // While a pack buffer is bound, the driver would take destination as an offset, so the
        // buffer is unbound to make it a real address in the buffer object's memory.
        gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        destination = packBuffer->getData() + reinterpret_cast<uintptr_t>(pixels);
    }
    if (widerRows) {
        // With row length 0 the driver would pack rows by the reduced width and put every row
        // after the first in the wrong place.
        gl->glPixelStorei(GL_PACK_ROW_LENGTH, width);
    }
    read(x, y, readWidth, readHeight, format, type, destination);
    if (widerRows) {
        // Zero is the value to restore, as widerRows is set only when the application's row length
        // was 0.
        gl->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    if (packBuffer) {
        // The buffer is bound again before the upload, because glBufferData works on the bound
        // target; this also restores the binding the application expects.
        gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer->getGlId());
        // The whole store is sent, not just the rows read, so bytes outside the image keep the
        // contents held in the buffer object's memory.
        gl->glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(packBuffer->getSize()), packBuffer->getData(),
                         packBuffer->getUsage());
    }
}

} // namespace gles
