#pragma once
#include <gtest/gtest.h>

namespace vorn { namespace test {

// True for a CI run (CI=true, or 1, in the environment).
bool underCi();

}} // namespace vorn::test

// Skips the current test, saying why; in a CI run fails it with the same
// reason instead, so a run whose oracle, suite or display is missing cannot
// pass with checks that never ran.
#define VORN_SKIP_OR_FAIL(why)                                                  \
    do {                                                                        \
        if (::vorn::test::underCi())                                            \
            GTEST_FAIL() << "cannot run, and CI=true forbids skipping: " << why; \
        else                                                                    \
            GTEST_SKIP() << why;                                                \
    } while (0)
