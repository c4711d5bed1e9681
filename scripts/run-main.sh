#!/bin/bash
# The main job: build and install the package, check this machine with it,
# then draw the sample cube into a PNG file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
PREFIX=${VORN_PREFIX:-$PWD/prefix}
if [ ! -x "$PREFIX/bin/vorn-checker" ]; then
  echo "run-main.sh: no vorn-checker in $PREFIX/bin: the package was installed without its checker" >&2
  exit 1
fi

XVFB_PID=
if [ -z "${DISPLAY:-}" ]; then
  exec 3< <(Xvfb -displayfd 1 -noreset -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null & echo "pid $!")
  read -r _ XVFB_PID <&3
  read -r num <&3
  export DISPLAY=":$num"
  echo "Started Xvfb on $DISPLAY"
fi
cleanup() { [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true; }
trap cleanup EXIT

export VORN_CHECKER_EMULATOR_ROOT="$PREFIX"
# The checks load the package's libraries by file name, as applications do.
export LD_LIBRARY_PATH="$PREFIX/lib/vorn-opengl-es-emulator${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# The emulator library finds the package's compiler beside itself; a
# VORN_EMULATOR_COMPILER_MANAGER_PATH of the caller still takes precedence.

checker_status=0
"$PREFIX/bin/vorn-checker" --all --no-open "$@" || checker_status=$?
echo "Checker finished with status $checker_status (the report's path is printed above)."

PICTURE=${VORN_CUBE_PNG:-$PWD/vorn-cube.png}
if ! "$PREFIX/bin/vorn-cube" --png "$PICTURE"; then
  echo "run-main.sh: vorn-cube could not draw its cube (see the line above); no picture was written" >&2
  exit 1
fi
echo "vorn-cube drew its cube into $PICTURE"
exit "$checker_status"
