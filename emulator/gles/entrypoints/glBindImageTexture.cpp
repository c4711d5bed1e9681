/*
 * Validates an image unit binding, records it in the context under the ES texture name and passes
 * it to the desktop GL under the desktop name. Each failed check records an error and returns
 * before the unit's record or its desktop binding is touched. Texture 0 skips the texture checks
 * and goes down as desktop name 0, which clears the unit.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ITextureObject.h"
#include "gles/entrypoints/Es31Shared.h"

#include <algorithm>
#include <vector>

namespace gles {

namespace {

// A format outside this list, such as GL_RGB8, is refused with GL_INVALID_VALUE before the desktop
// GL sees it.
const GLenum validFormatList[] = {
    GL_RGBA32F, GL_RGBA16F, GL_R32F,   GL_RGBA32UI, GL_RGBA16UI, GL_RGBA8UI,    GL_R32UI,
    GL_RGBA32I, GL_RGBA16I, GL_RGBA8I, GL_R32I,     GL_RGBA8,    GL_RGBA8_SNORM,
};

} // namespace

// The image formats of OpenGL ES 3.1 image units.
const std::vector<GLenum> validFormats(std::begin(validFormatList), std::end(validFormatList));

void GLES32Api::glBindImageTexture(GLuint unit, GLuint texture, GLint level, GLboolean layered, GLint layer,
                                   GLenum access, GLenum format)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glBindImageTexture(unit=[%d] texture=[%d] level=[%d] layered=[%d] layer=[%d] "
               "access=[%d] format=[%d])",
               __func__, __LINE__, int(unit), int(texture), level, int(layered), layer, int(access), int(format));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2364, __func__,
                    "glBindImageTexture is unsupported for contexts older than GLES3.1");
        return;
    }
    if (std::find(validFormats.begin(), validFormats.end(), format) == validFormats.end()) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2658, __func__,
                    "One of invalid format used in call to glBindImageTexture.");
        return;
    }
    // The layer is tested whatever layered says, so a layered bind with layer -1 is refused as
    // well.
    if (level < 0 || layer < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2613, __func__, "Negative level value passed to glBindImageTexture.");
        return;
    }
    const GLint limit = m_context.getImplementationDependentConstants().getMaxImageUnits();
    // The limit is tested first because a negative one would turn into a huge number when cast to
    // GLuint. With a limit of 4, unit 3 is the last one accepted.
    if (limit <= 0 || unit >= GLuint(limit)) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2363, __func__,
                    "glBindImageTexture called with unit value greater than max allowed %d.", limit);
        return;
    }
    std::shared_ptr<ISharedContext> shared = m_context.getSharedContext();
    GLuint desktopTexture = 0;
    if (texture != 0) {
        auto object = shared->getTextureObject(texture);
        if (!object) {
            VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2556, __func__,
                        "Internal texture object not found for texture name of %d.", int(texture));
            return;
        }
        // A buffer texture's storage is its buffer's: it is never mutable texture storage.
        if (!object->isImmutable() && object->getTextureTarget() != GL_TEXTURE_BUFFER) {
            VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2846, __func__,
                        "Texture object passed to glBindImageTexture should not be mutable.");
            return;
        }
        desktopTexture = hostBackendTextureGLid(m_context, object);
    }
    ImageUnit& record = m_context.getImageUnit(unit);
    // The ES name is stored, not desktopTexture, so reading the record back yields the name the
    // application passed in.
    record.textureName = texture;
    record.level = level;
    record.layered = layered;
    record.layer = layer;
    record.access = access;
    record.format = format;
    m_context.glProxy()->glBindImageTexture(unit, desktopTexture, level, layered, layer, access, format);
}

} // namespace gles
