/*
 * Tells whether a texture name has an object in the shared context's texture container, which is
 * read under the shared lock.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/TextureObjectContainer.h"
#include "platform/CriticalSection.h"

namespace gles {

GLboolean GLES32Api::glIsTexture(GLuint gles_texture)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsTexture(gles_texture=[%d])", __func__, __LINE__, gles_texture);
    // Zero stands for the default texture in GL, not a named object, so it is answered before the
    // lock is taken.
    if (gles_texture == 0) {
        return GL_FALSE;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    return m_context.getSharedContext()->getTextureObjectContainer().getTextureObject(gles_texture) ? GL_TRUE
                                                                                                    : GL_FALSE;
}

} // namespace gles
