/*
 * Tests shader, program and pipeline objects with the parts they hold: uniform properties, uniform
 * blocks and vertex array bindings. The source scanners work on plain strings. What is read from
 * the host comes from handlers on the RecordingGLApi, which write through the pointer arguments as
 * a driver would and so must be installed before the call under test. Usage counts start at 1 for
 * the creator, and pipeline stages add to them.
 */
#include "ObjectTestContext.h"

#include "gles/IProgramObject.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/IProgramResources.h"
#include "gles/IShaderObject.h"
#include "gles/IVertexArrayObject.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gles {
namespace test {
namespace {

// One search: the variable of the given kind is looked up in source, which is stored in a shader
// of shaderType.
struct PrecisionCase {
    const char* name;
    GLenum shaderType;
    const char* source;
    // Part of the question, not of the answer: an output of the right name is not found when an
    // input is asked for.
    IShaderObject::VariableKind kind;
    const char* variable;
    Variable::Precision expected;
};

std::ostream& operator<<(std::ostream& out, const PrecisionCase& c)
{
    return out << c.name;
}

class PrecisionScanner : public ::testing::TestWithParam<PrecisionCase> {};

TEST_P(PrecisionScanner, FindsTheDeclaredPrecision)
{
    const PrecisionCase& c = GetParam();
    auto shader = IShaderObject::create(1, c.shaderType);
    // The scanner reads this stored ES text, so no context, host call or compilation is involved.
    shader->setShaderSourceFromGles(c.source);
    EXPECT_EQ(c.expected, shader->findVariablePrecisionQualifier(c.kind, c.variable));
}

constexpr GLenum VS = GL_VERTEX_SHADER;
constexpr GLenum FS = GL_FRAGMENT_SHADER;
constexpr auto IN = IShaderObject::INPUT;
constexpr auto OUT = IShaderObject::OUTPUT;

// The scan goes by text and not by grammar, and NO_PRECISION covers both a variable without a
// precision and one that is not found. A precision statement counts only above the declaration. A
// comment hides a declaration only when glued to it: "//in" is not the word "in", whereas "// in"
// still contains it. The second name of a list is not found, nor is an array whose size stands
// apart. With two declarations of one name the first decides.
const PrecisionCase PRECISION_CASES[] = {
    {"explicit qualifier", VS, "in highp vec4 pos;", IN, "pos", Variable::HIGHP},
    {"vertex default", VS, "out vec4 color;", OUT, "color", Variable::HIGHP},
    {"fragment has no vec4 default", FS, "precision mediump float;\nout vec4 color;", OUT, "color", Variable::NO_PRECISION},
    {"precision statement above", FS, "precision mediump float;\nin float v;", IN, "v", Variable::MEDIUMP},
    {"precision statement below", FS, "in float v;\nprecision mediump float;", IN, "v", Variable::NO_PRECISION},
    {"flat is ignored", FS, "flat in lowp int idx;", IN, "idx", Variable::LOWP},
    {"uint uses the int row", FS, "flat in uint idx;", IN, "idx", Variable::MEDIUMP},
    {"array declaration", FS, "in mediump vec2 uv[4];", IN, "uv", Variable::MEDIUMP},
    {"array element", FS, "in mediump vec2 uv[4];", IN, "uv[2]", Variable::MEDIUMP},
    {"array size standing apart", FS, "in mediump vec2 uv [4];", IN, "uv", Variable::NO_PRECISION},
    {"uniform is no input", VS, "uniform highp vec4 pos;", IN, "pos", Variable::NO_PRECISION},
    {"two declarations on one line", VS, "in vec4 a; in mediump vec4 b;", IN, "b", Variable::MEDIUMP},
    {"declaration list", VS, "in vec4 a, b;", IN, "b", Variable::NO_PRECISION},
    {"commented declaration apart", VS, "// in highp vec4 pos;", IN, "pos", Variable::HIGHP},
    {"commented declaration glued", VS, "//in highp vec4 pos;", IN, "pos", Variable::NO_PRECISION},
    {"old-style varying", VS, "varying highp vec4 v;", OUT, "v", Variable::NO_PRECISION},
    {"kind must match", VS, "out highp vec4 v;", IN, "v", Variable::NO_PRECISION},
    {"layout qualifier", VS, "layout(location = 0) in vec4 pos;", IN, "pos", Variable::HIGHP},
    {"first declaration decides", VS, "in lowp vec4 p;\nin highp vec4 p;", IN, "p", Variable::LOWP},
    {"empty source", VS, "", IN, "p", Variable::NO_PRECISION},
};

INSTANTIATE_TEST_SUITE_P(Sources, PrecisionScanner, ::testing::ValuesIn(PRECISION_CASES));

TEST(ShaderObject, StartsUncompiledWithLabelLimit)
{
    auto shader = IShaderObject::create(7, GL_COMPUTE_SHADER);
    EXPECT_EQ(7u, shader->getGlesId());
    EXPECT_EQ(static_cast<GLenum>(GL_COMPUTE_SHADER), shader->getType());
    EXPECT_EQ(GL_FALSE, shader->isCompileStatus());
    EXPECT_FALSE(shader->isDeleted());
    // The one count belongs to whoever created the object.
    EXPECT_EQ(1u, shader->getUsageCount());
    // 300 characters are cut to 256, and the shorter label set afterwards replaces the whole of
    // the old one.
    shader->setLabel(std::string(300, 'x'));
    EXPECT_EQ(std::string(256, 'x'), shader->getLabel());
    shader->setLabel("short");
    EXPECT_EQ("short", shader->getLabel());
}

// Describes a driver that may report one length and write another, so that the loader has to
// reconcile the two.
struct HostTextCase {
    const char* name;
    // The answer to the length query; negative for a driver that reports nothing usable.
    GLint reported;
    const char* written; // bytes the driver writes
    // Returned through the length argument of glGetShaderInfoLog; it may be smaller than reported.
    GLsizei writtenLength;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const HostTextCase& c)
{
    return out << c.name;
}

class HostTextLoading : public ::testing::TestWithParam<HostTextCase> {};

// Plays a driver with two handlers, one for the reported length and one for the text, and checks
// the returned string, the length handed to the caller and the buffer size offered to the driver.
TEST_P(HostTextLoading, ReturnsOnlyWhatTheDriverWrote)
{
    const HostTextCase& c = GetParam();
    ObjectTestContext context;
    context.gl->setHandler("glGetShaderiv", [&](const RecordedGLCall& call) {
        *call.asPointer<GLint>(2) = c.reported;
    });
    // Starts at a value that no case expects, so a handler that never ran cannot pass for a
    // capacity of 0.
    GLsizei capacity = -1;
    context.gl->setHandler("glGetShaderInfoLog", [&](const RecordedGLCall& call) {
        capacity = static_cast<GLsizei>(call.asInt(1));
        *call.asPointer<GLsizei>(2) = c.writtenLength;
        // The cases without text skip the copy, as there is nothing to take from written.
        if (c.writtenLength > 0) {
            // Copies by count and not up to the first zero, because one case counts the closing
            // zero as a written byte.
            std::memcpy(call.asPointer<char>(3), c.written, static_cast<size_t>(c.writtenLength));
        }
    });
    // A marker for "not touched": on a negative report the caller's variable has to keep this -7.
    GLint length = -7;
    EXPECT_EQ(c.expected, IShaderObject::loadShaderInfoLog(context, 3, &length));
    if (c.reported < 0) {
        EXPECT_EQ(-7, length);
        // A negative length must not become a buffer size, so the text is not requested at all.
        EXPECT_EQ(0u, context.gl->count("glGetShaderInfoLog"));
    } else {
        EXPECT_EQ(c.reported, length);
        // The buffer offered is exactly the reported length. With a report of 0 the text call is
        // still made, with capacity 0.
        EXPECT_EQ(c.reported, capacity);
    }
}

// "error" has 5 letters, and a closing zero makes 6. Drivers differ in counting that zero, and
// both ways must give the same 5 characters. Where 10 bytes are reported but 3 written, the result
// is "abc" without the 7 unused bytes.
INSTANTIATE_TEST_SUITE_P(
    Drivers, HostTextLoading,
    ::testing::Values(HostTextCase{"zero counted", 6, "error\0", 6, "error"},
                      HostTextCase{"zero not counted", 6, "error\0", 5, "error"},
                      HostTextCase{"fewer bytes than reported", 10, "abc", 3, "abc"},
                      HostTextCase{"empty log", 0, "", 0, ""},
                      HostTextCase{"negative length", -1, "", 0, ""}));

TEST(ProgramObject, NewProgramHasNothingAttachedAndNineInterfaces)
{
    auto program = IProgramObject::create(9);
    EXPECT_EQ(0, program->getLinkStatus());
    // The ids are unsigned, so one sum checks all six stages at once.
    EXPECT_EQ(0u, program->getVertexShaderId() + program->getFragmentShaderId() + program->getComputeShaderId()
                      + program->getGeometryShaderId() + program->getTessControlShaderId()
                      + program->getTessEvaluationShaderId());
    // These interfaces exist before any link, each with no active resources; GL_VERTEX_SUBROUTINE,
    // checked after the loop, is not among them and gives null.
    for (GLenum programInterface :
         {GL_UNIFORM, GL_UNIFORM_BLOCK, GL_ATOMIC_COUNTER_BUFFER, GL_PROGRAM_INPUT, GL_PROGRAM_OUTPUT,
          GL_TRANSFORM_FEEDBACK_VARYING, GL_BUFFER_VARIABLE, GL_SHADER_STORAGE_BLOCK, GL_TRANSFORM_FEEDBACK_BUFFER}) {
        // ASSERT, because the next line goes through the pointer.
        ASSERT_TRUE(program->getProgramInterface(programInterface));
        EXPECT_EQ(0, program->getProgramInterface(programInterface)->getProperty(GL_ACTIVE_RESOURCES));
    }
    EXPECT_FALSE(program->getProgramInterface(GL_VERTEX_SUBROUTINE));
    EXPECT_EQ(0u, program->textureSamplerLocations()->count());

    // An index keeps its object until the varyings are cleared; after that the same index 3 gets a
    // different one.
    auto varying = program->getOrAllocateTransformFeedbackVaryings(3);
    EXPECT_EQ(varying, program->getOrAllocateTransformFeedbackVaryings(3));
    program->clearTransformFeedbackVaryings();
    EXPECT_NE(varying, program->getOrAllocateTransformFeedbackVaryings(3));

    auto vertexArray = gles::IVertexArrayObject::create(16, 16);
    auto binding = program->getOrAllocateProgramObjectVAOBinding(vertexArray);
    // No context is passed when the program makes this binding, so attribute 0 does not start
    // disabled, just as with create(nullptr) in the binding test further down.
    EXPECT_FALSE(binding->isAttributeDisabled(0));
    EXPECT_EQ(binding, program->getProgramObjectVAOBinding(vertexArray.get()));

    auto uniform = std::make_shared<UniformProperties>(0, "u", 1, GL_FLOAT, 0);
    program->setUniformPropertiesIndex(0, uniform);
    program->addUniformProperties(uniform);
    program->clearUniformProperties();
    // The table by index and the list filled by addUniformProperties are separate: clearing the
    // list leaves the entry at index 0 in place.
    EXPECT_EQ(uniform, program->getUniformPropertiesIndex(0));

    auto geometry = IShaderObject::create(12, GL_GEOMETRY_SHADER);
    program->setGeometryShader(geometry);
    EXPECT_EQ(12u, program->getGeometryShaderId());

    std::vector<GLint> seen;
    auto samplers = program->textureSamplerLocations();
    for (GLint location : {4, 2, 4}) {
        samplers->add(location);
    }
    // The callback's result says whether to go on. The comma expression stores the location first
    // and then tests it, so 4 continues and 2 ends the walk after being recorded. Locations come
    // in the order of adding, not sorted.
    samplers->forEach([&](GLint location) { return seen.push_back(location), location != 2; });
    EXPECT_EQ((std::vector<GLint>{4, 2}), seen);
}

// A link registers each uniform under its locations and a relink clears
// them again; low and high locations alike are found, and a cleared one is
// gone, through both lookups.
TEST(ProgramObject, UniformsAreFoundUnderEveryLocationTheyWereGiven)
{
    auto program = IProgramObject::create(9);
    auto low = std::make_shared<UniformProperties>(0, "low", 1, GL_FLOAT, 0);
    auto high = std::make_shared<UniformProperties>(1, "high", 1, GL_FLOAT, 0);
    // 4095 here and 4096 in the next array are neighbours with different owners, so a lookup that
    // treats small and large locations differently is tested right at its edge; 70000 lies far
    // beyond it.
    const GLint lowLocations[] = {0, 7, 4095};
    const GLint highLocations[] = {4096, 70000};
    for (GLint location : lowLocations)
        program->setUniformPropertiesLocation(location, low);
    for (GLint location : highLocations)
        program->setUniformPropertiesLocation(location, high);
    for (GLint location : lowLocations) {
        EXPECT_EQ(low.get(), program->findUniformPropertiesLocation(location)) << location;
        EXPECT_EQ(low, program->getUniformPropertiesLocation(location)) << location;
    }
    for (GLint location : highLocations)
        EXPECT_EQ(high.get(), program->findUniformPropertiesLocation(location)) << location;
    // Mostly the neighbours of registered locations, plus -1, which GL returns for a name it does
    // not find. None may give a uniform close by.
    for (GLint location : {-1, 1, 6, 8, 4094, 4097, 69999})
        EXPECT_EQ(nullptr, program->findUniformPropertiesLocation(location)) << location;

    // Registering null clears a location. One is taken from each array, and the last two checks
    // make sure that the others of the same uniform survive.
    for (GLint location : {7, 70000})
        program->setUniformPropertiesLocation(location, nullptr);
    for (GLint location : {7, 70000}) {
        EXPECT_EQ(nullptr, program->findUniformPropertiesLocation(location)) << location;
        EXPECT_FALSE(program->getUniformPropertiesLocation(location)) << location;
    }
    EXPECT_EQ(low.get(), program->findUniformPropertiesLocation(0));
    EXPECT_EQ(high.get(), program->findUniformPropertiesLocation(4096));
}

struct ExternalSamplerCase {
    const char* source;
    const char* name;
    // True only when name itself is declared, not when it is merely part of a longer name.
    bool declared;
};

std::ostream& operator<<(std::ostream& out, const ExternalSamplerCase& c)
{
    return out << c.source;
}

class ExternalSamplerDeclaration : public ::testing::TestWithParam<ExternalSamplerCase> {};

TEST_P(ExternalSamplerDeclaration, IsFoundOnlyInPlainDeclarations)
{
    const ExternalSamplerCase& c = GetParam();
    // The source is added to the failure text because the row's printed form leaves out the name
    // that was searched.
    EXPECT_EQ(c.declared, IUniformProperties::findSamplerExternalOES(c.name, c.source)) << c.source;
}

// Only a single name closed by a semicolon counts; a tab before the name or a space after it does
// no harm. Lists, arrays, function parameters, comments and a missing semicolon all give false.
// Without the word uniform the declaration is found at the very start of the source, but not after
// a precision statement.
INSTANTIATE_TEST_SUITE_P(
    Sources, ExternalSamplerDeclaration,
    ::testing::Values(ExternalSamplerCase{"uniform samplerExternalOES tex;", "tex", true},
                      ExternalSamplerCase{"uniform samplerExternalOES\ttex ;", "tex", true},
                      ExternalSamplerCase{"uniform samplerExternalOES tex, tex2;", "tex", false},
                      ExternalSamplerCase{"uniform samplerExternalOES tex[2];", "tex", false},
                      ExternalSamplerCase{"void f(samplerExternalOES tex);", "tex", false},
                      ExternalSamplerCase{"samplerExternalOES tex;", "tex", true},
                      ExternalSamplerCase{"precision lowp float;\nsamplerExternalOES tex;", "tex", false},
                      ExternalSamplerCase{"uniform samplerExternalOES  texA;", "tex", false},
                      ExternalSamplerCase{"// uniform samplerExternalOES tex;", "tex", false},
                      ExternalSamplerCase{"uniform samplerExternalOES other; uniform samplerExternalOES tex;", "tex", true},
                      ExternalSamplerCase{"uniform samplerExternalOES tex", "tex", false}));

struct ActiveUniform {
    const char* name;
    GLenum type;
};

// Answers glGetActiveUniform and glGetUniformLocation for one uniform.
void serveUniform(RecordingGLApi& gl, const ActiveUniform& uniform)
{
    // Captured by value, since the caller passes a temporary that is gone by the time the handler
    // runs.
    gl.setHandler("glGetActiveUniform", [uniform](const RecordedGLCall& call) {
        // Argument 2 is the size of the name buffer in argument 6, so the copy stops at the room
        // the caller offered.
        std::strncpy(call.asPointer<char>(6), uniform.name, static_cast<size_t>(call.asInt(2)));
        *call.asPointer<GLint>(4) = 1;
        *call.asPointer<GLenum>(5) = uniform.type;
    });
    // Any name gets location 3.
    gl.setResult("glGetUniformLocation", 3);
}

// The host reports GL_SAMPLER_2D throughout, so a sampler that ES declares as external can be
// recognised only from the ES sources of the attached shaders.
TEST(UniformProperties, ExternalSamplersAreToldApartByTheEsSource)
{
    ObjectTestContext context;
    serveUniform(*context.gl, {"sTexture", GL_SAMPLER_2D});
    auto program = IProgramObject::create(4);
    auto fragment = IShaderObject::create(5, GL_FRAGMENT_SHADER);
    auto vertex = IShaderObject::create(6, GL_VERTEX_SHADER);
    program->setFragmentShader(fragment);
    program->setVertexShader(vertex);

    GLint location = -1;
    // The external declaration stands in a comment and must not count, so the host's type is kept.
    fragment->setShaderSourceFromGles("// uniform samplerExternalOES sTexture;\nuniform sampler2D sTexture;");
    auto plain = IUniformProperties::create(context, *program, 0, &location, 32);
    EXPECT_EQ(static_cast<GLenum>(GL_SAMPLER_2D), plain->getType());
    EXPECT_EQ("sTexture", plain->getName());
    EXPECT_EQ(3, location);

    // The fragment source still declares a sampler2D; one attached shader with the external
    // declaration is enough to change the type.
    vertex->setShaderSourceFromGles("uniform samplerExternalOES sTexture;");
    auto external = IUniformProperties::create(context, *program, 0, &location, 32);
    EXPECT_EQ(static_cast<GLenum>(GL_SAMPLER_EXTERNAL_OES), external->getType());
    // The type tells the sampler apart, while its texture type remains GL_TEXTURE_2D.
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_2D), external->getSamplerTextureType());
    EXPECT_EQ(0, external->getSamplerAssignedTextureUnit());
}

