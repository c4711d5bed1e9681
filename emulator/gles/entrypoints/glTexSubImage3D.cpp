#include "gles3x_proxy/GLES32Api.h"

#include "gles/EntrypointsShared.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/LoggingManager.h"
#include "gles/TexEntrypointsShared.h"
#include "gles/entrypoints/glTexImageShared.h"
#include "gles/gl33backend/IAPIBackend.h"
#include "platform/CriticalSection.h"

#include <cstdint>

namespace gles {

void GLES32Api::glTexSubImage3D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                                GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type,
                                const GLvoid* pixels)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glTexSubImage3D(target=[%x] level=[%d] xoffset=[%d] yoffset=[%d] zoffset=[%d] "
               "width=[%d] height=[%d] depth=[%d] format=[%x] type=[%x] pixels=[%p])",
               __func__, __LINE__, target, level, xoffset, yoffset, zoffset, width, height, depth, format, type,
               pixels);
    if (m_context.getType() == 20) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION,
                      "glTexSubImage3D is unsupported in GLES 2.0 contexts. Did you want glTexSubImage3DOES instead?",
                      "glTexSubImage3D", __LINE__);
        return;
    }
    onGLESTexSubImage3D(m_context, target, level, xoffset, yoffset, zoffset, width, height, depth, format, type,
                        pixels);
}

void GLES32Api::glTexSubImage3DOES(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                                   GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type,
                                   const void* pixels)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glTexSubImage3DOES(target=[%x] level=[%d] xoffset=[%d] yoffset=[%d] zoffset=[%d] "
               "width=[%d] height=[%d] depth=[%d] format=[%x] type=[%x] pixels=[%p])",
               __func__, __LINE__, target, level, xoffset, yoffset, zoffset, width, height, depth, format, type,
               pixels);
    if (m_context.getType() != 20) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION,
                      "glTexSubImage3DOES is only supported in GLES 2.0 contexts with the OES_texture_3D extension",
                      "glTexSubImage3DOES", __LINE__);
        return;
    }
    onGLESTexSubImage3D(m_context, target, level, xoffset, yoffset, zoffset, width, height, depth, format, type,
                        pixels);
}

} // namespace gles
