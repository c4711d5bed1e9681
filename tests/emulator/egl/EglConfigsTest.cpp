// The configurations of a real display: their order, what eglChooseConfig
// returns, and how they map onto the server's GLX configurations.
#include "EglTestSupport.h"

#include <GL/glx.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include <ostream>

namespace {

using egltest::EglTest;

// Reads the configurations of a live display through the EGL entry points and compares them with
// an order and a selection worked out separately in the tests. The full list is the reference:
// sort keys are computed for its neighbours, and a predicate written by hand for each request
// filters it to the set that eglChooseConfig must return. The last test ties handles to positions
// in the server's GLX list. The display comes from the EglTest fixture as `dpy`.
std::vector<EGLConfig> allConfigs(EGLDisplay dpy)
{
    EGLint count = 0;
    // The null array asks only for the number, which sizes the vector for the second call.
    EXPECT_EQ(EGL_TRUE, EGL::eglGetConfigs(dpy, nullptr, 0, &count));
    std::vector<EGLConfig> configs(count);
    EXPECT_EQ(EGL_TRUE, EGL::eglGetConfigs(dpy, configs.data(), count, &count));
    // Trims the vector to what the second call says it wrote.
    configs.resize(count);
    return configs;
}

int visualRank(EGLint visualClass)
{
    // Maps X visual classes to their place in the order: TrueColor (4) first, DirectColor (5)
    // next, StaticGray (0) last. A class outside the map gets 6 and so sorts behind them.
    static const std::map<EGLint, int> ranks = {{4, 0}, {5, 1}, {3, 2}, {2, 3}, {1, 4}, {0, 5}};
    auto it = ranks.find(visualClass);
    return it == ranks.end() ? 6 : it->second;
}

int caveatRank(EGLint caveat)
{
    // An unexpected caveat gets 3, behind the three known ones.
    return caveat == EGL_NONE ? 0 : caveat == EGL_SLOW_CONFIG ? 1 : caveat == EGL_NON_CONFORMANT_CONFIG ? 2 : 3;
}

// The EGL sort keys of a configuration for a request that names only the
// given colour channels (each with a nonzero value).
std::vector<long> sortKey(EGLDisplay dpy, EGLConfig c, const std::set<EGLint>& requestedChannels)
{
    auto a = [&](EGLint name) { return long(egltest::attribute(dpy, c, name)); };
    // Sums only the channels that were requested. With red, green and blue, 8-8-8 gives 24 and
    // 5-6-5 gives 16; with none the key is 0 and cannot decide.
    long colour = 0;
    for (EGLint channel : requestedChannels)
        colour += a(channel);
    // Vectors compare element by element, so the position here is the priority. The colour sum is
    // negated to put larger sums first: -24 sorts before -16. The identifier is left out, and a
    // caller that needs the final tie-break must compare it separately.
    return {caveatRank(a(EGL_CONFIG_CAVEAT)), a(EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER ? 0 : 1, -colour,
            a(EGL_BUFFER_SIZE), a(EGL_SAMPLE_BUFFERS), a(EGL_SAMPLES), a(EGL_DEPTH_SIZE), a(EGL_STENCIL_SIZE),
            a(EGL_ALPHA_MASK_SIZE), visualRank(a(EGL_NATIVE_VISUAL_TYPE))};
}

TEST_F(EglTest, EveryConfigurationSortsNoLaterThanTheNext)
{
    auto configs = allConfigs(dpy);
    // With fewer than two configurations the loop would compare nothing and pass.
    ASSERT_GT(configs.size(), 1u);
    for (size_t i = 0; i + 1 < configs.size(); ++i) {
        SCOPED_TRACE(i);
        // No channels are passed because eglGetConfigs has no request, so colour depth plays no
        // part in this order.
        auto a = sortKey(dpy, configs[i], {}), b = sortKey(dpy, configs[i + 1], {});
        EXPECT_LE(a, b);
        if (a == b) // the identifier decides the rest
            EXPECT_LE(egltest::attribute(dpy, configs[i], EGL_CONFIG_ID),
                      egltest::attribute(dpy, configs[i + 1], EGL_CONFIG_ID));
    }
}

TEST_F(EglTest, GetConfigsFillsAtMostTheRoomGiven)
{
    auto configs = allConfigs(dpy);
    // Guarantees that the room of three can be filled and that the comparison below stays inside
    // `configs`.
    ASSERT_GE(configs.size(), 3u);
    std::vector<EGLConfig> three(3);
    EGLint count = 0;
    EXPECT_EQ(EGL_TRUE, EGL::eglGetConfigs(dpy, three.data(), 3, &count));
    // The count is the number written, not the number available.
    EXPECT_EQ(3, count);
    EXPECT_TRUE(std::equal(three.begin(), three.end(), configs.begin()));
}

struct ChooseCase {
    const char* name;
    friend void PrintTo(const ChooseCase& c, std::ostream* os) { *os << c.name; }
    std::vector<EGLint> request;
    // Receives a function that reads an attribute by name, so the table can be built without a
    // display. It must state the same conditions as `request`, including the defaults of
    // attributes not named there.
    std::function<bool(const std::function<EGLint(EGLint)>&)> matches;
    // Has to agree with `request`, because it goes into the sort key: a channel missing here would
    // make a correct order look wrong.
    std::set<EGLint> colourChannels; // the channels the request names
};

// EglTest supplies the display and already is a test fixture, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class ChooseConfig : public EglTest, public ::testing::WithParamInterface<ChooseCase> {};

// Matches of the request's own rows plus the defaults of every other row:
// a window surface, level 0, no transparency.
bool defaultsHold(const std::function<EGLint(EGLint)>& a)
{
    // Not usable for a request that replaces one of these defaults, such as a pbuffer-only one;
    // those cases spell out their conditions.
    return (a(EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) && a(EGL_LEVEL) == 0 && a(EGL_TRANSPARENT_TYPE) == EGL_NONE;
}

TEST_P(ChooseConfig, ReturnsExactlyTheMatchesInSortOrder)
{
    const ChooseCase& c = GetParam();
    std::vector<EGLConfig> expected;
    for (EGLConfig config : allConfigs(dpy)) {
        auto a = [&](EGLint name) { return egltest::attribute(dpy, config, name); };
        if (c.matches(a))
            expected.push_back(config);
    }
    auto chosen = egltest::choose(dpy, c.request);
    // The same set...
    std::vector<EGLConfig> sortedChosen = chosen, sortedExpected = expected;
    // Copies are sorted by handle so that the sets can be compared, while `chosen` keeps the
    // returned order for the next check.
    std::sort(sortedChosen.begin(), sortedChosen.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sortedExpected, sortedChosen);
    // ...in the order of the request's sort keys.
    for (size_t i = 0; i + 1 < chosen.size(); ++i) {
        SCOPED_TRACE(i);
        // Ties are allowed, as the identifier is not part of the key.
        EXPECT_LE(sortKey(dpy, chosen[i], c.colourChannels), sortKey(dpy, chosen[i + 1], c.colourChannels));
    }
    std::vector<EGLint> list = c.request;
    list.push_back(EGL_NONE);
    // Starts at -1 so that a call that never writes the count is noticed, even where 0 matches are
    // expected.
    EGLint count = -1;
    // With a null array the call reports the number of matches, which must agree with the filtered
    // list.
    EXPECT_EQ(EGL_TRUE, EGL::eglChooseConfig(dpy, list.data(), nullptr, 0, &count));
    EXPECT_EQ(EGLint(expected.size()), count);
}

// Sizes are lower limits, so Virtual565Shape also accepts 8-8-8 configurations, and these come
// first with a colour sum of 24 against 16. Es3Renderable names EGL_NONE as a caveat value, which
// excludes slow configurations that the other rows accept. Asking for desktop GL succeeds with no
// matches; it is not an error.
const ChooseCase CHOOSE_CASES[] = {
    {"Defaults", {}, defaultsHold, {}},
    {"Rgb888Depth24",
     {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24},
     [](const std::function<EGLint(EGLint)>& a) {
         return defaultsHold(a) && a(EGL_RED_SIZE) >= 8 && a(EGL_GREEN_SIZE) >= 8 && a(EGL_BLUE_SIZE) >= 8 &&
                a(EGL_DEPTH_SIZE) >= 24;
     },
     {EGL_RED_SIZE, EGL_GREEN_SIZE, EGL_BLUE_SIZE}},
    {"AlphaAndStencil",
     {EGL_ALPHA_SIZE, 1, EGL_STENCIL_SIZE, 8},
     [](const std::function<EGLint(EGLint)>& a) {
         return defaultsHold(a) && a(EGL_ALPHA_SIZE) >= 1 && a(EGL_STENCIL_SIZE) >= 8;
     },
     {EGL_ALPHA_SIZE}},
    {"PbufferOnly",
     {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT},
     [](const std::function<EGLint(EGLint)>& a) {
         return (a(EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT) && a(EGL_LEVEL) == 0 && a(EGL_TRANSPARENT_TYPE) == EGL_NONE;
     },
     {}},
    {"PixmapAndWindow",
     {EGL_SURFACE_TYPE, EGL_PIXMAP_BIT | EGL_WINDOW_BIT, EGL_RED_SIZE, 5},
     [](const std::function<EGLint(EGLint)>& a) {
         return defaultsHold(a) && (a(EGL_SURFACE_TYPE) & EGL_PIXMAP_BIT) && a(EGL_RED_SIZE) >= 5;
     },
     {EGL_RED_SIZE}},
    {"Virtual565Shape",
     {EGL_RED_SIZE, 5, EGL_GREEN_SIZE, 6, EGL_BLUE_SIZE, 5, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT},
     [](const std::function<EGLint(EGLint)>& a) {
         return (a(EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT) && a(EGL_LEVEL) == 0 && a(EGL_TRANSPARENT_TYPE) == EGL_NONE &&
                a(EGL_RED_SIZE) >= 5 && a(EGL_GREEN_SIZE) >= 6 && a(EGL_BLUE_SIZE) >= 5;
     },
     {EGL_RED_SIZE, EGL_GREEN_SIZE, EGL_BLUE_SIZE}},
    {"Multisampled",
     {EGL_SAMPLE_BUFFERS, 1},
     [](const std::function<EGLint(EGLint)>& a) { return defaultsHold(a) && a(EGL_SAMPLE_BUFFERS) >= 1; },
     {}},
    {"Es3Renderable",
     {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT_KHR, EGL_CONFIG_CAVEAT, EGL_NONE},
     [](const std::function<EGLint(EGLint)>& a) {
         return defaultsHold(a) && (a(EGL_RENDERABLE_TYPE) & EGL_OPENGL_ES3_BIT_KHR) &&
                a(EGL_CONFIG_CAVEAT) == EGL_NONE;
     },
     {}},
    {"DesktopGlNeverRenderable",
     {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT},
     [](const std::function<EGLint(EGLint)>&) { return false; },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Table, ChooseConfig, ::testing::ValuesIn(CHOOSE_CASES),
                         [](const ::testing::TestParamInfo<ChooseCase>& info) { return info.param.name; });

TEST_F(EglTest, ChooseConfigWithNoRoomCountsNothing)
{
    EGLConfig one;
    EGLint count = -1;
    // Unlike a null array, a real array with room for 0 gives a count of 0, not the number of
    // matches. The null attribute list stands for the defaults.
    EXPECT_EQ(EGL_TRUE, EGL::eglChooseConfig(dpy, nullptr, &one, 0, &count));
    EXPECT_EQ(0, count);
}

TEST_F(EglTest, ConfigIdentitySelectsOneConfiguration)
{
    // Red of at least 8 keeps out the virtual 5-6-5 configurations, whose identifier is 0 and
    // could not single one out.
    auto configs = egltest::choose(dpy, {EGL_RED_SIZE, 8});
    ASSERT_FALSE(configs.empty());
    const EGLint id = egltest::attribute(dpy, configs.back(), EGL_CONFIG_ID);
    // The impossible red size of 16 shows that the other attributes are ignored once an identifier
    // is given.
    auto chosen = egltest::choose(dpy, {EGL_CONFIG_ID, id, EGL_RED_SIZE, 16});
    ASSERT_EQ(1u, chosen.size());
    EXPECT_EQ(configs.back(), chosen.front());
}

// Converted configurations are numbered by their position in the server's
// GLX list; configurations GLX offers but an ES window system cannot use
// (more than 8 bits a channel, single-buffered windows, ...) leave gaps.
TEST_F(EglTest, HandlesAreGlxPositions)
{
    ::Display* x = egltest::xDisplay();
    int count = 0;
    // Returns an array that the caller must release with XFree, after the last use of its entries.
    GLXFBConfig* glx = glXGetFBConfigs(x, DefaultScreen(x), &count);
    ASSERT_NE(nullptr, glx);
    std::set<uintptr_t> handles;
    int virtualCount = 0;
    for (EGLConfig config : allConfigs(dpy)) {
        const uintptr_t handle = reinterpret_cast<uintptr_t>(config);
        // Virtual configurations start at 4096 and have no place in the GLX list, so they must be
        // skipped before the handle is used as an index.
        if (handle >= 4096) {
            ++virtualCount;
            EXPECT_EQ(5, egltest::attribute(dpy, config, EGL_RED_SIZE));
            EXPECT_EQ(0, egltest::attribute(dpy, config, EGL_CONFIG_ID));
            continue;
        }
        // Both limits are fatal because handle - 1 indexes the array next: handle 1 is glx[0], and
        // handle `count` is the last entry.
        ASSERT_GE(handle, 1u);
        ASSERT_LE(handle, uintptr_t(count));
        handles.insert(handle);
        int id = 0, red = 0;
        glXGetFBConfigAttrib(x, glx[handle - 1], GLX_FBCONFIG_ID, &id);
        glXGetFBConfigAttrib(x, glx[handle - 1], GLX_RED_SIZE, &red);
        EXPECT_EQ(id, egltest::attribute(dpy, config, EGL_CONFIG_ID));
        EXPECT_EQ(red, egltest::attribute(dpy, config, EGL_RED_SIZE));
    }
    int tenBit = 0;
    for (int i = 0; i < count; ++i) {
        int red = 0;
        glXGetFBConfigAttrib(x, glx[i], GLX_RED_SIZE, &red);
        if (red > 8) {
            ++tenBit;
            // Index i belongs to handle i + 1; a GLX configuration with more than 8 bits of red
            // must not have been offered.
            EXPECT_EQ(0u, handles.count(uintptr_t(i + 1))) << "GLX configuration " << i + 1 << " has " << red;
        }
    }
    XFree(glx);
    // Fails if only virtual configurations were seen, in which case the comparisons with GLX above
    // would not have run.
    EXPECT_FALSE(handles.empty());
    // Informative for this server: how many were offered of each kind.
    RecordProperty("glx_configs", count);
    RecordProperty("wide_glx_configs", tenBit);
    RecordProperty("virtual_configs", virtualCount);
}

} // namespace
