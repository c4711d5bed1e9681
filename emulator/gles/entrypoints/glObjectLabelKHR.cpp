#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/khrdebug/MessageStore.h"

#include "gles/entrypoints/KhrDebugShared.h"

#include <string>

namespace gles {

void GLES32Api::glObjectLabelKHR(GLenum identifier, GLuint name, GLsizei length, const GLchar* label)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glObjectLabelKHR(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    auto& errors = m_context.getErrorStack();
    const std::size_t labelLength = debugTextLength(length, label);
    if (labelLength >= khrdebug::MAX_LABEL_LENGTH) {
        errors.addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    bool known = false;
    auto object = findLabelableObject(m_context, identifier, name, known);
    if (!known) {
        errors.addCallResult(GL_INVALID_ENUM, false);
    }
    if (!object) {
        errors.addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    // labelLength is already the text's own length when length is negative.
    object->setLabel(label == nullptr ? std::string() : std::string(label, labelLength));
}

} // namespace gles
