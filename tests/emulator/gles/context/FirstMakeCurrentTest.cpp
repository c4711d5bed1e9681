#include "ContextTestSupport.h"

#include "gles/ErrorStack.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ITextureUnit.h"
#include "gles/IVertexArrayObject.h"
#include "gles/IIndexedBindings.h"

#include "XDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using gles::ContextType;
using gles::test::ScriptedDriver;

bool isStateCheckId(khrdebug::MessageId id) { return id >= 0x2960 && id <= 0x3010; }

class FirstMakeCurrent : public ::testing::Test {
protected:
    void SetUp() override { LoggingManager::expectedLevel = 0; }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }

    // Makes a context of the type current for the first time over the driver
    // and returns the state-check messages and warnings it produced.
    void makeCurrent(ContextType type)
    {
        context = gles::test::makeContext(egl, type);
        vorn::test::LogCapture log("libGLESv2");
        context->doOnMakeCurrent();
        for (const auto& record : log.records()) {
            if (record.level == 30000) {
                warnings.push_back(record.message);
            }
        }
        for (const auto& message : gles::test::drainMessages(*context)) {
            if (isStateCheckId(message.id)) {
                stateMessages.push_back(message);
            }
        }
    }

    gles::test::UnusedEglContext egl;
    ScriptedDriver driver;
    gles::test::DriverInstallation installation{driver};
    std::unique_ptr<gles::ContextImpl> context;
    std::vector<std::string> warnings;
    std::vector<khrdebug::Message> stateMessages;
};

class FirstMakeCurrentByType : public FirstMakeCurrent, public ::testing::WithParamInterface<ContextType> {};

TEST_P(FirstMakeCurrentByType, DesktopMatchingTheEsDefaultsIsLeftAloneAndLeavesNoError)
{
    makeCurrent(GetParam());

    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(stateMessages.empty()) << stateMessages.front().text;
    EXPECT_EQ(0u, driver.gl->count("glActiveTexture") + driver.gl->count("glBindBuffer") +
                      driver.gl->count("glPixelStorei") + driver.gl->count("glColorMask") +
                      driver.gl->count("glLineWidth") + driver.gl->count("glClearDepth"));
    EXPECT_EQ(0u, context->getErrorStack().lastResult());
    EXPECT_EQ(GLenum(GL_NO_ERROR), context->getErrorStack().popCallResult());
    EXPECT_TRUE(context->hasPreviouslyBeenMadeCurrent());

    // The viewport and scissor size come from the desktop, which knows the drawable.
    EXPECT_EQ(320.0f, context->getViewportSize(0));
    EXPECT_EQ(240.0f, context->getViewportSize(1));
    EXPECT_EQ(320.0f, context->getScissorBoxSize(0));
    EXPECT_EQ(240.0f, context->getScissorBoxSize(1));

    // Per-context objects sized by the limits exist now.
    const auto& limits = context->getImplementationDependentConstants();
    EXPECT_TRUE(context->isTextureUnit(unsigned(limits.getMaxCombinedTextureImageUnits() - 1)));
    EXPECT_FALSE(context->isTextureUnit(unsigned(limits.getMaxCombinedTextureImageUnits())));
    EXPECT_TRUE(context->hasGenericVertexAttributeData(unsigned(limits.getMaxVertexAttribs() - 1)));
    EXPECT_FALSE(context->hasGenericVertexAttributeData(unsigned(limits.getMaxVertexAttribs())));
    EXPECT_NE(nullptr, context->getVertexArrayObject(0));
    EXPECT_NE(nullptr, context->getTransformFeedbackObject(0));
    EXPECT_NE(nullptr, context->getAtomicCounterObject(0));
    EXPECT_NE(nullptr, context->getShaderStorageObject(0));
    if (GetParam() > 29) {
        EXPECT_NE(nullptr, context->getUniformBlockBindingPoint(unsigned(limits.getMaxUniformBufferBindings() - 1)));
    }
    for (int i = 0; i < limits.getMaxImageUnits(); ++i) {
        const gles::ImageUnit& unit = context->getImageUnit(unsigned(i));
        EXPECT_EQ(0u, unit.textureName);
        EXPECT_EQ(GLenum(GL_READ_ONLY), unit.access);
        EXPECT_EQ(GLenum(GL_R32UI), unit.format);
    }
    ASSERT_NE(nullptr, context->getSystemFBO());
    ASSERT_NE(nullptr, context->getFramebufferObject(0));
    EXPECT_EQ(context->getFramebufferObject(0), context->getBoundDrawFramebuffer());
    EXPECT_EQ(context->getFramebufferObject(0), context->getBoundReadFramebuffer());
}

