#!/bin/bash
# Installs what the build and the tests need on Debian 12, then configures
# and builds into build/ and installs the package into prefix/.
#   VORN_BUILD_TESTS=1  the test suite and the benchmarks as well (the test
#                       command); otherwise the package alone. Both share one
#                       build tree: switching adds or drops test targets and
#                       rebuilds nothing of the package.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build python3 pkg-config
  liblog4cplus-dev libtinyxml2-dev libtclap-dev
  libx11-dev libgl-dev libegl-dev libgles-dev khronos-api
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri libglx-mesa0 libegl-mesa0 mesa-utils
  libmpfr-dev python3-mpmath glslang-tools libxml2-utils w3c-sgml-lib
  clang-14 libclang-rt-14-dev
)
if [ "${VORN_WITH_TEST_MATERIAL:-0}" = 1 ]; then
  PACKAGES+=(piglit chromium astcenc etc1tool libpng-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${VORN_BUILD_DIR:-build}
PREFIX=${VORN_PREFIX:-$PWD/prefix}
if [ "${VORN_BUILD_TESTS:-0}" = 1 ]; then TESTING=ON; else TESTING=OFF; fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$PREFIX" \
  -DBUILD_TESTING=$TESTING ${VORN_CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" -j"$(nproc)"
cmake --install "$BUILD_DIR" >/dev/null
echo "Package installed in $PREFIX"
