// Configuration objects, their matching and sorting, and the virtual
// RGB 5-6-5 configurations, on synthetic lists.
#include "egl/Config.h"
#include "egl/linux/PlatformConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ostream>

namespace {

// Builds configurations from made-up attribute maps, without a display, and checks how they are
// created, cloned, traced, sorted, filtered and extended by virtual 5-6-5 ones. A small number
// serves as the EGLConfig handle of a made configuration, so results are compared as plain lists
// of numbers that show both membership and order. Requests pass through the library's own list
// loader, which means that attributes a case leaves out still take part with their defaults.
class FakePlatformConfig : public egl::IPlatformConfig {
public:
    explicit FakePlatformConfig(GLXFBConfig handle) : m_handle(handle) {}
    GLXFBConfig getNativeHandle() const override { return m_handle; }

private:
    GLXFBConfig m_handle;
};

GLXFBConfig fakeGlx(uintptr_t n)
{
    // The offset keeps the pointer non-null even for n = 0. It points at nothing and must not be
    // dereferenced.
    return reinterpret_cast<GLXFBConfig>(0x1000 + n);
}

// A converted configuration: RGBA 8888, depth 24, window and pbuffer,
// TrueColor, with the given overrides.
std::shared_ptr<egl::Config> makeConfig(uintptr_t handle, const egl::AttributeMap& overrides = {})
{
    // EGL_CONFIG_ID follows the handle unless a case overrides it, so by default the smaller
    // handle also wins the last sort key.
    egl::AttributeMap map = {
        {EGL_BUFFER_SIZE, 32},        {EGL_RED_SIZE, 8},           {EGL_GREEN_SIZE, 8},
        {EGL_BLUE_SIZE, 8},           {EGL_ALPHA_SIZE, 8},         {EGL_DEPTH_SIZE, 24},
        {EGL_STENCIL_SIZE, 8},        {EGL_CONFIG_CAVEAT, EGL_NONE}, {EGL_CONFIG_ID, int(handle)},
        {EGL_LEVEL, 0},               {EGL_NATIVE_VISUAL_TYPE, 4}, {EGL_SURFACE_TYPE, EGL_WINDOW_BIT | EGL_PBUFFER_BIT},
        {EGL_TRANSPARENT_TYPE, EGL_NONE}, {EGL_SAMPLES, 0},        {EGL_SAMPLE_BUFFERS, 0},
        {EGL_COLOR_BUFFER_TYPE, EGL_RGB_BUFFER}, {EGL_RENDERABLE_TYPE, 0x44}, {EGL_CONFORMANT, 0x44},
        {EGL_NATIVE_VISUAL_ID, 0x21}, {EGL_MAX_PBUFFER_WIDTH, 4096},
    };
    // Assignment by key replaces a base value or adds a new one; insert() would keep the base
    // value and lose the override.
    for (const auto& o : overrides)
        map[o.first] = o.second;
    // Has to be a named variable: createNative takes the pointer by reference and empties it when
    // the configuration is made.
    std::unique_ptr<egl::IPlatformConfig> platform(new FakePlatformConfig(fakeGlx(handle)));
    // Gives null for a depth and stencil pair that is not accepted. The base is 24/8, so a case
    // that lowers the depth to 16 must also set the stencil to 0, as filterList does.
    return egl::Config::createNative(reinterpret_cast<void*>(handle), platform, map);
}

std::vector<uintptr_t> handlesOf(const egl::Config::List& list)
{
    // Undoes the cast made in makeConfig, turning the opaque handles back into numbers.
    std::vector<uintptr_t> out;
    for (const auto& c : list)
        out.push_back(reinterpret_cast<uintptr_t>(c->getEGLConfig()));
    return out;
}

egl::AttributeMap request(std::vector<EGLint> list)
{
    // The list is taken by value, so the terminator is added to a copy. An empty request becomes a
    // list with only EGL_NONE and yields the defaults.
    list.push_back(EGL_NONE);
    auto result = egl::Config::createAttributesMapFromAttributesList(list.data());
    // Not an ASSERT, since those need a function returning void; after a failure the test goes on
    // with whatever map came back.
    EXPECT_EQ(EGL_SUCCESS, result.first);
    return result.second;
}

TEST(ConfigObject, OnlyTheListedDepthStencilPairsAreMade)
{
    // Depth and stencil are judged as a pair: stencil 8 is fine with depth 24 or 32 but not with
    // 16, and depth 0 is refused with or without stencil.
    struct Case {
        int depth, stencil;
        bool made;
    } cases[] = {{24, 8, true}, {32, 8, true}, {32, 0, true}, {24, 0, true}, {16, 0, true},
                 {24, 4, false}, {16, 8, false}, {0, 0, false}, {0, 8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + "/" + std::to_string(c.stencil));
        // Made anew for each case, because a successful creation takes the previous one.
        std::unique_ptr<egl::IPlatformConfig> platform(new FakePlatformConfig(fakeGlx(1)));
        auto config = egl::Config::createNative(reinterpret_cast<void*>(1), platform,
                                                {{EGL_DEPTH_SIZE, c.depth}, {EGL_STENCIL_SIZE, c.stencil}});
        EXPECT_EQ(c.made, config != nullptr);
        // Ownership passes only with a made configuration.
        EXPECT_EQ(c.made, platform == nullptr);
    }
}

TEST(ConfigObject, AttributesFallBackToTheTableDefaultThenZero)
{
    std::unique_ptr<egl::IPlatformConfig> platform(new FakePlatformConfig(fakeGlx(1)));
    auto config = egl::Config::createNative(reinterpret_cast<void*>(1), platform,
                                            {{EGL_DEPTH_SIZE, 24}, {EGL_STENCIL_SIZE, 8}});
    ASSERT_TRUE(config);
    // Three lookups of attributes the map does not hold: the identifier gives 0, the surface type
    // gives the table's window bit, and the unknown name 0x7777 gives 0 instead of failing.
    EXPECT_EQ(0, config->getAttribute(EGL_CONFIG_ID));
    EXPECT_EQ(EGL_WINDOW_BIT, config->getAttribute(EGL_SURFACE_TYPE));
    EXPECT_EQ(0, config->getAttribute(0x7777));
}

TEST(ConfigObject, CloneKeepsTheTableRowsOnly)
{
    auto source = makeConfig(12);
    // An entry that was there before the call; its absence afterwards shows that cloning replaces
    // the map instead of adding to it.
    egl::AttributeMap out = {{0x1234, 5}};
    egl::Config::cloneAttributes(source, out);
    // The source sets only 20 attributes, so the clone also contains rows the source never set.
    EXPECT_EQ(26u, out.size());
    // The source does have identifier 12, so its absence shows that it was left out on purpose by
    // the clone.
    EXPECT_EQ(0u, out.count(EGL_CONFIG_ID));
    EXPECT_EQ(0u, out.count(0x1234));
    EXPECT_EQ(8, out.at(EGL_RED_SIZE));
}

TEST(ConfigObject, TraceShowsHexValues)
{
    // The override puts -1 into the trace, which is expected as ffffffff, without a sign.
    auto config = makeConfig(1, {{EGL_NATIVE_RENDERABLE, EGL_DONT_CARE}});
    const std::string text = config->trace();
    // Position 0 means that the text starts with this, not merely contains it.
    EXPECT_EQ(0u, text.find("{\n    id = 0x1\n"));
    EXPECT_NE(std::string::npos, text.find("    EGL_RED_SIZE = 8\n"));
    // Values are printed in hex without a prefix: 32 appears as 20, and EGL_NONE as 3038.
    EXPECT_NE(std::string::npos, text.find("    EGL_BUFFER_SIZE = 20\n"));
    EXPECT_NE(std::string::npos, text.find("    EGL_CONFIG_CAVEAT = 3038\n"));
    EXPECT_NE(std::string::npos, text.find("    EGL_NATIVE_RENDERABLE = ffffffff\n"));
    EXPECT_EQ('}', text.back());
}

struct SortCase {
    const char* name;
    friend void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }
    std::vector<EGLint> request; // empty: the display's own sort
    egl::AttributeMap first, second; // overrides; `first` must come first
};

