#pragma once
#include <string>

struct _XDisplay;

namespace vorn { namespace test {

// Returns a usable X display name. When DISPLAY is unset a private Xvfb is
// started once per process (and stopped at exit) and DISPLAY is set to it.
// Returns "" when no display can be had.
std::string ensureXDisplay();

// XOpenDisplay of the name (DISPLAY when null), tried again for up to two
// seconds: a busy X server now and then refuses a connection (its listen
// queue full, or the connection reset), which would fail a test that has
// nothing to do with it. Null when the server never took the connection.
_XDisplay* openXDisplay(const char* name = nullptr);

// Runs fn in a forked child and returns its exit status (or 128+signal).
// Child output on stdout/stderr is captured into *out when given.
int runInChild(int (*fn)(void*), void* arg, std::string* out = nullptr);

}} // namespace vorn::test
