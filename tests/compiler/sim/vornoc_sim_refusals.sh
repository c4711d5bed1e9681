#!/bin/sh
# What the model cannot run it says, with exit status 3 and the reason.
# usage: vornoc_sim_refusals.sh VORNOC_SIM
sim=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
printf 'precision mediump float;\nuniform sampler2D s;\nvarying vec2 t;\nvoid main() { gl_FragColor = texture2D(s, t); }\n' > "$tmp/t.frag"
printf 'input t vec2 0.5 0.5\n' > "$tmp/t.values"
"$sim" frag "$tmp/t.frag" "$tmp/t.values" > /dev/null 2> "$tmp/err"
status=$?
if [ $status -ne 3 ] || ! grep -q "cannot run: a texture word" "$tmp/err"; then
  echo "FAIL: a texture sample gives status $status, not 3"; cat "$tmp/err"; fail=1
fi
[ $fail -eq 0 ] && echo "vornoc-sim: refusals as expected"
exit $fail
