#!/bin/sh
# What of the compiler the generated sweep alone reaches: a coverage build
# of vornoc-compile (its own build directory, unoptimised so that every
# function keeps its own counts), the base, new and wide sets of COUNT
# shaders each on the sweep's cores, then functions, lines and branches per
# directory, the functions never entered in lower/ and codegen/, and the
# opcodes instruction selection emitted.
#   coverage.sh BUILD_DIR [COUNT] [JOBS]
# Needs gcovr and glslangValidator. Run by hand: it takes minutes.
set -eu
src="$(cd "$(dirname "$0")/../../.." && pwd)"
build="$1"
count="${2:-3000}"
jobs="${3:-4}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORN_LTO=OFF \
  -DCMAKE_CXX_FLAGS="--coverage -O0" -DCMAKE_C_FLAGS="--coverage -O0" \
  -DCMAKE_EXE_LINKER_FLAGS="--coverage" -DCMAKE_SHARED_LINKER_FLAGS="--coverage" > "$build/coverage-configure.log"
ninja -C "$build" -j "$jobs" vornoc-compile > "$build/coverage-build.log"
find "$build" -name '*.gcda' -delete
tool="$build/tests/compiler/gen/vornoc-compile"
for set in base new wide; do
  python3 "$src/tests/compiler/gen/sweep.py" "$tool" --seed 1 --count "$count" --jobs "$jobs" \
    --features "$set" --opcodes "$build/opcodes-$set.txt" | tail -n 2
done
cat "$build"/opcodes-*.txt | sort -n -u > "$build/opcodes.txt"
echo "$(wc -l < "$build/opcodes.txt") opcodes: $(tr '\n' ' ' < "$build/opcodes.txt")"
gcovr -r "$src" "$build" -j "$jobs" --filter "compiler/(frontend|lower|passes|codegen)/" --json -o "$build/coverage.json"
python3 - "$build/coverage.json" <<'EOF'
import collections, json, sys
files = json.load(open(sys.argv[1]))["files"]
totals = collections.defaultdict(lambda: [0] * 6)
never = collections.defaultdict(list)
for f in files:
    part = f["file"].split("/")[1]
    t = totals[part]
    for fn in f["functions"]:
        t[0] += 1
        t[1] += fn["execution_count"] > 0
        if fn["execution_count"] == 0:
            never[part].append("%s:%d %s" % (f["file"], fn["lineno"], fn["name"].replace("(anonymous namespace)::", "")))
    for line in f["lines"]:
        if line.get("gcovr/noncode"):
            continue
        t[2] += 1
        t[3] += line["count"] > 0
        t[4] += len(line["branches"])
        t[5] += sum(b["count"] > 0 for b in line["branches"])
for part, t in sorted(totals.items()):
    print("%-8s functions %d/%d (%.1f %%), lines %d/%d (%.1f %%), branches %d/%d (%.1f %%)" %
          (part, t[1], t[0], 100.0 * t[1] / t[0], t[3], t[2], 100.0 * t[3] / t[2], t[5], t[4], 100.0 * t[5] / max(t[4], 1)))
for part in ("lower", "codegen"):
    print("never entered in %s:" % part)
    for name in never[part]:
        print("  " + name)
EOF