TEST(UniformProperties, EmptyNameBufferGivesTheEmptyName)
{
    ObjectTestContext context;
    // Writes the type and leaves the name alone, as the caller offers a buffer of size 0.
    context.gl->setHandler("glGetActiveUniform", [](const RecordedGLCall& call) {
        *call.asPointer<GLenum>(5) = GL_SAMPLER_CUBE_SHADOW;
    });
    // The result is stored unsigned: -1 becomes a value with all bits set and has to come back as
    // location -1.
    context.gl->setResult("glGetUniformLocation", static_cast<uint64_t>(-1));
    GLint location = 0;
    // The final 0 is the size of the name buffer. The program has no shaders, so there is no ES
    // source to consult either.
    auto uniform = IUniformProperties::create(context, *IProgramObject::create(4), 2, &location, 0);
    EXPECT_EQ("", uniform->getName());
    EXPECT_EQ(-1, location);
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP), uniform->getSamplerTextureType());
    EXPECT_EQ(2u, uniform->getIndex());
}

TEST(UniformBlock, ReadsItsValuesFromTheHostAndStartsUnbound)
{
    ObjectTestContext context;
    context.gl->setHandler("glGetActiveUniformBlockiv", [](const RecordedGLCall& call) {
        GLint* out = call.asPointer<GLint>(3);
        // One handler serves all queries by parameter name; those not listed, the data size among
        // them, are answered with 16.
        switch (call.asInt(2)) {
        case GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS:
            *out = 2;
            break;
        // Writes as many indices as the count query announced, so the caller must have made room
        // for 2 values beforehand.
        case GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES:
            out[0] = 7;
            out[1] = 9;
            break;
        case GL_UNIFORM_BLOCK_BINDING:
            *out = 5;
            break;
        default:
            *out = 16;
        }
    });
    auto block = IUniformBlock::create(context, 4, 0);
    EXPECT_EQ(2, block->getNumberOfBlockActiveUniforms());
    EXPECT_EQ(16, block->getDataSize());
    // 2 indices of 4 bytes each; ASSERT, since the next line reads the second one.
    ASSERT_EQ(8u, block->getBlockActiveUniformIndices().length());
    EXPECT_EQ(9, static_cast<const GLint*>(block->getBlockActiveUniformIndices().getPointer(0))[1]);
    // The host claims binding 5, but the block starts at 0: the host's value is not taken over as
    // the ES binding.
    EXPECT_EQ(0, block->getBindingPoint());
    EXPECT_FALSE(block->isSetByGlBindBufferBaseCall());
}

