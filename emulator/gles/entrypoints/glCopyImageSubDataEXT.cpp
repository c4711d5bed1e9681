/*
 * Copies a block of texels between two images, each a texture or a renderbuffer, by translating
 * the application's object names into desktop names and handing the call to the driver. The
 * translation runs once for the source and once for the destination, and the driver is called only
 * if both succeed. Levels, offsets and sizes are passed on unchanged, so judging them is left to
 * the driver.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"
#include "platform/CriticalSection.h"

namespace gles {

namespace {

// The desktop objects behind ES textures and renderbuffers carry names of
// their own; the application's names mean nothing to the desktop driver.
// A name without an object of the target's kind answers false.
bool desktopImageName(IGlesContext& context, GLuint name, GLenum target, GLuint* out)
{
    // Textures and renderbuffers have separate name spaces in GL, so the same number can name one
    // of each. The target decides which table is searched, and any value other than
    // GL_RENDERBUFFER means a texture.
    if (target == GL_RENDERBUFFER) {
        const std::shared_ptr<IRenderbufferObject> renderbuffer = context.getSharedContext()->getRenderbufferObject(name);
        if (!renderbuffer) {
            return false;
        }
        *out = renderbuffer->getGlId();
        return true;
    }
    const std::shared_ptr<ITextureObject> texture = context.getSharedContext()->getTextureObject(name);
    // Zero is refused even when the lookup returns an object for it, because it names no texture
    // the application created.
    if (!texture || name == 0) {
        return false;
    }
    // Buffer and external textures hold no images to copy.
    switch (texture->getTextureTarget()) {
    case GL_TEXTURE_2D: case GL_TEXTURE_3D: case GL_TEXTURE_CUBE_MAP: case GL_TEXTURE_2D_ARRAY:
    case GL_TEXTURE_CUBE_MAP_ARRAY: case GL_TEXTURE_2D_MULTISAMPLE: case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
        break;
    default:
        return false;
    }
    *out = hostBackendTextureGLid(context, texture);
    return true;
}

} // namespace

void GLES32Api::glCopyImageSubDataEXT(GLuint srcName, GLenum srcTarget, GLint srcLevel, GLint srcX, GLint srcY,
                                      GLint srcZ, GLuint dstName, GLenum dstTarget, GLint dstLevel, GLint dstX,
                                      GLint dstY, GLint dstZ, GLsizei srcWidth, GLsizei srcHeight, GLsizei srcDepth)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glCopyImageSubDataEXT(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 0x2385, MEDIUM,
                    "GLES: (%s %i) glCopyImageSubDataEXT() is not supported contexts lesser than 3.0",
                    "glCopyImageSubDataEXT", __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    GLuint desktopSource = 0;
    GLuint desktopDestination = 0;
    {
        // The lock covers the two lookups only; the inner block ends, and releases it, before the
        // driver is called.
        platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
        if (!desktopImageName(m_context, srcName, srcTarget, &desktopSource)
            || !desktopImageName(m_context, dstName, dstTarget, &desktopDestination)) {
            // What the desktop driver answers for a name it does not know.
            m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
            return;
        }
    }
    // Both desktop names are set by now, since a failed lookup has already returned. The targets
    // are the application's own values, as only the names differ between the two sides.
    m_context.glProxy()->glCopyImageSubData(desktopSource, srcTarget, srcLevel, srcX, srcY, srcZ,
                                                       desktopDestination, dstTarget, dstLevel, dstX, dstY, dstZ,
                                                       srcWidth, srcHeight, srcDepth);
}

} // namespace gles