class ConfigSorting : public ::testing::TestWithParam<SortCase> {};

TEST_P(ConfigSorting, PutsTheExpectedConfigurationFirst)
{
    const SortCase& c = GetParam();
    // Identifiers are chosen so that the last key would order them the
    // other way round: only the key under test can decide.
    egl::Config::List list = {makeConfig(2, c.second), makeConfig(9, c.first)};
    // Kept in a variable because the sort takes a pointer to it. A null pointer means that no
    // colour channel was requested, so channel sizes do not count.
    egl::AttributeMap req = request(c.request);
    egl::Config::sortConfigsInPlace(list, c.request.empty() ? nullptr : &req);
    // The list went in as 2, 9, so a sort that leaves everything in place fails as well.
    EXPECT_EQ((std::vector<uintptr_t>{9, 2}), handlesOf(list));
}

// Some rows give `first` worse values on later keys to prove the priority. In SlowAfterNone it has
// more depth and samples but still wins on the caveat. With red requested, 8 bits beat 5 despite
// the larger buffer; without a request, the 16-bit buffer wins over the 32-bit one.
// SmallerIdentifierFirst overrides the identifiers only, so the handles stay 9 and 2.
const SortCase SORT_CASES[] = {
    {"SmallerDepthFirst", {}, {{EGL_DEPTH_SIZE, 24}}, {{EGL_DEPTH_SIZE, 32}}},
    {"SmallerBufferFirst", {}, {{EGL_BUFFER_SIZE, 24}}, {{EGL_BUFFER_SIZE, 32}}},
    {"SlowAfterNone", {}, {{EGL_DEPTH_SIZE, 32}, {EGL_SAMPLES, 4}}, {{EGL_CONFIG_CAVEAT, EGL_SLOW_CONFIG}}},
    {"NonConformantLast", {}, {{EGL_CONFIG_CAVEAT, EGL_SLOW_CONFIG}}, {{EGL_CONFIG_CAVEAT, EGL_NON_CONFORMANT_CONFIG}}},
    {"TrueColorBeforeDirectColor", {}, {{EGL_NATIVE_VISUAL_TYPE, 4}}, {{EGL_NATIVE_VISUAL_TYPE, 5}}},
    {"KnownVisualBeforeUnknown", {}, {{EGL_NATIVE_VISUAL_TYPE, 0}}, {{EGL_NATIVE_VISUAL_TYPE, -1}}},
    {"FewerSamplesFirst", {}, {{EGL_SAMPLE_BUFFERS, 0}}, {{EGL_SAMPLE_BUFFERS, 1}}},
    {"MoreRequestedColourFirst", {EGL_RED_SIZE, 1},
     {{EGL_BUFFER_SIZE, 32}},
     {{EGL_RED_SIZE, 5}, {EGL_GREEN_SIZE, 6}, {EGL_BLUE_SIZE, 5}, {EGL_ALPHA_SIZE, 0}, {EGL_BUFFER_SIZE, 16}}},
    {"UnrequestedColourIgnored", {},
     {{EGL_RED_SIZE, 5}, {EGL_GREEN_SIZE, 6}, {EGL_BLUE_SIZE, 5}, {EGL_ALPHA_SIZE, 0}, {EGL_BUFFER_SIZE, 16}},
     {{EGL_BUFFER_SIZE, 32}}},
    {"SmallerIdentifierFirst", {}, {{EGL_CONFIG_ID, 1}}, {{EGL_CONFIG_ID, 3}}},
};