TEST_P(FirstMakeCurrentByType, ASecondMakeCurrentMakesNoDesktopCall)
{
    makeCurrent(GetParam());
    const size_t calls = driver.gl->calls.size();
    context->doOnMakeCurrent();
    EXPECT_EQ(calls, driver.gl->calls.size());
}

INSTANTIATE_TEST_SUITE_P(Types, FirstMakeCurrentByType,
                         ::testing::Values(gles::CONTEXT_TYPE_GLES20, gles::CONTEXT_TYPE_GLES30,
                                           gles::CONTEXT_TYPE_GLES31, gles::CONTEXT_TYPE_GLES32));

// One scripted difference between the desktop's initial state and the
// OpenGL ES one, and the one correction it must cause.
struct Difference {
    const char* what;
    ContextType type;
    std::function<void(ScriptedDriver&)> script;
    khrdebug::MessageId id;
    const char* text; // the warning after its "GLES: (name line) " head
    const char* correction;
    std::vector<uint64_t> arguments;
};

void PrintTo(const Difference& d, std::ostream* os) { *os << d.what; }

std::string afterHead(const std::string& message)
{
    const size_t close = message.find(") ");
    return close == std::string::npos ? message : message.substr(close + 2);
}

const Difference DIFFERENCES[] = {
    {"active texture", gles::CONTEXT_TYPE_GLES20, [](ScriptedDriver& d) { d.integers[GL_ACTIVE_TEXTURE] = {GL_TEXTURE1}; },
     0x2960, "Underlying GL's initial GL_ACTIVE_TEXTURE parameter value [33985] is not equal to that guaranteed by GL ES3.0! [0]",
     "glActiveTexture", {GL_TEXTURE0}},
    {"array buffer", gles::CONTEXT_TYPE_GLES30, [](ScriptedDriver& d) { d.integers[GL_ARRAY_BUFFER_BINDING] = {5}; },
     0x2961, "Underlying GL's initial GL_ARRAY_BUFFER_BINDING parameter value [5] is not equal to that guaranteed by GL ES3.0! [0]",
     "glBindBuffer", {GL_ARRAY_BUFFER, 0}},
    {"one blend factor", gles::CONTEXT_TYPE_GLES20, [](ScriptedDriver& d) { d.integers[GL_BLEND_SRC_ALPHA] = {GL_ZERO}; },
     0x2967, "Underlying GL's initial GL_BLEND_SRC_ALPHA parameter value [0] is not equal to that guaranteed by GL ES3.0! [1]",
     "glBlendFuncSeparate", {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}},
    {"depth clear value", gles::CONTEXT_TYPE_GLES30, [](ScriptedDriver& d) { d.floats[GL_DEPTH_CLEAR_VALUE] = {0.5f}; },
     0x2973, "Underlying GL's initial GL_DEPTH_CLEAR_VALUE parameter value [0.500000] is not equal to that guaranteed by GL ES3.0! [1.000000]",
     "glClearDepth", {0x3FF0000000000000ull}},
    {"front stencil mask", gles::CONTEXT_TYPE_GLES31, [](ScriptedDriver& d) { d.integers[GL_STENCIL_VALUE_MASK] = {0xFF}; },
     0x3002, "Underlying GL's initial GL_STENCIL_VALUE_MASK parameter value [255] is not equal to that guaranteed by GL ES3.0! [-1]",
     "glStencilFuncSeparate", {GL_FRONT, GL_ALWAYS, 0, 0xFFFFFFFFu}},
    {"unpack alignment", gles::CONTEXT_TYPE_GLES20, [](ScriptedDriver& d) { d.integers[GL_UNPACK_ALIGNMENT] = {1}; },
     0x3005, "Underlying GL's initial GL_UNPACK_ALIGNMENT parameter value [1] is not equal to that guaranteed by GL ES3.0! [4]",
     "glPixelStorei", {GL_UNPACK_ALIGNMENT, 4}},
    {"unpack row length", gles::CONTEXT_TYPE_GLES30, [](ScriptedDriver& d) { d.integers[GL_UNPACK_ROW_LENGTH] = {7}; },
     0x3007, "Underlying GL's initial GL_UNPACK_ROW_LENGTH parameter value [7] is not equal to that guaranteed by GL ES3.0! [0]",
     "glPixelStorei", {GL_UNPACK_ROW_LENGTH, 0}},
    {"sampler binding", gles::CONTEXT_TYPE_GLES30, [](ScriptedDriver& d) { d.integers[GL_SAMPLER_BINDING] = {3}; },
     0x2988, "Underlying GL's initial GL_SAMPLER_BINDING parameter value [3] is not equal to that guaranteed by GL ES3.0! [0]",
     "glBindSampler", {0, 0}},
    {"shader storage buffer", gles::CONTEXT_TYPE_GLES31,
     [](ScriptedDriver& d) { d.integers[GL_SHADER_STORAGE_BUFFER_BINDING] = {2}; }, 0x2989,
     "Underlying GL's initial GL_SHADER_STORAGE_BUFFER_BINDING parameter value [2] is not equal to that guaranteed by GL ES3.1! [0]",
     "glBindBuffer", {GL_SHADER_STORAGE_BUFFER, 0}},
    {"front face", gles::CONTEXT_TYPE_GLES32, [](ScriptedDriver& d) { d.integers[GL_FRONT_FACE] = {GL_CW}; }, 0x2979,
     "Underlying GL's initial GL_FRONT_FACE parameter value [2304] is not equal to that guaranteed by GL ES3.0! [2305]",
     "glFrontFace", {GL_CCW}},
};

