/*
 * Two names for one 3D upload, split by context version: each entry point refuses the contexts
 * that belong to the other and hands the rest to onGLESTexImage3D, which does the argument checks
 * and takes the share group's lock itself.
 */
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

void GLES32Api::glTexImage3D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                             GLsizei depth, GLint border, GLenum format, GLenum type, const GLvoid* pixels)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glTexImage3D(target=[%x] level=[%d] internalformat=[%x] width=[%d] height=[%d] "
               "depth=[%d] border=[%d] format=[%x] type=[%x] pixels=[%p])",
               __func__, __LINE__, target, level, internalformat, width, height, depth, border, format, type, pixels);
    // The version is tested before the arguments, so an ES 2.0 caller gets GL_INVALID_OPERATION
    // even when the target or level is bad too.
    if (m_context.getType() == 20) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION,
                      "glTexImage3D is unsupported in GLES 2.0 contexts. Did you want glTexImage3DOES instead?",
                      "glTexImage3D", __LINE__);
        return;
    }
    onGLESTexImage3D(m_context, target, level, internalformat, width, height, depth, border, format, type, pixels);
}

void GLES32Api::glTexImage3DOES(GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height,
                                GLsizei depth, GLint border, GLenum format, GLenum type, const void* pixels)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glTexImage3DOES(target=[%x] level=[%d] internalformat=[%x] width=[%d] height=[%d] "
               "depth=[%d] border=[%d] format=[%x] type=[%x] pixels=[%p])",
               __func__, __LINE__, target, level, internalformat, width, height, depth, border, format, type, pixels);
    // The exact opposite of the test in glTexImage3D, so a given context can use just one of the
    // two names.
    if (m_context.getType() != 20) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION,
                      "glTexImage3DOES is only supported in GLES 2.0 contexts with the OES_texture_3D extension",
                      "glTexImage3DOES", __LINE__);
        return;
    }
    // The extension declares internalformat as GLenum and the core call as GLint. The cast keeps
    // the bits, and onGLESTexImage3D turns them back into a GLenum for the tuple check.
    onGLESTexImage3D(m_context, target, level, static_cast<GLint>(internalformat), width, height, depth, border,
                     format, type, pixels);
}

} // namespace gles
