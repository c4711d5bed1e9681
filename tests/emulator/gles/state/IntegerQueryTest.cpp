// glGetIntegerv on contexts of each ES version over the scripted desktop
// driver: which context may ask for which pname, what a refused one is told,
// and how the answers are converted.
#include "gles3x_proxy/GLES32Api.h"

#include "../context/ContextTestSupport.h"

#include "gles/ErrorStack.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/entrypoints/IntegerQueryCatalogue.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using gles::ContextType;

// Runs each test on a fresh context of the version given as parameter, over a driver whose calls
// are recorded. The members' order matters: the context is declared after the EGL context, the
// driver and its installation, so it is destroyed before them. api points into the context and
// owns nothing.
class IntegerQuery : public ::testing::TestWithParam<ContextType> {
protected:
    void SetUp() override
    {
        // This setting is static and outlives the fixture, so TearDown has to set it again for the
        // tests that follow.
        LoggingManager::expectedLevel = 0;
        context = gles::test::makeContext(egl, GetParam());
        context->doOnMakeCurrent();
        // The same ES 3.2 interface is used on every version, so a test can call newer entry
        // points on an ES 2.0 context and see how they are refused.
        api = dynamic_cast<gles::GLES32Api*>(&context->getGlesApi());
        ASSERT_NE(nullptr, api);
        // Making the context current may leave an error, messages and driver calls behind. They
        // are dropped here so that a test sees just what its own calls cause.
        context->getErrorStack().popCallResult();
        gles::test::drainMessages(*context);
        driver.gl->calls.clear();
    }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }

    int type() const { return int(GetParam()); }
    // Reading takes the error away, so a second call reports what happened since the first. A test
    // that skips the check carries the error into its next one.
    GLenum error() { return context->getErrorStack().popCallResult(); }
    std::vector<khrdebug::Message> messages() { return gles::test::drainMessages(*context); }

    gles::test::UnusedEglContext egl;
    gles::test::ScriptedDriver driver;
    gles::test::DriverInstallation installation{driver};
    std::unique_ptr<gles::ContextImpl> context;
    gles::GLES32Api* api = nullptr;
};

// One pname with the lowest version that may ask for it. Rows starting at 20 are refused nowhere
// in this suite, so their id and text stay empty.
struct Gate {
    const char* name;
    GLenum pname;
    int firstType;
    khrdebug::MessageId id;
    const char* text;  // what the refusal says, after the prefix
};

// A refusal has to do four things at once: record GL_INVALID_ENUM, leave the destination alone,
// post exactly one message, and give that message the id and text of this pname.
TEST_P(IntegerQuery, EachPnameIsRefusedBelowItsVersionWithItsOwnText)
{
    // The texts are matched letter for letter, with unnamed pnames in decimal: 36387 is 0x8E23.
    // Neighbours can differ in version: the minor version is answered on ES 2.0 while the major
    // version is refused. The storage binding is refused on ES 3.0 too, with the same text that
    // speaks of GLES2.0.
    const Gate gates[] = {
        {"max texture size", GL_MAX_TEXTURE_SIZE, 20, 0, ""},
        {"max samples", GL_MAX_SAMPLES, 20, 0, ""},
        {"3D texture binding", GL_TEXTURE_BINDING_3D, 20, 0, ""},
        {"multisample texture binding", GL_TEXTURE_BINDING_2D_MULTISAMPLE, 20, 0, ""},
        {"vertex array binding", GL_VERTEX_ARRAY_BINDING, 20, 0, ""},
        {"minor version", GL_MINOR_VERSION, 20, 0, ""},
        {"max draw buffers", GL_MAX_DRAW_BUFFERS, 30, 8849,
         "GL_MAX_DRAW_BUFFERS is not a supported pname for GLES2.0 contexts"},
        {"major version", GL_MAJOR_VERSION, 30, 8834, "GL_MAJOR_VERSION is not a supported pname for GLES2.0 contexts"},
        {"pack row length", GL_PACK_ROW_LENGTH, 30, 8983,
         "GL_PACK_ROW_LENGTH is not a supported pname for GLES2.0 contexts"},
        {"read framebuffer binding", GL_READ_FRAMEBUFFER_BINDING, 30, 9010,
         "GL_READ_FRAMEBUFFER_BINDING is not a supported pname for GLES2.0 contexts"},
        {"number of extensions", GL_NUM_EXTENSIONS, 30, 8981,
         "GL_NUM_EXTENSIONS is not a valid pname for GLES2.0 contexts"},
        {"copy read binding", GL_COPY_READ_BUFFER_BINDING, 30, 8818,
         "GL_COPY_READ_BUFFER_BINDING pname is not supported for GLES2.0 contexts"},
        {"draw buffer 3", GL_DRAW_BUFFER3, 30, 8821, "GL_DRAW_BUFFERx pnames are not supported for GLES2.0 contexts"},
        {"feedback paused", GL_TRANSFORM_FEEDBACK_PAUSED, 30, 9862,
         "pname [36387] is not supported for GLES2.0 contexts"},
        {"max element index", GL_MAX_ELEMENT_INDEX, 30, 9862, "pname [36203] is not supported for GLES2.0 contexts"},
        {"lod bias", GL_MAX_TEXTURE_LOD_BIAS, 30, 8960,
         "GL_MAX_TEXTURE_LOD_BIAS is not a supported pname for GLES2.0 contexts"},
        {"storage binding", GL_SHADER_STORAGE_BUFFER_BINDING, 31, 9014,
         "GL_SHADER_STORAGE_BUFFER_BINDING is not a supported pname for GLES2.0 contexts"},
        {"pipeline binding", GL_PROGRAM_PIPELINE_BINDING, 31, 9860,
         "pname [33370] is not supported for contexts older than GLES3.1"},
        {"storage bindings limit", GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 31, 8857,
         "GL_MAX_SHADER_STORAGE_BUFER_BINDINGS is not a supported pname for contexts older than GLES3.1"},
        {"interpolation offset", GL_MIN_FRAGMENT_INTERPOLATION_OFFSET, 30, 9862,
         "pname [36443] is not supported for GLES2.0 contexts"},
    };
    for (const Gate& gate : gates) {
        // Some pnames write several values, hence the 64 places. -7 is none of the expected
        // answers, so finding it afterwards means nothing was written.
        GLint value[64];
        std::fill(std::begin(value), std::end(value), -7);
        // An error stays until it is read, so one left from an earlier row would hide the result
        // of this query.
        context->getErrorStack().popCallResult();
        api->glGetIntegerv(gate.pname, value);
        // Drained before the branch, because the admitted rows leave the loop early and their
        // messages would otherwise be counted in the next row.
        const auto posted = messages();
        if (type() >= gate.firstType) {
            EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << gate.name;
            EXPECT_NE(-7, value[0]) << gate.name << " is written";
            continue;
        }
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error()) << gate.name;
        EXPECT_EQ(-7, value[0]) << gate.name << " is left untouched";
        // Stops the test here when there is no message, since the next checks read posted[0].
        ASSERT_EQ(1u, posted.size()) << gate.name;
        EXPECT_EQ(gate.id, posted[0].id) << gate.name;
        EXPECT_NE(std::string::npos, posted[0].text.find(gate.text)) << gate.name << ": " << posted[0].text;
    }
}

