#!/bin/bash
# The main job: build and install the package, then check this machine with it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
PREFIX=${VORN_PREFIX:-$PWD/prefix}
if [ -x "$PREFIX/bin/vorn-checker" ]; then
  if [ -z "${DISPLAY:-}" ]; then
    echo "DISPLAY is not set: the OpenGL check will report that no X display is available."
  fi
  export VORN_CHECKER_EMULATOR_ROOT="$PREFIX"
  # The checks load the package's libraries by file name, as applications do.
  export LD_LIBRARY_PATH="$PREFIX/lib/vorn-opengl-es-emulator${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  exec "$PREFIX/bin/vorn-checker" --all --no-open "$@"
fi
echo "The package is in $PREFIX (lib/vorn-opengl-es-emulator holds libVornEmulator)."