class InitialStateDifference : public FirstMakeCurrent, public ::testing::WithParamInterface<Difference> {};

TEST_P(InitialStateDifference, GivesOneWarningOneMessageAndOneCorrection)
{
    const Difference& d = GetParam();
    d.script(driver);
    makeCurrent(d.type);

    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(d.text, afterHead(warnings[0]));
    ASSERT_EQ(1u, stateMessages.size());
    EXPECT_EQ(d.id, stateMessages[0].id);
    EXPECT_EQ(khrdebug::LOW, stateMessages[0].severity);
    EXPECT_EQ(warnings[0], stateMessages[0].text);

    const auto corrections = driver.callsOf(d.correction);
    ASSERT_EQ(1u, corrections.size());
    EXPECT_EQ(d.arguments, corrections[0].args);
    EXPECT_EQ(GLenum(GL_NO_ERROR), context->getErrorStack().popCallResult());
}

INSTANTIATE_TEST_SUITE_P(Rows, InitialStateDifference, ::testing::ValuesIn(DIFFERENCES));

TEST_F(FirstMakeCurrent, EachVersionQueriesOnlyTheStateItGuarantees)
{
    const struct {
        ContextType type;
        bool es30;
        bool es31;
    } cases[] = {{gles::CONTEXT_TYPE_GLES20, false, false},
                 {gles::CONTEXT_TYPE_GLES30, true, false},
                 {gles::CONTEXT_TYPE_GLES31, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        ScriptedDriver fresh;
        gles::test::DriverInstallation use(fresh);
        fresh.integers[GL_UNPACK_ROW_LENGTH] = {7};
        auto ctx = gles::test::makeContext(egl, c.type);
        ctx->doOnMakeCurrent();
        EXPECT_EQ(c.es30, fresh.queried(GL_UNPACK_ROW_LENGTH));
        EXPECT_EQ(c.es30, fresh.queried(GL_DEPTH_WRITEMASK));
        EXPECT_EQ(c.es31, fresh.queried(GL_DISPATCH_INDIRECT_BUFFER_BINDING));
        EXPECT_EQ(c.es30 ? 1u : 0u, fresh.gl->count("glPixelStorei"));
    }
}

TEST_F(FirstMakeCurrent, FloatStateIsComparedWithATolerance)
{
    driver.floats[GL_LINE_WIDTH] = {1.00005f};
    driver.booleans[GL_COLOR_WRITEMASK] = {1, 1, 1, 0};
    makeCurrent(gles::CONTEXT_TYPE_GLES30);
    EXPECT_EQ(0u, driver.gl->count("glLineWidth"));
    const auto masks = driver.callsOf("glColorMask");
    ASSERT_EQ(1u, masks.size());
    EXPECT_EQ((std::vector<uint64_t>{1, 1, 1, 1}), masks[0].args);

    ScriptedDriver wide;
    gles::test::DriverInstallation use(wide);
    wide.floats[GL_LINE_WIDTH] = {1.001f};
    auto other = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES30);
    other->doOnMakeCurrent();
    const auto widths = wide.callsOf("glLineWidth");
    ASSERT_EQ(1u, widths.size());
    EXPECT_EQ(1.0f, widths[0].asFloat(0));
}

