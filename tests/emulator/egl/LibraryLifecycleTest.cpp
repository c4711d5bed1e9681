// The emulator library as an application loads it: EGL objects left alive
// at unload or at process exit are released without harm. The probe runs
// as a program of its own, so the process it ends is its own.
#include <gtest/gtest.h>

#include "XDisplay.h"

#include <string>
#include <unistd.h>

namespace {

int runProbe(void* mode)
{
    execl(VORN_LIFECYCLE_PROBE, VORN_LIFECYCLE_PROBE, VORN_EMULATOR_LIBRARY, static_cast<const char*>(mode),
          static_cast<char*>(nullptr));
    return 127;
}

class LibraryLifecycle : public ::testing::TestWithParam<const char*> {};

TEST_P(LibraryLifecycle, ObjectsAliveAtTheEndAreReleasedCleanly)
{
    ASSERT_FALSE(vorn::test::ensureXDisplay().empty());
    std::string output;
    EXPECT_EQ(0, vorn::test::runInChild(runProbe, const_cast<char*>(GetParam()), &output)) << output;
}

INSTANTIATE_TEST_SUITE_P(Ending, LibraryLifecycle, ::testing::Values("exit", "unload-exit"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == 'u' ? "UnloadThenExit" : "ExitWhileLoaded");
                         });

} // namespace