TEST(ProgramObjectVAOBinding, ContextDecidesTheDisabledAttributes)
{
    ObjectTestContext context;
    // The test context allows 16 vertex attributes, so 0 to 15 start disabled and 16 does not.
    auto withContext = IProgramObjectVAOBinding::create(&context);
    EXPECT_TRUE(withContext->isAttributeDisabled(15));
    EXPECT_FALSE(withContext->isAttributeDisabled(16));
    // An index beyond the limit can still be set, and setting 40 does not disable the ones it
    // skips, such as 39.
    withContext->setAttributeDisabled(40, true);
    EXPECT_TRUE(withContext->isAttributeDisabled(40));
    EXPECT_FALSE(withContext->isAttributeDisabled(39));
    withContext->setAttributeDisabled(50, false);
    EXPECT_FALSE(withContext->isAttributeDisabled(50));
    // Clearing does not return to the starting state: afterwards nothing is disabled, not even the
    // attributes that the context had disabled at creation.
    withContext->clear();
    EXPECT_FALSE(withContext->isAttributeDisabled(0));
    EXPECT_FALSE(withContext->isAttributeDisabled(40));
    EXPECT_FALSE(IProgramObjectVAOBinding::create(nullptr)->isAttributeDisabled(0));
}

// Each pipeline stage holds one usage count of its program.
TEST(ProgramPipelineObject, StagesCountTheirPrograms)
{
    auto five = IProgramObject::create(5);
    auto seven = IProgramObject::create(7);
    auto pipeline = IProgramPipelineObject::create(1);
    EXPECT_EQ(0u, pipeline->getVertexShaderStageProgramID());
    EXPECT_FALSE(pipeline->isInitialised());
    pipeline->setVertexShaderStageProgram(five);
    pipeline->setFragmentShaderStageProgram(five);
    // One count from the creator and one from each of the two stages: 1 + 2 = 3. Replacing it in
    // the vertex stage gives one back, and seven rises from 1 to 2.
    EXPECT_EQ(3u, five->getUsageCount());
    pipeline->setVertexShaderStageProgram(seven);
    EXPECT_EQ(2u, five->getUsageCount());
    EXPECT_EQ(2u, seven->getUsageCount());
    EXPECT_EQ(7u, pipeline->getVertexShaderStageProgramID());
    // Setting the program that the stage already holds must change nothing; a count taken without
    // giving the old one back would show as 3.
    pipeline->setVertexShaderStageProgram(seven);
    EXPECT_EQ(2u, seven->getUsageCount());
    pipeline->setTessControlShaderStageProgram(seven);
    EXPECT_EQ(3u, seven->getUsageCount());
    pipeline->setGeometryShaderStageProgram(nullptr);
    EXPECT_EQ(0u, pipeline->getGeometryShaderStageProgramID());
    EXPECT_EQ(3u, seven->getUsageCount()) << "an empty stage given nothing takes back no count";
}

