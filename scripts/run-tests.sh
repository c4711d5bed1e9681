#!/bin/bash
# The tests: the same set-up as the main job, then the whole suite through
# ctest. A private Xvfb is started when DISPLAY is unset.
#   VORN_SANITIZE=1         the same under the address and undefined-behaviour
#                           sanitizers, in build-asan/ (prefix-asan/), without
#                           the tests labelled no-asan (they cannot run there)
#   VORN_EXHAUSTIVE_TESTS=1 the exhaustive GPU arithmetic sweeps as well
#                           (label exhaustive; -L exhaustive runs only them)
#   VORN_TSAN_TESTS=1       the emulator library built once more under
#                           ThreadSanitizer, and the share-group stress runs
#                           on it (label tsan; -L tsan runs only them)
# Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
export VORN_WITH_TEST_MATERIAL=1 VORN_BUILD_TESTS=1
CTEST_ARGS=()
if [ "${VORN_SANITIZE:-0}" = 1 ]; then
  export VORN_BUILD_DIR=${VORN_BUILD_DIR:-build-asan} VORN_PREFIX=${VORN_PREFIX:-$PWD/prefix-asan}
  VORN_CMAKE_ARGS="${VORN_CMAKE_ARGS:-} -DVORN_SANITIZE=ON"
  # Leaks inside the desktop driver's own modules are not ours to fix.
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan-suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
  # Tests ask for impossible buffer sizes and expect GL_OUT_OF_MEMORY: the
  # allocator must answer null as the C library's does, not abort.
  export ASAN_OPTIONS="allocator_may_return_null=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  CTEST_ARGS+=(-LE no-asan)
fi
if [ "${VORN_EXHAUSTIVE_TESTS:-0}" = 1 ]; then
  VORN_CMAKE_ARGS="${VORN_CMAKE_ARGS:-} -DVORN_EXHAUSTIVE_TESTS=ON"
else
  VORN_CMAKE_ARGS="${VORN_CMAKE_ARGS:-} -DVORN_EXHAUSTIVE_TESTS=OFF"
fi
if [ "${VORN_TSAN_TESTS:-0}" = 1 ]; then
  VORN_CMAKE_ARGS="${VORN_CMAKE_ARGS:-} -DVORN_TSAN_WHOLE_LIBRARY=ON"
else
  VORN_CMAKE_ARGS="${VORN_CMAKE_ARGS:-} -DVORN_TSAN_WHOLE_LIBRARY=OFF"
fi
export VORN_CMAKE_ARGS
scripts/setup.sh
BUILD_DIR=${VORN_BUILD_DIR:-build}
if [ "${VORN_SANITIZE:-0}" = 1 ]; then
  # The desktop driver is unloaded at exit before the leak check runs; kept
  # mapped, its leaks keep their module names and the suppressions match.
  # The preload comes before the sanitizer's run-time, which is then not
  # first in the library list: that check is turned off.
  export LD_PRELOAD="$PWD/$BUILD_DIR/libvorn_keep_driver_mapped.so${LD_PRELOAD:+ $LD_PRELOAD}"
  export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
fi

XVFB_PID=
cleanup() { [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  exec 3< <(Xvfb -displayfd 1 -noreset -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null & echo "pid $!")
  read -r _ XVFB_PID <&3
  read -r num <&3
  export DISPLAY=":$num"
  echo "Started Xvfb on $DISPLAY"
fi

cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)" --timeout 600 "${CTEST_ARGS[@]}" "$@"
