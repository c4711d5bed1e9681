#!/bin/sh
# The running tool's interface: outputs of each invocation worked out by
# hand, at every stop; exit 1 for a rejected shader, 2 for bad usage or bad
# VALUES, 3 for code the interpreter cannot run.
set -u
tool="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat > "$dir/a.frag" <<'SHADER'
#version 300 es
precision highp float;
uniform mat2 m;
uniform float a[3];
uniform int n;
uniform bool b;
uniform uvec2 u;
out vec4 o;
void main() {
  vec2 v = m * vec2(1.0, 2.0);
  o = vec4(v, a[2] * float(n) + float(u.y - u.x), b ? 1.0 : -1.0);
}
SHADER
# m is column-major: columns (1, 2) and (3, 4), so m * (1, 2) = (7, 10).
# mediump int n takes 2 bytes in memory; 0.5 * 6 + (9 - 4) = 8.
cat > "$dir/a.values" <<'VALUES'
uniform m mat2 1 2 3 4
uniform a[2] float 0.5
uniform n int 6
uniform u uvec2 4 9
uniform b bool true
---
uniform b bool false
uniform n int -2
VALUES
expected='output o vec4 7 10 8 1
---
output o vec4 7 10 4 -1
---'
for stop in lower pipeline1 pipeline2; do
  out=$("$tool" --stop-after $stop frag "$dir/a.frag" "$dir/a.values"); rc=$?
  [ $rc -eq 0 ] || fail "ran with $rc after $stop"
  [ "$out" = "$expected" ] || fail "after $stop: $out"
done
out=$("$tool" frag "$dir/a.frag" "$dir/a.values"); [ "$out" = "$expected" ] || fail "default stop: $out"

# Vertex outputs in declaration order; gl_Position is not printed.
printf '#version 300 es\nuniform vec4 u;\nin vec4 vertex;\nout vec4 c;\nflat out int k;\nvoid main() { gl_Position = vertex; c = u * 2.0; k = 3; }\n' > "$dir/v.vert"
printf 'uniform u vec4 1 2 3 -4.5\ninput vertex vec4 0.5 0.5 0 1\n' > "$dir/v.values"
for stop in lower pipeline2; do
  out=$("$tool" --stop-after $stop vert "$dir/v.vert" "$dir/v.values")
  [ "$out" = "$(printf 'output c vec4 2 4 6 -9\noutput k int 3\n---')" ] || fail "vertex after $stop: $out"
done

printf '#version 300 es\nout vec4 o;\nvoid main() { int a = 1; float b = a; o = vec4(b); }\n' > "$dir/bad.frag"
"$tool" frag "$dir/bad.frag" "$dir/a.values" > /dev/null 2>&1; [ $? -eq 1 ] || fail "rejected shader not 1"
"$tool" pixel "$dir/a.frag" "$dir/a.values" > /dev/null 2>&1; [ $? -eq 2 ] || fail "unknown stage not 2"
"$tool" --stop-after codegen frag "$dir/a.frag" "$dir/a.values" > /dev/null 2>&1; [ $? -eq 2 ] || fail "bad stop not 2"
printf 'uniform m mat2 1 2 3\n' > "$dir/short.values"
"$tool" frag "$dir/a.frag" "$dir/short.values" > /dev/null 2>&1; [ $? -eq 2 ] || fail "short VALUES line not 2"
printf '#version 300 es\nprecision highp float;\nuniform sampler2D s;\nout vec4 o;\nvoid main() { o = texture(s, vec2(0.5)); }\n' > "$dir/tex.frag"
err=$("$tool" frag "$dir/tex.frag" "$dir/a.values" 2>&1 >/dev/null); rc=$?
[ $rc -eq 3 ] || fail "texture shader gave $rc"
echo "$err" | grep -q "cannot run" || fail "no reason given: $err"
echo ok
