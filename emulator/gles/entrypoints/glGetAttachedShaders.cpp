/*
 * Lists the shaders attached to a program from the ids in its record, without a driver call. The
 * ids are first gathered in a local array and then copied as far as the application's array
 * allows.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

#include <algorithm>

namespace gles {

void GLES32Api::glGetAttachedShaders(GLuint program, GLsizei maxcount, GLsizei* count, GLuint* shaders)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetAttachedShaders(program=[%d] maxcount=[%d] count=[%p] shaders=[%p])",
               __func__, __LINE__, int(program), int(maxcount), static_cast<void*>(count), static_cast<void*>(shaders));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (maxcount < 0) {
        VORN_REPORT(ERROR, m_context, 9728, MEDIUM, "GLES: (%s %i) maxcount is < 0 [%d]", __func__, __LINE__,
                    int(maxcount));
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 10022, MEDIUM, "GLES: (%s %i) Program object with id [%d] was not found",
                    __func__, __LINE__, int(program));
        recordError(m_context, programNameError(m_context, program));
        return;
    }
    // Room for the fragment and the vertex id, the two that are read below. An id of 0 means no
    // shader is attached there and takes up no entry.
    GLuint names[2];
    GLsizei listed = 0;
    if (object->getFragmentShaderId() != 0) {
        names[listed++] = object->getFragmentShaderId();
    }
    if (object->getVertexShaderId() != 0) {
        names[listed++] = object->getVertexShaderId();
    }
    // With both shaders attached and a maxcount of 1, only the fragment id is copied and the count
    // is 1. A null array gives 0, so the copy below has an empty range and never writes through
    // the pointer.
    const GLsizei copied = shaders ? std::min(maxcount, listed) : 0;
    std::copy(names, names + copied, shaders);
    // The number of names written, as the ES rules have it; never more than
    // the application's array received.
    if (count) {
        *count = copied;
    }
}

} // namespace gles