TEST_P(IntegerQuery, UnknownPnamesGoToTheDriverFromThreeOneOnAndTheFirstErrorSticks)
{
    GLint value = -7;
    // A pending error is planted first, so that the refusal on ES 2.0 and 3.0 has something it
    // must not replace.
    context->getErrorStack().addCallResult(GL_INVALID_VALUE, false);
    api->glGetIntegerv(0x1234, &value);
    if (type() > 30) {
        EXPECT_EQ(1u, driver.callsOf("glGetIntegerv").size());
    } else {
        EXPECT_TRUE(driver.callsOf("glGetIntegerv").empty());
        EXPECT_EQ(12368u, messages().at(0).id);
    }
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "the earlier error stays";
    // With the planted error read, the same query now shows the refusal's own GL_INVALID_ENUM. The
    // messages are drained at the end so that the null query below finds its message at index 0.
    if (type() <= 30) {
        api->glGetIntegerv(0x1234, &value);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
        EXPECT_EQ(-7, value);
        messages();
    }

    // A null destination is no GL error on any version; it is only reported as a message.
    api->glGetIntegerv(GL_MAX_TEXTURE_SIZE, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(9842u, messages().at(0).id);
}

// Covers state that is not kept as a signed integer: normalised floats are scaled, other floats
// truncated, unsigned masks reinterpreted and booleans turned into 0 or 1.
TEST_P(IntegerQuery, ValuesAreConvertedAsTheIntegerQueryDoes)
{
    GLint four[4] = {};
    api->glViewport(0, 0, 640, 480);
    api->glGetIntegerv(GL_VIEWPORT, four);
    EXPECT_EQ((std::vector<GLint>{0, 0, 640, 480}), std::vector<GLint>(four, four + 4));

    // The setters run in table order on one context, and what they set stays for the later rows. A
    // new row must not depend on a default that an earlier one has changed.
    struct Row {
        const char* what;
        std::function<void()> set;
        GLenum pname;
        GLint expected;
    };
    // Depth and colour map 1.0 to the largest int: 0.5 gives 0.75 * 4294967295 - 2147483648 =
    // 1073741823.25, cut to 1073741823, and 0 gives -0.5, cut to 0. The line width is not scaled,
    // so 2.7 becomes 2. A mask of all ones keeps its bits and reads as -1.
    const Row rows[] = {
        {"depth clear 0.5", [&] { api->glClearDepthf(0.5f); }, GL_DEPTH_CLEAR_VALUE, 1073741823},
        {"depth clear 1", [&] { api->glClearDepthf(1.0f); }, GL_DEPTH_CLEAR_VALUE, 2147483647},
        {"depth clear 0", [&] { api->glClearDepthf(0.0f); }, GL_DEPTH_CLEAR_VALUE, 0},
        {"line width 2.7", [&] { api->glLineWidth(2.7f); }, GL_LINE_WIDTH, 2},
        {"clear colour 0.5", [&] { api->glClearColor(0.5f, 0.5f, 0.5f, 0.5f); }, GL_COLOR_CLEAR_VALUE, 1073741823},
        {"stencil mask all ones", [&] { api->glStencilMask(0xFFFFFFFFu); }, GL_STENCIL_WRITEMASK, -1},
        {"scissor test on", [&] { api->glEnable(GL_SCISSOR_TEST); }, GL_SCISSOR_TEST, 1},
        {"blend func", [&] { api->glBlendFunc(GL_SRC_ALPHA, GL_ONE); }, GL_BLEND_SRC_ALPHA, GL_SRC_ALPHA},
        {"active texture", [] {}, GL_ACTIVE_TEXTURE, GL_TEXTURE0},
        {"shader compiler", [] {}, GL_SHADER_COMPILER, 1},
        {"debug message length", [] {}, GL_MAX_DEBUG_MESSAGE_LENGTH, 512},
        {"sample buffers", [] {}, GL_SAMPLE_BUFFERS, 0},
        {"colour read format", [] {}, GL_IMPLEMENTATION_COLOR_READ_FORMAT, GL_RGBA},
        {"colour read type", [] {}, GL_IMPLEMENTATION_COLOR_READ_TYPE, GL_UNSIGNED_BYTE},
        {"minor version", [] {}, GL_MINOR_VERSION, 0},
    };
    for (const Row& row : rows) {
        row.set();
        // Room for the four values of the colour queries; the first is checked.
        GLint value[4] = {-7, -7, -7, -7};
        api->glGetIntegerv(row.pname, value);
        // The minor version is the one answer that depends on the context: 31 gives 1, 32 gives 2,
        // and 20 and 30 give 0.
        const GLint expected = row.pname == GL_MINOR_VERSION ? (type() > 30 ? type() - 30 : 0) : row.expected;
        EXPECT_EQ(expected, value[0]) << row.what;
        EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << row.what;
    }

    GLint count = 0;
    api->glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    EXPECT_EQ(type() == 20 ? 11 : 49, count);
    // The buffer is one longer than the announced count. The last place must still hold -7, which
    // shows that the list and its count agree and nothing is written past the end.
    std::vector<GLint> formats(size_t(count) + 1, -7);
    api->glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
    EXPECT_EQ(type() == 20 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_R11_EAC, formats[0]);
    EXPECT_EQ(-7, formats[size_t(count)]) << "exactly the announced number";
    // The list of shader binary formats is empty here: the query succeeds in writing nothing.
    GLint untouched = -7;
    api->glGetIntegerv(GL_SHADER_BINARY_FORMATS, &untouched);
    EXPECT_EQ(-7, untouched);
}

TEST_P(IntegerQuery, DrawBuffersBeyondTheLimitAreRefused)
{
    // ES 2.0 refuses these pnames altogether, which the version table above covers.
    if (type() == 20) {
        return;
    }
    const GLint max = context->getImplementationDependentConstants().getMaxDrawBuffers();
    GLint value = -7;
    // Nothing has been set on the fresh context, so this is the default framebuffer's initial draw
    // buffer.
    api->glGetIntegerv(GL_DRAW_BUFFER0, &value);
    EXPECT_EQ(GL_BACK, value);
    // The pnames end at GL_DRAW_BUFFER15, so one beyond the limit exists only when the limit is
    // below 16. With a limit of 8 the first refused one is GL_DRAW_BUFFER8.
    if (max < 16) {
        value = -7;
        api->glGetIntegerv(GL_DRAW_BUFFER0 + GLenum(max), &value);
        EXPECT_EQ(-7, value);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
        EXPECT_EQ(10099u, messages().at(0).id);
    }
}

// The four typed getters tell the same state, each in its own type.
TEST_P(IntegerQuery, TheTypedGettersAgreeAfterConversion)
{
    // The values are picked to tell conversions apart: 2.5 separates truncation from the float
    // itself, and four different viewport numbers would show swapped places.
    api->glLineWidth(2.5f);
    api->glClearStencil(5);
    api->glEnable(GL_BLEND);
    api->glStencilMask(0xFFFFFFFFu);
    api->glViewport(1, 2, 300, 200);
    struct Row {
        const char* what;
        GLenum pname;
        int firstType;
        size_t count;
        bool floatState;  // the float is the source, the integers truncate it
        bool desktop64;   // the 64-bit getter asks the driver for these
    };
    // Rows marked for the desktop in the last column are capabilities and the debug message
    // length. The first type keeps a pname away from contexts that would refuse it.
    const Row rows[] = {
        {"line width", GL_LINE_WIDTH, 20, 1, true, false},
        {"stencil clear", GL_STENCIL_CLEAR_VALUE, 20, 1, false, false},
        {"blend", GL_BLEND, 20, 1, false, true},
        {"dither", GL_DITHER, 20, 1, false, true},
        {"max texture size", GL_MAX_TEXTURE_SIZE, 20, 1, false, false},
        {"viewport", GL_VIEWPORT, 20, 4, false, false},
        {"max viewport dims", GL_MAX_VIEWPORT_DIMS, 20, 2, false, false},
        {"colour write mask", GL_COLOR_WRITEMASK, 20, 4, false, false},
        {"aliased line widths", GL_ALIASED_LINE_WIDTH_RANGE, 20, 2, true, false},
        {"max draw buffers", GL_MAX_DRAW_BUFFERS, 30, 1, false, false},
        {"major version", GL_MAJOR_VERSION, 30, 1, false, false},
        {"uniform block size", GL_MAX_UNIFORM_BLOCK_SIZE, 30, 1, false, false},
        {"combined vertex components", GL_MAX_COMBINED_VERTEX_UNIFORM_COMPONENTS, 30, 1, false, false},
        {"debug message length", GL_MAX_DEBUG_MESSAGE_LENGTH, 20, 1, false, true},
    };
    for (const Row& row : rows) {
        if (type() < row.firstType) {
            continue;
        }
        GLint ints[4] = {};
        GLboolean bools[4] = {};
        GLfloat floats[4] = {};
        GLint64 longs[4] = {};
        // Cleared for each row, so that the check at the end of the loop tells whether this pname,
        // and not an earlier one, reached the driver.
        driver.gl->calls.clear();
        api->glGetIntegerv(row.pname, ints);
        api->glGetBooleanv(row.pname, bools);
        api->glGetFloatv(row.pname, floats);
        api->glGetInteger64v(row.pname, longs);
        // One check covers all four getters, because the first error recorded would still be
        // pending.
        EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << row.what;
        for (size_t i = 0; i < row.count; ++i) {
            // For float state the integers must equal the truncated float, so a width of 2.5 reads
            // as 2. For the rest the integer is the source, and the float must match it exactly.
            const GLint64 whole = row.floatState ? GLint64(std::trunc(floats[i])) : GLint64(ints[i]);
            EXPECT_EQ(whole, GLint64(ints[i])) << row.what << " " << i;
            if (!row.floatState) {
                EXPECT_EQ(GLfloat(ints[i]), floats[i]) << row.what << " " << i;
            }
            // A boolean is true for any value other than zero, judged on the float so that a
            // fraction below 1 would still count as true.
            EXPECT_EQ(bools[i] == GL_TRUE, floats[i] != 0.0f) << row.what << " " << i;
            // In the desktop rows the 64-bit value comes from the scripted driver, which does not
            // know the context's state, so it is not compared.
            if (!row.desktop64) {
                EXPECT_EQ(whole, longs[i]) << row.what << " " << i;
            }
        }
        // Works both ways: the marked rows must reach the driver, and the others must be answered
        // without it.
        EXPECT_EQ(row.desktop64, driver.queried(row.pname)) << row.what;
    }
    // The same bits read as -1 in the signed query and as a large positive number in the float
    // one. A float cannot hold 4294967295 exactly; the literal and the answer both round to
    // 4294967296.
    GLint mask = 0;
    GLfloat maskAsFloat = 0.0f;
    api->glGetIntegerv(GL_STENCIL_WRITEMASK, &mask);
    api->glGetFloatv(GL_STENCIL_WRITEMASK, &maskAsFloat);
    EXPECT_EQ(-1, mask);
    EXPECT_EQ(4294967295.0f, maskAsFloat) << "masks convert as unsigned";

    // Colour values map onto the whole integer range in the integer query.
    api->glClearColor(0.5f, 0.0f, 1.0f, 1.0f);
    GLint color[4] = {};
    api->glGetIntegerv(GL_COLOR_CLEAR_VALUE, color);
    EXPECT_EQ((std::vector<GLint>{1073741823, 0, 2147483647, 2147483647}), std::vector<GLint>(color, color + 4));
}

TEST_P(IntegerQuery, TypedGetterRefusalsAndComputedLimits)
{
    // The planted error shows that two refusals treat a pending error differently. On ES 2.0 the
    // paused query overwrites it with GL_INVALID_ENUM. From ES 3.0 on that query is admitted, and
    // the refused float query leaves GL_INVALID_VALUE in place.
    context->getErrorStack().addCallResult(GL_INVALID_VALUE, false);
    GLboolean flag = 7;
    api->glGetBooleanv(GL_TRANSFORM_FEEDBACK_PAUSED, &flag);
    GLfloat value = -7.0f;
    api->glGetFloatv(GL_RASTERIZER_DISCARD, &value);
    if (type() == 20) {
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error()) << "the paused refusal replaces a pending error";
        EXPECT_EQ(7, flag);
    } else {
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    }
    EXPECT_EQ(-7.0f, value);
    // Asked again with nothing pending, so that the float getter's own error shows.
    api->glGetFloatv(GL_RASTERIZER_DISCARD, &value);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error()) << "not a float pname on any version";

    // This limit is computed, not stored: the uniform blocks' bytes divided by 4 per component,
    // plus the default block's components. With 12 blocks of 16384 bytes and 1024 components it is
    // 49152 + 1024 = 50176. The first factor is widened so that the product cannot overflow an
    // int.
    if (type() >= 30) {
        const auto& limits = context->getImplementationDependentConstants();
        GLint64 combined = 0;
        api->glGetInteger64v(GL_MAX_COMBINED_VERTEX_UNIFORM_COMPONENTS, &combined);
        EXPECT_EQ(GLint64(limits.getMaxVertexUniformBlocks()) * limits.getMaxUniformBlockSize() / 4 +
                      limits.getMaxVertexUniformComponents(),
                  combined);
    }
    GLint count = 0;
    api->glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    // The 64-bit getter must write as many formats as the 32-bit count announces; the extra place
    // guards the end again.
    std::vector<GLint64> formats(size_t(count) + 1, -7);
    api->glGetInteger64v(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
    EXPECT_EQ(type() == 20 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_R11_EAC, formats[0]);
    EXPECT_EQ(-7, formats[size_t(count)]);
    api->glGetBooleanv(GL_MAX_TEXTURE_SIZE, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

// ES maps colour and depth values from [-1, 1] onto the whole signed 32-bit
// range for the 64-bit query as for the 32-bit one:
// trunc((f + 1) / 2 * 4294967295 - 2147483648).
TEST_P(IntegerQuery, SixtyFourBitColourAndDepthValuesTakeTheNormalisedMapping)
{
    api->glClearColor(0.5f, 0.0f, 1.0f, 0.25f);
    api->glBlendColor(0.25f, 1.0f, 0.0f, 0.5f);
    api->glDepthRangef(0.5f, 1.0f);
    // The expected values follow from the formula above: 0.25 gives 0.625 * 4294967295 -
    // 2147483648 = 536870911.375, cut to 536870911. Rounding up instead would give 536870912 and
    // fail.
    const GLint64 half = 1073741823, quarter = 536870911, one = 2147483647;
    struct Row {
        GLenum pname;
        size_t count;
        std::vector<GLint64> expected;
    };
    // The same four values come in a different order for the two colours, so mixed-up components
    // or a mixed-up pname would show.
    const Row rows[] = {
        {GL_COLOR_CLEAR_VALUE, 4, {half, 0, one, quarter}},
        {GL_BLEND_COLOR, 4, {quarter, one, 0, half}},
        {GL_DEPTH_RANGE, 2, {half, one}},
    };
    for (const Row& row : rows) {
        // Filled with -7 so that a component that is expected to be 0 must really be written.
        GLint64 longs[4] = {-7, -7, -7, -7};
        GLint ints[4] = {};
        api->glGetInteger64v(row.pname, longs);
        api->glGetIntegerv(row.pname, ints);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << row.pname;
        EXPECT_EQ(row.expected, std::vector<GLint64>(longs, longs + row.count)) << row.pname;
        EXPECT_EQ(row.expected, std::vector<GLint64>(ints, ints + row.count)) << row.pname;
    }
}

// The desktop carries GL_PRIMITIVE_RESTART_FIXED_INDEX out with its own
// GL_PRIMITIVE_RESTART and never sets its fixed-index capability, so the
// getters that would ask it answer the context's mode instead.
TEST_P(IntegerQuery, PrimitiveRestartFixedIndexReadsAsTheApplicationSetIt)
{
    if (type() < 30) {
        return;
    }
    // Switching on comes first, then off, so that both answers follow a change and neither can be
    // a constant.
    for (const bool enabled : {true, false}) {
        if (enabled) {
            api->glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
        } else {
            api->glDisable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
        }
        // Cleared after the switch, because the calls it makes on the driver are not the subject
        // here; only the queries that follow are.
        driver.gl->calls.clear();
        GLint64 wide = -7;
        api->glGetInteger64v(GL_PRIMITIVE_RESTART_FIXED_INDEX, &wide);
        EXPECT_EQ(enabled ? 1 : 0, wide);
        GLint value = -7;
        GLboolean flag = 7;
        api->glGetIntegerv(GL_PRIMITIVE_RESTART_FIXED_INDEX, &value);
        api->glGetBooleanv(GL_PRIMITIVE_RESTART_FIXED_INDEX, &flag);
        // The 64-bit getter answers from ES 3.0 on, the integer and boolean getters from ES 3.1
        // on. The single error check also covers the 64-bit query, which must not have recorded
        // one.
        if (type() > 30) {
            EXPECT_EQ(GLenum(GL_NO_ERROR), error());
            EXPECT_EQ(enabled ? 1 : 0, value);
            EXPECT_EQ(enabled ? GL_TRUE : GL_FALSE, flag);
        } else {
            EXPECT_EQ(GLenum(GL_INVALID_ENUM), error()) << "not an ES 3.0 pname of these two getters";
        }
        EXPECT_FALSE(driver.queried(GL_PRIMITIVE_RESTART_FIXED_INDEX));
    }
}

TEST_P(IntegerQuery, InternalFormatSampleCountsWithoutTheDesktopQuery)
{
    // Without the extension the context has to work out the sample counts itself instead of
    // passing the question on.
    context->setExtensionSupported(gles::IGlesContext::INTERNALFORMAT_QUERY, false);
    GLint value = -7;
    api->glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_NUM_SAMPLE_COUNTS, 1, &value);
    if (type() == 20) {
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_EQ(-7, value);
        return;
    }
    const GLint maxSamples = context->getImplementationDependentConstants().getMaxSamples();
    struct Row {
        const char* what;
        GLenum target;
        GLenum format;
        GLenum pname;
        GLsizei bufSize;
        GLenum error;
        GLint value;
    };
    // The multisample texture target exists from ES 3.1 on; an ES 3.0 context refuses it as an
    // unknown enum.
    const GLenum multisample = type() > 30 ? GLenum(GL_NO_ERROR) : GLenum(GL_INVALID_ENUM);
    // RGBA8 offers one sample count, the context's maximum. The integer format RGBA8UI offers
    // none, so asking for its samples succeeds and writes nothing. A room of 0 also writes nothing
    // without an error, while a negative one is an error.
    const Row rows[] = {
        {"counts of RGBA8", GL_RENDERBUFFER, GL_RGBA8, GL_NUM_SAMPLE_COUNTS, 1, GL_NO_ERROR, 1},
        {"samples of RGBA8", GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, 1, GL_NO_ERROR, maxSamples},
        {"counts of RGBA8UI", GL_RENDERBUFFER, GL_RGBA8UI, GL_NUM_SAMPLE_COUNTS, 1, GL_NO_ERROR, 0},
        {"samples of RGBA8UI", GL_RENDERBUFFER, GL_RGBA8UI, GL_SAMPLES, 1, GL_NO_ERROR, -7},
        {"no room", GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, 0, GL_NO_ERROR, -7},
        {"negative room", GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, -1, GL_INVALID_VALUE, -7},
        {"pname", GL_RENDERBUFFER, GL_RGBA8, GL_RENDERBUFFER, 1, GL_INVALID_ENUM, -7},
        {"multisample texture", GL_TEXTURE_2D_MULTISAMPLE, GL_RGBA8, GL_NUM_SAMPLE_COUNTS, 1, multisample,
         type() > 30 ? 1 : -7},
        {"target before pname", GL_TEXTURE_2D, GL_RGBA8, 0x1234, 1, GL_INVALID_ENUM, -7},
    };
    for (const Row& row : rows) {
        value = -7;
        api->glGetInternalformativ(row.target, row.format, row.pname, row.bufSize, &value);
        EXPECT_EQ(row.error, error()) << row.what;
        EXPECT_EQ(row.value, value) << row.what;
    }
    // Asking for a sample position is an operation ES 2.0 and 3.0 do not have, so it is refused as
    // such and not as a bad enum.
    GLfloat position[2] = {};
    api->glGetMultisamplefv(GL_SAMPLE_POSITION, 0, position);
    EXPECT_EQ(type() > 30 ? GLenum(GL_NO_ERROR) : GLenum(GL_INVALID_OPERATION), error());
}

TEST_P(IntegerQuery, IndexedQueriesCheckTheIndexAgainstTheirLimit)
{
    const auto& limits = context->getImplementationDependentConstants();
    struct Row {
        const char* what;
        GLenum target;
        GLuint index;
        GLenum error;
        GLint value;
    };
    // Limits are read from the context, and an index equal to the limit is the first invalid one.
    // The work group size has three axes, so index 2 is answered and 3 is not. The combined atomic
    // counters are a single value, for which even index 1000 is accepted.
    const Row rows[] = {
        {"work group size z", GL_MAX_COMPUTE_WORK_GROUP_SIZE, 2, GL_NO_ERROR, limits.getMaxComputeWorkGroupSize()[2]},
        {"work group size, a fourth axis", GL_MAX_COMPUTE_WORK_GROUP_SIZE, 3, GL_INVALID_VALUE, -7},
        {"combined atomic counters, any index", GL_MAX_COMBINED_ATOMIC_COUNTERS, 1000, GL_NO_ERROR,
         limits.getMaxCombinedAtomicCounters()},
        {"uniform binding at the limit", GL_UNIFORM_BUFFER_BINDING, GLuint(limits.getMaxUniformBufferBindings()),
         GL_INVALID_VALUE, -7},
        {"uniform binding never made", GL_UNIFORM_BUFFER_BINDING, 0, GL_NO_ERROR, 0},
        {"image unit at the limit", GL_IMAGE_BINDING_NAME, GLuint(limits.getMaxImageUnits()), GL_INVALID_VALUE, -7},
        {"image unit 0 format", GL_IMAGE_BINDING_FORMAT, 0, GL_NO_ERROR, GL_R32UI},
    };
    for (const Row& row : rows) {
        // A version without uniform buffers or image units holds none.
        const bool none = (row.target == GL_UNIFORM_BUFFER_BINDING && limits.getMaxUniformBufferBindings() == 0) ||
                          (row.target != GL_UNIFORM_BUFFER_BINDING && row.index == 0 && limits.getMaxImageUnits() == 0);
        // With a limit of 0, index 0 is already out of range and the expected answers cannot hold.
        // The work group and counter rows use indices 2, 3 and 1000, so they run on every version.
        if (none) {
            continue;
        }
        GLint value = -7;
        api->glGetIntegeri_v(row.target, row.index, &value);
        EXPECT_EQ(row.error, error()) << row.what;
        EXPECT_EQ(row.value, value) << row.what;
    }
    GLboolean flag = 7;
    api->glGetBooleani_v(GL_IMAGE_BINDING_LAYERED, 0, &flag);
    EXPECT_EQ(type() > 30 ? GLenum(GL_NO_ERROR) : GLenum(GL_INVALID_OPERATION), error());
}

TEST_P(IntegerQuery, SixtyFourBitIndexedQueriesAnswerFromTheRecordsOrTheDesktop)
{
    const auto& limits = context->getImplementationDependentConstants();
    GLint64 value = -7;
    // The null check comes before the version and index checks: even ES 2.0 gets the message and
    // no error.
    api->glGetInteger64i_v(GL_UNIFORM_BUFFER_START, 0, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << "a null destination is only logged";
    EXPECT_EQ(khrdebug::MessageId(9843), messages().at(0).id);

    // Index 0 is valid only where there is at least one binding. The answer 0 comes with a
    // message, whereas an index at the limit is an error and writes nothing.
    if (limits.getMaxUniformBufferBindings() > 0) {
        api->glGetInteger64i_v(GL_UNIFORM_BUFFER_START, 0, &value);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        EXPECT_EQ(0, value) << "no program in use: 0, logged";
        EXPECT_EQ(khrdebug::MessageId(9783), messages().at(0).id);
        value = -7;
        api->glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, GLuint(limits.getMaxUniformBufferBindings()), &value);
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
        EXPECT_EQ(-7, value);
    }

    struct Row {
        const char* what;
        GLenum target;
        GLuint index;
        int firstType;  // older contexts are refused with GL_INVALID_OPERATION
        GLenum error;   // on the contexts that may ask
        GLint64 value;
    };
    // The version is judged before the index: the fourth axis gives GL_INVALID_OPERATION on ES 3.0
    // and GL_INVALID_VALUE on ES 3.1. The 32-bit indexed getter in the test above has no such
    // version check for this pname.
    const Row rows[] = {
        {"storage start", GL_SHADER_STORAGE_BUFFER_START, 0, 31, GL_NO_ERROR, 0},
        {"storage size beyond the bindings", GL_SHADER_STORAGE_BUFFER_SIZE,
         GLuint(limits.getMaxShaderStorageBufferBindings()), 31, GL_INVALID_VALUE, -7},
        {"atomic counter size", GL_ATOMIC_COUNTER_BUFFER_SIZE, 0, 31, GL_NO_ERROR, 0},
        {"work group count x", GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0, 31, GL_NO_ERROR,
         GLint64(limits.getMaxComputeWorkGroupCount()[0])},
        {"work group size, a fourth axis", GL_MAX_COMPUTE_WORK_GROUP_SIZE, 3, 31, GL_INVALID_VALUE, -7},
    };
    for (const Row& row : rows) {
        value = -7;
        api->glGetInteger64i_v(row.target, row.index, &value);
        if (type() < row.firstType) {
            EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << row.what;
            EXPECT_EQ(-7, value) << row.what;
        } else {
            EXPECT_EQ(row.error, error()) << row.what;
            EXPECT_EQ(row.value, value) << row.what;
        }
    }

    // Anything else is the desktop's question, unchanged.
    driver.gl->calls.clear();
    // No version check applies here, so even ES 2.0 passes the call on. The scripted driver's
    // record must show the target and the index as they were given.
    api->glGetInteger64i_v(GL_VERTEX_BINDING_OFFSET, 2, &value);
    ASSERT_EQ(1u, driver.callsOf("glGetInteger64i_v").size());
    EXPECT_EQ(int64_t(GL_VERTEX_BINDING_OFFSET), driver.callsOf("glGetInteger64i_v")[0].asInt(0));
    EXPECT_EQ(int64_t(2), driver.callsOf("glGetInteger64i_v")[0].asInt(1));
}

// Every catalogued pname reaches its own answer: admitted, it records no
// error and writes its value (none falls through to another pname's case);
// refused, it tells its own text id and leaves params untouched.
TEST_P(IntegerQuery, EveryCataloguedPnameIsAnsweredOrRefusedByItsEntry)
{
    // The draw buffer limit belongs to the context and not to the catalogue, so the loop has to
    // apply it on top of an entry's version.
    const GLint maxDrawBuffers = context->getImplementationDependentConstants().getMaxDrawBuffers();
    size_t count = 0;
    const gles::IntegerQueryEntry* catalogue = gles::integerQueryCatalogue(count);
    for (size_t i = 0; i < count; ++i) {
        const gles::IntegerQueryEntry& entry = catalogue[i];
        if (entry.pname == GL_CONTEXT_FLAGS) {
            continue;  // asks the EGL context, which this fixture does not have
        }
        SCOPED_TRACE(testing::Message() << "pname 0x" << std::hex << entry.pname);
        GLint value[64];
        std::fill(std::begin(value), std::end(value), -7);
        api->glGetIntegerv(entry.pname, value);
        // Taken out for each entry, including those that leave the loop early, so that no message
        // is counted against the next pname. The errors are likewise read on each path.
        const auto posted = messages();
        if (type() < entry.firstType) {
            EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
            EXPECT_EQ(-7, value[0]);
            ASSERT_EQ(1u, posted.size());
            EXPECT_EQ(entry.messageId, posted[0].id);
            continue;
        }
        // The sixteen draw buffer pnames are consecutive, so the difference from the first is the
        // buffer's number. An entry that the version admits may still lie beyond the limit.
        const bool drawBuffer = entry.pname >= GL_DRAW_BUFFER0 && entry.pname <= GL_DRAW_BUFFER15;
        if (drawBuffer && GLint(entry.pname - GL_DRAW_BUFFER0) >= maxDrawBuffers) {
            EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
            continue;
        }
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        EXPECT_TRUE(posted.empty());
        // These two lists are empty. The comparison works both ways: they must leave -7 in place,
        // and the other admitted pnames must overwrite it.
        const bool writesNothing = entry.pname == GL_PROGRAM_BINARY_FORMATS || entry.pname == GL_SHADER_BINARY_FORMATS;
        EXPECT_EQ(writesNothing, value[0] == -7);
    }
}

// The pname lookup finds exactly what a walk of the catalogue finds first,
// for every 16-bit pname and for the wider ones, which none matches.
TEST(IntegerQueryCatalogue, LookupAgreesWithAWalkOfTheCatalogue)
{
    size_t count = 0;
    const gles::IntegerQueryEntry* catalogue = gles::integerQueryCatalogue(count);
    // The reference for the lookup: a plain search from the front. Entries are compared by
    // address, so if a pname were listed twice, the lookup would have to return the first one.
    const auto walk = [&](GLenum pname) -> const gles::IntegerQueryEntry* {
        for (size_t i = 0; i < count; ++i) {
            if (catalogue[i].pname == pname) {
                return &catalogue[i];
            }
        }
        return nullptr;
    };
    size_t found = 0;
    for (GLenum pname = 0; pname <= 0xFFFF; ++pname) {
        const gles::IntegerQueryEntry* entry = gles::findIntegerQuery(pname);
        ASSERT_EQ(walk(pname), entry) << "pname 0x" << std::hex << pname;
        found += entry != nullptr ? 1 : 0;
    }
    // Keeps the comparison from passing on an empty or badly shortened catalogue, where both
    // searches would agree on finding nothing.
    EXPECT_GE(found, size_t(200));
    // The first two equal a catalogued pname in their low 16 bits: 0x10000 | GL_VIEWPORT is
    // 0x10BA2. A lookup that cut the pname to 16 bits would wrongly find them. The others are the
    // largest value and the first one past the range walked above.
    for (GLenum pname : {0x10000u | GL_VIEWPORT, 0x1000000u | GL_MAX_TEXTURE_SIZE, 0xFFFFFFFFu, 0x10000u}) {
        EXPECT_EQ(nullptr, gles::findIntegerQuery(pname)) << "pname 0x" << std::hex << pname;
    }
}

// Runs each parameterised test once per version. The catalogue lookup test needs no context and
// runs once.
INSTANTIATE_TEST_SUITE_P(Versions, IntegerQuery,
                         ::testing::Values(gles::CONTEXT_TYPE_GLES20, gles::CONTEXT_TYPE_GLES30,
                                           gles::CONTEXT_TYPE_GLES31, gles::CONTEXT_TYPE_GLES32),
                         [](const ::testing::TestParamInfo<ContextType>& info) {
                             // Gives names such as Es20. The suffix must be unique and may hold
                             // only letters, digits and underscores, so a dotted version number
                             // would not do.
                             return "Es" + std::to_string(int(info.param));
                         });

} // namespace
