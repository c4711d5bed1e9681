// Fixed-function state setters on contexts of each ES version over the
// scripted desktop driver: what reaches the driver, what the context keeps,
// and that a refused or failed call keeps the old state.
#include "gles3x_proxy/GLES32Api.h"

#include "../context/ContextTestSupport.h"

#include "gles/ErrorStack.h"
#include "gles/IBlendingInfo.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using gles::ContextType;

// Runs each setter on a fresh context of each ES version and compares three things: the recorded
// desktop calls, the values the context's getters return, and the error with its debug message
// ids. SetUp clears the traces of context creation, so what a test finds is its own doing.
class StateSetters : public ::testing::TestWithParam<ContextType> {
protected:
    void SetUp() override
    {
        LoggingManager::expectedLevel = 0;
        context = gles::test::makeContext(egl, GetParam());
        context->doOnMakeCurrent();
        api = dynamic_cast<gles::GLES32Api*>(&context->getGlesApi());
        ASSERT_NE(nullptr, api);
        context->getErrorStack().popCallResult();
        gles::test::drainMessages(*context);
        driver.gl->calls.clear();
    }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }

    int type() const { return int(GetParam()); }
    GLenum error() { return context->getErrorStack().popCallResult(); }
    // Returns whole calls, so a test can look at any argument. An empty vector means that the
    // function was not reached, so indexing [0] is valid only when a call is expected.
    std::vector<gles::test::RecordedGLCall> desktop(const std::string& name) const { return driver.callsOf(name); }
    std::vector<khrdebug::MessageId> messageIds()
    {
        std::vector<khrdebug::MessageId> ids;
        for (const auto& m : gles::test::drainMessages(*context)) {
            ids.push_back(m.id);
        }
        return ids;
    }

    gles::test::UnusedEglContext egl;
    gles::test::ScriptedDriver driver;
    // Declared after the driver it refers to and before the context, so the context is torn down
    // while the driver is still installed.
    gles::test::DriverInstallation installation{driver};
    std::unique_ptr<gles::ContextImpl> context;
    gles::GLES32Api* api = nullptr;
};

// One refused call: the error, the message id and no desktop call.
struct Refusal {
    const char* what;
    std::function<void(gles::GLES32Api&)> call;
    // The name of the desktop function, which can differ from the ES one: glPatchParameteriEXT
    // would arrive as glPatchParameteri. A wrong name here would make the emptiness check pass for
    // nothing.
    const char* desktopName;
    GLenum error;
    khrdebug::MessageId id;
};

TEST_P(StateSetters, RefusedArgumentsReachNeitherTheDriverNorTheState)
{
    // Some rows pass several bad arguments on purpose. glScissor(0, 0, -1, -1) has both sizes
    // wrong, and its id shows which check comes first, so reordering the checks in a setter breaks
    // such a row.
    const Refusal rows[] = {
        {"depth func 520", [](gles::GLES32Api& a) { a.glDepthFunc(520); }, "glDepthFunc", GL_INVALID_ENUM, 0x2526},
        {"stencil func", [](gles::GLES32Api& a) { a.glStencilFunc(0x1234, 0, 0); }, "glStencilFunc", GL_INVALID_ENUM,
         0x3055},
        {"stencil op dpfail only", [](gles::GLES32Api& a) { a.glStencilOp(GL_KEEP, 0x1234, 0x5678); }, "glStencilOp",
         GL_INVALID_ENUM, 0x3048},
        {"stencil op separate face first",
         [](gles::GLES32Api& a) { a.glStencilOpSeparate(GL_FRONT_AND_BACK + 1, 1, 2, 3); }, "glStencilOpSeparate",
         GL_INVALID_ENUM, 0x3051},
        {"stencil mask separate face", [](gles::GLES32Api& a) { a.glStencilMaskSeparate(GL_RED, 1); },
         "glStencilMaskSeparate", GL_INVALID_ENUM, 0x2525},
        {"cull face", [](gles::GLES32Api& a) { a.glCullFace(GL_CW); }, "glCullFace", GL_INVALID_ENUM, 0x2237},
        {"front face", [](gles::GLES32Api& a) { a.glFrontFace(GL_BACK); }, "glFrontFace", GL_INVALID_ENUM, 0x2236},
        {"scissor width first", [](gles::GLES32Api& a) { a.glScissor(0, 0, -1, -1); }, "glScissor", GL_INVALID_VALUE,
         0x3147},
        {"viewport height", [](gles::GLES32Api& a) { a.glViewport(0, 0, 1, -1); }, "glViewport", GL_INVALID_VALUE,
         0x3057},
        {"hint mode before target", [](gles::GLES32Api& a) { a.glHint(GL_GENERATE_MIPMAP_HINT, GL_FALSE); }, "glHint",
         GL_INVALID_ENUM, 0x3058},
        {"hint target", [](gles::GLES32Api& a) { a.glHint(0x0C52, GL_NICEST); }, "glHint", GL_INVALID_ENUM, 0x3136},
        {"patch pname", [](gles::GLES32Api& a) { a.glPatchParameteriEXT(0x8E73, 4); }, "glPatchParameteri",
         GL_INVALID_ENUM, 0x2563},
        {"blend func dfactor saturate", [](gles::GLES32Api& a) { a.glBlendFunc(GL_ONE, GL_SRC_ALPHA_SATURATE); },
         "glBlendFunc", GL_INVALID_ENUM, 0x3047},
        {"blend func separate dstAlpha", [](gles::GLES32Api& a) { a.glBlendFuncSeparate(1, 0, 1, 0x1234); },
         "glBlendFuncSeparate", GL_INVALID_ENUM, 0x2568},
        {"blend equation separate alpha advanced",
         [](gles::GLES32Api& a) { a.glBlendEquationSeparate(GL_FUNC_ADD, 0x9294); }, "glBlendEquationSeparate",
         GL_INVALID_ENUM, 0x3117},
    };
    for (const Refusal& row : rows) {
        // Each row starts with an empty call list, an empty slot and no messages; the checks below
        // empty the last two again.
        driver.gl->calls.clear();
        row.call(*api);
        EXPECT_EQ(row.error, error()) << row.what;
        // Exactly one message is expected even when more than one argument is wrong: the setter
        // stops at the first bad one.
        EXPECT_EQ(std::vector<khrdebug::MessageId>{row.id}, messageIds()) << row.what;
        EXPECT_TRUE(desktop(row.desktopName).empty()) << row.what;
    }
    // The defaults of a new context. Had a refused value been stored before it was checked, the
    // depth function or cull mode would differ here.
    EXPECT_EQ(unsigned(GL_LESS), context->getDepthFunc());
    EXPECT_EQ(unsigned(GL_BACK), context->getCullFaceMode());
    EXPECT_EQ(unsigned(GL_ONE), context->getBlendingInfo().getPixelArithmeticForSrcRgb());

    // No log line or message of its own for a zero line width.
    api->glLineWidth(0.0f);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_TRUE(messageIds().empty());
}

