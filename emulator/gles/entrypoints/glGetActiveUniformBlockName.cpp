/*
 * Returns the name of a uniform block, cut to the application's buffer. After the version,
 * program, link state and block index are checked, the driver writes the name into a local buffer,
 * and the copy and the reported length are worked out from that. The application's pointers are
 * thus never passed to the driver.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gles {

void GLES32Api::glGetActiveUniformBlockName(GLuint program, GLuint uniformBlockIndex, GLsizei bufSize,
                                            GLsizei* length, GLchar* uniformBlockName)
{
    // The name buffer is an output: its content on entry is not printed.
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glGetActiveUniformBlockName(program=[%d] uniformBlockIndex=[%d] bufSize=[%d] length=[%p] "
               "uniformBlockName=[%s])",
               __func__, __LINE__, int(program), int(uniformBlockIndex), int(bufSize), static_cast<void*>(length),
               uniformBlockName ? "..." : "NULL");
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9266, MEDIUM,
                    "GLES: (%s %i) glGetActiveUniformBlockName() unsupported for GLES2.0 contexts", __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION, true);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 10001, MEDIUM, "GLES: (%s %i) Program [%d] is unavailable", __func__, __LINE__,
                    int(program));
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    if (!object->glLinkWasCalled()) {
        VORN_REPORT(ERROR, m_context, 9986, MEDIUM, "GLES: (%s %i) Program [%d] has not been linked.", __func__,
                    __LINE__, int(program));
        recordError(m_context, GL_INVALID_OPERATION);
        return;
    }
    // Comes after the link test, so an unlinked program gives GL_INVALID_OPERATION whatever the
    // index is.
    if (uniformBlockIndex >= GLuint(object->getNumberOfActiveUniformBlocks())) {
        VORN_REPORT(ERROR, m_context, 12308, MEDIUM,
                    "GLES: (%s %i) Uniform block index [%d] is >= amount of active uniform blocks [%d]", __func__,
                    __LINE__, int(uniformBlockIndex), object->getNumberOfActiveUniformBlocks());
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    // Per call, so that contexts of different share groups never share it.
    std::vector<GLchar> buffer(4096, '\0');
    GLsizei len = 0;
    m_context.glProxy()->glGetActiveUniformBlockName(program, uniformBlockIndex, GLsizei(buffer.size()),
                                                                &len, buffer.data());
    // Guarantees that strlen stops inside the buffer. Since the buffer starts out filled with
    // zeros, a driver call that writes nothing yields an empty name.
    buffer.back() = '\0';
    const GLsizei nameLength = GLsizei(std::strlen(buffer.data()));
    if (uniformBlockName && bufSize > 0) {
        // strncpy writes no terminator when the name fills the buffer, so the last byte is set by
        // hand. With "Lights" and a bufSize of 4, it copies "Ligh" and the terminator then
        // replaces the "h", leaving "Lig". A shorter name has the rest of the buffer padded with
        // zeros.
        std::strncpy(uniformBlockName, buffer.data(), size_t(bufSize));
        uniformBlockName[bufSize - 1] = '\0';
    }
    // Counts the characters kept, without the terminator: min(6, 3) = 3 in the example above. For
    // a bufSize of 0 the minimum is -1, which the outer max lifts to 0.
    if (length) {
        *length = std::max<GLsizei>(0, std::min<GLsizei>(nameLength, bufSize - 1));
    }
}

} // namespace gles
