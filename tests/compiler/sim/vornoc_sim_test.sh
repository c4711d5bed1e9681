#!/bin/sh
# vornoc-sim on one core of every family against hand-computed outputs,
# and vornoc-run (the IR interpreter) on the same shaders against the same
# values: every case of CASES_DIR, or the ones named.
# usage: vornoc_sim_test.sh VORNOC_SIM VORNOC_RUN CASES_DIR [NAME...]
sim=$1
run=$2
dir=$3
shift 3
# The first revision of each family: the revisions of a family share the
# back end's choices.
cores="0x20000 0x40001 0x60000 0x70000 0x80001 0x90002 0xa0000 0xb0001"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
if [ $# -eq 0 ]; then
  for expected in "$dir"/*.expected; do set -- "$@" "$(basename "$expected" .expected)"; done
fi
for name in "$@"; do
  expected="$dir/$name.expected"
  stage=frag
  [ -f "$dir/$name.vert" ] && stage=vert
  [ -f "$dir/$name.comp" ] && stage=comp
  shader="$dir/$name.$stage"
  if ! "$run" "$stage" "$shader" "$dir/$name.values" > "$tmp/run" 2> "$tmp/err" || ! cmp -s "$tmp/run" "$expected"; then
    echo "FAIL $name: vornoc-run"; cat "$tmp/run" "$tmp/err"; fail=1
  fi
  for hw in $cores; do
    if ! "$sim" --hw-id "$hw" "$stage" "$shader" "$dir/$name.values" > "$tmp/sim" 2> "$tmp/err" ||
       ! cmp -s "$tmp/sim" "$expected"; then
      echo "FAIL $name on $hw:"; cat "$tmp/sim" "$tmp/err"; fail=1
    fi
  done
done
[ $fail -eq 0 ] && echo "vornoc-sim: $# cases agree"
exit $fail