TEST_P(StateSetters, ValuesAreClampedWhereEsClampsThemAndStoredAfterTheDriverAccepted)
{
    // One component above the range, one below and two inside it: 1.5 becomes 1, -0.25 becomes 0
    // and 0.5 is kept. The driver gets the clamped values, and the context stores the same.
    api->glClearColor(1.5f, -0.25f, 0.5f, 1.0f);
    ASSERT_EQ(1u, desktop("glClearColor").size());
    EXPECT_EQ(1.0f, desktop("glClearColor")[0].asFloat(0));
    EXPECT_EQ(0.0f, desktop("glClearColor")[0].asFloat(1));
    EXPECT_EQ(1.0f, context->getClearColor(0));
    EXPECT_EQ(0.0f, context->getClearColor(1));
    EXPECT_EQ(0.5f, context->getClearColor(2));

    api->glClearDepthf(2.0f);
    // The desktop function takes a double, so the argument is read with asDouble.
    EXPECT_EQ(1.0, desktop("glClearDepth")[0].asDouble(0));
    EXPECT_EQ(1.0f, context->getDepthClear());

    api->glBlendColor(2.0f, -1.0f, 0.5f, 1.0f);
    EXPECT_EQ(0.0f, context->getBlendingInfo().getBlendingColor(1));
    // The queue has not been read since SetUp, so this covers all three setters above: together
    // they leave a single message.
    EXPECT_EQ(std::vector<khrdebug::MessageId>{0x2048}, messageIds());

    api->glSampleCoverage(1.5f, GL_TRUE);
    EXPECT_EQ(1.0f, context->getSampleCoverageValue());
    // The invert flag is kept as a float, so GL_TRUE reads back as 1.0.
    EXPECT_EQ(1.0f, context->getSampleCoverageInvert());

    // The depth range is clamped in every version.
    api->glDepthRangef(-0.5f, 2.0f);
    EXPECT_EQ(0.0f, context->getDepthRangeNear());
    EXPECT_EQ(1.0f, context->getDepthRangeFar());
    // ES 2.0 contexts go through the desktop glDepthRange, which takes doubles; the later versions
    // use glDepthRangef with floats. Both get the clamped range.
    const bool core = type() != 20;
    ASSERT_EQ(core ? 1u : 0u, desktop("glDepthRangef").size());
    if (core) {
        EXPECT_EQ(0.0f, desktop("glDepthRangef")[0].asFloat(0));
        EXPECT_EQ(1.0f, desktop("glDepthRangef")[0].asFloat(1));
    } else {
        EXPECT_EQ(1.0, desktop("glDepthRange")[0].asDouble(1));
    }
    // A reversed range is legal: near may be larger than far and is neither swapped nor refused.
    api->glDepthRangef(1.0f, 0.0f);
    EXPECT_EQ(1.0f, context->getDepthRangeNear());

    // The driver receives the 2 unchanged, while the context keeps the flag normalised to 1.
    api->glDepthMask(2);
    EXPECT_EQ(2, desktop("glDepthMask")[0].asInt(0));
    EXPECT_EQ(1u, context->getDepthWriteMask());

    api->glClearStencil(-1);
    EXPECT_EQ(-1, context->getStencilClearValue());

    // A driver refusal keeps the old value.
    driver.gl->failWith("glLineWidth", GL_INVALID_VALUE);
    // The record is written only after the driver has accepted, so the width stays at the initial
    // 1.0 and the driver's error goes on to the application.
    api->glLineWidth(100.0f);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_EQ(1.0f, context->getLineWidth());
}

