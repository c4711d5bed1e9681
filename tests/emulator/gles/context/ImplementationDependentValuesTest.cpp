/*
 * Runs ImplementationDependentValues::reset against a scripted driver and checks three results
 * together: the limits it stores, the debug messages it leaves in the context and the log lines it
 * writes. A table row holds a script that alters the driver's default answers and a check for the
 * limits that must follow. One parameterized test takes a row through script, context, reset,
 * check and comparison of the reports. The script has to run before reset, which reads the driver,
 * and the log capture opens just before reset. A separate test resets one object twice to see
 * which limits survive.
 */
#include "ContextTestSupport.h"

#include "gles/ImplementationDependentValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using gles::ContextType;
using gles::ImplementationDependentValues;
using gles::test::ScriptedDriver;

// Cuts a log text after its first ") ", so "f(x) value [1]" gives "value [1]". A later ") " in the
// text stays, and a message without one comes back whole, so a mismatch shows the full text.
std::string afterHead(const std::string& message)
{
    const size_t close = message.find(") ");
    return close == std::string::npos ? message : message.substr(close + 2);
}

// One driver situation and what the limits must become.
struct LimitCase {
    const char* what;
    ContextType type;
    // Passed straight to reset. With false, the vector limits have to be worked out from the
    // component limits.
    bool es2Compatibility;
    // Runs on the fixture's driver before the context is made. An empty lambda keeps the default
    // answers, which meet the minimums.
    std::function<void(ScriptedDriver&)> script;
    std::function<void(const ImplementationDependentValues&)> check;
    // Compared as a whole, so order and repeats count. An empty list demands silence, because the
    // number of log lines must equal its size too.
    std::vector<khrdebug::MessageId> ids;     // every report, in order
    // May be shorter than ids, as only the leading texts are compared, but not longer: its index
    // is also used on the log records.
    std::vector<std::string> firstTexts;      // the first reports' texts after the head
    // Left at false, the row puts no upper bound on the log levels; they must still agree with the
    // message severities.
    bool belowError = false;                  // nothing wrong: every line under ERROR
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on failure instead
// of the raw bytes of the struct.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.what; }

// Comparisons with NaN are false, so a NaN lower bound never counts as too high. The range [NaN,
// 8.0] therefore stays, while [NaN, 0.5] is replaced because its upper bound lies below 1.0.
const float NaN = std::numeric_limits<float>::quiet_NaN();

const LimitCase CASES[] = {
    {"driver meeting every minimum", gles::CONTEXT_TYPE_GLES31, true, [](ScriptedDriver&) {},
     [](const ImplementationDependentValues& v) {
         EXPECT_EQ(16384, v.getMaxTextureSize());
         // The empty id list of this row is what proves the silence: lowering a limit to the fixed
         // size adds no message, while a driver value below it, as in the 4096 row, does.
         EXPECT_EQ(8192, v.getMaxRenderbufferSize()) << "lowered without a report";
         EXPECT_EQ(4, v.getMaxColorAttachments());
         EXPECT_EQ(2048, v.getMaxVertexAttribStride());
         EXPECT_EQ(16384, v.getMaxUniformBlockSize());
         EXPECT_EQ(16777215, v.getMaxElementIndex());
         EXPECT_EQ(1.0f, v.getAliasedLineWidthRange()[0]);
         EXPECT_EQ(8.0f, v.getAliasedLineWidthRange()[1]);
         EXPECT_EQ(64, v.getMaxComputeWorkGroupSize()[2]);
         EXPECT_FALSE(v.isMesaDriverUsed());
         EXPECT_FALSE(v.areAtiDriversUsed());
         EXPECT_TRUE(v.getGLExtensions().isExtensionSupported("GL_ARB_ES2_compatibility"));
     },
     {}, {}},
    {"texture size below the ES 3.0 minimum", gles::CONTEXT_TYPE_GLES30, true,
     [](ScriptedDriver& d) { d.integers[GL_MAX_TEXTURE_SIZE] = {1024}; },
     [](const ImplementationDependentValues& v) { EXPECT_EQ(2048, v.getMaxTextureSize()); }, {10550},
     {"Underlying GL's GL_MAX_TEXTURE_SIZE parameter value [1024] is lower than guaranteed by GL ES3.0! [2048]"}},
    {"renderbuffer size below the fixed size", gles::CONTEXT_TYPE_GLES30, true,
     [](ScriptedDriver& d) { d.integers[GL_MAX_RENDERBUFFER_SIZE] = {4096}; },
     [](const ImplementationDependentValues& v) { EXPECT_EQ(8192, v.getMaxRenderbufferSize()); }, {10537},
     {"Underlying GL'S GL_MAX_RENDERBUFFER_SIZE parameter value [4096] is lower than the one supported by Vorn "
      "driver (8192). Forcing anyway."}},
    {"line width range not holding 1.0", gles::CONTEXT_TYPE_GLES30, true,
     [](ScriptedDriver& d) { d.floats[GL_ALIASED_LINE_WIDTH_RANGE] = {2.0f, 8.0f}; },
     [](const ImplementationDependentValues& v) {
         // Both ends are replaced together. From [2.0, 8.0] the upper bound alone would have been
         // acceptable, yet the result is [1.0, 1.0].
         EXPECT_EQ(1.0f, v.getAliasedLineWidthRange()[0]);
         EXPECT_EQ(1.0f, v.getAliasedLineWidthRange()[1]);
     },
     {10385},
     {"Underlying GL's GL_ALIASED_LINE_WIDTH_RANGE parameter value [2.000000,8.000000] is out of minimum scope than "
      "guaranteed by GL ES 3.0! [1.000000,1.000000]"}},
    {"NaN lower bound with a wide range stays", gles::CONTEXT_TYPE_GLES30, true,
     [](ScriptedDriver& d) { d.floats[GL_ALIASED_LINE_WIDTH_RANGE] = {NaN, 8.0f}; },
     [](const ImplementationDependentValues& v) { EXPECT_TRUE(std::isnan(v.getAliasedLineWidthRange()[0])); }, {}, {}},
    {"NaN lower bound with a short range is replaced", gles::CONTEXT_TYPE_GLES30, true,
     [](ScriptedDriver& d) { d.floats[GL_ALIASED_LINE_WIDTH_RANGE] = {NaN, 0.5f}; },
     [](const ImplementationDependentValues& v) { EXPECT_EQ(1.0f, v.getAliasedLineWidthRange()[0]); }, {10385}, {}},
    {"no ES2 compatibility: vector limits from the component limits", gles::CONTEXT_TYPE_GLES30, false,
     [](ScriptedDriver& d) {
         // Marks the three vector queries as rejected, so the expected values can only come from
         // the component limits.
         d.rejected = {GL_MAX_VERTEX_UNIFORM_VECTORS, GL_MAX_VARYING_VECTORS, GL_MAX_FRAGMENT_UNIFORM_VECTORS};
         // Below the minimum of 896, so this limit is raised and reported first (10530). The three
         // 10359 reports follow, one for each vector limit that has to be derived.
         d.integers[GL_MAX_FRAGMENT_UNIFORM_COMPONENTS] = {100};
     },
     [](const ImplementationDependentValues& v) {
         // The division uses the raised component limit: 896 / 4 = 224. Dividing the driver's own
         // 100 would give 25.
         EXPECT_EQ(224, v.getMaxFragmentUniformVectors());
         EXPECT_EQ(128 / 4, v.getMaxVaryingVectors());
         EXPECT_EQ(4096 / 4, v.getMaxVertexUniformVectors());
     },
     {10530, 10359, 10359, 10359},
     {"Underlying GL's GL_MAX_FRAGMENT_UNIFORM_COMPONENTS parameter value [100] is lower than guaranteed by GL "
      "ES3.0! [896]",
      "Underlying GL does not support ARB_ES2_compatibility extension."}},
    {"ES 2.0 fixed values and raised vector limits", gles::CONTEXT_TYPE_GLES20, true,
     [](ScriptedDriver& d) {
         // The three values exceed the minimums of 128, 8 and 16, so a reset that read them would
         // store them and send no reports. The reports show that the comparison starts from 0
         // instead.
         d.integers[GL_MAX_VERTEX_UNIFORM_VECTORS] = {4096};
         d.integers[GL_MAX_VARYING_VECTORS] = {32};
         d.integers[GL_MAX_FRAGMENT_UNIFORM_VECTORS] = {1024};
     },
     [](const ImplementationDependentValues& v) {
         EXPECT_EQ(1, v.getMaxColorAttachments());
         EXPECT_EQ(1, v.getMaxDrawBuffers());
         EXPECT_EQ(0, v.getMaxElementIndex());
         EXPECT_EQ(0, v.getMaxUniformBlockSize());
         EXPECT_EQ(0, v.getMaxVertexAttribStride());
         // A neutral alignment of 1 rather than 0, unlike the uniform block size above, which is 0
         // for this context type.
         EXPECT_EQ(1, v.getUniformBufferOffsetAlignment());
         EXPECT_EQ(0.0f, v.getMaxTextureLodBias());
         // The driver's values are never read for ES 2.0: the minimums stand.
         EXPECT_EQ(16, v.getMaxFragmentUniformVectors());
         EXPECT_EQ(8, v.getMaxVaryingVectors());
         EXPECT_EQ(128, v.getMaxVertexUniformVectors());
         EXPECT_EQ(0, v.getMaxUniformBufferBindings());
     },
     {10531, 10563, 10580},
     {"Underlying GL's GL_MAX_FRAGMENT_UNIFORM_VECTORS parameter value [0] is lower than guaranteed by GL ES3.0! [16]"},
     true},
    {"ES 3.1 fixed values whatever the driver says", gles::CONTEXT_TYPE_GLES31, true,
     [](ScriptedDriver& d) { d.integers[GL_MAX_COLOR_ATTACHMENTS] = {8}; },
     [](const ImplementationDependentValues& v) { EXPECT_EQ(4, v.getMaxColorAttachments()); }, {}, {}},
    {"texel offset below -8", gles::CONTEXT_TYPE_GLES30, true,
     [](ScriptedDriver& d) { d.integers[GL_MIN_PROGRAM_TEXEL_OFFSET] = {-32}; },
     [](const ImplementationDependentValues& v) { EXPECT_EQ(-8, v.getMinProgramTexelOffset()); }, {10581}, {},
     true},
    {"texel offset above -8 stays", gles::CONTEXT_TYPE_GLES30, true,
     [](ScriptedDriver& d) { d.integers[GL_MIN_PROGRAM_TEXEL_OFFSET] = {-7}; },
     [](const ImplementationDependentValues& v) { EXPECT_EQ(-7, v.getMinProgramTexelOffset()); }, {}, {}},
    {"one short work-group size", gles::CONTEXT_TYPE_GLES31, true,
     [](ScriptedDriver& d) { d.indexed[GL_MAX_COMPUTE_WORK_GROUP_SIZE] = {1024, 1024, 32}; },
     [](const ImplementationDependentValues& v) {
         // The sizes are judged one index at a time: 1024 stays, and 32 at index 2 is raised to 64
         // with a single report that names the index.
         EXPECT_EQ(1024, v.getMaxComputeWorkGroupSize()[0]);
         EXPECT_EQ(64, v.getMaxComputeWorkGroupSize()[2]);
     },
     {10516},
     {"Underlying GL's GL_MAX_COMPUTE_WORK_GROUPS_SIZE parameter value at index 2 [32] is lower than guaranteed by GL "
      "ES3.1!"}},
    {"shader storage bindings below the ES 3.1 minimum", gles::CONTEXT_TYPE_GLES32, true,
     [](ScriptedDriver& d) { d.integers[GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS] = {4}; },
     [](const ImplementationDependentValues& v) { EXPECT_EQ(8, v.getMaxShaderStorageBufferBindings()); }, {10547},
     {"Underlying GL's GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS parameter value [4} is lower than guaranteed by GL "
      "ES3.1! [8]"}},
    {"shader limits beyond what the shader compiler takes", gles::CONTEXT_TYPE_GLES31, true,
     [](ScriptedDriver& d) {
         // Both driver values lie above what is accepted and are capped. The empty id list shows
         // that capping, unlike raising, is not reported.
         d.integers[GL_MAX_UNIFORM_LOCATIONS] = {81920};
         d.integers[GL_MAX_ATOMIC_COUNTER_BUFFER_SIZE] = {16384};
     },
     [](const ImplementationDependentValues& v) {
         EXPECT_EQ(65535, v.getMaxUniformLocations()) << "locations 0 to 65534";
         // An atomic counter takes four bytes, so 8 * 4 = 32 bytes.
         EXPECT_EQ(32, v.getMaxAtomicCounterBufferSize()) << "eight counters in a buffer";
     },
     {}, {}},
    {"shader limits within what the shader compiler takes", gles::CONTEXT_TYPE_GLES31, true,
     [](ScriptedDriver& d) { d.integers[GL_MAX_UNIFORM_LOCATIONS] = {4096}; },
     [](const ImplementationDependentValues& v) { EXPECT_EQ(4096, v.getMaxUniformLocations()); }, {}, {}},
    {"ATI only in upper case", gles::CONTEXT_TYPE_GLES30, true,
     [](ScriptedDriver& d) { d.strings[GL_VENDOR] = "ATI Technologies Inc."; },
     [](const ImplementationDependentValues& v) { EXPECT_TRUE(v.areAtiDriversUsed()); }, {}, {}},
    {"ati in lower case is not ATI", gles::CONTEXT_TYPE_GLES30, true,
     [](ScriptedDriver& d) { d.strings[GL_VENDOR] = "Corporati"; },
     [](const ImplementationDependentValues& v) { EXPECT_FALSE(v.areAtiDriversUsed()); }, {}, {}},
    {"Mesa named only in the version", gles::CONTEXT_TYPE_GLES30, true,
     [](ScriptedDriver& d) { d.strings[GL_VERSION] = "4.5 (Compatibility Profile) Mesa 24.0.0"; },
     [](const ImplementationDependentValues& v) { EXPECT_TRUE(v.isMesaDriverUsed()); }, {}, {}},
    {"null strings", gles::CONTEXT_TYPE_GLES30, true,
     [](ScriptedDriver& d) { d.nullStrings = {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_EXTENSIONS}; },
     [](const ImplementationDependentValues& v) {
         // Null answers from the driver must act as no extensions and no vendor match, without a
         // crash or a report.
         EXPECT_TRUE(v.getGLExtensions().extensions().empty());
         EXPECT_FALSE(v.isMesaDriverUsed());
         EXPECT_FALSE(v.areAtiDriversUsed());
     },
     {}, {}},
    {"unknown context type", ContextType(25), true, [](ScriptedDriver& d) { d.integers[GL_MAX_TEXTURE_SIZE] = {-1}; },
     [](const ImplementationDependentValues& v) {
         // Every minimum is zero: only negative values and ranges without 0.0 are caught.
         EXPECT_EQ(0, v.getMaxTextureSize());
         // The driver's default range [1.0, 8.0] does not contain 0.0, so it becomes [0.0, 0.0].
         // The texture size of -1 is raised to 0 in the same way.
         EXPECT_EQ(0.0f, v.getAliasedLineWidthRange()[1]);
         // A value of 48 is above the zero minimum and stands.
         EXPECT_EQ(48, v.getMaxCombinedTextureImageUnits());
     },
     {12327, 10385, 10386, 10550},
     {"Unrecognized context type [25]"}},
};

class Limits : public ::testing::TestWithParam<LimitCase> {
protected:
    // Several rows expect lines below ERROR, so the threshold drops to 0 for the test. It is
    // shared by the whole process, which is why TearDown puts 50000 back.
    void SetUp() override { LoggingManager::expectedLevel = 0; }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }

