#include "gles3x_proxy/GLES32Api.h"

#include "gles/EntrypointsShared.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"

namespace gles {

void GLES32Api::glActiveTexture(GLenum texture)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glActiveTexture(texture=[%x])", __func__, __LINE__, texture);
    if (!m_context.isTextureUnitEnum(texture)) {
        glErrorAndLog(m_context, GL_INVALID_ENUM, "texture is not a valid texture unit", "onGLESActiveTexture",
                      __LINE__);
        return;
    }
    m_context.setActiveTextureUnit(texture - GL_TEXTURE0);
}

} // namespace gles
