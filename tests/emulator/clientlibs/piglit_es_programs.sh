#!/bin/bash
# Runs every ES program of the installed piglit through the package's client
# libraries. Most fail or skip for entry points that are not implemented yet;
# what must never happen is a crash, a hang, or a program that never gets as
# far as reporting a result.
set -u
shopt -s nullglob
LIBDIRS=$1
PIGLIT_BIN=${PIGLIT_BIN:-/usr/lib/x86_64-linux-gnu/piglit/bin}
if [ ! -d "$PIGLIT_BIN" ]; then
  echo "piglit is not installed"
  exit 77
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "no X display"
  exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bad=0
count=0
for program in "$PIGLIT_BIN"/*_gles2 "$PIGLIT_BIN"/*_gles3; do
  name=$(basename "$program")
  # Needs a shader file argument; not a stand-alone program.
  [ "$name" = glslparsertest_gles2 ] && continue
  count=$((count + 1))
  LD_LIBRARY_PATH="$LIBDIRS" PIGLIT_PLATFORM=x11_egl timeout 60 "$program" -auto -fbo > "$out/$name.log" 2>&1
  rc=$?
  if [ $rc -ge 124 ]; then
    echo "$name: ended with status $rc"
    tail -5 "$out/$name.log"
    bad=$((bad + 1))
  elif ! grep -aq '"result"' "$out/$name.log"; then
    echo "$name: reported no result (status $rc)"
    tail -5 "$out/$name.log"
    bad=$((bad + 1))
  fi
done
echo "$count programs, $bad crashed, hung or reported nothing"
[ $count -gt 0 ] && [ $bad -eq 0 ]
