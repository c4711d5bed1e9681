// The checker-support exports: the desktop driver test on this machine's
// driver, and the test without an X display.
#include <gtest/gtest.h>

#include "egl/TestResultKey.h"

#include "XDisplay.h"

#include <GL/glx.h>

#include <cstdlib>
#include <string>
#include <vector>

// Checks the exported checker functions through C declarations made here, on a machine whose
// desktop driver is llvmpipe. The driver test hands back a map from result key to text, where
// failure keys are expected to be missing if the steps worked. Its case without a display changes
// the environment and therefore runs in a child process. The other tests check the two extension
// lists and the compiler name.
extern "C" vorn_emulator::TestResults* vorn_emulator__test_gl();
extern "C" const char* vorn_emulator__get_vorn_shader_compiler_name();
extern "C" const std::vector<const char*>* vorn_emulator__get_gles_2_0_extensions();
extern "C" const std::vector<const char*>* vorn_emulator__get_gles_3_0_extensions();

namespace {

using vorn_emulator::TestResultKey;

TEST(CheckerSupport, DriverTestReportsTheDesktopStrings)
{
    // The driver test is to run against a reachable X server, so an empty display name ends the
    // test here.
    ASSERT_FALSE(vorn::test::ensureXDisplay().empty());
    vorn_emulator::TestResults* results = vorn_emulator__test_gl();
    ASSERT_NE(nullptr, results);
    // Collects the results for the failure messages; texts are cut to 60 characters because an
    // extension string can be very long.
    std::string all;
    for (const auto& r : *results)
        all += std::to_string(int(r.first)) + "=" + r.second.substr(0, 60) + "\n";
    // llvmpipe offers 4.5 compatibility contexts: every ES version works.
    for (TestResultKey absent : {TestResultKey::GLES20_CONTEXT_FAILED, TestResultKey::GLES30_CONTEXT_FAILED,
                                 TestResultKey::GLES31_CONTEXT_FAILED, TestResultKey::GLES32_CONTEXT_FAILED,
                                 TestResultKey::NO_CONFIG, TestResultKey::CONTEXT_NOT_CURRENT,
                                 TestResultKey::TEST_NOT_COMPLETE})
        EXPECT_EQ(0u, results->count(absent)) << all;
    // Fatal, because the next line reads this key with at(), which throws when it is missing.
    ASSERT_EQ(1u, results->count(TestResultKey::HOST_VERSION)) << all;
    EXPECT_NE(std::string::npos, results->at(TestResultKey::HOST_VERSION).find("Compatibility Profile"));
    EXPECT_FALSE(results->at(TestResultKey::HOST_VENDOR).empty());
    EXPECT_NE(std::string::npos, results->at(TestResultKey::HOST_RENDERER).find("llvmpipe"));
    EXPECT_NE(std::string::npos, results->at(TestResultKey::HOST_EXTENSIONS).find("GL_ARB_"));
    EXPECT_EQ("amd64", results->at(TestResultKey::HOST_LIBRARY_ARCHITECTURE));

    // The test context was unbound before its pbuffer and display went.
    EXPECT_EQ(nullptr, glXGetCurrentContext());

    // A second run replaces the first run's map.
    vorn_emulator::TestResults* again = vorn_emulator__test_gl();
    // From here on only `again` is read; `results` belongs to the replaced run.
    ASSERT_NE(nullptr, again);
    std::string second;
    for (const auto& r : *again)
        second += std::to_string(int(r.first)) + "=" + r.second.substr(0, 200) + "\n";
    // Five are the HOST_ entries checked above: version, vendor, renderer, extensions and library
    // architecture. An additional failure key would make it six.
    EXPECT_EQ(5u, again->size()) << second;
}

// Runs in the child and reports by exit code: 0 for success, 1 for a wrong set of results, 2 for a
// reason without text.
int testWithoutDisplay(void*)
{
    // Overwrites DISPLAY in the child only, so the other tests keep theirs.
    setenv("DISPLAY", ":99999", 1);
    vorn_emulator::TestResults* results = vorn_emulator__test_gl();
    if (results == nullptr || results->size() != 1 || !results->count(TestResultKey::TEST_NOT_COMPLETE))
        return 1;
    return results->at(TestResultKey::TEST_NOT_COMPLETE).empty() ? 2 : 0;
}

TEST(CheckerSupport, NoDisplayIsAReasonNotACrash)
{
    std::string output;
    // The child's output is shown when its code is not 0.
    EXPECT_EQ(0, vorn::test::runInChild(testWithoutDisplay, nullptr, &output)) << output;
}

TEST(CheckerSupport, AdvertisedExtensionListsAreCTexts)
{
    // Assigning the exports to the declared function type makes the compiler check that their
    // signatures agree.
    const vorn_emulator::GetExtensionsFunction es2 = vorn_emulator__get_gles_2_0_extensions;
    const vorn_emulator::GetExtensionsFunction es3 = vorn_emulator__get_gles_3_0_extensions;
    // The null checks are fatal because the lists are dereferenced right after.
    ASSERT_NE(nullptr, es2());
    ASSERT_NE(nullptr, es3());
    ASSERT_EQ(29u, es2()->size());
    ASSERT_EQ(42u, es3()->size());
    EXPECT_STREQ("GL_OES_depth24", es2()->front());
    EXPECT_STREQ("GL_KHR_debug", es2()->back());
    EXPECT_STREQ("GL_ZRV_rgba8", es3()->front());
    EXPECT_STREQ("GL_EXT_color_buffer_float", es3()->back());
    EXPECT_EQ(es2(), es2()); // one list, handed out each time
}

TEST(CheckerSupport, NoCompilerIsFound)
{
    // Having no compiler is reported as a null pointer, not as an empty text.
    EXPECT_EQ(nullptr, vorn_emulator__get_vorn_shader_compiler_name());
}

} // namespace