TEST_F(FirstMakeCurrent, CapabilitiesFollowTheEsDefaultsThroughTheModeSet)
{
    driver.enabled = {GL_BLEND, GL_PRIMITIVE_RESTART};
    makeCurrent(gles::CONTEXT_TYPE_GLES30);

    // Blending is off in the mode set already, so the ES rule leaves the
    // desktop alone; primitive restart is no ES capability, so it gives
    // GL_INVALID_ENUM, which is cleared at the end. The one desktop disable
    // is that of sRGB conversion.
    const auto disables = driver.callsOf("glDisable");
    ASSERT_EQ(1u, disables.size());
    EXPECT_EQ(uint64_t(GL_FRAMEBUFFER_SRGB), disables[0].args[0]);
    EXPECT_FALSE(context->isModeEnabled(gles::IGlesContext::MODE_BLEND));
    EXPECT_TRUE(context->isModeEnabled(gles::IGlesContext::MODE_DITHER));
    bool askedRestart = false;
    for (const auto& call : driver.callsOf("glIsEnabled")) {
        askedRestart = askedRestart || call.args[0] == GL_PRIMITIVE_RESTART;
    }
    EXPECT_TRUE(askedRestart);
    EXPECT_EQ(GLenum(GL_NO_ERROR), context->getErrorStack().popCallResult());
    const auto enables = driver.callsOf("glEnable");
    ASSERT_EQ(2u, enables.size());
    EXPECT_EQ(uint64_t(GL_VERTEX_PROGRAM_POINT_SIZE), enables[0].args[0]);
    EXPECT_EQ(uint64_t(GL_POINT_SPRITE), enables[1].args[0]);
}

TEST_F(FirstMakeCurrent, MesaDriverSkipsTheRestartQueriesAndDropsPointErrors)
{
    driver.strings[GL_VERSION] = "4.5 (Compatibility Profile) Mesa 24.0";
    driver.gl->failWith("glEnable", GL_INVALID_ENUM);
    makeCurrent(gles::CONTEXT_TYPE_GLES30);
    EXPECT_TRUE(context->getImplementationDependentConstants().isMesaDriverUsed());
    for (const auto& call : driver.callsOf("glIsEnabled")) {
        EXPECT_NE(uint64_t(GL_PRIMITIVE_RESTART), call.args[0]);
        EXPECT_NE(uint64_t(GL_RASTERIZER_DISCARD), call.args[0]);
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), context->getErrorStack().popCallResult());
}

TEST_F(FirstMakeCurrent, RejectedQueriesLeaveStartingValuesAndNoErrorBehind)
{
    driver.rejected = {GL_DEPTH_CLEAR_VALUE, GL_MAX_TEXTURE_SIZE};
    makeCurrent(gles::CONTEXT_TYPE_GLES30);
    // A rejected depth clear value reads as 0.0 and is corrected.
    ASSERT_EQ(1u, stateMessages.size());
    EXPECT_EQ(0x2973u, stateMessages[0].id);
    EXPECT_EQ(2048, context->getImplementationDependentConstants().getMaxTextureSize());
    EXPECT_EQ(GLenum(GL_NO_ERROR), context->getErrorStack().popCallResult());
}

} // namespace
