/*
 * Sets sample coverage on the desktop and records it in the context only if the desktop accepted
 * it.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glSampleCoverage(GLfloat value, GLboolean invert)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glSampleCoverage(value=[%f] invert=[%u])", __func__, __LINE__, value,
               unsigned(invert));
    hostBackendCommitChanges(m_context);
    // Clamping comes before the call so that the desktop and the record hold the same number: 1.5
    // becomes 1.0 in both.
    value = clampUnit(value);
    m_context.glProxy()->glSampleCoverage(value, invert);
    if (desktopAccepted(m_context)) {
        m_context.setSampleCoverageInvert(invert == GL_TRUE ? 1.0f : 0.0f);
        m_context.setSampleCoverageValue(value);
    }
}

} // namespace gles
