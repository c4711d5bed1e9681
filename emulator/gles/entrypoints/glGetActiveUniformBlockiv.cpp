/*
 * Answers queries about a uniform block mostly from the block record kept with the program; the
 * data size is the one property for which the driver is asked as well. The checks run in a fixed
 * order, from version and property name to program, link state and block index, and the first to
 * fail decides the error. Only then is the output pointer looked at and the value written.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"

#include <cstring>

namespace gles {

void GLES32Api::glGetActiveUniformBlockiv(GLuint program, GLuint uniformBlockIndex, GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetActiveUniformBlockiv(program=[%d] uniformBlockIndex=[%d] pname=[%x] params=[%p])",
               __func__, __LINE__, int(program), int(uniformBlockIndex), pname, static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9265, MEDIUM,
                    "GLES: (%s %i) glGetActiveUniformBlockiv() is not supported for GLES2.0 contexts", __func__,
                    __LINE__);
        recordError(m_context, GL_INVALID_OPERATION, true);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    // Filters the property name before the program is looked up, so an unknown pname gives
    // GL_INVALID_ENUM even when the program name is wrong as well.
    switch (pname) {
    case GL_UNIFORM_BLOCK_BINDING:
    case GL_UNIFORM_BLOCK_DATA_SIZE:
    case GL_UNIFORM_BLOCK_NAME_LENGTH:
    case GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS:
    case GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES:
    case GL_UNIFORM_BLOCK_REFERENCED_BY_VERTEX_SHADER:
    case GL_UNIFORM_BLOCK_REFERENCED_BY_FRAGMENT_SHADER:
        break;
    default:
        recordError(m_context, GL_INVALID_ENUM);
        return;
    }
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 9880, MEDIUM, "GLES: (%s %i) Program [%d] has not been found", __func__, __LINE__,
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
    if (uniformBlockIndex >= GLuint(object->getNumberOfActiveUniformBlocks())) {
        VORN_REPORT(ERROR, m_context, 9879, MEDIUM,
                    "GLES: (%s %i) Program [%d] has got less active uniform blocks (%d) than requested (%d)", __func__,
                    __LINE__, int(program), object->getNumberOfActiveUniformBlocks(), int(uniformBlockIndex));
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    // Tested after the arguments, so a bad call still records its error when params is null. With
    // valid arguments a null pointer gives a warning and no GL error.
    if (!params) {
        VORN_REPORT(WARNING, m_context, 9844, LOW, "GLES: (%s %i) params is NULL, no result will be returned.",
                    __func__, __LINE__);
        return;
    }
    auto block = object->getUniformBlock(uniformBlockIndex);
    // The recorded size is stored first and the driver is then given the same pointer, so a value
    // it writes replaces the recorded one. This case comes before the test for a missing block
    // because the driver can answer without a record.
    if (pname == GL_UNIFORM_BLOCK_DATA_SIZE) {
        if (block) {
            *params = block->getDataSize();
        }
        m_context.glProxy()->glGetActiveUniformBlockiv(program, uniformBlockIndex, pname, params);
        return;
    }
    // The remaining properties exist only in the record. Without one, params is left as it was and
    // no error is recorded.
    if (!block) {
        return;
    }
    switch (pname) {
    case GL_UNIFORM_BLOCK_BINDING:
        *params = block->getBindingPoint();
        break;
    case GL_UNIFORM_BLOCK_NAME_LENGTH:
        *params = block->getBlockNameLength();
        break;
    case GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS:
        *params = block->getNumberOfBlockActiveUniforms();
        break;
    // The one property that can write more than a single value. The application's array must have
    // room for all of the block's indices, whose number it can get through
    // GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS.
    case GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES: {
        const SafeMemoryBlock& indices = block->getBlockActiveUniformIndices();
        if (indices.length() != 0) {
            // The length goes to memcpy as a byte count: three indices of 4 bytes each make 12
            // bytes and fill params[0] to params[2].
            std::memcpy(params, static_cast<const void*>(indices), indices.length());
        }
        break;
    }
    case GL_UNIFORM_BLOCK_REFERENCED_BY_VERTEX_SHADER:
        *params = block->getReferencedByVertexShader();
        break;
    case GL_UNIFORM_BLOCK_REFERENCED_BY_FRAGMENT_SHADER:
        *params = block->getReferencedByFragmentShader();
        break;
    default:
        break;
    }
}

} // namespace gles
