/*
 * Copies the debug label of an object into the caller's buffer, cut to fit and terminated. The
 * object is found from its identifier and name together.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/khrdebug/MessageStore.h"

#include "gles/entrypoints/KhrDebugShared.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace gles {

void GLES32Api::glGetObjectLabelKHR(GLenum identifier, GLuint name, GLsizei bufSize, GLsizei* length, GLchar* label)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetObjectLabelKHR(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    bool known = false;
    auto object = findLabelableObject(m_context, identifier, name, known);
    if (!known) {
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
    }
    if (!object) {
        if (length) {
            *length = 0;
        }
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    const std::string& stored = object->getLabel();
    // With a 20 character label and bufSize 8, shown is 7 and the terminator lands at label[7].
    // Testing bufSize first keeps bufSize - 1 from turning into a huge size_t when bufSize is 0;
    // shown is then the full label length.
    const std::size_t shown = bufSize >= 1 ? std::min(stored.size(), std::size_t(bufSize - 1)) : stored.size();
    // Without room for a terminator nothing is written to the label buffer.
    if (label != nullptr && bufSize >= 1) {
        std::memcpy(label, stored.data(), shown);
        label[shown] = '\0';
    }
    if (length) {
        *length = GLsizei(shown);
    }
}

} // namespace gles
