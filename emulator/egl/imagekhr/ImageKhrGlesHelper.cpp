/*
 * Copies pixels between textures and renderbuffers by blitting between two temporary framebuffers,
 * and gives clone targets fresh storage before filling them the same way. Calls come in through
 * the process-wide helper or cloneEGLImagePicture(), pass through setupCloneDestination() when the
 * target needs storage, and end in doBlitSource(). Storage is created with the context's OpenGL ES
 * entry points and names, while the blit talks to the desktop function proxy with host names. Both
 * stages run under a PendingErrorKeeper, so a GL failure in them comes back as a false result and
 * not as an error the application can read.
 */
#include "egl/imagekhr/ImageKhrGlesHelper.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/LoggingManager.h"
#include "gles/Shared.h"
#include "gles3x_proxy/GLES32ApiInterface.h"

#include <GLES2/gl2ext.h>

#include <map>
#include <mutex>
#include <utility>

namespace egl {
namespace imagekhr {

// The application's pending error is popped into m_saved at construction, so a keeper has to exist
// before the first call whose errors it is meant to catch.
PendingErrorKeeper::PendingErrorKeeper(gles::IGlesContext& context)
    : m_context(context), m_saved(context.getErrorStack().popCallResult())
{
}

PendingErrorKeeper::~PendingErrorKeeper()
{
    // Drops what the guarded calls left behind since the last take(), so that it cannot pass for
    // an application error.
    m_context.getErrorStack().popCallResult();
    // A saved error, say GL_INVALID_ENUM, goes back only after the discard above; in the other
    // order the discard would pop the application's own error.
    if (m_saved != GL_NO_ERROR) {
        m_context.getErrorStack().addCallResult(m_saved, false);
    }
}

// Popping makes a check cover just the calls since the previous one, which is how doBlitSource()
// tells a failed draw attachment from a failed read attachment or a failed blit.
GLenum PendingErrorKeeper::take() { return m_context.getErrorStack().popCallResult(); }

namespace {

// Internal format to (format, type): the sized format renderbuffer storage
// takes for an image whose own internal format is unsized.
const std::map<GLenum, std::pair<GLenum, GLenum>>& internalFormatTypeMap()
{
    // Built on first use, once even when several threads arrive together, and constant from then
    // on. The map sorts its rows by enum value, so the scan in renderbufferStorageFormat() sees
    // them in that order and not in the order written here.
    static const std::map<GLenum, std::pair<GLenum, GLenum>> map = {
        {GL_DEPTH_COMPONENT, {GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}},
        {GL_RED, {GL_RED, GL_UNSIGNED_BYTE}},
        {GL_ALPHA, {GL_ALPHA, GL_UNSIGNED_BYTE}},
        {GL_RGB, {GL_RGB, GL_UNSIGNED_BYTE}},
        {GL_RGBA, {GL_RGBA, GL_UNSIGNED_BYTE}},
        {GL_LUMINANCE, {GL_LUMINANCE, GL_UNSIGNED_BYTE}},
        {GL_LUMINANCE_ALPHA, {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}},
        {GL_ALPHA8_EXT, {GL_ALPHA, GL_UNSIGNED_BYTE}},
        {GL_LUMINANCE8_EXT, {GL_LUMINANCE, GL_UNSIGNED_BYTE}},
        {GL_LUMINANCE8_ALPHA8_EXT, {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}},
        {GL_RGB8, {GL_RGB, GL_UNSIGNED_BYTE}},
        {GL_RGB10_EXT, {GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV}},
        {GL_RGBA4, {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}},
        {GL_RGB5_A1, {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}},
        {GL_RGBA8, {GL_RGBA, GL_UNSIGNED_BYTE}},
        {GL_RGB10_A2, {GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}},
        {GL_BGRA_EXT, {GL_BGRA_EXT, GL_UNSIGNED_BYTE}},
        {GL_DEPTH_COMPONENT16, {GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}},
        {GL_DEPTH_COMPONENT24, {GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}},
        {GL_DEPTH_COMPONENT32_OES, {GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}},
        {GL_RG, {GL_RG, GL_UNSIGNED_BYTE}},
        {GL_R8, {GL_RED, GL_UNSIGNED_BYTE}},
        {GL_RG8, {GL_RG, GL_UNSIGNED_BYTE}},
        {GL_R16F, {GL_RED, GL_HALF_FLOAT}},
        {GL_R32F, {GL_RED, GL_FLOAT}},
        {GL_RG16F, {GL_RG, GL_HALF_FLOAT}},
        {GL_RG32F, {GL_RG, GL_FLOAT}},
        {GL_R8I, {GL_RED_INTEGER, GL_BYTE}},
        {GL_R8UI, {GL_RED_INTEGER, GL_UNSIGNED_BYTE}},
        {GL_R16I, {GL_RED_INTEGER, GL_SHORT}},
        {GL_R16UI, {GL_RED_INTEGER, GL_UNSIGNED_SHORT}},
        {GL_R32I, {GL_RED_INTEGER, GL_INT}},
        {GL_R32UI, {GL_RED_INTEGER, GL_UNSIGNED_INT}},
        {GL_RG8I, {GL_RG_INTEGER, GL_BYTE}},
        {GL_RG8UI, {GL_RG_INTEGER, GL_UNSIGNED_BYTE}},
        {GL_RG16I, {GL_RG_INTEGER, GL_SHORT}},
        {GL_RG16UI, {GL_RG_INTEGER, GL_UNSIGNED_SHORT}},
        {GL_RG32I, {GL_RG_INTEGER, GL_INT}},
        {GL_RG32UI, {GL_RG_INTEGER, GL_UNSIGNED_INT}},
        {GL_RGBA32F, {GL_RGBA, GL_FLOAT}},
        {GL_RGB32F, {GL_RGB, GL_FLOAT}},
        {GL_ALPHA32F_EXT, {GL_ALPHA, GL_FLOAT}},
        {GL_LUMINANCE32F_EXT, {GL_LUMINANCE, GL_FLOAT}},
        {GL_LUMINANCE_ALPHA32F_EXT, {GL_LUMINANCE, GL_FLOAT}},
        {GL_RGBA16F, {GL_RGBA, GL_HALF_FLOAT}},
        {GL_RGB16F, {GL_RGB, GL_HALF_FLOAT}},
        {GL_DEPTH24_STENCIL8, {GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}},
        {GL_R11F_G11F_B10F, {GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV}},
        {GL_RGB9_E5, {GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV}},
        {GL_SRGB8, {GL_RGB, GL_UNSIGNED_BYTE}},
        {GL_SRGB_ALPHA_EXT, {GL_RGBA, GL_FLOAT}},
        {GL_SRGB8_ALPHA8, {GL_RGBA, GL_UNSIGNED_BYTE}},
        {GL_DEPTH_COMPONENT32F, {GL_DEPTH_COMPONENT, GL_FLOAT}},
        {GL_DEPTH32F_STENCIL8, {GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV}},
        {GL_RGB565, {GL_RGB, GL_UNSIGNED_SHORT_5_6_5}},
        {GL_RGBA32UI, {GL_RGBA_INTEGER, GL_UNSIGNED_INT}},
        {GL_RGB32UI, {GL_RGB_INTEGER, GL_UNSIGNED_INT}},
        {GL_RGBA16UI, {GL_RGBA_INTEGER, GL_UNSIGNED_SHORT}},
        {GL_RGB16UI, {GL_RGB_INTEGER, GL_UNSIGNED_SHORT}},
        {GL_RGBA8UI, {GL_RGBA_INTEGER, GL_UNSIGNED_BYTE}},
        {GL_RGB8UI, {GL_RGB_INTEGER, GL_UNSIGNED_BYTE}},
        {GL_RGBA32I, {GL_RGBA_INTEGER, GL_INT}},
        {GL_RGB32I, {GL_RGB_INTEGER, GL_INT}},
        {GL_RGBA16I, {GL_RGBA_INTEGER, GL_SHORT}},
        {GL_RGB16I, {GL_RGB_INTEGER, GL_SHORT}},
        {GL_RGBA8I, {GL_RGBA_INTEGER, GL_BYTE}},
        {GL_RGB8I, {GL_RGB_INTEGER, GL_BYTE}},
        {GL_R8_SNORM, {GL_RED, GL_BYTE}},
        {GL_RG8_SNORM, {GL_RG, GL_BYTE}},
        {GL_RGB8_SNORM, {GL_RGB, GL_BYTE}},
        {GL_RGBA8_SNORM, {GL_RGBA, GL_BYTE}},
        {GL_RGB10_A2UI, {GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV}},
        {GL_BGRA8_EXT, {GL_BGRA_EXT, GL_UNSIGNED_BYTE}},
    };
    return map;
}

// Renderbuffer storage takes sized formats, while an image made from a texture may carry an
// unsized one such as GL_RGBA. A sized format is returned unchanged; an unsized one is resolved
// through its format and type. For example GL_RGBA with GL_RGBA and GL_UNSIGNED_SHORT_4_4_4_4
// becomes GL_RGBA4, the one row with that pair.
GLenum renderbufferStorageFormat(GLenum internalFormat, GLenum format, GLenum type)
{
    if (::_shared_is_sized_internalformat(internalFormat)) {
        return internalFormat;
    }
    // The first match in ascending enum order wins, which matters where rows share a pair: GL_RGBA
    // with GL_UNSIGNED_BYTE fits both GL_RGBA8 (0x8058) and GL_SRGB8_ALPHA8 (0x8C43), and the
    // linear format is met first.
    for (const auto& row : internalFormatTypeMap()) {
        // The row's own format is tested for being sized too, because unsized formats such as
        // GL_RGB have rows that carry the same pairs as their sized relatives.
        if (row.first != internalFormat && ::_shared_is_sized_internalformat(row.first) &&
            row.second == std::make_pair(format, type)) {
            return row.first;
        }
    }
    // With no fitting row the unsized format is passed on; if the storage call rejects it, the
    // caller finds the GL error and gives up the clone.
    return internalFormat;
}

// Turns a texture's bind target into the image target that glTexImage2D and a framebuffer
// attachment take. A cube map has six images, so one face must be chosen: an image taken from
// GL_TEXTURE_CUBE_MAP_POSITIVE_Y is cloned into that same face.
GLenum detailedTarget(GLenum targetTarget, GLenum sourceTarget)
{
    if (targetTarget == GL_TEXTURE_2D) {
        return GL_TEXTURE_2D;
    }
    // The six face enums are consecutive, 0x8515 to 0x851A, so a range check covers them.
    if (sourceTarget >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && sourceTarget <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z) {
        return sourceTarget;
    }
    // Reached when a cube map is to receive a picture whose source has no face, such as a
    // renderbuffer or a 2D texture.
    return GL_TEXTURE_CUBE_MAP_NEGATIVE_X;
}

// A renderbuffer has neither face nor level, so those parameters stay unnamed; they exist to let
// doBlitSource() call both overloads alike. The host name is used because gl is the desktop proxy.
void attach(gles::IGlesContext&, GLApiInterface& gl, GLenum framebufferTarget,
            const gles::IRenderbufferObject& renderbuffer, GLenum, GLuint)
{
    gl.glFramebufferRenderbuffer(framebufferTarget, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer.getGlId());
}

// The host name comes from the backend for the calling context, and target picks the face or 2D
// image to attach. The borrowed pointer has an empty deleter, so ownership stays with the caller
// and the pointer must not be kept beyond this call.
void attach(gles::IGlesContext& context, GLApiInterface& gl, GLenum framebufferTarget,
            const gles::ITextureObject& texture, GLenum target, GLuint level)
{
    // The backend wants a shared pointer; the texture outlives the call.
    const std::shared_ptr<const gles::ITextureObject> borrowed(&texture, [](const gles::ITextureObject*) {});
    gl.glFramebufferTexture2D(framebufferTarget, GL_COLOR_ATTACHMENT0, target,
                              gles::hostBackendTextureGLid(context, borrowed), GLint(level));
}

// The copy runs on desktop framebuffers of the calling context made for it
// and deleted afterwards: framebuffer names of the image's creating context
// mean nothing, or another framebuffer, in the calling one.
template <class Source, class Destination>
bool doBlitSource(gles::IGlesContext& context, const Source& source, GLenum sourceTarget, GLuint sourceLevel,
                  const Destination& destination, GLenum destinationTarget, GLuint destinationLevel, GLuint width,
                  GLuint height)
{
    // Created before the first GL call and destroyed after the last, so errors from the restoring
    // and deleting at the end are swallowed as well.
    PendingErrorKeeper keeper(context);
    auto gl = context.getGLFunctionProxy();
    GLint drawBinding = 0;
    GLint readBinding = 0;
    // Draw and read bindings are separate state, so both are saved here and both are put back on
    // success and failure alike.
    gl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    gl->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    // If no names can be generated these stay 0, a name glDeleteFramebuffers silently ignores, so
    // the cleanup needs no condition.
    GLuint framebuffers[2] = {0, 0};
    gl->glGenFramebuffers(2, framebuffers);
    bool ok = keeper.take() == GL_NO_ERROR;
    if (ok) {
        // Index 0 is the draw side and takes the destination, index 1 is the read side and takes
        // the source; exchanging them would copy the picture the wrong way.
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[0]);
        attach(context, *gl, GL_DRAW_FRAMEBUFFER, destination, destinationTarget, destinationLevel);
        if (keeper.take() != GL_NO_ERROR) {
            VORN_DEBUG(LOG_EGL, "WARNING: Could not configure draw framebuffer id");
            ok = false;
        }
    }
    if (ok) {
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[1]);
        attach(context, *gl, GL_READ_FRAMEBUFFER, source, sourceTarget, sourceLevel);
        if (keeper.take() != GL_NO_ERROR) {
            VORN_DEBUG(LOG_EGL, "WARNING: Could not configure read framebuffer id");
            ok = false;
        }
    }
    if (ok) {
        // The scissor box also clips blits, so a box set by the application would leave part of
        // the destination uncopied.
        const bool scissor = gl->glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
        if (scissor) {
            gl->glDisable(GL_SCISSOR_TEST);
        }
        // Both rectangles are equal, so a 64x32 picture is copied pixel for pixel and GL_LINEAR
        // has nothing to filter. Only color is transferred, which matches the single color
        // attachment made by attach().
        gl->glBlitFramebuffer(0, 0, GLint(width), GLint(height), 0, 0, GLint(width), GLint(height),
                              GL_COLOR_BUFFER_BIT, GL_LINEAR);
        if (keeper.take() != GL_NO_ERROR) {
            VORN_DEBUG(LOG_EGL, "WARNING: Blitting operation failed");
            VORN_DEBUG(LOG_EGL, "WARNING: Could not perform blit");
            ok = false;
        }
        // Runs after a failed blit too, since the application's scissor state must not depend on
        // the outcome.
        if (scissor) {
            gl->glEnable(GL_SCISSOR_TEST);
        }
    }
    // The old framebuffers are bound again before the temporary ones are deleted, because deleting
    // a bound framebuffer resets its binding to 0.
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawBinding));
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readBinding));
    gl->glDeleteFramebuffers(2, framebuffers);
    return ok;
}

