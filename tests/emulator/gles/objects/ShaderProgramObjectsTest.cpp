#include "ObjectTestContext.h"

#include "gles/IProgramObject.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/IProgramResources.h"
#include "gles/IShaderObject.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gles {
namespace test {
namespace {

struct PrecisionCase {
    const char* name;
    GLenum shaderType;
    const char* source;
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
    shader->setShaderSourceFromGles(c.source);
    EXPECT_EQ(c.expected, shader->findVariablePrecisionQualifier(c.kind, c.variable));
}

constexpr GLenum VS = GL_VERTEX_SHADER;
constexpr GLenum FS = GL_FRAGMENT_SHADER;
constexpr auto IN = IShaderObject::INPUT;
constexpr auto OUT = IShaderObject::OUTPUT;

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
    EXPECT_EQ(1u, shader->getUsageCount());
    shader->setLabel(std::string(300, 'x'));
    EXPECT_EQ(std::string(256, 'x'), shader->getLabel());
    shader->setLabel("short");
    EXPECT_EQ("short", shader->getLabel());
}

struct HostTextCase {
    const char* name;
    GLint reported;
    const char* written; // bytes the driver writes
    GLsizei writtenLength;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const HostTextCase& c)
{
    return out << c.name;
}

class HostTextLoading : public ::testing::TestWithParam<HostTextCase> {};

TEST_P(HostTextLoading, ReturnsOnlyWhatTheDriverWrote)
{
    const HostTextCase& c = GetParam();
    ObjectTestContext context;
    context.gl->setHandler("glGetShaderiv", [&](const RecordedGLCall& call) {
        *call.asPointer<GLint>(2) = c.reported;
    });
    GLsizei capacity = -1;
    context.gl->setHandler("glGetShaderInfoLog", [&](const RecordedGLCall& call) {
        capacity = static_cast<GLsizei>(call.asInt(1));
        *call.asPointer<GLsizei>(2) = c.writtenLength;
        if (c.writtenLength > 0) {
            std::memcpy(call.asPointer<char>(3), c.written, static_cast<size_t>(c.writtenLength));
        }
    });
    GLint length = -7;
    EXPECT_EQ(c.expected, IShaderObject::loadShaderInfoLog(context, 3, &length));
    if (c.reported < 0) {
        EXPECT_EQ(-7, length);
        EXPECT_EQ(0u, context.gl->count("glGetShaderInfoLog"));
    } else {
        EXPECT_EQ(c.reported, length);
        EXPECT_EQ(c.reported, capacity);
    }
}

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
    EXPECT_EQ(0u, program->getVertexShaderId() + program->getFragmentShaderId() + program->getComputeShaderId()
                      + program->getGeometryShaderId() + program->getTessControlShaderId()
                      + program->getTessEvaluationShaderId());
    for (GLenum programInterface :
         {GL_UNIFORM, GL_UNIFORM_BLOCK, GL_ATOMIC_COUNTER_BUFFER, GL_PROGRAM_INPUT, GL_PROGRAM_OUTPUT,
          GL_TRANSFORM_FEEDBACK_VARYING, GL_BUFFER_VARIABLE, GL_SHADER_STORAGE_BLOCK, GL_TRANSFORM_FEEDBACK_BUFFER}) {
        ASSERT_TRUE(program->getProgramInterface(programInterface));
        EXPECT_EQ(0, program->getProgramInterface(programInterface)->getProperty(GL_ACTIVE_RESOURCES));
    }
    EXPECT_FALSE(program->getProgramInterface(GL_VERTEX_SUBROUTINE));
    EXPECT_EQ(0u, program->textureSamplerLocations()->count());

    auto varying = program->getOrAllocateTransformFeedbackVaryings(3);
    EXPECT_EQ(varying, program->getOrAllocateTransformFeedbackVaryings(3));
    program->clearTransformFeedbackVaryings();
    EXPECT_NE(varying, program->getOrAllocateTransformFeedbackVaryings(3));

    auto binding = program->getOrAllocateProgramObjectVAOBinding(2);
    EXPECT_FALSE(binding->isAttributeDisabled(0));
    EXPECT_EQ(binding, program->getProgramObjectVAOBinding(2));

    auto uniform = std::make_shared<UniformProperties>(0, "u", 1, GL_FLOAT, 0);
    program->setUniformPropertiesIndex(0, uniform);
    program->addUniformProperties(uniform);
    program->clearUniformProperties();
    EXPECT_EQ(uniform, program->getUniformPropertiesIndex(0));

    auto geometry = IShaderObject::create(12, GL_GEOMETRY_SHADER);
    program->setGeometryShader(geometry);
    EXPECT_EQ(12u, program->getGeometryShaderId());

    std::vector<GLint> seen;
    auto samplers = program->textureSamplerLocations();
    for (GLint location : {4, 2, 4}) {
        samplers->add(location);
    }
    samplers->forEach([&](GLint location) { return seen.push_back(location), location != 2; });
    EXPECT_EQ((std::vector<GLint>{4, 2}), seen);
}

TEST(ProgramObjectVAOBinding, ContextDecidesTheDisabledAttributes)
{
    ObjectTestContext context;
    auto withContext = IProgramObjectVAOBinding::create(&context);
    EXPECT_TRUE(withContext->isAttributeDisabled(15));
    EXPECT_FALSE(withContext->isAttributeDisabled(16));
    withContext->setAttributeDisabled(40, true);
    EXPECT_TRUE(withContext->isAttributeDisabled(40));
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
    EXPECT_EQ(3u, five->getUsageCount());
    pipeline->setVertexShaderStageProgram(seven);
    EXPECT_EQ(2u, five->getUsageCount());
    EXPECT_EQ(2u, seven->getUsageCount());
    EXPECT_EQ(7u, pipeline->getVertexShaderStageProgramID());
    pipeline->setVertexShaderStageProgram(seven);
    EXPECT_EQ(2u, seven->getUsageCount());
    pipeline->setTessControlShaderStageProgram(seven);
    EXPECT_EQ(3u, seven->getUsageCount());
    pipeline->setGeometryShaderStageProgram(nullptr);
    EXPECT_EQ(0u, pipeline->getGeometryShaderStageProgramID());
}

} // namespace
} // namespace test
} // namespace gles
