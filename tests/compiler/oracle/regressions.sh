#!/bin/sh
# Reduced shaders from the fuzzer and the piglit oracle, each with VALUES and
# the outputs worked out by hand (the reason is in the shader's comment):
# vornoc-run must print exactly those after the lowering and after each
# pass pipeline.
#   regressions.sh VORNOC_RUN
set -u
tool="$1"
dir="$(cd "$(dirname "$0")/regressions" && pwd)"
status=0
for shader in "$dir"/*.frag "$dir"/*.comp; do
  [ -e "$shader" ] || continue
  base="${shader%.*}"
  stage="${shader##*.}"
  for stop in lower pipeline1 pipeline2; do
    if ! out=$("$tool" --stop-after "$stop" "$stage" "$shader" "$base.values" 2>&1); then
      echo "FAIL: $(basename "$base") after $stop: $out"
      status=1
    elif [ "$out" != "$(cat "$base.expected")" ]; then
      echo "FAIL: $(basename "$base") after $stop:"
      echo "$out" | diff "$base.expected" - | sed 's/^/  /'
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo ok
exit $status
