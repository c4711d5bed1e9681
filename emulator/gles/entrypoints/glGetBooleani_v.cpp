/*
 * Forwards indexed boolean state queries straight to the host GL, once pending state has been
 * committed and the context version accepted.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IIndexedBindings.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramResources.h"
#include "gles/ISharedContext.h"
#include "gles/entrypoints/StateSetterShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glGetBooleani_v(GLenum target, GLuint index, GLboolean* data)
{
    hostBackendCommitChanges(m_context);
    // The context type compares as major times ten plus minor: 30 is refused here, 31 and 32 pass
    // on. Neither index nor data is checked before the host call.
    if (int(m_context.getType()) < 31) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 9268,
                           "GLES: (%s %i) glGetBooleani_v is unsupported for contexts older than GLES3.1", __func__,
                           __LINE__);
        return;
    }
    m_context.glProxy()->glGetBooleani_v(target, index, data);
}

} // namespace gles
