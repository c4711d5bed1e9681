#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

namespace {

// A desktop name that no registered buffer uses: the driver's own, or, when
// a registered object claims that one, a further one from the driver.
GLuint unclaimedDesktopName(IGlesContext& context, GLuint desktopName)
{
    for (int attempt = 0; attempt < 8 && desktopName != 0 && context.getBufferObjectGLESId(desktopName) != 0;
         ++attempt) {
        GLuint fresh = 0;
        context.glProxy()->glGenBuffers(1, &fresh);
        if (context.getErrorStack().lastResult() != GL_NO_ERROR) {
            return 0;
        }
        desktopName = fresh;
    }
    return context.getBufferObjectGLESId(desktopName) == 0 ? desktopName : 0;
}

} // namespace

void GLES32Api::glGenBuffers(GLsizei n, GLuint* buffers)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGenBuffers(n=[%d] buffers=[%p])", __func__, __LINE__, n,
               static_cast<void*>(buffers));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (n < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 9736, __func__, "n is negative (%d)", n);
        return;
    }
    if (n == 0) {
        VORN_REPORT(WARNING, m_context, 10057, LOW, "GLES: (%s %i) Redundant glGenBuffers() call (n = 0). Ignoring",
                    __func__, __LINE__);
        return;
    }
    m_context.glProxy()->glGenBuffers(n, buffers);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR || buffers == nullptr) {
        return;
    }
    auto& store = *m_context.getSharedContext();
    static const char* const kSuccess = "_on_successful_gl_gen_buffers";
    for (GLsizei i = 0; i < n; ++i) {
        const GLuint desktopName = buffers[i];
        const GLuint holder = m_context.getBufferObjectGLESId(desktopName);
        GLuint name = desktopName;
        GLuint storeName = desktopName;
        // A registered object already uses the name (as its desktop name, or,
        // after a bind of a never-generated name, as its own): the
        // application gets a free name backed by a desktop buffer of its own,
        // so that no two buffers ever share a desktop store or a name.
        if (holder != 0 || store.getBufferObject(desktopName)) {
            VORN_REPORT(FATAL, m_context, 8773, HIGH,
                        "GLES: (%s %i) GL buffer object [GLES:%d GL:%d] already has internal representation! "
                        "Overriding but this is most likely unintended!",
                        kSuccess, __LINE__, int(holder), int(desktopName));
            VORN_REPORT(INFO, m_context, 8775, NOTIFICATION,
                        "GLES: (%s %i) GL ES <=> GL buffer binding clash situation detected for buffer id [%d]. "
                        "Creating a newly generated buffer object! [%d]",
                        kSuccess, __LINE__, int(holder), int(desktopName));
            name = 1;
            while (store.getBufferObject(name)) {
                ++name;
            }
            storeName = unclaimedDesktopName(m_context, desktopName);
            if (storeName == 0) {
                // No desktop buffer of its own could be had: the name stays
                // unregistered rather than sharing another buffer's store.
                buffers[i] = 0;
                continue;
            }
            buffers[i] = name;
        }
        store.setBufferObject(name, IBufferObject::create(name, storeName, 0, GL_STATIC_DRAW, nullptr));
    }
}

} // namespace gles
