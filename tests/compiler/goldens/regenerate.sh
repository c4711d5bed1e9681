#!/bin/bash
# Rewrites the recorded end-to-end results from the current compiler: the
# test runs twice in record mode, both runs must agree byte for byte, and
# only then are the files here replaced. Run it deliberately, after a change
# whose effect on the output is understood, and commit the difference with
# that explanation.
#   tests/compiler/goldens/regenerate.sh [build directory, default build]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
# A record may change only while the compiled code still computes what
# piglit's tests expect: the execution oracle must pass on this same tree.
cmake --build "$build" -j4 --target vornoc-run >/dev/null &&
  ctest --test-dir "$build" -R '^compiler_oracle_piglit$' --output-on-failure >&2 ||
  { echo "the piglit execution oracle fails on this tree; the records are left as they were" >&2; exit 1; }
test_binary="$build/tests/compiler/goldens/compiler_piglit_golden_test"
[ -x "$test_binary" ] || { echo "build compiler_piglit_golden_test in $build first" >&2; exit 2; }
first="$(mktemp -d)"
second="$(mktemp -d)"
trap 'rm -rf "$first" "$second"' EXIT
for dir in "$first" "$second"; do
  if ! VORN_REGENERATE_GOLDENS="$dir" "$test_binary" >"$dir.log" 2>&1; then
    grep -B2 -A8 "Failure" "$dir.log" | head -60 >&2
    rm -f "$first.log" "$second.log"
    echo "the record run failed; the records are left as they were" >&2
    exit 1
  fi
  rm -f "$dir.log"
done
if ! diff -r "$first" "$second" >/dev/null; then
  echo "two runs differ; the records are left as they were:" >&2
  diff -r "$first" "$second" | head -40 >&2
  exit 1
fi
cp "$first"/piglit_e2e_*.txt "$here"/
for f in "$here"/piglit_e2e_*.txt; do
  echo "$(basename "$f"): $(tail -n 1 "$f")"
done