INSTANTIATE_TEST_SUITE_P(Table, ConfigSorting, ::testing::ValuesIn(SORT_CASES),
                         [](const ::testing::TestParamInfo<SortCase>& info) { return info.param.name; });

struct FilterCase {
    const char* name;
    friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
    std::vector<EGLint> request;
    std::vector<uintptr_t> expected; // in the order of the sorted result
};

class ConfigFiltering : public ::testing::TestWithParam<FilterCase> {};

// The handles 1 to 5 are what the expected lists of the filter cases refer to; changing an entry
// or its place here affects those cases.
egl::Config::List filterList()
{
    return {
        makeConfig(1),                                                                             // 8888 d24
        makeConfig(2, {{EGL_RED_SIZE, 5}, {EGL_GREEN_SIZE, 6}, {EGL_BLUE_SIZE, 5}, {EGL_ALPHA_SIZE, 0},
                       {EGL_BUFFER_SIZE, 16}, {EGL_DEPTH_SIZE, 16}, {EGL_STENCIL_SIZE, 0}}),       // 565 d16
        makeConfig(3, {{EGL_SURFACE_TYPE, EGL_PBUFFER_BIT}}),                                    // no window
        makeConfig(4, {{EGL_LEVEL, 1}}),                                                          // overlay
        makeConfig(5, {{EGL_SAMPLES, 4}, {EGL_SAMPLE_BUFFERS, 1}}),                               // multisampled
    };
}

