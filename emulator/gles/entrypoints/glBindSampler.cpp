#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISamplerObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureUnit.h"
#include "gles/LogAndPost.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glBindSampler(GLuint unit, GLuint sampler)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBindSampler(unit=[%d] sampler=[%d])", __func__, __LINE__, unit, sampler);
    hostBackendCommitChanges(m_context);
    if (m_context.getType() == 20) {
        VORN_REPORT(ERROR, m_context, 9062, MEDIUM,
                    "GLES: (%s %i) glBindSampler() not supported for GL ES 2.0 contexts!", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const std::shared_ptr<ISamplerObject> object =
        sampler != 0 ? m_context.getSharedContext()->getSamplerObject(sampler) : nullptr;
    if (sampler != 0 && !object) {
        VORN_REPORT(ERROR, m_context, 8321, MEDIUM, "GLES: (%s %i) Cannot bind sampler [%d] as it was not generated",
                    __func__, __LINE__, sampler);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    if (!m_context.isTextureUnit(unit)) {
        VORN_REPORT(ERROR, m_context, 12313, MEDIUM,
                    "GLES: (%s %i) unit [%d] is greater than or equal to GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS [%d]",
                    __func__, __LINE__, unit,
                    m_context.getImplementationDependentConstants().getMaxCombinedTextureImageUnits());
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    m_context.glProxy()->glBindSampler(unit, sampler);
    if (m_context.getErrorStack().lastResult() == GL_NO_ERROR) {
        m_context.getTextureUnitData(unit).setBoundSampler(object);
    }
}

} // namespace gles
