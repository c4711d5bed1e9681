/*
 * Makes contexts current for the first time over a scripted desktop and checks how they bring its
 * state to the OpenGL ES defaults. For the parameters in the two tables, a differing value has to
 * give one warning in the log, one debug message with a fixed id and one correcting desktop call.
 * The fixture installs a driver that already matches, and its makeCurrent sorts the output into
 * warnings and stateMessages. A test scripts its differences before that call, because a context
 * does this work only once. Tests that need several contexts give each a driver and installation
 * of its own, so that call counts do not mix.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "ContextTestSupport.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ITextureUnit.h"
#include "gles/IVertexArrayObject.h"
#include "gles/IIndexedBindings.h"
#include "gles/IRenderbufferObject.h"

#include "XDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <typeinfo>

namespace {

// The first make-current switches capabilities through the API object, so
// the object (and the factory it registers) must be linked in.
const std::type_info* volatile apiObjectType = &typeid(gles::GLES32Api);

using gles::ContextType;
using gles::test::ScriptedDriver;

// The ids count on in decimal digits written as hex: 0x2969 is followed by 0x2970 and 0x2999 by
// 0x3000. Read that way, 2960 to 3010 gives 51 ids, one for each row of CHECKED. A new row outside
// this range would be dropped by every test that filters with this function.
bool isStateCheckId(khrdebug::MessageId id) { return id >= 0x2960 && id <= 0x3010; }

class FirstMakeCurrent : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests read log records of level 30000, so the level is lowered for them; TearDown
        // sets it to 50000 again.
        LoggingManager::expectedLevel = 0;
        // The host texture backend binds a desktop texture on every unit at
        // the first make-current; these cases count the alignment's calls only.
        gles::setContextLifecycleHandlers(gles::ContextLifecycleHandlers{});
    }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }

    // Makes a context of the type current for the first time over the driver
    // and returns the state-check messages and warnings it produced.
    void makeCurrent(ContextType type)
    {
        // The context is made before the capture starts, so only records of the make-current
        // itself are collected. The results are appended to the members and the context is
        // replaced, so a test calls this once and uses a context of its own for anything further.
        context = gles::test::makeContext(egl, type);
        vorn::test::LogCapture log("libGLESv2");
        context->doOnMakeCurrent();
        for (const auto& record : log.records()) {
            // 30000 is the level at which the state check logs its warnings; records of other
            // levels are ignored.
            if (record.level == 30000) {
                warnings.push_back(record.message);
            }
        }
        // The store is emptied completely, and messages with ids outside the state check are
        // thrown away here.
        for (const auto& message : gles::test::drainMessages(*context)) {
            if (isStateCheckId(message.id)) {
                stateMessages.push_back(message);
            }
        }
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // context goes before the installation and the driver, while the objects that it and the
    // recorder's handlers refer to still exist.
    gles::test::UnusedEglContext egl;
    ScriptedDriver driver;
    gles::test::DriverInstallation installation{driver};
    std::unique_ptr<gles::ContextImpl> context;
    std::vector<std::string> warnings;
    std::vector<khrdebug::Message> stateMessages;
};

// Runs the same expectations for each context type, which GetParam returns.
class FirstMakeCurrentByType : public FirstMakeCurrent, public ::testing::WithParamInterface<ContextType> {};

TEST_P(FirstMakeCurrentByType, DesktopMatchingTheEsDefaultsIsLeftAloneAndLeavesNoError)
{
    makeCurrent(GetParam());

    // front() is evaluated only when the expectation fails, and then the vector has at least one
    // element.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(stateMessages.empty()) << stateMessages.front().text;
    // The counts are unsigned, so a sum of 0 means that none of the six was called.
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
    // Checks both sides of the limit: with 48 units, unit 47 must exist and unit 48 must not. The
    // vertex attributes below are tested in the same way.
    EXPECT_TRUE(context->isTextureUnit(unsigned(limits.getMaxCombinedTextureImageUnits() - 1)));
    EXPECT_FALSE(context->isTextureUnit(unsigned(limits.getMaxCombinedTextureImageUnits())));
    EXPECT_TRUE(context->hasGenericVertexAttributeData(unsigned(limits.getMaxVertexAttribs() - 1)));
    EXPECT_FALSE(context->hasGenericVertexAttributeData(unsigned(limits.getMaxVertexAttribs())));
    EXPECT_NE(nullptr, context->getVertexArrayObject(0));
    EXPECT_NE(nullptr, context->getTransformFeedbackObject(0));
    EXPECT_NE(nullptr, context->getAtomicCounterObject(0));
    EXPECT_NE(nullptr, context->getShaderStorageObject(0));
    // The type's number is ten times the version, so this means OpenGL ES 3.0 and later, where
    // uniform buffers exist.
    if (GetParam() > 29) {
        EXPECT_NE(nullptr, context->getUniformBlockBindingPoint(unsigned(limits.getMaxUniformBufferBindings() - 1)));
    }
    // No texture, read-only access and GL_R32UI are the starting values that OpenGL ES 3.1 gives
    // an image unit. They are expected for every type, the older ones included.
    for (int i = 0; i < limits.getMaxImageUnits(); ++i) {
        const gles::ImageUnit& unit = context->getImageUnit(unsigned(i));
        EXPECT_EQ(0u, unit.textureName);
        EXPECT_EQ(GLenum(GL_READ_ONLY), unit.access);
        EXPECT_EQ(GLenum(GL_R32UI), unit.format);
    }
    // These two stop the test on failure. With a null framebuffer 0, the comparisons below could
    // pass by comparing null with null.
    ASSERT_NE(nullptr, context->getSystemFBO());
    ASSERT_NE(nullptr, context->getFramebufferObject(0));
    EXPECT_EQ(context->getFramebufferObject(0), context->getBoundDrawFramebuffer());
    EXPECT_EQ(context->getFramebufferObject(0), context->getBoundReadFramebuffer());
}

TEST_P(FirstMakeCurrentByType, ASecondMakeCurrentMakesNoDesktopCall)
{
    makeCurrent(GetParam());
    // The first make-current has left calls in the record, so the size is compared with this value
    // and not with 0. Queries are recorded too, so even a repeated glGet* would be noticed.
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
    // Edits the driver's tables, so it has to run before the context is made current.
    std::function<void(ScriptedDriver&)> script;
    khrdebug::MessageId id;
    const char* text; // the warning after its "GLES: (name line) " head
    const char* correction;
    // The raw 64-bit argument values as recorded. A floating-point argument appears as its bit
    // pattern: glClearDepth takes a double, and 1.0 is 0x3FF0000000000000.
    std::vector<uint64_t> arguments;
};

// GoogleTest finds this by its name and argument type and shows the short label in place of a dump
// of the struct's bytes.
void PrintTo(const Difference& d, std::ostream* os) { *os << d.what; }

// Cuts off everything up to the first ") ", so "GLES: (name 12) Underlying" becomes "Underlying".
// The head holds a line number that would change with edits to the source. A message without a
// head is returned whole, so a failed comparison still shows it.
std::string afterHead(const std::string& message)
{
    const size_t close = message.find(") ");
    return close == std::string::npos ? message : message.substr(close + 2);
}

// The version in a text belongs to the guarantee and not to the context: the OpenGL ES 2.0 rows
// say ES3.0 as well, and only the shader storage row says ES3.1. Bracketed enum values are
// decimal, so GL_TEXTURE1 appears as 33985 and GL_CW as 2304. A correction carries all arguments
// of its call: when only the source alpha factor differs, glBlendFuncSeparate still sets all four
// factors.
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

// Each row of DIFFERENCES becomes a test of its own on the fixture's driver.
class InitialStateDifference : public FirstMakeCurrent, public ::testing::WithParamInterface<Difference> {};

TEST_P(InitialStateDifference, GivesOneWarningOneMessageAndOneCorrection)
{
    const Difference& d = GetParam();
    // Has to come before makeCurrent, since the desktop values are compared during that call.
    d.script(driver);
    makeCurrent(d.type);

    // Stops the test on a wrong count, since the next line reads the first element.
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(d.text, afterHead(warnings[0]));
    ASSERT_EQ(1u, stateMessages.size());
    EXPECT_EQ(d.id, stateMessages[0].id);
    EXPECT_EQ(khrdebug::LOW, stateMessages[0].severity);
    // The log and the debug message carry the same text, head included, so no cutting is needed
    // here.
    EXPECT_EQ(warnings[0], stateMessages[0].text);

    const auto corrections = driver.callsOf(d.correction);
    // Some corrections share a function. One glBindBuffer call means that the differing target was
    // bound and the matching ones were left alone.
    ASSERT_EQ(1u, corrections.size());
    EXPECT_EQ(d.arguments, corrections[0].args);
    EXPECT_EQ(GLenum(GL_NO_ERROR), context->getErrorStack().popCallResult());
}

INSTANTIATE_TEST_SUITE_P(Rows, InitialStateDifference, ::testing::ValuesIn(DIFFERENCES));

// Every checked parameter, with its message id, the first version that
// checks it and the desktop call that corrects it.
struct CheckedParameter {
    GLenum pname;
    const char* name;
    // Fixed per parameter. In the table the ids rise with the names in alphabetical order.
    khrdebug::MessageId id;
    // Contexts of this type and later ones compare the parameter; the type before it must not even
    // query it.
    ContextType firstType;
    // Shared between rows, as glBindBuffer and glPixelStorei are, so a test can count calls of it
    // only when a single parameter differs.
    const char* correction;
};

const CheckedParameter CHECKED[] = {
    {GL_ACTIVE_TEXTURE, "GL_ACTIVE_TEXTURE", 0x2960, gles::CONTEXT_TYPE_GLES20, "glActiveTexture"},
    {GL_ARRAY_BUFFER_BINDING, "GL_ARRAY_BUFFER_BINDING", 0x2961, gles::CONTEXT_TYPE_GLES20, "glBindBuffer"},
    {GL_ATOMIC_COUNTER_BUFFER_BINDING, "GL_ATOMIC_COUNTER_BUFFER_BINDING", 0x2962, gles::CONTEXT_TYPE_GLES31, "glBindBuffer"},
    {GL_BLEND_DST_ALPHA, "GL_BLEND_DST_ALPHA", 0x2963, gles::CONTEXT_TYPE_GLES20, "glBlendFuncSeparate"},
    {GL_BLEND_DST_RGB, "GL_BLEND_DST_RGB", 0x2964, gles::CONTEXT_TYPE_GLES20, "glBlendFuncSeparate"},
    {GL_BLEND_EQUATION_ALPHA, "GL_BLEND_EQUATION_ALPHA", 0x2965, gles::CONTEXT_TYPE_GLES20, "glBlendEquationSeparate"},
    {GL_BLEND_EQUATION_RGB, "GL_BLEND_EQUATION_RGB", 0x2966, gles::CONTEXT_TYPE_GLES20, "glBlendEquationSeparate"},
    {GL_BLEND_SRC_ALPHA, "GL_BLEND_SRC_ALPHA", 0x2967, gles::CONTEXT_TYPE_GLES20, "glBlendFuncSeparate"},
    {GL_BLEND_SRC_RGB, "GL_BLEND_SRC_RGB", 0x2968, gles::CONTEXT_TYPE_GLES20, "glBlendFuncSeparate"},
    {GL_COPY_READ_BUFFER_BINDING, "GL_COPY_READ_BUFFER_BINDING", 0x2969, gles::CONTEXT_TYPE_GLES30, "glBindBuffer"},
    {GL_COPY_WRITE_BUFFER_BINDING, "GL_COPY_WRITE_BUFFER_BINDING", 0x2970, gles::CONTEXT_TYPE_GLES30, "glBindBuffer"},
    {GL_CULL_FACE_MODE, "GL_CULL_FACE_MODE", 0x2971, gles::CONTEXT_TYPE_GLES20, "glCullFace"},
    {GL_CURRENT_PROGRAM, "GL_CURRENT_PROGRAM", 0x2972, gles::CONTEXT_TYPE_GLES20, "glUseProgram"},
    {GL_DEPTH_CLEAR_VALUE, "GL_DEPTH_CLEAR_VALUE", 0x2973, gles::CONTEXT_TYPE_GLES20, "glClearDepth"},
    {GL_DEPTH_FUNC, "GL_DEPTH_FUNC", 0x2974, gles::CONTEXT_TYPE_GLES20, "glDepthFunc"},
    {GL_DISPATCH_INDIRECT_BUFFER_BINDING, "GL_DISPATCH_INDIRECT_BUFFER_BINDING", 0x2975, gles::CONTEXT_TYPE_GLES31, "glBindBuffer"},
    {GL_DRAW_INDIRECT_BUFFER_BINDING, "GL_DRAW_INDIRECT_BUFFER_BINDING", 0x2976, gles::CONTEXT_TYPE_GLES31, "glBindBuffer"},
    {GL_ELEMENT_ARRAY_BUFFER_BINDING, "GL_ELEMENT_ARRAY_BUFFER_BINDING", 0x2977, gles::CONTEXT_TYPE_GLES20, "glBindBuffer"},
    {GL_FRAGMENT_SHADER_DERIVATIVE_HINT, "GL_FRAGMENT_SHADER_DERIVATIVE_HINT", 0x2978, gles::CONTEXT_TYPE_GLES30, "glHint"},
    {GL_FRONT_FACE, "GL_FRONT_FACE", 0x2979, gles::CONTEXT_TYPE_GLES20, "glFrontFace"},
    {GL_GENERATE_MIPMAP_HINT, "GL_GENERATE_MIPMAP_HINT", 0x2980, gles::CONTEXT_TYPE_GLES20, "glHint"},
    {GL_PACK_ALIGNMENT, "GL_PACK_ALIGNMENT", 0x2981, gles::CONTEXT_TYPE_GLES20, "glPixelStorei"},
    {GL_PACK_ROW_LENGTH, "GL_PACK_ROW_LENGTH", 0x2982, gles::CONTEXT_TYPE_GLES30, "glPixelStorei"},
    {GL_PACK_SKIP_PIXELS, "GL_PACK_SKIP_PIXELS", 0x2983, gles::CONTEXT_TYPE_GLES30, "glPixelStorei"},
    {GL_PACK_SKIP_ROWS, "GL_PACK_SKIP_ROWS", 0x2984, gles::CONTEXT_TYPE_GLES30, "glPixelStorei"},
    {GL_PIXEL_PACK_BUFFER_BINDING, "GL_PIXEL_PACK_BUFFER_BINDING", 0x2985, gles::CONTEXT_TYPE_GLES30, "glBindBuffer"},
    {GL_PIXEL_UNPACK_BUFFER_BINDING, "GL_PIXEL_UNPACK_BUFFER_BINDING", 0x2986, gles::CONTEXT_TYPE_GLES30, "glBindBuffer"},
    {GL_RENDERBUFFER_BINDING, "GL_RENDERBUFFER_BINDING", 0x2987, gles::CONTEXT_TYPE_GLES20, "glBindRenderbuffer"},
    {GL_SAMPLER_BINDING, "GL_SAMPLER_BINDING", 0x2988, gles::CONTEXT_TYPE_GLES30, "glBindSampler"},
    {GL_SHADER_STORAGE_BUFFER_BINDING, "GL_SHADER_STORAGE_BUFFER_BINDING", 0x2989, gles::CONTEXT_TYPE_GLES31, "glBindBuffer"},
    {GL_STENCIL_BACK_FAIL, "GL_STENCIL_BACK_FAIL", 0x2990, gles::CONTEXT_TYPE_GLES20, "glStencilOpSeparate"},
    {GL_STENCIL_BACK_FUNC, "GL_STENCIL_BACK_FUNC", 0x2991, gles::CONTEXT_TYPE_GLES20, "glStencilFuncSeparate"},
    {GL_STENCIL_BACK_PASS_DEPTH_FAIL, "GL_STENCIL_BACK_PASS_DEPTH_FAIL", 0x2992, gles::CONTEXT_TYPE_GLES20, "glStencilOpSeparate"},
    {GL_STENCIL_BACK_PASS_DEPTH_PASS, "GL_STENCIL_BACK_PASS_DEPTH_PASS", 0x2993, gles::CONTEXT_TYPE_GLES20, "glStencilOpSeparate"},
    {GL_STENCIL_BACK_REF, "GL_STENCIL_BACK_REF", 0x2994, gles::CONTEXT_TYPE_GLES20, "glStencilFuncSeparate"},
    {GL_STENCIL_BACK_VALUE_MASK, "GL_STENCIL_BACK_VALUE_MASK", 0x2995, gles::CONTEXT_TYPE_GLES20, "glStencilFuncSeparate"},
    {GL_STENCIL_CLEAR_VALUE, "GL_STENCIL_CLEAR_VALUE", 0x2996, gles::CONTEXT_TYPE_GLES20, "glClearStencil"},
    {GL_STENCIL_FAIL, "GL_STENCIL_FAIL", 0x2997, gles::CONTEXT_TYPE_GLES20, "glStencilOpSeparate"},
    {GL_STENCIL_FUNC, "GL_STENCIL_FUNC", 0x2998, gles::CONTEXT_TYPE_GLES20, "glStencilFuncSeparate"},
    {GL_STENCIL_PASS_DEPTH_FAIL, "GL_STENCIL_PASS_DEPTH_FAIL", 0x2999, gles::CONTEXT_TYPE_GLES20, "glStencilOpSeparate"},
    {GL_STENCIL_PASS_DEPTH_PASS, "GL_STENCIL_PASS_DEPTH_PASS", 0x3000, gles::CONTEXT_TYPE_GLES20, "glStencilOpSeparate"},
    {GL_STENCIL_REF, "GL_STENCIL_REF", 0x3001, gles::CONTEXT_TYPE_GLES20, "glStencilFuncSeparate"},
    {GL_STENCIL_VALUE_MASK, "GL_STENCIL_VALUE_MASK", 0x3002, gles::CONTEXT_TYPE_GLES20, "glStencilFuncSeparate"},
    {GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, "GL_TRANSFORM_FEEDBACK_BUFFER_BINDING", 0x3003, gles::CONTEXT_TYPE_GLES30, "glBindBuffer"},
    {GL_UNIFORM_BUFFER_BINDING, "GL_UNIFORM_BUFFER_BINDING", 0x3004, gles::CONTEXT_TYPE_GLES30, "glBindBuffer"},
    {GL_UNPACK_ALIGNMENT, "GL_UNPACK_ALIGNMENT", 0x3005, gles::CONTEXT_TYPE_GLES20, "glPixelStorei"},
    {GL_UNPACK_IMAGE_HEIGHT, "GL_UNPACK_IMAGE_HEIGHT", 0x3006, gles::CONTEXT_TYPE_GLES30, "glPixelStorei"},
    {GL_UNPACK_ROW_LENGTH, "GL_UNPACK_ROW_LENGTH", 0x3007, gles::CONTEXT_TYPE_GLES30, "glPixelStorei"},
    {GL_UNPACK_SKIP_IMAGES, "GL_UNPACK_SKIP_IMAGES", 0x3008, gles::CONTEXT_TYPE_GLES30, "glPixelStorei"},
    {GL_UNPACK_SKIP_PIXELS, "GL_UNPACK_SKIP_PIXELS", 0x3009, gles::CONTEXT_TYPE_GLES30, "glPixelStorei"},
    {GL_UNPACK_SKIP_ROWS, "GL_UNPACK_SKIP_ROWS", 0x3010, gles::CONTEXT_TYPE_GLES30, "glPixelStorei"},
};

// Walks the whole table with one difference at a time, while the rows of DIFFERENCES above check
// exact texts and arguments for a few parameters.
TEST_F(FirstMakeCurrent, EveryCheckedParameterHasItsOwnIdAndOneCorrection)
{
    // Guards the table's size. A new row needs this number changed, and the range in
    // isStateCheckId if its id lies outside.
    ASSERT_EQ(51u, sizeof(CHECKED) / sizeof(CHECKED[0]));
    for (const CheckedParameter& row : CHECKED) {
        SCOPED_TRACE(row.name);
        // A new driver for each row, with every other value matching, so whatever is counted below
        // comes from this row's parameter alone.
        ScriptedDriver fresh;
        gles::test::DriverInstallation use(fresh);
        // The depth clear value is the one row that the context reads as a float, so its
        // difference goes into the other table.
        if (row.pname == GL_DEPTH_CLEAR_VALUE) {
            fresh.floats[row.pname] = {2.0f};
        } else {
            // One more than the matching value is sure to differ and need not be a valid setting,
            // since the desktop's value is only compared. A missing entry counts as 0 and becomes
            // 1, GL_PACK_ALIGNMENT goes from 4 to 5, and a stencil value mask from -1 to 0.
            const GLint current = fresh.integers.count(row.pname) ? fresh.integers[row.pname][0] : 0;
            fresh.integers[row.pname] = {current + 1};
        }
        auto ctx = gles::test::makeContext(egl, row.firstType);
        if (row.pname == GL_RENDERBUFFER_BINDING) {
            // Only a bound renderbuffer is compared.
            ctx->setBoundRenderbuffer(gles::IRenderbufferObject::create(5, 5));
            // Both numbers given to create are 5, so the desktop's 6 differs from either of them.
            // This replaces the 1 written above.
            fresh.integers[row.pname] = {6};
        }
        vorn::test::LogCapture log("libGLESv2");
        ctx->doOnMakeCurrent();
        std::vector<khrdebug::MessageId> ids;
        for (const auto& message : gles::test::drainMessages(*ctx)) {
            if (isStateCheckId(message.id)) {
                ids.push_back(message.id);
            }
        }
        // Comparing whole lists catches a missing id, a repeated one and the id of another
        // parameter at once.
        EXPECT_EQ(std::vector<khrdebug::MessageId>{row.id}, ids);
        size_t warnings = 0;
        for (const auto& record : log.records()) {
            // The condition adds 1 for a warning that names the parameter and 0 for any other
            // record.
            warnings += record.level == 30000 && record.message.find(row.name) != std::string::npos;
        }
        EXPECT_EQ(1u, warnings);
        EXPECT_EQ(1u, fresh.gl->count(row.correction));

        // Rows that start with OpenGL ES 2.0 have no earlier type to try.
        if (row.firstType > gles::CONTEXT_TYPE_GLES20) {
            // The version before never looks at it.
            ScriptedDriver older;
            // Takes the place of the row's own installation until the end of this block, so the
            // next context talks to the older driver.
            gles::test::DriverInstallation useOlder(older);
            older.integers[row.pname] = {1};
            // 31 steps back to 30, and 30 to 20. GL_DISPATCH_INDIRECT_BUFFER_BINDING, first
            // checked by 3.1, is thus tried with a 3.0 context.
            auto previous = gles::test::makeContext(egl, ContextType(row.firstType == 31 ? 30 : 20));
            previous->doOnMakeCurrent();
            EXPECT_FALSE(older.queried(row.pname));
        }
    }
}

TEST_F(FirstMakeCurrent, EachVersionQueriesOnlyTheStateItGuarantees)
{
    // The flags say whether a type is expected to look at the state that came with 3.0 and with
    // 3.1.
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
        // Differs from the default 0 for all three types. The 3.0 and 3.1 contexts must correct it
        // with one glPixelStorei call, while the 2.0 context has to leave it alone.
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
    // Off by 0.00005 from the default 1.0, which is to count as equal. The second driver below is
    // off by 0.001 and has to be corrected.
    driver.floats[GL_LINE_WIDTH] = {1.00005f};
    // Only the alpha channel differs, yet the correction must set all four channels, because
    // glColorMask takes them together.
    driver.booleans[GL_COLOR_WRITEMASK] = {1, 1, 1, 0};
    makeCurrent(gles::CONTEXT_TYPE_GLES30);
    EXPECT_EQ(0u, driver.gl->count("glLineWidth"));
    const auto masks = driver.callsOf("glColorMask");
    ASSERT_EQ(1u, masks.size());
    EXPECT_EQ((std::vector<uint64_t>{1, 1, 1, 1}), masks[0].args);

    // A context does the comparison only at its first make-current, so the wider difference needs
    // a new driver and a new context.
    ScriptedDriver wide;
    gles::test::DriverInstallation use(wide);
    wide.floats[GL_LINE_WIDTH] = {1.001f};
    auto other = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES30);
    other->doOnMakeCurrent();
    const auto widths = wide.callsOf("glLineWidth");
    ASSERT_EQ(1u, widths.size());
    EXPECT_EQ(1.0f, widths[0].asFloat(0));
}

// Tries two colours, four channels and two offsets, which makes 16 contexts, so that no channel is
// left out of the comparison.
TEST_F(FirstMakeCurrent, AColourIsSetWholeWhenAnyChannelDiffersBeyondTheTolerance)
{
    const struct {
        GLenum pname;
        const char* correction;
    } colours[] = {{GL_BLEND_COLOR, "glBlendColor"}, {GL_COLOR_CLEAR_VALUE, "glClearColor"}};
    for (const auto& colour : colours) {
        for (int channel = 0; channel < 4; ++channel) {
            for (float offset : {0.00005f, 0.5f}) {
                SCOPED_TRACE(std::string(colour.correction) + " channel " + std::to_string(channel) + " off by " +
                             std::to_string(offset));
                ScriptedDriver fresh;
                gles::test::DriverInstallation use(fresh);
                // All four channels are scripted, because a query of a parameter without an entry
                // writes only the first one.
                std::vector<GLfloat> desktop = {0.0f, 0.0f, 0.0f, 0.0f};
                desktop[size_t(channel)] = offset;
                fresh.floats[colour.pname] = desktop;
                auto ctx = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES30);
                ctx->doOnMakeCurrent();
                const auto corrections = fresh.callsOf(colour.correction);
                // 0.00005 lies within the tolerance and must cause no call; 0.5 lies beyond it and
                // goes on to the checks below.
                if (offset < 0.0001f) {
                    EXPECT_TRUE(corrections.empty());
                    continue;
                }
                ASSERT_EQ(1u, corrections.size());
                // The channels that matched are sent again with the differing one, all at the
                // default 0.0.
                for (size_t i = 0; i < 4; ++i) {
                    EXPECT_EQ(0.0f, corrections[0].asFloat(i));
                }
            }
        }
    }
}

TEST_F(FirstMakeCurrent, CapabilitiesFollowTheEsDefaultsThroughTheModeSet)
{
    // Replaces the whole set, so GL_DITHER reads as off here too.
    driver.enabled = {GL_BLEND, GL_PRIMITIVE_RESTART};
    makeCurrent(gles::CONTEXT_TYPE_GLES30);

    // Primitive restart is no ES capability, so it gives GL_INVALID_ENUM,
    // which is cleared at the end. Blending reaches the desktop even though
    // the mode set has it off already (draw buffers may be switched apart
    // from the record); the only other desktop disable is sRGB conversion.
    const auto disables = driver.callsOf("glDisable");
    // The order is checked as well: blending is switched off during the alignment, before sRGB
    // conversion.
    ASSERT_EQ(2u, disables.size());
    EXPECT_EQ(uint64_t(GL_BLEND), disables[0].args[0]);
    EXPECT_EQ(uint64_t(GL_FRAMEBUFFER_SRGB), disables[1].args[0]);
    // The context's own record follows the OpenGL ES defaults, in which blending is off and
    // dithering on, whatever the desktop reported.
    EXPECT_FALSE(context->isModeEnabled(gles::IGlesContext::MODE_BLEND));
    EXPECT_TRUE(context->isModeEnabled(gles::IGlesContext::MODE_DITHER));
    // Shows that the restart query really took place, so the clean error state below is not due to
    // a skipped query.
    bool askedRestart = false;
    for (const auto& call : driver.callsOf("glIsEnabled")) {
        askedRestart = askedRestart || call.args[0] == GL_PRIMITIVE_RESTART;
    }
    EXPECT_TRUE(askedRestart);
    EXPECT_EQ(GLenum(GL_NO_ERROR), context->getErrorStack().popCallResult());
    const auto enables = driver.callsOf("glEnable");
    // OpenGL ES has these behaviours without a switch: the shader sets the point size, points have
    // sprite coordinates, and cube maps are filtered across edges from 3.0 on. Desktop GL has to
    // be told to do so, so the context enables them itself.
    ASSERT_EQ(3u, enables.size());
    EXPECT_EQ(uint64_t(GL_VERTEX_PROGRAM_POINT_SIZE), enables[0].args[0]);
    EXPECT_EQ(uint64_t(GL_POINT_SPRITE), enables[1].args[0]);
    EXPECT_EQ(uint64_t(GL_TEXTURE_CUBE_MAP_SEAMLESS), enables[2].args[0]);
}

TEST_F(FirstMakeCurrent, MesaDriverSkipsTheRestartQueriesAndDropsPointErrors)
{
    // The driver is recognised by the text of GL_VERSION; the recorder's version list stays as it
    // was.
    driver.strings[GL_VERSION] = "4.5 (Compatibility Profile) Mesa 24.0";
    // Each glEnable now raises GL_INVALID_ENUM, as for a desktop that does not know the point
    // capabilities. The error must be dropped inside the make-current, which the last expectation
    // checks.
    driver.gl->failWith("glEnable", GL_INVALID_ENUM);
    makeCurrent(gles::CONTEXT_TYPE_GLES30);
    EXPECT_TRUE(context->getImplementationDependentConstants().isMesaDriverUsed());
    // The arguments are recorded as 64-bit values, so the constants are widened before they are
    // compared.
    for (const auto& call : driver.callsOf("glIsEnabled")) {
        EXPECT_NE(uint64_t(GL_PRIMITIVE_RESTART), call.args[0]);
        EXPECT_NE(uint64_t(GL_RASTERIZER_DISCARD), call.args[0]);
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), context->getErrorStack().popCallResult());
}

TEST_F(FirstMakeCurrent, RejectedQueriesLeaveStartingValuesAndNoErrorBehind)
{
    // A rejected query raises GL_INVALID_ENUM and leaves the output untouched, so the context sees
    // whatever its variable held before the call.
    driver.rejected = {GL_DEPTH_CLEAR_VALUE, GL_MAX_TEXTURE_SIZE};
    makeCurrent(gles::CONTEXT_TYPE_GLES30);
    // A rejected depth clear value reads as 0.0 and is corrected.
    ASSERT_EQ(1u, stateMessages.size());
    // The id that CHECKED gives to GL_DEPTH_CLEAR_VALUE: 0.0 differs from the default 1.0, so the
    // state check reports it like any other difference.
    EXPECT_EQ(0x2973u, stateMessages[0].id);
    // The scripted 16384 never arrives, so the limit keeps its starting value 2048, the minimum
    // that OpenGL ES 3.0 requires.
    EXPECT_EQ(2048, context->getImplementationDependentConstants().getMaxTextureSize());
    // Both rejected queries raised a desktop error; neither may reach the application as an error
    // of its own calls.
    EXPECT_EQ(GLenum(GL_NO_ERROR), context->getErrorStack().popCallResult());
}

} // namespace
