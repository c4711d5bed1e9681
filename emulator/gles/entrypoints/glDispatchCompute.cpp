/*
 * Checks the context version and the three group counts of a compute dispatch, sends it to the
 * desktop and then turns a desktop error into a report. Whether a compute program is in use is not
 * tested beforehand; that is learnt from the desktop's answer.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

void GLES32Api::glDispatchCompute(GLuint num_groups_x, GLuint num_groups_y, GLuint num_groups_z)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDispatchCompute(num_groups_x=[%d] num_groups_y=[%d] num_groups_z=[%d])",
               __func__, __LINE__, int(num_groups_x), int(num_groups_y), int(num_groups_z));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x3146, __func__,
                    "Unsupported version. At least OpenGL ES 3.1 required.");
        return;
    }
    const auto limits = m_context.getImplementationDependentConstants().getMaxComputeWorkGroupCount();
    // Collects the verdicts of the three tests, so that a call with both X and Z out of range
    // makes two reports before the common return below, and the desktop never sees it.
    bool valid = true;
    // Every dimension is reported; the slot keeps the first error.
    if (num_groups_x >= GLuint(limits[0])) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2025, __func__,
                    "Amount of works groups in X dimension exceeds maximum. [%d]", int(num_groups_x));
        valid = false;
    }
    if (num_groups_y >= GLuint(limits[1])) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2026, __func__,
                    "Amount of works groups in Y dimension exceeds maximum. [%d]", int(num_groups_y));
        valid = false;
    }
    if (num_groups_z >= GLuint(limits[2])) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2027, __func__,
                    "Amount of works groups in Z dimension exceeds maximum. [%d]", int(num_groups_z));
        valid = false;
    }
    if (!valid) {
        return;
    }
    m_context.glProxy()->glDispatchCompute(num_groups_x, num_groups_y, num_groups_z);
    // Reads the result of the dispatch just made. GL_INVALID_OPERATION is taken to mean a missing
    // program, since the version and the counts have already been checked; other errors get the
    // general report.
    const GLenum error = m_context.getErrorStack().lastResult();
    if (error == GL_INVALID_OPERATION) {
        VORN_REPORT(ERROR, m_context, 0x2619, MEDIUM, "GLES: (%s %i) No active program for compute shader.", __func__,
                    __LINE__);
    } else if (error != GL_NO_ERROR) {
        VORN_REPORT(ERROR, m_context, 0x3012, MEDIUM, "GLES: (%s %i) Unexpected error.", __func__, __LINE__);
    }
}

} // namespace gles