// Fresh storage for a renderbuffer target, then the picture.
template <class Source>
bool setupCloneDestination(gles::IGlesContext& context, const Source& source, GLenum sourceTarget, GLuint sourceLevel,
                           GLenum format, GLenum type, GLenum internalFormat, GLuint width, GLuint height,
                           const gles::IRenderbufferObject& target)
{
    {
        // The block ends this keeper before the blit begins. The application's error is back in
        // place by then, and the blit's own keeper saves it again.
        PendingErrorKeeper keeper(context);
        auto& api = context.getGlesApi();
        const auto previous = context.getBoundRenderbuffer();
        api.glBindRenderbuffer(GL_RENDERBUFFER, target.getGlesId());
        api.glRenderbufferStorage(GL_RENDERBUFFER, renderbufferStorageFormat(internalFormat, format, type),
                                  GLsizei(width), GLsizei(height));
        // Restored ahead of the error check so that the early return leaves the application's
        // binding in place too; no earlier renderbuffer means name 0.
        api.glBindRenderbuffer(GL_RENDERBUFFER, previous ? previous->getGlesId() : 0);
        if (keeper.take() != GL_NO_ERROR) {
            VORN_DEBUG(LOG_EGL, "WARNING: Error setting up framebuffer.");
            return false;
        }
    }
    return IImageKHRGLESHelper::instance()->blitSource(context, source, sourceTarget, sourceLevel, target,
                                                        GL_RENDERBUFFER, 0, width, height);
}

