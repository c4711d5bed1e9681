/*
 * Checks how GLES30Imports picks, caches and releases the desktop GL library. The search tests run
 * a separate probe program with a chosen LD_LIBRARY_PATH and compare its printed report, since the
 * loader's search path has to be set before a process starts. The tests for concurrent first use
 * and for release pass a function to runInChild and expect 0; other return values tell which check
 * failed. The last test bypasses GLES30Imports and builds a GLNativeProxy directly over a library
 * that did not open.
 */
#include "gl_native_proxy/GLNativeProxy.h"
#include "gles/Imports.h"
#include "gles/LoggingManager.h"
#include "platform/SharedLibrary.h"

#include "XDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the probe and returns its standard output. An empty path removes LD_LIBRARY_PATH, so the
// system's own library is found. Standard error is discarded to keep log lines out of the compared
// text, and if popen fails the result is empty.
std::string probe(const std::string& libraryPath, const std::string& mode)
{
    const std::string env = libraryPath.empty() ? "env -u LD_LIBRARY_PATH " : "env LD_LIBRARY_PATH=" + libraryPath + " ";
    FILE* p = popen((env + VORN_HOSTGL_PROBE + " " + mode + " 2>/dev/null").c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    return out;
}

struct Case {
    const char* name;
    std::string libraryPath;
    // The probe treats "filename-first" specially, asking for the file name before the proxy; with
    // other text it asks for the proxy first.
    const char* mode;
    std::string output;
};

class HostGLLibrarySearch : public ::testing::TestWithParam<Case> {};

TEST_P(HostGLLibrarySearch, OpensTheFirstNameThatLoadsAndReportsTheFileOfGlGetError)
{
    const Case& c = GetParam();
    EXPECT_EQ(c.output, probe(c.libraryPath, c.mode));
}

// The loader searches these directories before the system ones. A fake that is found here but
// fails to load ends the search for that name, so an installed library of the same name is not
// used instead.
const std::string fake = VORN_FAKE_GL_DIR;
const std::string forwarding = VORN_FAKE_GL_FORWARDING_DIR;
const std::string none = VORN_FAKE_GL_NONE_DIR;
const std::string last = VORN_FAKE_GL_LAST_DIR;
const std::string second = VORN_FAKE_GL_SECOND_DIR;

// "checks" counts the function table's missing-symbol messages: 1186 when
// the library offers nothing, two fewer for the fakes' glGetError and glFlush.
// "unopened" counts the FATAL report that no name opened.
INSTANTIATE_TEST_SUITE_P(
    Libraries, HostGLLibrarySearch,
    ::testing::Values(
        // The wrapper wins although libGL.so.1 is installed too.
        Case{"WrapperFirst", fake, "handle",
             "filename=" + fake + "/libGL_wrapper.so\nsame=1\nversion10=0\nglGetError=777\nchecks=1184\nunopened=0\n"},
        // The file name alone opens the library but builds no proxy.
        Case{"FilenameBeforeProxy", fake, "filename-first",
             "checksBeforeHandle=0\nfilename=" + fake +
                 "/libGL_wrapper.so\nsame=1\nversion10=0\nglGetError=777\nchecks=1184\nunopened=0\n"},
        // The wrapper takes glGetError from the library it depends on.
        Case{"WrapperForwardsGlGetError", forwarding, "handle",
             "filename=" + forwarding +
                 "/libvorn_fake_glcore.so\nsame=1\nversion10=0\nglGetError=778\nchecks=1184\nunopened=0\n"},
        // "libGL.so.1" comes before "libGL.so" when the wrapper fails to open.
        Case{"SecondNameBeforeTheLast", second, "handle",
             "filename=" + second + "/libGL.so.1\nsame=1\nversion10=0\nglGetError=777\nchecks=1184\nunopened=0\n"},
        // "libGL.so" is tried once neither of the other names opens.
        Case{"LastNameWhenTheOthersFailToOpen", last, "handle",
             "filename=" + last + "/libGL.so\nsame=1\nversion10=0\nglGetError=779\nchecks=1185\nunopened=0\n"},
        // Nothing opens: still one proxy, with every function missing.
        Case{"NoneOpens", none, "handle",
             "filename=\nsame=1\nversion10=0\nglGetError=missing\nchecks=1186\nunopened=1\n"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The installed path varies between machines, so only parts of the report are compared: an
// absolute path that contains libGL and is not the wrapper.
TEST(HostGLLibrary, WithoutWrapperTheSystemLibraryProvidesEveryVersion)
{
    const std::string out = probe("", "handle");
    EXPECT_NE(std::string::npos, out.find("filename=/")) << out;
    EXPECT_NE(std::string::npos, out.find("libGL")) << out;
    EXPECT_EQ(std::string::npos, out.find("libGL_wrapper")) << out;
    EXPECT_NE(std::string::npos, out.find("same=1\nversion10=1\n")) << out;
}

// Starts eight threads that ask for the proxy at nearly the same time. It needs a process where no
// proxy has been built yet, or the race to build the first one is not exercised. Returns 1 if the
// threads got a null or differing proxy and 2 if the reference count is wrong.
int concurrentFirstUse(void*)
{
    // 60000 lies above FATAL (50000), so missing-symbol messages are not written.
    LoggingManager::expectedLevel = 60000;
    constexpr int N = 8;
    std::vector<std::shared_ptr<GLApiInterface>> got(N);
    std::atomic<int> waiting{N};
    std::vector<std::thread> threads;
    for (int i = 0; i < N; ++i)
        threads.emplace_back([&, i] {
            waiting--;
            // Each thread spins until the last one has counted down, so that thread start-up time
            // does not spread out the calls.
            while (waiting.load() > 0) {
            }
            // Each thread writes its own element and the vector is not resized, so no lock is
            // needed; the results are read after the joins.
            got[i] = gles::GLES30Imports::getNativeLibraryHandle();
        });
    for (auto& t : threads)
        t.join();
    for (const auto& p : got)
        if (!p || p != got[0])
            return 1;
    // Eight references are in `got` and one is kept by GLES30Imports, so 9 is expected. A higher
    // count would mean that an extra reference was kept.
    return got[0].use_count() == N + 1 ? 0 : 2;
}

TEST(HostGLLibrary, ConcurrentFirstUseBuildsOneProxy)
{
    std::string out;
    EXPECT_EQ(0, vorn::test::runInChild(&concurrentFirstUse, nullptr, &out)) << out;
}

// Follows a proxy through release and rebuilding, with a different return code for each failed
// check. The file name is read before the release so it can be compared with the one reported
// afterwards.
int releaseThenAgain(void*)
{
    LoggingManager::expectedLevel = 60000;
    auto first = gles::GLES30Imports::getNativeLibraryHandle();
    const std::string file = gles::GLES30Imports::getNativeLibraryFilename();
    gles::GLES30Imports::releaseNativeLibrary();
    if (first.use_count() != 1)
        return 1; // only the earlier holder keeps it
    auto second = gles::GLES30Imports::getNativeLibraryHandle();
    // `first` is still held, so its address cannot be reused, and a differing pointer proves that
    // a new proxy was built.
    if (!second || second == first)
        return 2;
    if (second != gles::GLES30Imports::getNativeLibraryHandle())
        return 3;
    // The emptiness test matters because two empty names would compare equal although no library
    // had been found.
    if (gles::GLES30Imports::getNativeLibraryFilename() != file || file.empty())
        return 4;
    // The old proxy still answers.
    return first->hasVersion(10) == second->hasVersion(10) ? 0 : 5;
}

TEST(HostGLLibrary, ReleaseLetsTheNextCallBuildANewProxyOverTheSameLibrary)
{
    std::string out;
    EXPECT_EQ(0, vorn::test::runInChild(&releaseThenAgain, nullptr, &out)) << out;
}

// SharedLibrary accepts a name that cannot be opened and reports itself invalid instead of
// throwing. The proxy built over it has nothing available, and calling glClear throws an exception
// whose text names the missing function.
TEST(HostGLLibrary, NoLibraryStillGivesAProxyThatThrowsClearly)
{
    LoggingManager::expectedLevel = 60000;
    auto none = std::make_shared<platform::SharedLibrary>(std::vector<std::string>{"libvorn-no-such-gl.so"});
    ASSERT_FALSE(none->isValid());
    EXPECT_EQ("", none->getFilename("glGetError", nullptr));
    GLNativeProxy proxy(none);
    // The missing-symbol messages are written during construction, so the quiet level is needed
    // only up to here.
    LoggingManager::expectedLevel = 50000;
    EXPECT_FALSE(proxy.hasVersion(10));
    EXPECT_FALSE(proxy.hasExtension("GL_ARB_robustness"));
    try {
        proxy.glClear(GL_COLOR_BUFFER_BIT);
        FAIL() << "expected std::bad_function_call";
    } catch (const std::bad_function_call& e) {
        EXPECT_EQ(std::string("bad_function_call: the desktop OpenGL library lacks glClear"), e.what());
    }
}

} // namespace
