/*
 * Hands out texture names from the share group's own container, without a driver call, and stores
 * an empty texture object under each.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/EntrypointsShared.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/TextureObjectContainer.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glGenTextures(GLsizei n, GLuint* textures)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGenTextures(n=[%d] textures=[%p])", __func__, __LINE__, n,
               static_cast<void*>(textures));
    if (n < 0) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "n is negative", "onGLESGenTextures", __LINE__);
        return;
    }
    // Tested before the pointer, so a call with n of 0 and a null array ends without an error.
    if (n == 0) {
        return;
    }
    if (textures == nullptr) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "textures is nullptr", "onGLESGenTextures", __LINE__);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    TextureObjectContainer& container = m_context.getSharedContext()->getTextureObjectContainer();
    for (GLsizei i = 0; i < n; ++i) {
        const GLuint name = container.getFirstUnusedTextureObjectGLESid();
        // Must happen before the next pass: it takes the name out of the unused ones, which the
        // next search would otherwise find again.
        container.addEmptyTextureObject(name);
        textures[i] = name;
    }
}

} // namespace gles