    // The fixture's members outlive the context, which is local to the test body and is built from
    // this object.
    gles::test::UnusedEglContext egl;
    ScriptedDriver driver;
};

TEST_P(Limits, AreReadRaisedAndReported)
{
    const LimitCase& c = GetParam();
    c.script(driver);
    // Type 25 goes to reset alone. The context that collects the messages is made as an ES 2.0 one
    // in that row, since only the limits are meant to see the unknown type.
    auto context = gles::test::makeContext(egl, c.type == 25 ? gles::CONTEXT_TYPE_GLES20 : c.type);
    ImplementationDependentValues limits(true);

    // Opened after the context exists, so lines written while creating it do not upset the count
    // of one line per report.
    vorn::test::LogCapture log("libGLESv2");
    limits.reset(*driver.gl, *context, c.type, c.es2Compatibility);
    c.check(limits);

    const auto messages = gles::test::drainMessages(*context);
    std::vector<khrdebug::MessageId> ids;
    for (const auto& m : messages) {
        ids.push_back(m.id);
    }
    EXPECT_EQ(c.ids, ids);
    // Fatal on mismatch, because the text comparison that follows indexes the records by position.
    ASSERT_EQ(c.ids.size(), log.records().size()) << "one log line per report";
    for (size_t i = 0; i < c.firstTexts.size(); ++i) {
        EXPECT_EQ(c.firstTexts[i], afterHead(log.records()[i].message));
        // The debug message must carry the complete log text, head included; only the comparison
        // with the table strips the head.
        EXPECT_EQ(log.records()[i].message, messages[i].text);
    }
    for (size_t i = 0; i < messages.size(); ++i) {
        // Reports must be logged under the name of reset itself, so moving a check into a helper
        // would change the recorded function and fail here.
        EXPECT_NE(std::string::npos, log.records()[i].function.find("gles::ImplementationDependentValues::reset("))
            << log.records()[i].function;
        const int level = log.records()[i].level;
        if (c.belowError) {
            EXPECT_LT(level, 40000) << log.records()[i].message;
        }
        // Severity follows the log level: 50000 gives HIGH, 30000 gives LOW, and anything else,
        // such as 40000, gives MEDIUM.
        const khrdebug::MessageSeverity expected =
            level == 50000 ? khrdebug::HIGH : level == 30000 ? khrdebug::LOW : khrdebug::MEDIUM;
        EXPECT_EQ(expected, messages[i].severity) << messages[i].text;
    }
}

// Instances are numbered by row position, so a row inserted in the middle shifts the test names
// after it.
INSTANTIATE_TEST_SUITE_P(Cases, Limits, ::testing::ValuesIn(CASES));

// Uses one object for both resets. The non-zero values checked after the first reset give the
// later 0 and 8 their meaning: one limit was cleared, the other was kept.
TEST(LimitsReset, ClearsAgainButKeepsTheImageLimits)
{
    gles::test::UnusedEglContext egl;
    ScriptedDriver driver;
    auto context = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES31);
    ImplementationDependentValues limits(true);
    limits.reset(*driver.gl, *context, gles::CONTEXT_TYPE_GLES31, true);
    EXPECT_EQ(8, limits.getMaxImageUnits());
    EXPECT_EQ(16, limits.getMaxVertexAttribBindings());

    // An ES 3.0 reset does not query the ES 3.1 limits: they are cleared,
    // except the image limits, which keep their last values.
    limits.reset(*driver.gl, *context, gles::CONTEXT_TYPE_GLES30, true);
    EXPECT_EQ(8, limits.getMaxImageUnits());
    EXPECT_EQ(0, limits.getMaxVertexAttribBindings());
}

} // namespace
