#pragma once
// The start both comparisons share: one scenario on the native driver, then
// through the library, which compiles through the tests' compiler library.
#include "NativeOracle.h"
#include "Skip.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace nativeoracle {

// Fills both results; the library compiles through the compiler library of
// the directory given (the tests' stub by default). Without a native context the test is skipped (failed
// under CI); a library run that failed is a fatal failure. Callers return when
// the test is skipped or has failed fatally.
inline void runOnBoth(int version, bool debug, Scenario scenario, Result* native, Result* library,
                      const char* compilerManagerDir = VORN_TEST_COMPILER_MANAGER_DIR,
                      const SurfaceRequest& surface = {})
{
    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", compilerManagerDir, 1);
    *native = run(Driver::Native, version, debug, scenario, surface);
    if (!native->failure.empty()) {
        VORN_SKIP_OR_FAIL("the native driver gives no ES " << version << " context: " << native->failure);
    }
    *library = run(Driver::Library, version, debug, scenario, surface);
    ASSERT_EQ("", library->failure);
    ASSERT_FALSE(native->lines.empty());
    EXPECT_EQ(native->lines.size(), library->lines.size());
}

inline bool runEnded()
{
    return ::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure();
}

} // namespace nativeoracle