// Fresh storage for a texture target, then the picture.
template <class Source>
bool setupCloneDestination(gles::IGlesContext& context, const Source& source, GLenum sourceTarget, GLuint sourceLevel,
                           GLenum format, GLenum type, GLenum internalFormat, GLuint width, GLuint height,
                           const gles::ITextureObject& target)
{
    // For a cube map these two differ: binding and parameters take GL_TEXTURE_CUBE_MAP, while
    // storage and attachment take a single face.
    const GLenum targetTarget = target.getTextureTarget();
    const GLenum imageTarget = detailedTarget(targetTarget, sourceTarget);
    {
        PendingErrorKeeper keeper(context);
        auto& api = context.getGlesApi();
        const unsigned unit = context.getActiveTextureUnitIndex();
        auto& unitData = context.getTextureUnitData(unit);
        const auto previous = targetTarget == GL_TEXTURE_CUBE_MAP ? nullptr : unitData.getBoundTexture2D();
        api.glBindTexture(targetTarget, target.getGLESid());
        // The default minification filter expects mipmaps. Only level 0 is allocated here, so with
        // the default the texture would be incomplete when sampled.
        api.glTexParameteri(targetTarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        // The null pointer allocates the level without uploading; the blit below supplies the
        // pixels.
        api.glTexImage2D(imageTarget, 0, GLint(internalFormat), GLsizei(width), GLsizei(height), 0, format, type,
                         nullptr);
        if (targetTarget == GL_TEXTURE_2D) {
            api.glBindTexture(GL_TEXTURE_2D, previous ? previous->getGLESid() : 0);
        }
        if (keeper.take() != GL_NO_ERROR) {
            VORN_DEBUG(LOG_EGL, "WARNING: Error setting up framebuffer.");
            return false;
        }
    }
    // The picture lands in level 0 whatever level it came from: an image of the 64x64 level 2 of a
    // 256x256 texture becomes a 64x64 level 0 in the clone.
    return IImageKHRGLESHelper::instance()->blitSource(context, source, sourceTarget, sourceLevel, target, imageTarget,
                                                        0, width, height);
}

// Feeds the image's recorded format, type and size to the setupCloneDestination() overload that
// fits Target. GL_RENDERBUFFER cannot name an image of a texture, so a texture source is then read
// as GL_TEXTURE_2D.
template <class Target>
bool cloneFromTexture(gles::IGlesContext& context, const IImageKHRInstance& image, const gles::ITextureObject& source,
                      const Target& target)
{
    // One picture: the image's own level, face and size.
    const GLenum sourceTarget = image.getSourceTarget() == GL_RENDERBUFFER ? GL_TEXTURE_2D : image.getSourceTarget();
    return setupCloneDestination(context, source, sourceTarget, image.getSourceMipmapLevel(), image.getSourceFormat(),
                                 image.getSourceType(), image.getSourceInternalFormat(), image.getSourceWidth(),
                                 image.getSourceHeight(), target);
}

// The result says whether the texture may be a clone target, and nothingToDo whether it can be
// left as it is. An external texture gives true with the flag set, 2D and cube map textures true
// with it clear, and another target such as GL_TEXTURE_3D gives false.
bool isCloneableTextureTarget(const gles::ITextureObject& target, bool& nothingToDo)
{
    nothingToDo = target.getTextureTarget() == GL_TEXTURE_EXTERNAL_OES;
    return nothingToDo || target.getTextureTarget() == GL_TEXTURE_2D || target.getTextureTarget() == GL_TEXTURE_CUBE_MAP;
}

// Bridges the virtual overloads to the function templates above, as virtual functions cannot be
// templates themselves. It holds no state; the context to work in arrives with each call, so one
// instance is enough.
class ImageKHRGLESHelper : public virtual IImageKHRGLESHelper {
public:
    // The four blitSource() overloads differ only in object types, from which the template picks
    // the matching attach() for each side.
    bool blitSource(gles::IGlesContext& context, const gles::IRenderbufferObject& source, GLenum sourceTarget,
                    GLuint sourceLevel, const gles::IRenderbufferObject& destination, GLenum destinationTarget,
                    GLuint destinationLevel, GLuint width, GLuint height) override
    {
        return doBlitSource(context, source, sourceTarget, sourceLevel, destination, destinationTarget,
                            destinationLevel, width, height);
    }
    bool blitSource(gles::IGlesContext& context, const gles::IRenderbufferObject& source, GLenum sourceTarget,
                    GLuint sourceLevel, const gles::ITextureObject& destination, GLenum destinationTarget,
                    GLuint destinationLevel, GLuint width, GLuint height) override
    {
        return doBlitSource(context, source, sourceTarget, sourceLevel, destination, destinationTarget,
                            destinationLevel, width, height);
    }
    bool blitSource(gles::IGlesContext& context, const gles::ITextureObject& source, GLenum sourceTarget,
                    GLuint sourceLevel, const gles::IRenderbufferObject& destination, GLenum destinationTarget,
                    GLuint destinationLevel, GLuint width, GLuint height) override
    {
        return doBlitSource(context, source, sourceTarget, sourceLevel, destination, destinationTarget,
                            destinationLevel, width, height);
    }
    bool blitSource(gles::IGlesContext& context, const gles::ITextureObject& source, GLenum sourceTarget,
                    GLuint sourceLevel, const gles::ITextureObject& destination, GLenum destinationTarget,
                    GLuint destinationLevel, GLuint width, GLuint height) override
    {
        return doBlitSource(context, source, sourceTarget, sourceLevel, destination, destinationTarget,
                            destinationLevel, width, height);
    }
    // A renderbuffer source has a single image, so GL_RENDERBUFFER and level 0 are passed and the
    // image's own target and level are not consulted.
    bool cloneEGLImageSource(gles::IGlesContext& context, const IImageKHRInstance& image,
                             const gles::IRenderbufferObject& source, const gles::IRenderbufferObject& target) override
    {
        return setupCloneDestination(context, source, GL_RENDERBUFFER, 0, image.getSourceFormat(),
                                     image.getSourceType(), image.getSourceInternalFormat(), image.getSourceWidth(),
                                     image.getSourceHeight(), target);
    }
    bool cloneEGLImageSource(gles::IGlesContext& context, const IImageKHRInstance& image,
                             const gles::IRenderbufferObject& source, const gles::ITextureObject& target) override
    {
        bool nothingToDo = false;
        if (!isCloneableTextureTarget(target, nothingToDo)) {
            return false;
        }
        // The short circuit lets an external texture succeed without new storage or a blit.
        return nothingToDo || setupCloneDestination(context, source, GL_RENDERBUFFER, 0, image.getSourceFormat(),
                                                    image.getSourceType(), image.getSourceInternalFormat(),
                                                    image.getSourceWidth(), image.getSourceHeight(), target);
    }
    bool cloneEGLImageSource(gles::IGlesContext& context, const IImageKHRInstance& image,
                             const gles::ITextureObject& source, const gles::IRenderbufferObject& target) override
    {
        // A renderbuffer has no texture target to vet, so the clone starts directly.
        return cloneFromTexture(context, image, source, target);
    }
    bool cloneEGLImageSource(gles::IGlesContext& context, const IImageKHRInstance& image,
                             const gles::ITextureObject& source, const gles::ITextureObject& target) override
    {
        bool nothingToDo = false;
        if (!isCloneableTextureTarget(target, nothingToDo)) {
            return false;
        }
        return nothingToDo || cloneFromTexture(context, image, source, target);
    }
};

} // namespace

