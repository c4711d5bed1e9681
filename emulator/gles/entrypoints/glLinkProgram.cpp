/*
 * Links a program in the desktop driver after applying ES checks, then copies what the driver
 * reports into the program object. glLinkProgram takes the shared context's lock, clears earlier
 * link results, and lets the checks on shader status, version text, known pairs and ES link rules
 * stop the link before the driver sees it. After the driver's link, the update functions run in a
 * fixed order: field data comes first, because the attribute, uniform block and feedback varying
 * steps loop over the counts it stores.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/EsLinkRules.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IProgramResources.h"
#include "gles/IVertexArrayObject.h"
#include "gles/SafeMemoryBlock.h"
#include "gles/entrypoints/ProgramsShared.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace gles {

namespace {

// Builds the lookup table for the reflected CRC-32, one entry per byte value, so that the checksum
// can take a whole byte per step.
constexpr std::array<uint32_t, 256> makeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            // One bit leaves at the low end per round, and the polynomial is mixed in when that
            // bit was set. For n = 128 seven rounds shift it down to 1 and the eighth gives
            // 0xedb88320; n = 0 stays 0.
            c = (c & 1) ? (c >> 1) ^ 0xedb88320u : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

// Constant from the start, so that no two threads ever fill it.
constexpr std::array<uint32_t, 256> crc_table = makeCrcTable();

// Vertex/fragment pairs of ES texts, by CRC-32, whose link is refused.
constexpr std::pair<uint32_t, uint32_t> knownBrokenPairs[] = {{0xd1c6afeeu, 0x45d28993u},
                                                              {0x8eaa4aefu, 0xec4cf1e8u}};

} // namespace

// Standard CRC-32 over the bytes of the text, used to recognise shader sources. The values in
// knownBrokenPairs depend on this exact variant, so changing the start value, table or final
// inversion would stop them matching.
uint32_t _calculate_crc32(const std::string& text)
{
    uint32_t c = 0xffffffffu;
    // The unsigned type matters: a signed char above 127 would be sign-extended and disturb the
    // upper bits of the mix with c.
    for (unsigned char b : text) {
        c = (c >> 8) ^ crc_table[(c ^ b) & 0xffu];
    }
    // Empty text leaves the start value untouched, so its checksum is 0; the text "123456789"
    // gives 0xcbf43926.
    return ~c;
}

// Returns the index of the first whitespace at or after the end of the keyword, not of the number
// itself. For "#version 310 es" the keyword fills 0 to 7 and the result is 8. The text's size
// stands for "not found", which callers compare against.
size_t _find_version_number(const std::string& text, const std::string& keyword)
{
    const size_t at = text.find(keyword);
    if (at == std::string::npos) {
        return text.size();
    }
    const size_t p = at + keyword.size();
    if (p >= text.size()) {
        return text.size();
    }
    for (size_t i = p; i < text.size(); ++i) {
        const char c = text[i];
        // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return; 32 is the
        // space.
        if ((c >= 9 && c <= 13) || c == 32) {
            return i;
        }
    }
    return text.size();
}

using ProgramPtr = std::shared_ptr<IProgramObject>;

// What a geometry or tessellation evaluation stage hands to transform
// feedback, read once at link time for the draw's check of the mode.
static GLenum emittedPrimitiveMode(IGlesContext& context, GLuint program, const IProgramObject& object)
{
    // Geometry and tessellation stages start with GLES 3.1 contexts, so for types up to 30 the
    // driver is not asked.
    if (context.getType() <= 30) {
        return IProgramObject::NO_FEEDBACK_PRIMITIVE_MODE;
    }
    auto gl = context.getGLFunctionProxy();
    // The geometry stage is tested first because it runs after tessellation and so decides what
    // reaches transform feedback.
    if (object.getGeometryShaderId() != 0) {
        GLint type = 0;
        gl->glGetProgramiv(program, GL_GEOMETRY_OUTPUT_TYPE, &type);
        // Feedback modes know no strips: a line strip is captured as separate lines, and a
        // triangle strip falls through to GL_TRIANGLES.
        return type == GL_POINTS ? GL_POINTS : type == GL_LINE_STRIP ? GL_LINES : GL_TRIANGLES;
    }
    if (object.getTessEvaluationShaderId() != 0) {
        GLint pointMode = 0;
        GLint mode = 0;
        gl->glGetProgramiv(program, GL_TESS_GEN_POINT_MODE, &pointMode);
        gl->glGetProgramiv(program, GL_TESS_GEN_MODE, &mode);
        // Point mode wins over the tessellation mode, so isolines with point mode give GL_POINTS.
        // Triangles and quads both end as GL_TRIANGLES.
        return pointMode ? GL_POINTS : mode == GL_ISOLINES ? GL_LINES : GL_TRIANGLES;
    }
    return IProgramObject::NO_FEEDBACK_PRIMITIVE_MODE;
}

// Copies link status, counts and name lengths from the driver into the program object. It also
// runs when the driver's link call raised an error, so queries that need a linked program are
// guarded by linkStatus.
static void updateProgramObjectFieldData(IGlesContext& context, GLuint program, const ProgramPtr& object)
{
    auto gl = context.getGLFunctionProxy();
    GLint attributeMaxLength = 0, attributes = 0, uniformMaxLength = 0, uniforms = 0, linkStatus = 0;
    gl->glGetProgramiv(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &attributeMaxLength);
    gl->glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &attributes);
    gl->glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &uniformMaxLength);
    gl->glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    gl->glGetProgramiv(program, GL_LINK_STATUS, &linkStatus);
    GLint workGroupSize[3] = {0, 0, 0};
    // GL raises an error when the work group size is asked of a program that is unlinked or has no
    // compute stage; the zeros then stand.
    if (object->getComputeShaderId() != 0 && linkStatus != 0) {
        gl->glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, workGroupSize);
    }
    object->setActiveAttributeMaxLength(attributeMaxLength);
    object->setNumberOfActiveAttributes(attributes);
    object->setActiveUniformMaxLength(uniformMaxLength);
    object->setNumberOfActiveUniforms(uniforms);
    object->setLinkStatus(linkStatus);
    object->setComputeWorkGroupSize(workGroupSize);
    object->setFeedbackPrimitiveMode(linkStatus != 0 ? emittedPrimitiveMode(context, program, *object)
                                                           : IProgramObject::NO_FEEDBACK_PRIMITIVE_MODE);

    // Uniform blocks and transform feedback came with GLES 3.0; older contexts get zeros so that
    // later loops over these counts do nothing.
    if (context.getType() > 29) {
        GLint blockMaxName = 0, blocks = 0, varyings = 0, varyingMaxLength = 0;
        gl->glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCK_MAX_NAME_LENGTH, &blockMaxName);
        gl->glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        // Some desktop drivers crash answering these for a program whose
        // transform-feedback set-up failed to link; a failed link has none.
        if (linkStatus != 0) {
            gl->glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_VARYINGS, &varyings);
            gl->glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_VARYING_MAX_LENGTH, &varyingMaxLength);
        }
        object->setActiveUniformBlockMaxNameLength(blockMaxName);
        object->setNumberOfActiveUniformBlocks(blocks);
        object->setNumberOfTransformFeedbackVaryings(GLuint(varyings));
        object->setTransformFeedbackVaryingsMaxLength(varyingMaxLength);
        if (context.getTransformFeedbackStatus() == 2) {
            context.setTFOProgramRelinkedWhileResumedStatus(true);
        }
    } else {
        object->setActiveUniformBlockMaxNameLength(0);
        object->setNumberOfActiveUniformBlocks(0);
        object->setNumberOfTransformFeedbackVaryings(0);
        object->setTransformFeedbackVaryingsMaxLength(0);
    }
    if (context.getType() > 30) {
        GLint atomicBuffers = 0;
        gl->glGetProgramiv(program, GL_ACTIVE_ATOMIC_COUNTER_BUFFERS, &atomicBuffers);
        object->setNumberOfActiveAtomicCounterBuffers(atomicBuffers);
    } else {
        object->setNumberOfActiveAtomicCounterBuffers(0);
    }

    // Desktop GL can link a program with a single graphics stage, while ES requires vertex and
    // fragment unless the program is separable or compute. A vertex-only program may thus have
    // linked in the driver and still be marked failed here.
    if (!object->isProgramSeparable() && (object->getFragmentShaderId() == 0 || object->getVertexShaderId() == 0)
        && object->getComputeShaderId() == 0) {
        VORN_REPORT(FATAL, context, 10032, HIGH,
                    "GLES: (%s %i) Program was linked successfully by GL3.3 but is not separable and it does not have "
                    "both shaders attached. Changing link status to GL_FALSE",
                    __func__, __LINE__);
        object->setLinkStatus(0);
    }
    // The status override above has to come first, because the failure report below reads the
    // object's status and not the driver's linkStatus.
    object->setProgramInfoLogFromGl(IProgramObject::loadProgramInfoLog(context, program, nullptr));
    if (object->getLinkStatus() == 0) {
        const auto& fragment = object->getFragmentShader();
        const auto& vertex = object->getVertexShader();
        VORN_REPORT(ERROR, context, 9617, MEDIUM,
                    "GLES: (%s %i) LINKING FAILED: Program info log:\n>>\n%s\n<<\n\nFragment shader (GL):\n>>\n%s\n<<\n\n"
                    "Fragment shader (GLES):\n>>\n%s\n<<\n\nVertex shader (GL):\n>>\n%s\n<<\nVertex shader (GLES):\n>>\n"
                    "%s\n<<\n",
                    __func__, __LINE__, object->getProgramInfoLogFromGl().c_str(),
                    fragment ? fragment->getShaderSourceForGl().c_str() : "NULL",
                    fragment ? fragment->getShaderSourceFromGles().c_str() : "NULL",
                    vertex ? vertex->getShaderSourceForGl().c_str() : "NULL",
                    vertex ? vertex->getShaderSourceFromGles().c_str() : "NULL");
    }
    object->setGlLinkWasCalled();
}

// Rebuilds the per-vertex-array view of the program's attributes, and stores the attribute types.
// It relies on the attribute count and maximum name length that updateProgramObjectFieldData has
// just stored.
static void updateProgramObjectVertexAttributeData(IGlesContext& context, GLuint program, const ProgramPtr& object)
{
    auto gl = context.getGLFunctionProxy();
    const GLint maxLength = object->getActiveAttributeMaxLength();
    // The driver's maximum length includes the terminating null. At least one element is kept so
    // that name.data() points to real storage when there are no attributes.
    std::vector<GLchar> name(size_t(maxLength > 0 ? maxLength : 1), '\0');
    bool first = true;
    context.forEachVertexArrayObject([&](unsigned int vaoName, const std::shared_ptr<IVertexArrayObject>& vao) {
        auto binding = object->getProgramObjectVAOBinding(vao.get());
        if (binding) {
            binding->clear();
        }
        for (GLuint i = 0; i < GLuint(object->getNumberOfActiveAttributes()); ++i) {
            if (binding) {
                auto attribute = vao ? vao->getVertexAttributeData(i) : nullptr;
                // An attribute counts as disabled when the vertex array is null, has no data for
                // the index, or has it switched off.
                binding->setAttributeDisabled(i, !(attribute && attribute->isEnabled()));
            }
            // Types belong to the program and not to a vertex array, so the driver is asked during
            // the first visit and not again for later arrays.
            if (first) {
                GLint size = 0;
                GLenum type = 0;
                gl->glGetActiveAttrib(program, i, maxLength, nullptr, &size, &type, name.data());
                object->setActiveAttributeType(i, type);
            }
        }
        first = false;
        return true;
    });
}

// Drops the uniform records of the last link and builds new ones from the driver. The clearing
// comes before the queries, so a query error or a program without uniforms leaves the records
// empty instead of stale.
static void updateProgramObjectUniforms(IGlesContext& context, GLuint program, const ProgramPtr& object)
{
    if (context.getType() > 29) {
        object->clearUniformBlocks();
        for (GLuint i = 0; i < GLuint(object->getNumberOfActiveUniformBlocks()); ++i) {
            object->setUniformBlock(i, IUniformBlock::create(context, program, i));
        }
    }
    // Records of the previous link must not answer for locations or indices
    // that the new link no longer has.
    const GLint locationBound = std::max<GLint>(context.getImplementationDependentConstants().getMaxUniformLocations(), 1024);
    // The bound is at least 1024: a limit of 512 still clears locations 0 to 1023, and a limit of
    // 4096 clears 0 to 4095.
    for (GLint location = 0; location < locationBound; ++location) {
        if (object->getUniformPropertiesLocation(location)) {
            object->setUniformPropertiesLocation(location, nullptr);
        }
    }
    // Stopping at the first empty index works because the loop below fills indices from 0 upwards
    // without gaps, including uniforms that have no location.
    for (GLint index = 0; object->getUniformPropertiesIndex(index); ++index) {
        object->setUniformPropertiesIndex(index, nullptr);
    }
    object->clearUniformProperties();
    object->externalTextureSamplerLocations()->clear();
    object->textureSamplerLocations()->clear();
    object->textureSamplerLocations2d()->clear();

    auto gl = context.getGLFunctionProxy();
    GLint count = 0;
    gl->glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    if (!hostSucceeded(context)) {
        return;
    }
    GLint maxLength = 0;
    gl->glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (!hostSucceeded(context) || count <= 0) {
        return;
    }
    for (GLint i = 0; i < count; ++i) {
        GLint location = -1;
        auto props = IUniformProperties::create(context, *object, GLuint(i), &location, maxLength);
        object->addUniformProperties(props);
        object->setUniformPropertiesIndex(i, props);
        // Members of uniform blocks and atomic counters have no location. They stay reachable by
        // index but get no entry by location.
        if (location == -1) {
            continue;
        }
        // Array elements take consecutive locations and share one record: an array of 3 at
        // location 5 fills 5, 6 and 7. Samplers are also listed per element, so each location can
        // be bound to its own texture unit.
        for (GLint j = location; j < location + props->getSize(); ++j) {
            object->setUniformPropertiesLocation(j, props);
            switch (props->getType()) {
            case GL_SAMPLER_2D:
                object->textureSamplerLocations()->add(j);
                object->textureSamplerLocations2d()->add(j);
                break;
            case GL_SAMPLER_3D:
            case GL_SAMPLER_CUBE:
            case GL_SAMPLER_2D_SHADOW:
            case GL_SAMPLER_2D_ARRAY:
            case GL_SAMPLER_2D_ARRAY_SHADOW:
            case GL_SAMPLER_CUBE_SHADOW:
                object->textureSamplerLocations()->add(j);
                break;
            case GL_SAMPLER_EXTERNAL_OES:
                object->textureSamplerLocations()->add(j);
                object->externalTextureSamplerLocations()->add(j);
                break;
            default:
                break;
            }
        }
    }
}

// Replaces the stored transform feedback varyings with the size and type the driver reports. The
// count to read was set by updateProgramObjectFieldData, and this function may lower it.
static void updateProgramObjectTransformFeedbackVaryings(IGlesContext& context, GLuint program,
                                                         const ProgramPtr& object)
{
    object->clearTransformFeedbackVaryings();
    auto gl = context.getGLFunctionProxy();
    GLenum type = 0;
    GLchar name[4096];
    for (GLuint i = 0; i < object->getNumberOfTransformFeedbackVaryings(); ++i) {
        GLsizei size = 0;
        name[0] = '\0';
        gl->glGetTransformFeedbackVarying(program, i, sizeof name, nullptr, &size, &type, name);
        if (!hostSucceeded(context)) {
            VORN_REPORT(WARNING, context, 8529, LOW,
                        "GLES: (%s %i) Could not get details of Transform Feedback Varying at index [%d] (known NVIDIA "
                        "driver bug).",
                        __func__, __LINE__, int(i));
            // The list is cut at the first varying the driver cannot describe. With 4 varyings and
            // an error at index 2, the count becomes 2, so 0 and 1 stay usable and 2 and 3 are no
            // longer counted.
            object->getOrAllocateTransformFeedbackVaryings(i)->setSize(0);
            object->setNumberOfTransformFeedbackVaryings(i);
            return;
        }
        VORN_REPORT(INFO, context, 10354, NOTIFICATION,
                    "GLES: (%s %i) Transform feedback varying %s: index [%d], size [%d], type [%#x]", __func__,
                    __LINE__, name, int(i), int(size), type);
        auto varying = object->getOrAllocateTransformFeedbackVaryings(i);
        varying->setSize(size);
        varying->setType(type);
    }
}

// Stores the per-interface totals of a GLES 3.1 program, such as the number of resources and the
// longest name, so that they can be answered from the program object.
static void updateProgramObjectInterfaceData(IGlesContext& context, GLuint program, const ProgramPtr& object)
{
    if (context.getType() <= 30) {
        return;
    }
    struct Row {
        GLenum programInterface;
        std::vector<GLenum> properties;
    };
    // The properties differ because GL rejects some pairs: atomic counter buffers have no names,
    // so GL_MAX_NAME_LENGTH is not asked for them, and variable counts apply to block-like
    // interfaces.
    static const Row rows[] = {
        {GL_UNIFORM, {GL_ACTIVE_RESOURCES, GL_MAX_NAME_LENGTH}},
        {GL_UNIFORM_BLOCK, {GL_ACTIVE_RESOURCES, GL_MAX_NAME_LENGTH, GL_MAX_NUM_ACTIVE_VARIABLES}},
        {GL_ATOMIC_COUNTER_BUFFER, {GL_ACTIVE_RESOURCES, GL_MAX_NUM_ACTIVE_VARIABLES}},
        {GL_PROGRAM_OUTPUT, {GL_ACTIVE_RESOURCES, GL_MAX_NAME_LENGTH}},
        {GL_PROGRAM_INPUT, {GL_ACTIVE_RESOURCES, GL_MAX_NAME_LENGTH}},
        {GL_TRANSFORM_FEEDBACK_VARYING, {GL_ACTIVE_RESOURCES, GL_MAX_NAME_LENGTH}},
        {GL_BUFFER_VARIABLE, {GL_ACTIVE_RESOURCES, GL_MAX_NAME_LENGTH}},
        {GL_SHADER_STORAGE_BLOCK, {GL_ACTIVE_RESOURCES, GL_MAX_NAME_LENGTH, GL_MAX_NUM_ACTIVE_VARIABLES}},
    };
    auto gl = context.getGLFunctionProxy();
    // One output per property kind, kept across interfaces.
    GLint resources = 0, maxName = 0, maxVariables = 0;
    // Whatever is neither of the two named properties lands in maxVariables, so a new property
    // kind in the table needs its own variable and case here.
    auto outputOf = [&](GLenum property) -> GLint& {
        return property == GL_ACTIVE_RESOURCES ? resources : property == GL_MAX_NAME_LENGTH ? maxName : maxVariables;
    };
    for (const Row& row : rows) {
        for (GLenum property : row.properties) {
            gl->glGetProgramInterfaceiv(program, row.programInterface, property, &outputOf(property));
        }
        auto programInterface = object->getProgramInterface(row.programInterface);
        for (GLenum property : row.properties) {
            if (programInterface) {
                programInterface->setProperty(property, outputOf(property));
            }
        }
    }
}

// Rebuilds a list of program inputs or outputs from the driver's resource queries, then adds
// precision, flatness and shape from the shader's ES declarations, which those three queried
// properties do not carry.
static void refreshVariables(IGlesContext& context, const ProgramPtr& object, GLenum programInterface,
                             std::vector<Variable>& variables, const std::shared_ptr<IShaderObject>& shader,
                             IShaderObject::VariableKind kind)
{
    auto gl = context.getGLFunctionProxy();
    const GLuint program = object->getGlesId();
    GLint count = 0;
    gl->glGetProgramInterfaceiv(program, programInterface, GL_ACTIVE_RESOURCES, &count);
    // Entries that already existed keep their precision until a shader overrides it. With 2 old
    // entries and a count of 5, entries 2, 3 and 4 start as MEDIUMP; a count of 0 empties the
    // list.
    const size_t kept = variables.size();
    variables.resize(size_t(count > 0 ? count : 0));
    for (size_t i = kept; i < variables.size(); ++i) {
        variables[i].precision = Variable::MEDIUMP;
    }
    for (GLint i = 0; i < count; ++i) {
        GLchar name[256] = {};
        GLsizei length = 0;
        gl->glGetProgramResourceName(program, programInterface, GLuint(i), sizeof name, &length, name);
        const GLenum properties[3] = {GL_LOCATION, GL_TYPE, GL_ARRAY_SIZE};
        // The values come back in the order of the properties array: location, type, array size.
        // The start values stand if the driver writes nothing, with -1 meaning no location.
        GLint values[3] = {-1, 0, 0};
        gl->glGetProgramResourceiv(program, programInterface, GLuint(i), 3, properties, 3, &length, values);
        Variable& variable = variables[size_t(i)];
        variable.name = std::string(name, strnlen(name, sizeof name));
        variable.location = values[0];
        variable.type = GLenum(values[1]);
        variable.arraySize = values[2];
        // The shape is cleared for every entry, since a reused one may now describe a different
        // variable and the branches below do not always set it.
        variable.shape.clear();
        IShaderObject::MemberDeclaration member;
        // A full member description is preferred because it also gives the shape. Otherwise
        // precision and flatness are looked up by name, and without a shader both stay as they
        // were.
        if (shader && shader->describeMember(kind, variable.name, member)) {
            variable.precision = member.precision;
            variable.flat = member.flat;
            variable.shape = member.shape;
        } else if (shader) {
            variable.precision = shader->findVariablePrecisionQualifier(kind, variable.name);
            variable.flat = shader->declaresFlat(kind, variable.name);
        }
    }
}

void GLES32Api::glLinkProgram(GLuint program)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glLinkProgram(program=[%d])", __func__, __LINE__, int(program));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 8489, MEDIUM, "GLES: (%s %i) Could not find program object [%d]", __func__,
                    __LINE__, int(program));
        recordError(m_context, programNameError(m_context, program));
        return;
    }
    const GLint noWorkGroup[3] = {0, 0, 0};
    // Results are cleared before the shader checks, so a link stopped by one of them reads as
    // failed, with no attributes, uniforms or blocks left to enumerate.
    object->setLinkStatus(0);
    object->setNumberOfActiveAttributes(0);
    object->setNumberOfActiveUniforms(0);
    object->setNumberOfActiveUniformBlocks(0);
    object->setNumberOfTransformFeedbackVaryings(0);
    object->setComputeWorkGroupSize(noWorkGroup);
    object->setNumberOfActiveAtomicCounterBuffers(0);
    const bool separable = object->isProgramSeparable();

    // GL forbids relinking the program that transform feedback is using, even while paused. Both
    // conditions are needed: another program may still be linked during feedback.
    if (program == m_context.getUsedProgramObjectID() && m_context.getTransformFeedbackStatus() != 0) {
        VORN_REPORT(ERROR, m_context, 10019, MEDIUM,
                    "GLES: (%s %i) Program object [%d] is used for an active or paused transform feed-back, it is "
                    "forbidden to re-link the program",
                    __func__, __LINE__, int(program));
        recordError(m_context, GL_INVALID_OPERATION);
        if (!separable) {
            object->setGlLinkWasCalled();
        }
        return;
    }

    // A separable program may hold a single stage, so absent shaders are passed over and the
    // vertex and fragment pairing checks are left to the other branch.
    if (separable) {
        for (const auto* shader : {&object->getVertexShader(), &object->getFragmentShader(), &object->getComputeShader()}) {
            if (*shader && !(*shader)->isCompileStatus()) {
                VORN_REPORT(ERROR, m_context, 8532, MEDIUM,
                            "GLES: (%s %i) Could not link - at least one shader is not correctly compiled for program "
                            "[%d].",
                            __func__, __LINE__, int(program));
                return;
            }
        }
    } else {
        const GLuint vertexId = object->getVertexShaderId();
        const GLuint fragmentId = object->getFragmentShaderId();
        const GLuint computeId = object->getComputeShaderId();
        // A missing stage is reported but does not return here. The driver is still called, and
        // updateProgramObjectFieldData later marks the incomplete program as not linked.
        if (!(vertexId && fragmentId) && !computeId) {
            VORN_REPORT(ERROR, m_context, 10336, MEDIUM,
                        "GLES: (%s %i) There is no source code defined for vertex shader [%d], for fragment shader [%d] "
                        "or compute shader [%d]",
                        __func__, __LINE__, int(vertexId), int(fragmentId), int(computeId));
        } else if (computeId && (vertexId || fragmentId)) {
            VORN_REPORT(ERROR, m_context, 10328, MEDIUM,
                        "GLES: (%s %i) There is a compute shader [%d] attached as well as a vertex shader [%d] and/or a "
                        "fragment shader [%d]",
                        __func__, __LINE__, int(computeId), int(vertexId), int(fragmentId));
        } else if (computeId) {
            const std::string& text = object->getComputeShader()->getShaderSourceForGl();
            // A result equal to the text's size means that no "#version" followed by whitespace
            // was found; the link then ends before the driver is called.
            if (!text.empty() && _find_version_number(text, "#version") == text.size()) {
                VORN_REPORT(ERROR, m_context, 10321, MEDIUM,
                            "GLES: (%s %i) The code for compute shader attached to the program does not contain "
                            "description of used shader language version or this description is not located in the "
                            "first line of code",
                            __func__, __LINE__);
                object->setGlLinkWasCalled();
                return;
            }
        } else {
            const std::string& vertexText = object->getVertexShader()->getShaderSourceForGl();
            const std::string& fragmentText = object->getFragmentShader()->getShaderSourceForGl();
            if (!vertexText.empty() && !fragmentText.empty()) {
                const size_t pv = _find_version_number(vertexText, "#version");
                const size_t pf = _find_version_number(fragmentText, "#version");
                if (pv == vertexText.size()) {
                    VORN_REPORT(ERROR, m_context, 10324, MEDIUM,
                                "GLES: (%s %i) The code for vertex shader attached to the program does not contain "
                                "description of used shader language version or this description is not located in "
                                "the first line of code",
                                __func__, __LINE__);
                    object->setGlLinkWasCalled();
                    return;
                }
                if (pf == fragmentText.size()) {
                    VORN_REPORT(ERROR, m_context, 10322, MEDIUM,
                                "GLES: (%s %i) The code for fragment shader attached to the program does not contain "
                                "description of used shader language version or this description is not located in "
                                "the first line of code",
                                __func__, __LINE__);
                    object->setGlLinkWasCalled();
                    return;
                }
                // Both positions point at the whitespace before the number, so "#version 330"
                // against "#version 430" differs at k = 1. A difference is reported once and the
                // link goes on.
                for (size_t k = 0; k < 3; ++k) {
                    if (vertexText.at(pv + k) != fragmentText.at(pf + k)) {
                        VORN_REPORT(ERROR, m_context, 8755, MEDIUM,
                                    "GLES: (%s %i) Fragment and vertex shaders attached to the program do not use the "
                                    "same shader language version",
                                    __func__, __LINE__);
                        break;
                    }
                }
            }
        }

        const auto vertex = object->getVertexShader();
        const auto fragment = object->getFragmentShader();
        const auto compute = object->getComputeShader();
        if (vertex && fragment) {
            // A shader that was not compiled yet is compiled now, because the acceptance test
            // below needs the result of that compile.
            if (!vertex->isWasCompiled()) {
                glCompileShader(vertexId);
            }
            if (!fragment->isWasCompiled()) {
                glCompileShader(fragmentId);
            }
            // The offline compiler's verdict decides, not the driver's. The program gets its own
            // info log text, since the driver, which would otherwise supply one, is not called.
            if (!vertex->isAcceptedByVornOfflineShaderCompiler() || !fragment->isAcceptedByVornOfflineShaderCompiler()) {
                object->setProgramInfoLogFromGl("L0001: Linking failed. At least one of the attached shaders is not valid");
                VORN_REPORT(ERROR, m_context, 8340, MEDIUM,
                            "GLES: (%s %i) Cannot link program - at least one of the attached shaders is not valid.",
                            __func__, __LINE__);
                object->setLinkStatus(0);
                object->setGlLinkWasCalled();
                return;
            }
        } else if (compute && !compute->isWasCompiled()) {
            glCompileShader(computeId);
        }

        // The checks in this block compare the ES sources as the application gave them, not the
        // translated GL text, and do not apply to compute programs.
        if (!compute) {
            const uint32_t f = fragment ? _calculate_crc32(fragment->getShaderSourceFromGles()) : 0;
            if (vertex) {
                const uint32_t v = _calculate_crc32(vertex->getShaderSourceFromGles());
                for (const auto& pair : knownBrokenPairs) {
                    // Both checksums must match in their own places, vertex first and fragment
                    // second; one known shader paired with a different partner still links.
                    if (pair.first == v && pair.second == f) {
                        object->setProgramInfoLogFromGl("Linking failed: corrupt attribute aliasing detected.");
                        object->setLinkStatus(0);
                        object->setGlLinkWasCalled();
                        return;
                    }
                }
            }
            // The desktop linker knows nothing of precisions or of ES
            // invariance between stages.
            if (vertex && fragment) {
                std::string violation =
                    findEsLinkRuleViolation(vertex->getShaderSourceFromGles(), fragment->getShaderSourceFromGles());
                // Tessellation and geometry stages share the program's uniforms too.
                const std::pair<const char*, IProgramObject::ShaderPtr> middle[] = {
                    {"tessellation control", object->getTessControlShader()},
                    {"tessellation evaluation", object->getTessEvaluationShader()},
                    {"geometry", object->getGeometryShader()}};
                // The entries point at the source strings held by the shader objects, without
                // copying them, so those shaders must stay alive until the check is done.
                std::vector<EsStageText> stages = {{"vertex", &vertex->getShaderSourceFromGles()}};
                for (const auto& [stage, shader] : middle) {
                    if (shader) {
                        stages.emplace_back(stage, &shader->getShaderSourceFromGles());
                    }
                }
                // This runs when a middle stage exists and no violation was found yet. With a
                // geometry shader the list has 2 entries and becomes vertex, geometry, fragment;
                // with just vertex and fragment it stays at 1 and is skipped.
                if (violation.empty() && stages.size() > 1) {
                    stages.emplace_back("fragment", &fragment->getShaderSourceFromGles());
                    violation = findUniformPrecisionMismatch(stages);
                }
                if (!violation.empty()) {
                    // The violation text becomes the info log, so the application can read why the
                    // link failed although the driver was not involved.
                    object->setProgramInfoLogFromGl(violation);
                    VORN_REPORT(ERROR, m_context, 8340, MEDIUM, "GLES: (%s %i) %s", __func__, __LINE__,
                                violation.c_str());
                    object->setLinkStatus(0);
                    object->setGlLinkWasCalled();
                    return;
                }
            }
        }
    }

    m_context.glProxy()->glLinkProgram(program);
    // This catches a GL error from the call itself. An ordinary failed link raises no GL error, so
    // it continues below and is recognised by its link status.
    if (!hostSucceeded(m_context)) {
        updateProgramObjectFieldData(m_context, program, object);
        return;
    }
    updateProgramObjectFieldData(m_context, program, object);
    updateProgramObjectVertexAttributeData(m_context, program, object);
    updateProgramObjectUniforms(m_context, program, object);
    updateProgramObjectTransformFeedbackVaryings(m_context, program, object);
    updateProgramObjectInterfaceData(m_context, program, object);
    // Resource queries exist from GLES 3.1, and the lists are rebuilt after a successful link.
    // They come after the field data, which settles the final link status, including the override
    // for incomplete programs.
    if (m_context.getType() > 30 && object->getLinkStatus() != 0) {
        refreshVariables(m_context, object, GL_PROGRAM_OUTPUT, object->outputVariables(), object->getVertexShader(),
                         IShaderObject::OUTPUT);
        refreshVariables(m_context, object, GL_PROGRAM_INPUT, object->inputVariables(), object->getFragmentShader(),
                         IShaderObject::INPUT);
    }
    lock.leave();
}

} // namespace gles