TEST_P(ConfigFiltering, ReturnsExactlyTheMatchesInOrder)
{
    const FilterCase& c = GetParam();
    // The last argument asks for sorting. The vectors are compared whole, so a missing, additional
    // or misplaced match fails.
    EXPECT_EQ(c.expected, handlesOf(egl::Config::filterAllMatching(filterList(), request(c.request), true)));
}

// With the defaults, 3 drops out for lacking the window bit and 4 for its level. Of the rest, 2
// leads with its 16-bit buffer and 1 precedes the multisampled 5, giving 2, 1, 5. Requesting red
// puts the 8-bit channels of 1 and 5 ahead of 2. A known identifier overrides other attributes, so
// 2 is returned although its red is 5 and 16 was asked; the unknown 99 leaves the default result.
const FilterCase FILTER_CASES[] = {
    {"Defaults", {}, {2, 1, 5}},
    {"RedAtLeastOne", {EGL_RED_SIZE, 1}, {1, 5, 2}},
    {"AlphaNeeded", {EGL_RED_SIZE, 1, EGL_ALPHA_SIZE, 1}, {1, 5}},
    {"PbufferOnly", {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT}, {2, 1, 3, 5}},
    {"Multisampled", {EGL_SAMPLES, 1}, {5}},
    {"AnySamples", {EGL_SAMPLES, EGL_DONT_CARE}, {2, 1, 5}},
    {"LevelOne", {EGL_LEVEL, 1}, {4}},
    {"DepthThirtyTwo", {EGL_DEPTH_SIZE, 32}, {}},
    {"IdentityWinsOverSizes", {EGL_CONFIG_ID, 2, EGL_RED_SIZE, 16}, {2}},
    {"UnknownIdentityFiltersNothing", {EGL_CONFIG_ID, 99}, {2, 1, 5}},
    {"NativePixmapMatchesNothing", {EGL_MATCH_NATIVE_PIXMAP, 0x400001}, {}},
    {"SlowOnly", {EGL_CONFIG_CAVEAT, EGL_SLOW_CONFIG}, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, ConfigFiltering, ::testing::ValuesIn(FILTER_CASES),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

TEST(ConfigFiltering, UnsortedWhenNotAsked)
{
    auto list = filterList();
    auto result = egl::Config::filterAllMatching(list, request({}), false);
    // The order of the input list is kept; sorted, the same matches would be 2, 1, 5.
    EXPECT_EQ((std::vector<uintptr_t>{1, 2, 5}), handlesOf(result));
}

// Sets channels and surface bits only. Buffer size, depth and stencil keep makeConfig's values, so
// even a 5-6-5 entry reports a 32-bit buffer here.
egl::AttributeMap rgb(int r, int g, int b, int a, int surface = EGL_WINDOW_BIT | EGL_PBUFFER_BIT)
{
    return {{EGL_RED_SIZE, r}, {EGL_GREEN_SIZE, g}, {EGL_BLUE_SIZE, b}, {EGL_ALPHA_SIZE, a}, {EGL_SURFACE_TYPE, surface}};
}

struct VirtualCase {
    const char* name;
    friend void PrintTo(const VirtualCase& c, std::ostream* os) { *os << c.name; }
    // The entry at index i gets handle i + 1.
    std::vector<egl::AttributeMap> configs;
    std::vector<uintptr_t> added; // handles of the virtual configurations
};

class Virtual565 : public ::testing::TestWithParam<VirtualCase> {};

TEST_P(Virtual565, AddsOneFor8888WhenNoPbuffer565Exists)
{
    const VirtualCase& c = GetParam();
    egl::Config::List list;
    for (size_t i = 0; i < c.configs.size(); ++i)
        list.push_back(makeConfig(i + 1, c.configs[i]));
    // A copy, because the call below appends to the list in place.
    const egl::Config::List before = list;
    egl::PwixSupport::appendVirtual565ConfigsIfNeccessary<egl::PlatformConfig>(list);
    // Fatal, since the loop indexes past the original entries and would run off a list that is too
    // short.
    ASSERT_EQ(before.size() + c.added.size(), list.size());
    for (size_t k = 0; k < c.added.size(); ++k) {
        const auto& v = list[before.size() + k];
        SCOPED_TRACE(k);
        EXPECT_EQ(c.added[k], reinterpret_cast<uintptr_t>(v->getEGLConfig()));
        EXPECT_EQ(5, v->getAttribute(EGL_RED_SIZE));
        EXPECT_EQ(6, v->getAttribute(EGL_GREEN_SIZE));
        EXPECT_EQ(5, v->getAttribute(EGL_BLUE_SIZE));
        EXPECT_EQ(0, v->getAttribute(EGL_ALPHA_SIZE));
        // Stays at the 32 of the 8888 source although the channels add up to 16.
        EXPECT_EQ(32, v->getAttribute(EGL_BUFFER_SIZE));
        // The identifier, visual and pbuffer width read 0 although makeConfig gave the source
        // nonzero ones, so they are not carried over.
        EXPECT_EQ(0, v->getAttribute(EGL_CONFIG_ID));
        EXPECT_EQ(0, v->getAttribute(EGL_NATIVE_VISUAL_ID));
        EXPECT_EQ(0, v->getAttribute(EGL_MAX_PBUFFER_WIDTH));
    }
}

std::vector<egl::AttributeMap> fortyWith8888At3And7()
{
    // Opaque 8888 entries are no source for a virtual configuration, so only the two replaced
    // below produce one. Indices 2 and 6 are handles 3 and 7.
    std::vector<egl::AttributeMap> configs(40, rgb(8, 8, 8, 0));
    configs[2] = rgb(8, 8, 8, 8);
    configs[6] = rgb(8, 8, 8, 8);
    return configs;
}

// New handles are 4096 plus the list's size as it grows, not plus the source's position: with 40
// entries the sources 3 and 7 give 4136 and 4137. One 5-6-5 entry with the pbuffer bit, even with
// alpha, stops the additions; one with only the window bit does not.
const VirtualCase VIRTUAL_CASES[] = {
    {"EmptyStaysEmpty", {}, {}},
    {"Pbuffer565WithAlphaPreventsThem", {rgb(8, 8, 8, 8), rgb(5, 6, 5, 1)}, {}},
    {"Window565DoesNotPreventThem", {rgb(5, 6, 5, 0, EGL_WINDOW_BIT), rgb(8, 8, 8, 8)}, {4096 + 2}},
    {"RGB888IsNoSource", {rgb(8, 8, 8, 0)}, {}},
    {"HandlesFollowTheCount", fortyWith8888At3And7(), {4136, 4137}},
};

INSTANTIATE_TEST_SUITE_P(Table, Virtual565, ::testing::ValuesIn(VIRTUAL_CASES),
                         [](const ::testing::TestParamInfo<VirtualCase>& info) { return info.param.name; });

TEST(VisualRanking, OrdersClassesAndPutsUnknownLast)
{
    // The result works like a three-way comparison: -1 puts the first class ahead, 1 puts it
    // behind, and 0 is a tie. An unknown class, -1, is tried on both sides to show that it loses
    // either way and ties with itself.
    EXPECT_EQ(-1, egl::IPlatformConfig::sortByVisualType(4, 5));
    EXPECT_EQ(1, egl::IPlatformConfig::sortByVisualType(0, 4));
    EXPECT_EQ(1, egl::IPlatformConfig::sortByVisualType(-1, 4));
    EXPECT_EQ(-1, egl::IPlatformConfig::sortByVisualType(4, -1));
    EXPECT_EQ(0, egl::IPlatformConfig::sortByVisualType(-1, -1));
}

} // namespace
