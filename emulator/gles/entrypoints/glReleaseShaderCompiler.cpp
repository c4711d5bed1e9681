/*
 * Passes on the hint to release the shader compiler if the context reports ES2 compatibility;
 * otherwise it ends quietly after the commit.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glReleaseShaderCompiler()
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glReleaseShaderCompiler()", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    if (m_context.supportsExtension(IGlesContext::ES2_COMPATIBILITY)) {
        m_context.glProxy()->glReleaseShaderCompiler();
    }
}

} // namespace gles
