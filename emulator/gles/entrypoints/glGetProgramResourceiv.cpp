/*
 * Reads properties of a program resource through the host driver, and holds the program and
 * interface checks that other resource queries share. For interfaces other than GL_UNIFORM, the
 * requested properties are first matched against tables of accepted tokens. Uniform queries skip
 * the tables, and their answers may be corrected afterwards, because the driver's type for a
 * sampler can differ from the one the program object holds. Lookup, driver call and correction run
 * under one hold of the shared context's lock.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IProgramResources.h"
#include "gles/IShaderObject.h"
#include "gles/entrypoints/Es31Shared.h"
#include "gles/entrypoints/ProgramInterfaceShared.h"

namespace gles {

namespace {

// The tokens recognised as properties at all. Each list below is a subset of this one, and a token
// added to one of them has to be added here too, or it is refused as unknown.
const GLenum Ps[] = {
    GL_ACTIVE_VARIABLES, GL_BUFFER_BINDING, GL_NUM_ACTIVE_VARIABLES, GL_ARRAY_SIZE, GL_ARRAY_STRIDE, GL_BLOCK_INDEX,
    GL_IS_ROW_MAJOR, GL_MATRIX_STRIDE, GL_ATOMIC_COUNTER_BUFFER_INDEX, GL_BUFFER_DATA_SIZE, GL_LOCATION,
    GL_NAME_LENGTH, GL_OFFSET, GL_REFERENCED_BY_GEOMETRY_SHADER, GL_IS_PER_PATCH, GL_REFERENCED_BY_TESS_CONTROL_SHADER,
    GL_REFERENCED_BY_TESS_EVALUATION_SHADER, GL_REFERENCED_BY_VERTEX_SHADER, GL_REFERENCED_BY_FRAGMENT_SHADER,
    GL_REFERENCED_BY_COMPUTE_SHADER, GL_TOP_LEVEL_ARRAY_SIZE, GL_TOP_LEVEL_ARRAY_STRIDE, GL_TYPE};
const GLenum ACBPs[] = {
    GL_ACTIVE_VARIABLES, GL_BUFFER_BINDING, GL_NUM_ACTIVE_VARIABLES, GL_BUFFER_DATA_SIZE,
    GL_REFERENCED_BY_GEOMETRY_SHADER, GL_IS_PER_PATCH, GL_REFERENCED_BY_TESS_CONTROL_SHADER,
    GL_REFERENCED_BY_TESS_EVALUATION_SHADER, GL_REFERENCED_BY_COMPUTE_SHADER, GL_REFERENCED_BY_FRAGMENT_SHADER,
    GL_REFERENCED_BY_VERTEX_SHADER};
const GLenum UPs[] = {
    GL_ARRAY_SIZE, GL_ARRAY_STRIDE, GL_BLOCK_INDEX, GL_IS_ROW_MAJOR, GL_MATRIX_STRIDE, GL_ATOMIC_COUNTER_BUFFER_INDEX,
    GL_LOCATION, GL_NAME_LENGTH, GL_REFERENCED_BY_GEOMETRY_SHADER, GL_IS_PER_PATCH,
    GL_REFERENCED_BY_TESS_CONTROL_SHADER, GL_REFERENCED_BY_TESS_EVALUATION_SHADER, GL_REFERENCED_BY_COMPUTE_SHADER,
    GL_REFERENCED_BY_FRAGMENT_SHADER, GL_REFERENCED_BY_VERTEX_SHADER, GL_TYPE};
const GLenum UBPs[] = {
    GL_ACTIVE_VARIABLES, GL_BUFFER_BINDING, GL_NUM_ACTIVE_VARIABLES, GL_BUFFER_DATA_SIZE, GL_NAME_LENGTH,
    GL_REFERENCED_BY_GEOMETRY_SHADER, GL_IS_PER_PATCH, GL_REFERENCED_BY_TESS_CONTROL_SHADER,
    GL_REFERENCED_BY_TESS_EVALUATION_SHADER, GL_REFERENCED_BY_COMPUTE_SHADER, GL_REFERENCED_BY_FRAGMENT_SHADER,
    GL_REFERENCED_BY_VERTEX_SHADER};
const GLenum PPs[] = {
    GL_ARRAY_SIZE, GL_LOCATION, GL_NAME_LENGTH, GL_REFERENCED_BY_GEOMETRY_SHADER, GL_IS_PER_PATCH,
    GL_REFERENCED_BY_TESS_CONTROL_SHADER, GL_REFERENCED_BY_TESS_EVALUATION_SHADER, GL_REFERENCED_BY_COMPUTE_SHADER,
    GL_REFERENCED_BY_FRAGMENT_SHADER, GL_REFERENCED_BY_VERTEX_SHADER, GL_TYPE};
const GLenum BVPs[] = {
    GL_ARRAY_SIZE, GL_ARRAY_STRIDE, GL_BLOCK_INDEX, GL_IS_ROW_MAJOR, GL_MATRIX_STRIDE, GL_NAME_LENGTH, GL_OFFSET,
    GL_REFERENCED_BY_GEOMETRY_SHADER, GL_IS_PER_PATCH, GL_REFERENCED_BY_TESS_CONTROL_SHADER,
    GL_REFERENCED_BY_TESS_EVALUATION_SHADER, GL_REFERENCED_BY_COMPUTE_SHADER, GL_REFERENCED_BY_FRAGMENT_SHADER,
    GL_REFERENCED_BY_VERTEX_SHADER, GL_TOP_LEVEL_ARRAY_SIZE, GL_TOP_LEVEL_ARRAY_STRIDE, GL_TYPE};
// Shader storage blocks accept the same properties as uniform blocks. This is a pointer, so
// countOf() cannot take it and the length has to come from UBPs.
const GLenum* const SSBPs = UBPs;
const GLenum TFVPs[] = {GL_ARRAY_SIZE, GL_NAME_LENGTH, GL_TYPE};

// Takes the array by reference so that its length is deduced at compile time; passing a pointer
// does not compile.
template <size_t N> int countOf(const GLenum (&)[N]) { return int(N); }

} // namespace

// Picks the table of accepted properties for an interface and stores its length in count. An
// interface without a table gives nullptr and leaves count alone, so the caller must test the
// result before using either.
static const unsigned int* getListOfProps(unsigned int programInterface, int* count)
{
    switch (programInterface) {
    case GL_ATOMIC_COUNTER_BUFFER: *count = countOf(ACBPs); return ACBPs;
    case GL_UNIFORM: *count = countOf(UPs); return UPs;
    case GL_UNIFORM_BLOCK: *count = countOf(UBPs); return UBPs;
    case GL_PROGRAM_INPUT:
    case GL_PROGRAM_OUTPUT: *count = countOf(PPs); return PPs;
    case GL_BUFFER_VARIABLE: *count = countOf(BVPs); return BVPs;
    case GL_SHADER_STORAGE_BLOCK: *count = countOf(UBPs); return SSBPs;
    case GL_TRANSFORM_FEEDBACK_VARYING: *count = countOf(TFVPs); return TFVPs;
    // GL_TRANSFORM_FEEDBACK_BUFFER ends up here, as it has no table.
    default: return nullptr;
    }
}

static bool isIn(unsigned int value, unsigned int const* list, int count)
{
    for (int i = 0; i < count; ++i) {
        if (list[i] == value) {
            return true;
        }
    }
    return false;
}

// Finds the program for a resource query, or reports why it cannot be used and returns null. The
// entry points call it with the shared context's lock already held and simply return on null.
// entryPoint is the caller's name, so that the report points to the GL call and not to this
// helper.
std::shared_ptr<IProgramObject> _program_for_resource_query(IGlesContext& context, GLuint program,
                                                            const char* entryPoint)
{
    auto& shared = *context.getSharedContext();
    auto object = shared.getProgramObject(program);
    if (object) {
        return object;
    }
    // GL separates the two failures: the name of a shader is GL_INVALID_OPERATION, while a name
    // that is neither program nor shader is GL_INVALID_VALUE.
    if (shared.getShaderObject(program)) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 0x2704, entryPoint, "program [%d] is a shader object", int(program));
    } else {
        VORN_REFUSE(context, GL_INVALID_VALUE, 0x2706, entryPoint, "program [%d] is not a recognised program object",
                    int(program));
    }
    return nullptr;
}

// Tells whether resources of an interface have names, which queries by name or for a name depend
// on. A false result has already been reported, so callers add no error of their own.
bool _is_named_resource_interface(IGlesContext& context, GLenum programInterface, const char* entryPoint)
{
    switch (programInterface) {
    case GL_UNIFORM:
    case GL_UNIFORM_BLOCK:
    case GL_PROGRAM_INPUT:
    case GL_PROGRAM_OUTPUT:
    case GL_BUFFER_VARIABLE:
    case GL_SHADER_STORAGE_BLOCK:
    case GL_TRANSFORM_FEEDBACK_VARYING: return true;
    // These two are valid interfaces whose resources have no names. They give the same error code
    // as an unknown interface, with a different message.
    case GL_ATOMIC_COUNTER_BUFFER:
    case GL_TRANSFORM_FEEDBACK_BUFFER:
        VORN_REFUSE(context, GL_INVALID_ENUM, 0x2268, entryPoint,
                    "GL_ATOMIC_BUFFER and GL_TRANSFORM_FEEDBACK_BUFFER resources are not assigned name strings");
        return false;
    default:
        VORN_REFUSE(context, GL_INVALID_ENUM, 0x2714, entryPoint, "program interface [%d] is not recognised",
                    int(programInterface));
        return false;
    }
}

void GLES32Api::glGetProgramResourceiv(GLuint program, GLenum programInterface, GLuint index, GLsizei propCount,
                                       const GLenum* props, GLsizei bufSize, GLsizei* length, GLint* params)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glGetProgramResourceiv(program=[%d] programInterface=[%d] index=[%d] propCount=[%d] "
               "props=[%p] bufSize=[%d] length = [%p] params=[%p])",
               __func__, __LINE__, int(program), int(programInterface), int(index), propCount,
               static_cast<const void*>(props), bufSize, static_cast<void*>(length), static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2445, __func__,
                    "glGetProgramResourceiv is unsupported for contexts older than GLES3.1");
        return;
    }
    auto& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    if (!_program_for_resource_query(m_context, program, __func__)) {
        return;
    }
    if (propCount <= 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2731, __func__, "Prop count must be bigger than zero");
        return;
    }
    if (bufSize < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2067, __func__, "Buffer size must not be negative");
        return;
    }
    // Properties are checked here for interfaces other than GL_UNIFORM. Uniform queries go
    // straight to the driver call further down, which leaves judging their properties to the
    // driver.
    if (programInterface != GL_UNIFORM) {
        int count = 0;
        const unsigned int* list = getListOfProps(programInterface, &count);
        if (list == nullptr || programInterface == GL_TRANSFORM_FEEDBACK_BUFFER) {
            VORN_REFUSE(m_context, GL_INVALID_ENUM, 0x2713, __func__, "Program interface [%d] is not a valid value",
                        int(programInterface));
            return;
        }
        // A null props skips the loop and is passed on to the driver. The first bad property ends
        // the call before the driver runs, so params stays unwritten.
        for (GLsizei i = 0; props != nullptr && i < propCount; ++i) {
            // The wide table has to be tested first, because the two failures have different
            // codes. For GL_UNIFORM_BLOCK, an unknown token gives GL_INVALID_ENUM, while GL_TYPE
            // is in Ps but not in UBPs and gives GL_INVALID_OPERATION.
            if (!isIn(props[i], Ps, countOf(Ps))) {
                VORN_REFUSE(m_context, GL_INVALID_ENUM, 0x2019, __func__, "A value in props is not a valid property");
                return;
            }
            if (!isIn(props[i], list, count)) {
                VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2020, __func__,
                            "A value in props is not one of the accepted tokens for the program interface [%d]",
                            int(programInterface));
                return;
            }
        }
        m_context.glProxy()->glGetProgramResourceiv(program, programInterface, index, propCount, props,
                                                               bufSize, length, params);
        restorePoppedError(m_context, glGetError());
        return;
    }
    m_context.glProxy()->glGetProgramResourceiv(program, programInterface, index, propCount, props, bufSize,
                                                           length, params);
    // The correction below reads both arrays, so it needs a true result from restorePoppedError()
    // and two non-null pointers.
    if (!restorePoppedError(m_context, glGetError()) || params == nullptr || props == nullptr) {
        return;
    }
    // The driver knows external samplers only as 2D ones.
    for (GLsizei i = 0; i < propCount && i < bufSize; ++i) {
        // Uniform properties yield one value apiece, so params[i] belongs to props[i]. The bufSize
        // bound keeps the loop inside the caller's buffer: with props GL_NAME_LENGTH and GL_TYPE
        // and bufSize 1, just params[0] is examined.
        if (props[i] == GL_TYPE && params[i] == GLint(GL_SAMPLER_2D)) {
            auto object = shared.getProgramObject(program);
            auto uniform = object ? object->getUniformPropertiesIndex(GLint(index)) : nullptr;
            // Without a stored uniform at this index the driver's answer stands.
            if (uniform) {
                params[i] = GLint(uniform->getType());
            }
        }
    }
}

} // namespace gles
