#!/bin/bash
# The tests: the same set-up as the main job, then the whole suite through
# ctest. A private Xvfb is started when DISPLAY is unset.
set -euo pipefail
cd "$(dirname "$0")/.."
export VORN_WITH_TEST_MATERIAL=1
scripts/setup.sh
BUILD_DIR=${VORN_BUILD_DIR:-build}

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
ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
