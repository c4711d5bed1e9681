#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "platform/CriticalSection.h"

namespace gles {

namespace {

// Buffer names are the application's; the desktop knows its own. A name
// without a buffer object is refused here as ES refuses it: handing it on
// could reach an unrelated desktop buffer of the same number.
bool desktopBufferName(IGlesContext& context, GLuint buffer, GLuint* out)
{
    if (buffer == 0) {
        *out = 0;
        return true;
    }
    const std::shared_ptr<IBufferObject> object = context.getSharedContext()->getBufferObject(buffer);
    if (!object) {
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return false;
    }
    // Image stores through the texture write the buffer.
    object->noteShaderWritable();
    *out = object->getGlId();
    return true;
}

bool texBufferArgumentsValid(IGlesContext& context, GLenum target)
{
    // Buffer textures begin with ES 3.1.
    if (context.getType() <= 30) {
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return false;
    }
    if (target != GL_TEXTURE_BUFFER) {
        context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return false;
    }
    return true;
}

} // namespace

void GLES32Api::glTexBufferEXT(GLenum target, GLenum internalformat, GLuint buffer)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glTexBufferEXT(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    GLuint desktop = 0;
    if (!texBufferArgumentsValid(m_context, target) || !desktopBufferName(m_context, buffer, &desktop)) {
        return;
    }
    m_context.glProxy()->glTexBuffer(GL_TEXTURE_BUFFER, internalformat, desktop);
}

void GLES32Api::glTexBufferRangeEXT(GLenum target, GLenum internalformat, GLuint buffer, GLintptr offset,
                                    GLsizeiptr size)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glTexBufferRangeEXT(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    GLuint desktop = 0;
    if (!texBufferArgumentsValid(m_context, target)) {
        return;
    }
    {
        // Only the name's lookup needs the share group.
        platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
        if (!desktopBufferName(m_context, buffer, &desktop)) {
            return;
        }
    }
    m_context.glProxy()->glTexBufferRange(GL_TEXTURE_BUFFER, internalformat, desktop, offset, size);
}

} // namespace gles
