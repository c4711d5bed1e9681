#!/usr/bin/env python3
"""The slowest and largest compiles of a shader corpus, per core (a benchmark,
not a test).

    corpus_max.py TOOL [--piglit] [--sweep N] [--seed S] [--cores families|CORE:REV,...]
                  [--jobs J] [--top K]

The shaders are compare_builds.py's: piglit's GLSL ES shaders and the
generator's seeds S.. S+N-1. Each compile runs alone under /usr/bin/time -v
(user + system CPU seconds, maximum resident set). Prints, per core, the
maximum time and memory over each of the two sets with the shaders that
reach them, then the K slowest compiles overall.
"""
import argparse
import concurrent.futures
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from compare_builds import piglit_shaders, sweep_shaders  # noqa: E402
from compile_bench import measure_once  # noqa: E402
from sweep import FAMILIES  # noqa: E402


def measure(tool, path, core):
    seconds, mib, _ = measure_once(tool, path, core)
    return seconds, mib


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("--piglit", action="store_true")
    ap.add_argument("--sweep", type=int, default=0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--features", default="wide")
    ap.add_argument("--cores", default="families")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--top", type=int, default=10)
    args = ap.parse_args()
    cores = FAMILIES.split(",") if args.cores == "families" else args.cores.split(",")
    with tempfile.TemporaryDirectory() as work:
        files = piglit_shaders(work) if args.piglit else []
        if args.sweep:
            files += sweep_shaders(work, args.seed, args.sweep, args.features)
        runs = [(f, c) for f in files for c in cores]
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(lambda fc: measure(args.tool, fc[0], fc[1]), runs))
        print("%d shaders x %d cores" % (len(files), len(cores)))
        # compare_builds names piglit's shaders p..., the generator's s...
        for group, prefix in (("piglit", "p"), ("sweep", "s")):
            chosen = [(f, c, r) for (f, c), r in zip(runs, results) if os.path.basename(f).startswith(prefix)]
            if not chosen:
                continue
            print("%s: %d shaders" % (group, len(chosen) // len(cores)))
            print("  %-18s %9s %-16s %9s %-16s" % ("core", "max s", "shader", "max MiB", "shader"))
            for c in cores:
                rows = [(r, f) for f, cc, r in chosen if cc == c]
                t = max(rows, key=lambda x: x[0][0])
                m = max(rows, key=lambda x: x[0][1])
                print("  %-18s %9.2f %-16s %9.1f %-16s" % (c, t[0][0], os.path.basename(t[1]), m[0][1],
                                                         os.path.basename(m[1])))
        slowest = sorted(zip(runs, results), key=lambda x: -x[1][0])[:args.top]
        print("slowest:")
        for (f, c), (t, m) in slowest:
            print("  %-16s %-18s %7.2f s %7.1f MiB" % (os.path.basename(f), c, t, m))
    return 0


if __name__ == "__main__":
    sys.exit(main())
