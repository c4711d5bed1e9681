// Loading EGL attribute lists into maps and matching requested values.
#include "egl/Attribute.h"

#include <gtest/gtest.h>

#include <vector>

#include <ostream>

namespace {

// Runs two tables of cases against the attribute rules: one loads request lists into a map and
// checks the status and stored value, the other asks a table row whether a configuration's value
// satisfies a requested one. Table rows become separately named tests through parameterized
// suites, and two plain tests cover the null list and the result of a failed load. Loads start
// from fresh defaults, so the cases do not depend on one another or on their order.
struct LoadCase {
    const char* name;
    // googletest finds this by argument lookup and prints the case name on failure instead of the
    // raw bytes of the struct.
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
    std::vector<EGLint> list;
    EGLint status;
    EGLint attribute; // checked when status is EGL_SUCCESS
    EGLint stored;
};

class ConfigRequestLoading : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ConfigRequestLoading, GivesTheStatusAndStoredValue)
{
    const LoadCase& c = GetParam();
    // The map already holds defaults, so a stored value is judged after the list has overwritten
    // them, not in an empty map.
    egl::AttributeMap map = egl::createAttributesMapFromDefaults();
    // Only a pointer is passed, without a length, so the lists in the table must carry their own
    // EGL_NONE terminator.
    EXPECT_EQ(c.status, egl::loadAttributesIntoAttributeMap(c.list.data(), map));
    if (c.status == EGL_SUCCESS) {
        // Stops here if the key is missing, because at() below would throw.
        ASSERT_TRUE(map.count(c.attribute));
        EXPECT_EQ(c.stored, map.at(c.attribute));
    }
}

// Don't-care depends on the attribute: EGL_RED_SIZE turns -1 into 0, EGL_SAMPLES stores -1 as it
// is, and EGL_SURFACE_TYPE refuses it. In ValueEqualToNoneIsAValue the first EGL_NONE stands in a
// value position and is stored; the second, in a name position, ends the list. Rows expecting an
// error fill the last two fields with 0, which is not read.
const LoadCase LOAD_CASES[] = {
    {"DontCareSizeBecomesDefault", {EGL_RED_SIZE, EGL_DONT_CARE, EGL_NONE}, EGL_SUCCESS, EGL_RED_SIZE, 0},
    {"SamplesBelowDontCare", {EGL_SAMPLES, -2, EGL_NONE}, EGL_BAD_ATTRIBUTE, 0, 0},
    {"SamplesDontCare", {EGL_SAMPLES, -1, EGL_NONE}, EGL_SUCCESS, EGL_SAMPLES, -1},
    {"SurfaceBitsInsideMask", {EGL_SURFACE_TYPE, 0x5, EGL_NONE}, EGL_SUCCESS, EGL_SURFACE_TYPE, 0x5},
    {"SurfaceBitOutsideMask", {EGL_SURFACE_TYPE, 0x8, EGL_NONE}, EGL_BAD_ATTRIBUTE, 0, 0},
    {"SurfaceDontCare", {EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE}, EGL_BAD_ATTRIBUTE, 0, 0},
    {"SurfaceZero", {EGL_SURFACE_TYPE, 0, EGL_NONE}, EGL_SUCCESS, EGL_SURFACE_TYPE, 0},
    {"ColorBufferDontCare", {EGL_COLOR_BUFFER_TYPE, EGL_DONT_CARE, EGL_NONE}, EGL_SUCCESS, EGL_COLOR_BUFFER_TYPE,
     EGL_DONT_CARE},
    {"TransparentDontCare", {EGL_TRANSPARENT_TYPE, EGL_DONT_CARE, EGL_NONE}, EGL_BAD_ATTRIBUTE, 0, 0},
    {"TransparentRgb", {EGL_TRANSPARENT_TYPE, EGL_TRANSPARENT_RGB, EGL_NONE}, EGL_SUCCESS, EGL_TRANSPARENT_TYPE,
     EGL_TRANSPARENT_RGB},
    {"NativeVisualTypeRefused", {EGL_NATIVE_VISUAL_TYPE, 4, EGL_NONE}, EGL_BAD_ATTRIBUTE, 0, 0},
    {"MaxPbufferWidthRefused", {EGL_MAX_PBUFFER_WIDTH, 16, EGL_NONE}, EGL_BAD_ATTRIBUTE, 0, 0},
    {"ConfigIdStored", {EGL_CONFIG_ID, 7, EGL_NONE}, EGL_SUCCESS, EGL_CONFIG_ID, 7},
    {"MatchNativePixmapStored", {EGL_MATCH_NATIVE_PIXMAP, 1234, EGL_NONE}, EGL_SUCCESS, EGL_MATCH_NATIVE_PIXMAP, 1234},
    {"LaterPairWins", {EGL_RED_SIZE, 5, EGL_RED_SIZE, 8, EGL_NONE}, EGL_SUCCESS, EGL_RED_SIZE, 8},
    {"ValueEqualToNoneIsAValue", {EGL_CONFIG_CAVEAT, EGL_NONE, EGL_NONE}, EGL_SUCCESS, EGL_CONFIG_CAVEAT, EGL_NONE},
    {"RenderableEs3", {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT_KHR, EGL_NONE}, EGL_SUCCESS, EGL_RENDERABLE_TYPE,
     EGL_OPENGL_ES3_BIT_KHR},
    {"RenderableUnknownBit", {EGL_RENDERABLE_TYPE, 0x80, EGL_NONE}, EGL_BAD_ATTRIBUTE, 0, 0},
};