// The pixels come from the given picture, but format, type and size still come from the image.
// ImageKHRInstance::clone() uses this with its private copy once the source has been deleted.
bool cloneEGLImagePicture(gles::IGlesContext& context, const IImageKHRInstance& image,
                          const gles::ITextureObject& picture, GLenum pictureTarget, GLuint pictureLevel,
                          const gles::IRenderbufferObject& target)
{
    return setupCloneDestination(context, picture, pictureTarget, pictureLevel, image.getSourceFormat(),
                                 image.getSourceType(), image.getSourceInternalFormat(), image.getSourceWidth(),
                                 image.getSourceHeight(), target);
}

// Applies the same target check as the helper's texture overloads, so an unsupported target is
// refused before any GL call is made.
bool cloneEGLImagePicture(gles::IGlesContext& context, const IImageKHRInstance& image,
                          const gles::ITextureObject& picture, GLenum pictureTarget, GLuint pictureLevel,
                          const gles::ITextureObject& target)
{
    bool nothingToDo = false;
    if (!isCloneableTextureTarget(target, nothingToDo)) {
        return false;
    }
    return nothingToDo || setupCloneDestination(context, picture, pictureTarget, pictureLevel, image.getSourceFormat(),
                                                image.getSourceType(), image.getSourceInternalFormat(),
                                                image.getSourceWidth(), image.getSourceHeight(), target);
}

} // namespace imagekhr
} // namespace egl

// Owns the helper. It is filled by the first call of instance(), so reading it directly before
// that yields null.
__attribute__((visibility("default"))) std::unique_ptr<egl::imagekhr::IImageKHRGLESHelper> eglImageKHRGLESHelperInstance;

namespace egl {
namespace imagekhr {

IImageKHRGLESHelper* IImageKHRGLESHelper::instance()
{
    // Threads racing for the first call build one helper, and the losers wait until it is ready.
    // The returned pointer stays owned by the global above and must not be deleted by callers.
    static std::once_flag once;
    std::call_once(once, [] { eglImageKHRGLESHelperInstance.reset(new ImageKHRGLESHelper); });
    return eglImageKHRGLESHelperInstance.get();
}

} // namespace imagekhr
} // namespace egl
