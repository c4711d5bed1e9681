#!/bin/sh
# The checking tool's interface: exit 0 for an accepted shader, 1 for a
# rejected one with its messages on standard output, 2 for bad usage.
set -u
tool="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf '#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n' > "$dir/good.frag"
printf 'void main() {\n  continue;\n}\n' > "$dir/bad.vert"
printf '#version 310 es\n' > "$dir/empty.geom"

out=$("$tool" frag "$dir/good.frag"); rc=$?
[ $rc -eq 0 ] || fail "accepted shader gave $rc"
[ -z "$out" ] || fail "accepted shader printed: $out"

out=$("$tool" vert "$dir/bad.vert"); rc=$?
[ $rc -eq 1 ] || fail "rejected shader gave $rc"
[ "$out" = "0:2: L0001: continue used outside of loop body" ] || fail "unexpected messages: $out"

out=$("$tool" --hw-id 0x80200 geom "$dir/empty.geom"); rc=$?
[ $rc -eq 1 ] || fail "geometry shader without layouts gave $rc"
echo "$out" | grep -q "No input primitive mode specified in geometry shader" || fail "missing geometry message: $out"

# The whole front end runs: the type checker and the whole-program rules.
printf '#version 300 es\nvoid main() { int a = 1; float b = a; gl_Position = vec4(b); }\n' > "$dir/types.vert"
out=$("$tool" vert "$dir/types.vert"); rc=$?
[ $rc -eq 1 ] || fail "type error gave $rc"
echo "$out" | grep -q "^0:2: S00" || fail "no checker message: $out"
printf '#version 300 es\nvoid f() {}\n' > "$dir/nomain.vert"
out=$("$tool" vert "$dir/nomain.vert"); rc=$?
[ $rc -eq 1 ] || fail "shader without main gave $rc"
[ "$out" = "0:1: L0009: Missing main() function for shader" ] || fail "unexpected messages: $out"
printf '#version 300 es\nvoid main() { }\n' > "$dir/warn.vert"
out=$("$tool" vert "$dir/warn.vert"); rc=$?
[ $rc -eq 0 ] || fail "warning alone gave $rc"
[ "$out" = "0:1: Warning: Vertex shader where gl_Position isn't written" ] || fail "unexpected warning: $out"

"$tool" pixel "$dir/good.frag" > /dev/null 2>&1; [ $? -eq 2 ] || fail "unknown stage not refused"
"$tool" frag > /dev/null 2>&1; [ $? -eq 2 ] || fail "missing file argument not refused"
"$tool" --hw-id frag "$dir/good.frag" > /dev/null 2>&1; [ $? -eq 2 ] || fail "bad hardware id not refused"
"$tool" frag "$dir/none.frag" > /dev/null 2>&1; [ $? -eq 2 ] || fail "unreadable file not refused"
echo ok
