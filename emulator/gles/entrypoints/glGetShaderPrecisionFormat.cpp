/*
 * Describes the range and precision of a shader numeric type. After checking both enums it asks
 * the native driver if ES2_COMPATIBILITY is present, and otherwise answers with fixed values.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glGetShaderPrecisionFormat(GLenum shadertype, GLenum precisiontype, GLint* range, GLint* precision)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glGetShaderPrecisionFormat(shadetype=[%x] precisiontype=[%x] range=[%p] precision=[%p])",
               __func__, __LINE__, shadertype, precisiontype, static_cast<void*>(range), static_cast<void*>(precision));
    hostBackendCommitChanges(m_context);
    if (shadertype != GL_VERTEX_SHADER && shadertype != GL_FRAGMENT_SHADER && shadertype != GL_COMPUTE_SHADER) {
        VORN_REPORT(ERROR, m_context, 12594, MEDIUM, "GLES: (%s %i) Unsupported shadertype value [%d]", __func__,
                    __LINE__, int(shadertype));
        recordError(m_context, GL_INVALID_ENUM);
        return;
    }
    // The six precision enums are consecutive, from GL_LOW_FLOAT to GL_HIGH_INT, so two
    // comparisons cover them.
    if (precisiontype < GL_LOW_FLOAT || precisiontype > GL_HIGH_INT) {
        VORN_REPORT(ERROR, m_context, 12583, MEDIUM, "GLES: (%s %i) Unsupported precisiontype argument value [%d]",
                    __func__, __LINE__, int(precisiontype));
        recordError(m_context, GL_INVALID_ENUM);
        return;
    }
    if (m_context.supportsExtension(IGlesContext::ES2_COMPATIBILITY)) {
        m_context.glProxy()->glGetShaderPrecisionFormat(shadertype, precisiontype, range, precision);
        return;
    }
    // The three float enums precede the three integer ones.
    const bool isFloat = precisiontype <= GL_HIGH_FLOAT;
    if (range) {
        // Range values are base-2 logarithms. Low, medium and high are not told apart here:
        // GL_MEDIUM_INT gives 31, 30 and precision 0, and GL_LOW_FLOAT gives 127, 127 and 23.
        range[0] = isFloat ? 127 : 31;
        range[1] = isFloat ? 127 : 30;
    }
    if (precision) {
        *precision = isFloat ? 23 : 0;
    }
}

} // namespace gles
