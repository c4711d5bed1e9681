/*
 * Gates the texture-storage entry points by context version before any work is done: the
 * unsuffixed 2D and 3D calls are for contexts other than 2.0, their EXT twins for 2.0 alone. A
 * call on the wrong side records GL_INVALID_OPERATION and returns. Accepted calls go on to
 * onGLESTexStorage2D or onGLESTexStorage3D, which make the argument checks, so a suffixed call and
 * its plain twin share one implementation.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/EntrypointsShared.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/glTexImageShared.h"

namespace gles {

// Allocates nothing in any context: ES has no 1D texture target, so both branches end in an error.
// A 2.0 context gets GL_INVALID_ENUM, as for a target it does not know, and the others get
// GL_INVALID_OPERATION.
void GLES32Api::glTexStorage1DEXT(GLenum target, GLsizei levels, GLenum internalformat, GLsizei width)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glTexStorage1DEXT(target=[%x] levels=[%d] internalformat=[%x] width=[%d])",
               __func__, __LINE__, target, levels, internalformat, width);
    if (m_context.getType() == 20) {
        glErrorAndLog(m_context, GL_INVALID_ENUM, "No valid 1D texture targets are supported by OpenGL ES 2.0",
                      "glTexStorage1DEXT", __LINE__);
    } else {
        glErrorAndLog(m_context, GL_INVALID_OPERATION,
                      "This function requires EXT_texture_storage and an OpenGL ES 2.0 context", "glTexStorage1DEXT",
                      __LINE__);
    }
}

void GLES32Api::glTexStorage2D(GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glTexStorage2D(target=[%x] levels=[%d] internalformat=[%x] width=[%d] height=[%d])",
               __func__, __LINE__, target, levels, internalformat, width, height);
    // The version test has to be made here, because the shared function serves 2.0 contexts as
    // well and would accept the call.
    if (m_context.getType() == 20) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION,
                      "glTexStorage2D is unsupported in GLES 2.0 contexts. Did you want glTexStorage2DEXT instead?",
                      "glTexStorage2D", __LINE__);
        return;
    }
    onGLESTexStorage2D(m_context, target, levels, internalformat, width, height);
}

// Mirror of glTexStorage2D with the version test reversed: a 2.0 context passes, 3.0 and later are
// turned away.
void GLES32Api::glTexStorage2DEXT(GLenum target, GLsizei levels, GLenum internalformat, GLsizei width,
                                  GLsizei height)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glTexStorage2DEXT(target=[%x] levels=[%d] internalformat=[%x] width=[%d] height=[%d])",
               __func__, __LINE__, target, levels, internalformat, width, height);
    if (m_context.getType() != 20) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION,
                      "glTexStorage2DEXT is only supported in GLES 2.0 contexts with the EXT_texture_storage extension",
                      "glTexStorage2DEXT", __LINE__);
        return;
    }
    onGLESTexStorage2D(m_context, target, levels, internalformat, width, height);
}

void GLES32Api::glTexStorage3D(GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height,
                               GLsizei depth)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glTexStorage3D(target=[%x] levels=[%d] internalformat=[%x] width=[%d] height=[%d] "
               "depth=[%d])",
               __func__, __LINE__, target, levels, internalformat, width, height, depth);
    // Levels, sizes and target are still unchecked here; a 2.0 context gets the version error even
    // if they are wrong too.
    if (m_context.getType() == 20) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION,
                      "glTexStorage3D is unsupported in GLES 2.0 contexts. Did you want glTexStorage3DEXT instead?",
                      "glTexStorage3D", __LINE__);
        return;
    }
    onGLESTexStorage3D(m_context, target, levels, internalformat, width, height, depth);
}

void GLES32Api::glTexStorage3DEXT(GLenum target, GLsizei levels, GLenum internalformat, GLsizei width,
                                  GLsizei height, GLsizei depth)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glTexStorage3DEXT(target=[%x] levels=[%d] internalformat=[%x] width=[%d] height=[%d] "
               "depth=[%d])",
               __func__, __LINE__, target, levels, internalformat, width, height, depth);
    // With a 2.0 context onGLESTexStorage3D accepts GL_TEXTURE_3D alone, so array targets that
    // pass this test are refused there.
    if (m_context.getType() != 20) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION,
                      "glTexStorage3DEXT is only supported in GLES 2.0 contexts with the EXT_texture_storage extension",
                      "glTexStorage3DEXT", __LINE__);
        return;
    }
    onGLESTexStorage3D(m_context, target, levels, internalformat, width, height, depth);
}

} // namespace gles