TEST(ProgramPipelineObject, StartsEmptyAndKeepsWhatItIsGiven)
{
    auto pipeline = IProgramPipelineObject::create(6);
    using Getter = GLuint (IProgramPipelineObject::*)() const;
    // Pointers to member functions let one loop ask every stage and the active program; a stage
    // added to the interface needs its getter listed here.
    for (Getter stage : {&IProgramPipelineObject::getVertexShaderStageProgramID,
                         &IProgramPipelineObject::getFragmentShaderStageProgramID,
                         &IProgramPipelineObject::getComputeShaderStageProgramID,
                         &IProgramPipelineObject::getGeometryShaderStageProgramID,
                         &IProgramPipelineObject::getTessControlShaderStageProgramID,
                         &IProgramPipelineObject::getTessEvaluationShaderStageProgramID,
                         &IProgramPipelineObject::getActiveShaderProgramID}) {
        EXPECT_EQ(0u, (*pipeline.*stage)());
    }
    EXPECT_EQ(6u, pipeline->getGlesId());
    EXPECT_FALSE(pipeline->getValidateStatus());
    EXPECT_TRUE(pipeline->getProgramPipelineInfoLogFromGl().empty());
    EXPECT_EQ(1u, pipeline->getUsageCount());

    pipeline->setLabel(std::string(300, 'p'));
    EXPECT_EQ(std::string(256, 'p'), pipeline->getLabel());
    pipeline->setProgramPipelineInfoLogFromGl("log");
    pipeline->setValidateStatus(true);
    // Just a number is stored: no program 9 exists in this test, and none is counted.
    pipeline->setActiveShaderProgramID(9);
    EXPECT_EQ("log", pipeline->getProgramPipelineInfoLogFromGl());
    EXPECT_TRUE(pipeline->getValidateStatus());
    EXPECT_EQ(9u, pipeline->getActiveShaderProgramID());
}

// A stage gives its count back without releasing the program through the
// share group, so a program left at 0 stays stored until released there.
TEST(ProgramPipelineObject, ProgramLeavingAStageStaysInTheShareGroup)
{
    ObjectTestContext context;
    auto program = IProgramObject::create(5);
    // The share group keeps the program under its name but takes no usage count, as the checks
    // below show.
    context.shared->setProgramObject(5, program);
    program->decUsageCount(); // glDeleteProgram while the stage still holds it
    auto pipeline = IProgramPipelineObject::create(1);
    pipeline->setTessEvaluationShaderStageProgram(program);
    // The creator's count was given back above, so the single count is the stage's: 1, then 0,
    // then 1 again.
    EXPECT_EQ(1u, program->getUsageCount());
    pipeline->setTessEvaluationShaderStageProgram(nullptr);
    EXPECT_EQ(0u, program->getUsageCount());
    // Giving back the last count neither removes the program from the share group nor makes a host
    // call; whoever needs that has to release it there.
    EXPECT_EQ(program, context.shared->getProgramObject(5));
    EXPECT_TRUE(context.gl->calls.empty());
}

} // namespace
} // namespace test
} // namespace gles