// The case name becomes part of the test name, so it must be unique in the table and use only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, ConfigRequestLoading, ::testing::ValuesIn(LOAD_CASES),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST(ConfigRequestLoading, NullListGivesTheDefaultsOfAllRows)
{
    auto result = egl::Attribute::createAttributesMapFromAttributesList(egl::ALLOWED_ATTRIBUTES, nullptr);
    EXPECT_EQ(EGL_SUCCESS, result.first);
    // Has to change whenever a row that contributes a default is added to or removed from the
    // table.
    EXPECT_EQ(26u, result.second.size());
    EXPECT_EQ(EGL_WINDOW_BIT, result.second.at(EGL_SURFACE_TYPE));
    EXPECT_EQ(EGL_DONT_CARE, result.second.at(EGL_CONFIG_CAVEAT));
}

TEST(ConfigRequestLoading, FailureHandsBackAnEmptyMap)
{
    // The first pair is valid and the second is below don't-care (-5 < -1), so an empty result
    // shows that the 8 already read is dropped too.
    const EGLint list[] = {EGL_RED_SIZE, 8, EGL_SAMPLES, -5, EGL_NONE};
    auto result = egl::Attribute::createAttributesMapFromAttributesList(egl::ALLOWED_ATTRIBUTES, list);
    EXPECT_EQ(EGL_BAD_ATTRIBUTE, result.first);
    EXPECT_TRUE(result.second.empty());
}

struct MatchCase {
    const char* name;
    friend void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }
    EGLint attribute;
    EGLint configValue;
    EGLint requested;
    bool matches;
};

class RequestMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RequestMatching, FollowsTheRuleOfTheRow)
{
    const MatchCase& c = GetParam();
    // The configuration's value comes first and the request second; swapping them would turn
    // SizeAtLeast (8 offered, 5 asked) into SizeBelow.
    EXPECT_EQ(c.matches, egl::ALLOWED_ATTRIBUTES.at(c.attribute).matchValues(c.configValue, c.requested));
}

// A mask matches when the requested bits are all present: 0x7 & 0x5 is 0x5, but 0x4 & 0x5 is only
// 0x4. For EGL_LEVEL, -1 is an ordinary number, so it does not match level 0.
const MatchCase MATCH_CASES[] = {
    {"BooleansCompareAsTruth", EGL_BIND_TO_TEXTURE_RGB, 2, 1, true},
    {"FalseIsNotTrue", EGL_BIND_TO_TEXTURE_RGB, 0, 1, false},
    {"BooleanDontCare", EGL_BIND_TO_TEXTURE_RGB, 0, EGL_DONT_CARE, true},
    {"LevelDontCareMatchesOnlyMinusOne", EGL_LEVEL, 0, EGL_DONT_CARE, false},
    {"LevelExact", EGL_LEVEL, 0, 0, true},
    {"SizeAtLeast", EGL_RED_SIZE, 8, 5, true},
    {"SizeBelow", EGL_RED_SIZE, 5, 8, false},
    {"SamplesDontCare", EGL_SAMPLES, 0, EGL_DONT_CARE, true},
    {"MaskSubset", EGL_SURFACE_TYPE, 0x7, 0x5, true},
    {"MaskMissingBit", EGL_SURFACE_TYPE, 0x4, 0x5, false},
    {"CaveatDontCare", EGL_CONFIG_CAVEAT, EGL_SLOW_CONFIG, EGL_DONT_CARE, true},
    {"CaveatExact", EGL_CONFIG_CAVEAT, EGL_SLOW_CONFIG, EGL_NONE, false},
    {"SwapIntervalAlwaysMatches", EGL_MIN_SWAP_INTERVAL, 0, 5, true},
    {"TransparentValueDontCare", EGL_TRANSPARENT_RED_VALUE, 17, EGL_DONT_CARE, true},
};

INSTANTIATE_TEST_SUITE_P(Table, RequestMatching, ::testing::ValuesIn(MATCH_CASES),
                         [](const ::testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

} // namespace