TEST_P(StateSetters, StencilSettersWriteTheFacesTheyName)
{
    // The form without a face sets both. The reference is stored unsigned and unclamped, so -1
    // reads back as 0xFFFFFFFF.
    api->glStencilFunc(GL_LEQUAL, -1, 0xFF);
    EXPECT_EQ(0xFFFFFFFFu, context->getStencilRef());
    EXPECT_EQ(0xFFFFFFFFu, context->getStencilBackRef());

    api->glStencilFuncSeparate(GL_BACK, GL_EQUAL, 3, 0x0F);
    EXPECT_EQ(unsigned(GL_EQUAL), context->getStencilBackFunc());
    EXPECT_EQ(3u, context->getStencilBackRef());
    // The front face still has the function from the first call, so GL_BACK did not spill over.
    EXPECT_EQ(unsigned(GL_LEQUAL), context->getStencilFunc());

    api->glStencilMaskSeparate(GL_FRONT, 0x0F);
    EXPECT_EQ(0x0Fu, context->getStencilWritemask());
    // Tests only that the back mask did not take the front value; its default is not pinned here.
    EXPECT_NE(0x0Fu, context->getStencilBackWritemask());
    api->glStencilMask(0x3);
    EXPECT_EQ(0x3u, context->getStencilBackWritemask());

    // The order is stencil fail, depth fail, depth pass, so the last argument, GL_INVERT, is the
    // one read back. The back face keeps its default GL_KEEP.
    api->glStencilOpSeparate(GL_FRONT, GL_REPLACE, GL_INCR_WRAP, GL_INVERT);
    EXPECT_EQ(unsigned(GL_INVERT), context->getStencilPassDepthPass());
    EXPECT_EQ(unsigned(GL_KEEP), context->getStencilBackPassDepthPass());
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

TEST_P(StateSetters, VersionGatedSetters)
{
    const bool from30 = type() >= 30; // advanced blending and indexed blending need ES 3.0
    const bool from31 = type() > 30;
    api->glBlendEquation(0x9294);
    EXPECT_EQ(from30 ? GLenum(GL_NO_ERROR) : GLenum(GL_INVALID_ENUM), error());
    // On ES 2.0 the refused equation must leave the default GL_FUNC_ADD in place.
    EXPECT_EQ(from30 ? 0x9294u : unsigned(GL_FUNC_ADD), context->getBlendingInfo().getBlendEquationAlpha());
    api->glBlendEquation(GL_MIN);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // ES 2.0 contexts accept GL_MIN through glBlendEquation just above but refuse it in the
    // separate form.
    api->glBlendEquationSeparate(GL_MIN, GL_FUNC_ADD);
    EXPECT_EQ(type() == 20 ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR), error());

    driver.gl->calls.clear();
    api->glBlendFunciEXT(1, GL_ONE, GL_ZERO);
    EXPECT_EQ(from30 ? GLenum(GL_NO_ERROR) : GLenum(GL_INVALID_OPERATION), error());
    // The indexed call is recorded under its desktop name without the EXT suffix; on ES 2.0 it is
    // refused before the driver.
    EXPECT_EQ(from30 ? 1u : 0u, desktop("glBlendFunci").size());
    EXPECT_EQ(unsigned(GL_ONE), context->getBlendingInfo().getPixelArithmeticForSrcRgb()) << "context-wide stays";

    // Eight different values, so two swapped components would be noticed.
    const float box[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    api->glPrimitiveBoundingBoxEXT(1, 2, 3, 4, 5, 6, 7, 8);
    float stored[8] = {};
    context->getPrimitiveBoundingBox(stored);
    EXPECT_EQ(from31 ? GLenum(GL_NO_ERROR) : GLenum(GL_INVALID_OPERATION), error());
    // On ES 2.0 and 3.0 the call is refused, and the stored box must then differ from the one
    // passed in.
    EXPECT_EQ(from31, std::equal(box, box + 8, stored));

    api->glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
    EXPECT_EQ(unsigned(GL_NICEST), context->getGenerateMipmapHint());
    // This hint is kept in the context alone and is accepted in all four versions.
    EXPECT_TRUE(desktop("glHint").empty());
}

INSTANTIATE_TEST_SUITE_P(Versions, StateSetters,
                         ::testing::Values(gles::CONTEXT_TYPE_GLES20, gles::CONTEXT_TYPE_GLES30,
                                           gles::CONTEXT_TYPE_GLES31, gles::CONTEXT_TYPE_GLES32),
                         [](const ::testing::TestParamInfo<ContextType>& info) {
                             return "Es" + std::to_string(int(info.param));
                         });

} // namespace
