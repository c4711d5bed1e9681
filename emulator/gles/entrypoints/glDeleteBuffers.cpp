#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/IIndexedBindings.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glDeleteBuffers(GLsizei n, const GLuint* buffers)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDeleteBuffers(n=[%d] buffer=[%p])", __func__, __LINE__, n,
               static_cast<const void*>(buffers));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (n < 0) {
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    bool anyKnown = false;
    for (GLsizei i = 0; i < n && buffers != nullptr; ++i) {
        anyKnown = m_context.getBufferObjectGLId(buffers[i]) != 0 || anyKnown;
    }
    if (!anyKnown) {
        VORN_REPORT(WARNING, m_context, 10056, LOW,
                    "GLES: (%s %i) Redundant glDeleteBuffers() call (no valid BO ids) detected - ignoring.", __func__,
                    __LINE__);
        return;
    }
    auto& store = *m_context.getSharedContext();
    static const char* const kSuccess = "_on_successful_gl_delete_buffers_call";
    for (GLsizei i = 0; i < n; ++i) {
        const GLuint name = buffers[i];
        auto buffer = store.getBufferObject(name);
        if (!buffer) {
            VORN_REPORT(WARNING, m_context, 10073, LOW,
                        "GLES: (%s %i) Request to remove a buffer object [%d] even though it does not exist", kSuccess,
                        __LINE__, int(name));
            continue;
        }
        if (buffer->isMappingActive()) {
            buffer->clearMapping();
        }
        m_context.releaseBufferObjectTargetBindingByGLESId(name);
        m_context.releaseVertexArrayObjectBufferByGLESId(name);
        m_context.releaseTFOAttribBindingsByBindingPointGLESId(name);
        if (auto counters = m_context.getAtomicCounterObject(m_context.getBoundAtomicCounterObjectId())) {
            counters->resetBindingsByBindingPointGlesID(m_context, name);
        }
        if (auto storage = m_context.getShaderStorageObject(m_context.getBoundShaderStorageObjectId())) {
            storage->resetBindingsByBindingPointGlesID(m_context, name);
        }
        store.releaseBufferObject(m_context, buffer);
        store.eraseBufferObject(name);
    }
}

} // namespace gles
