#pragma once
#include <string>

namespace vorn { namespace test {

// Returns a usable X display name. When DISPLAY is unset a private Xvfb is
// started once per process (and stopped at exit) and DISPLAY is set to it.
// Returns "" when no display can be had.
std::string ensureXDisplay();

// Runs fn in a forked child and returns its exit status (or 128+signal).
// Child output on stdout/stderr is captured into *out when given.
int runInChild(int (*fn)(void*), void* arg, std::string* out = nullptr);

}} // namespace vorn::test
