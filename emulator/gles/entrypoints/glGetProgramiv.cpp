/*
 * Answers program parameter queries, mostly from the emulator's own program object. The program is
 * looked up first, then pname is checked against the context version, and the switch that follows
 * can rely on both. Geometry and tessellation queries leave before the switch and go to the host
 * driver. The shared context's lock is held throughout, since the program is used through a plain
 * pointer.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

namespace {

// Ties a pname to the context version it needs and to the report made when the context is too old.
struct VersionedPname {
    GLenum pname;
    int minimumType; // the context type must be above this
    khrdebug::MessageId id;
    // Used as the format string of the report with __func__ and __LINE__ as its arguments, so it
    // must contain one %s followed by one %i.
    const char* refusal;
};

// The bound is exclusive: 29 admits type 30 and up, and 30 admits type 31 and up. A pname missing
// from this table has no version limit here, apart from the geometry and tessellation ones, which
// are tested separately.
const VersionedPname versionedPnames[] = {
    {GL_PROGRAM_BINARY_RETRIEVABLE_HINT, 29, 8998,
     "GLES: (%s %i) GL_PROGRAM_BINARY_RETRIEVABLE_HINT pname is not supported for GLES2.0 contexts"},
    {GL_PROGRAM_BINARY_LENGTH, 29, 8997,
     "GLES: (%s %i) GL_PROGRAM_BINARY_LENGTH pname is not supported for GLES2.0 contexts"},
    {GL_ACTIVE_UNIFORM_BLOCK_MAX_NAME_LENGTH, 29, 8805,
     "GLES: (%s %i) GL_ACTIVE_UNIFORM_BLOCK_MAX_NAME_LENGTH pname is not supported for GLES2.0 contexts"},
    {GL_ACTIVE_UNIFORM_BLOCKS, 29, 8806,
     "GLES: (%s %i) GL_ACTIVE_UNIFORM_BLOCKS pname is not supported for GLES2.0 contexts"},
    {GL_TRANSFORM_FEEDBACK_VARYING_MAX_LENGTH, 29, 9031,
     "GLES: (%s %i) GL_TRANSFORM_FEEDBACK_VARYING_MAX_LENGTH pname is not supported for GLES2.0 contexts"},
    {GL_TRANSFORM_FEEDBACK_BUFFER_MODE, 29, 9029,
     "GLES: (%s %i) GL_TRANSFORM_FEEDBACK_BUFFER_MODE pname is not supported for GLES2.0 contexts"},
    {GL_TRANSFORM_FEEDBACK_VARYINGS, 29, 9032,
     "GLES: (%s %i) GL_TRANSFORM_FEEDBACK_VARYINGS pname is not supported for GLES2.0 contexts"},
    {GL_PROGRAM_SEPARABLE, 30, 9000,
     "GLES: (%s %i) GL_PROGRAM_SEPARABLE pname is not supported for contexts older than GLES3.1"},
    {GL_COMPUTE_WORK_GROUP_SIZE, 30, 8817,
     "GLES: (%s %i) GL_COMPUTE_WORK_GROUP_SIZE pname is not supported for contexts older than GLES3.1"},
    {GL_ACTIVE_ATOMIC_COUNTER_BUFFERS, 30, 8804,
     "GLES: (%s %i) GL_ACTIVE_ATOMIC_COUNTER_BUFFERS pname is not supported for contexts older than GLES3.1"},
};

// Groups the pnames that share one version check and are answered by the driver.
bool isGeometryOrTessellation(GLenum pname)
{
    switch (pname) {
    case GL_GEOMETRY_SHADER_INVOCATIONS:
    case GL_GEOMETRY_VERTICES_OUT:
    case GL_GEOMETRY_INPUT_TYPE:
    case GL_GEOMETRY_OUTPUT_TYPE:
    case GL_TESS_CONTROL_OUTPUT_VERTICES:
    case GL_TESS_GEN_MODE:
    case GL_TESS_GEN_SPACING:
    case GL_TESS_GEN_VERTEX_ORDER:
    case GL_TESS_GEN_POINT_MODE:
        return true;
    default:
        return false;
    }
}

} // namespace

void GLES32Api::glGetProgramiv(GLuint program, GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetProgramiv(program=[%d] pname=[%d] params=[%x])", __func__, __LINE__,
               int(program), int(pname), unsigned(reinterpret_cast<uintptr_t>(params)));
    hostBackendCommitChanges(m_context);
    const ISharedContext& group = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(group.getCriticalSection());
    // Used only under the lock, so no share of the program is taken.
    IProgramObject* object = group.findProgramObject(program);
    // An unknown program is reported before pname is examined, so a call with both wrong gets the
    // program error. programNameError() chooses the code.
    if (!object) {
        VORN_REPORT(ERROR, m_context, 8497, MEDIUM, "GLES: (%s %i) Could not find program object with id [%d]",
                    __func__, __LINE__, int(program));
        recordError(m_context, programNameError(m_context, program));
        return;
    }
    const int type = m_context.getType();
    // Rejecting old contexts here lets the switch cases go without version tests. On type 30,
    // GL_PROGRAM_SEPARABLE matches its row, 30 <= 30 holds, and the call ends with
    // GL_INVALID_ENUM.
    for (const VersionedPname& row : versionedPnames) {
        if (row.pname == pname && type <= row.minimumType) {
            VORN_REPORT(ERROR, m_context, row.id, MEDIUM, row.refusal, __func__, __LINE__);
            recordError(m_context, GL_INVALID_ENUM);
            return;
        }
    }
    if (isGeometryOrTessellation(pname)) {
        if (type <= 30) {
            VORN_REPORT(ERROR, m_context, 8761, MEDIUM,
                        "GLES: (%s %i) Geometry shader queries are not supported for contexts older than GLES3.1",
                        __func__, __LINE__);
            recordError(m_context, GL_INVALID_ENUM);
            return;
        }
        // The driver writes params itself, and the program name is passed on unchanged.
        m_context.glProxy()->glGetProgramiv(program, pname, params);
        return;
    }
    switch (pname) {
    case GL_DELETE_STATUS:
        *params = object->isRemoveWhenUnbound() ? 1 : 0;
        return;
    case GL_LINK_STATUS:
        *params = object->getLinkStatus();
        return;
    case GL_VALIDATE_STATUS:
        *params = object->getValidateStatus();
        return;
    case GL_INFO_LOG_LENGTH:
        *params = GLint(object->getProgramInfoLogFromGl().size() + 1);
        return;
    case GL_ATTACHED_SHADERS:
        *params = (object->getFragmentShaderId() != 0 ? 1 : 0) + (object->getVertexShaderId() != 0 ? 1 : 0);
        return;
    case GL_ACTIVE_UNIFORMS:
        *params = object->getNumberOfActiveUniforms();
        return;
    case GL_ACTIVE_UNIFORM_MAX_LENGTH:
        *params = object->getActiveUniformMaxLength();
        return;
    case GL_ACTIVE_ATTRIBUTES:
        *params = object->getNumberOfActiveAttributes();
        return;
    case GL_ACTIVE_ATTRIBUTE_MAX_LENGTH:
        *params = object->getActiveAttributeMaxLength();
        return;
    // No binary can be retrieved, since glGetProgramBinary() supports no format, so both the hint
    // and the length are 0.
    case GL_PROGRAM_BINARY_RETRIEVABLE_HINT:
    case GL_PROGRAM_BINARY_LENGTH:
        *params = 0;
        return;
    case GL_ACTIVE_UNIFORM_BLOCK_MAX_NAME_LENGTH:
        *params = object->getActiveUniformBlockMaxNameLength();
        return;
    case GL_ACTIVE_UNIFORM_BLOCKS:
        *params = object->getNumberOfActiveUniformBlocks();
        return;
    case GL_TRANSFORM_FEEDBACK_VARYING_MAX_LENGTH:
        *params = object->getTransformFeedbackVaryingsMaxLength();
        return;
    case GL_TRANSFORM_FEEDBACK_BUFFER_MODE:
        *params = GLint(m_context.getTransformFeedbackOperatingMode());
        return;
    case GL_TRANSFORM_FEEDBACK_VARYINGS:
        *params = GLint(object->getNumberOfTransformFeedbackVaryings());
        return;
    case GL_PROGRAM_SEPARABLE:
        *params = object->isProgramSeparable() ? 1 : 0;
        return;
    case GL_COMPUTE_WORK_GROUP_SIZE: {
        // Points at three sizes, for x, y and z. A first size of 0 marks a program without a
        // compute shader, which is an error and not an answer of zeros.
        const GLint* size = object->getComputeWorkGroupSize();
        // A successful link that had a compute shader leaves every size at 1 or more.
        if (object->getLinkStatus() == 0 || size[0] == 0) {
            VORN_REPORT(ERROR, m_context, 10098, MEDIUM,
                        "GLES: (%s %i) Program [%d] is not linked or has no compute shader", __func__, __LINE__,
                        int(program));
            recordError(m_context, GL_INVALID_OPERATION);
            return;
        }
        // This case stores three values where the other cases of the switch store one, so the
        // caller must provide room for three.
        params[0] = size[0];
        params[1] = size[1];
        params[2] = size[2];
        return;
    }
    case GL_ACTIVE_ATOMIC_COUNTER_BUFFERS:
        *params = object->getNumberOfActiveAtomicCounterBuffers();
        return;
    // The pnames in versionedPnames all have a case above, so what arrives here is unknown in
    // every context version.
    default:
        VORN_REPORT(ERROR, m_context, 12580, MEDIUM, "GLES: (%s %i) Unsupported pname [%d] requested", __func__,
                    __LINE__, int(pname));
        recordError(m_context, GL_INVALID_ENUM);
        return;
    }
}

} // namespace gles
