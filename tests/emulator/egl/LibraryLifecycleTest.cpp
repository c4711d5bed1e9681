// The emulator library as an application loads it: EGL objects left alive
// at unload or at process exit are released without harm. The probe runs
// as a program of its own, so the process it ends is its own.
#include <gtest/gtest.h>

#include "XDisplay.h"

#include <dlfcn.h>
#include <fstream>
#include <sstream>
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

INSTANTIATE_TEST_SUITE_P(Ending, LibraryLifecycle, ::testing::Values("exit", "unload-exit", "close-display-exit"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             switch (info.param[0]) {
                             case 'u':
                                 return std::string("UnloadThenExit");
                             case 'c':
                                 return std::string("ApplicationClosesItsDisplayThenExits");
                             default:
                                 return std::string("ExitWhileLoaded");
                             }
                         });

// Every function of the EGL list is exported under its emulEGL_ name, and
// so are the four checker-support functions.
TEST(LibraryExports, EveryListedEglFunctionAndTheCheckerSupport)
{
    void* library = dlopen(VORN_EMULATOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    std::ifstream list(VORN_EGL_LIST);
    ASSERT_TRUE(list.good());
    std::string line;
    int exported = 0;
    while (std::getline(list, line)) {
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string name;
        if (!(fields >> name))
            continue;
        EXPECT_NE(nullptr, dlsym(library, ("emulEGL_" + name).c_str())) << name;
        ++exported;
    }
    EXPECT_EQ(46, exported);
    for (const char* name : {"vorn_emulator__test_gl", "vorn_emulator__get_gles_2_0_extensions",
                             "vorn_emulator__get_gles_3_0_extensions", "vorn_emulator__get_vorn_shader_compiler_name"})
        EXPECT_NE(nullptr, dlsym(library, name)) << name;
    dlclose(library);
}

} // namespace
