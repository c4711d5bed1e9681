#!/usr/bin/env python3
"""Compile-time benchmark of long straight-line shaders (not a test).

The shape is an upscaling filter's: a highp fragment shader that sums lines
of `resN += mat4(16 weights) * sample;`, 64 lines per block (4 sums x 16
texture samples, fresh samples in each block). One line is one operation;
--per-line P puts P such products in each line (P lines' worth of work).

    compile_bench.py TOOL filter [--lines 64] [--cores families|CORE:REV,...]
        the filter shape's time and peak memory on each core
    compile_bench.py TOOL curve [--lengths 100,200,...] [--cores CORE:REV]
        time and peak memory against length, and the log-log slope of each
    compile_bench.py write LINES FILE [PER_LINE]
        writes the shader of LINES operations
    compile_bench.py TOOL files [FILE...] [--cores families|CORE:REV,...]
        each file's time and peak memory on each core; without FILEs the
        saved inputs of bench/ (a conformance suite's random uniform-block
        pair, whose vertex shader builds a register graph of a million edges)

TOOL is vornoc-compile. Each compile runs alone under /usr/bin/time -v: the
time is user + system CPU seconds (steadier than wall time on a busy host),
the memory the maximum resident set; --repeat N keeps the least of N runs.
"""
import argparse
import math
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sweep import FAMILIES  # noqa: E402

SUMS = 4
SAMPLES = 16


def filter_shader(lines, seed=1, per_line=1):
    r = random.Random(seed)
    out = ["#version 300 es", "precision highp float;", "uniform sampler2D layer0;", "uniform sampler2D layer1;",
           "uniform vec2 texel;", "in vec2 uv;", "out vec4 color;", "", "void main()", "{"]
    for s in range(SUMS):
        out.append("    vec4 res%d = vec4(%.6f, %.6f, %.6f, %.6f);" % ((s,) + tuple(r.uniform(-0.1, 0.1) for _ in range(4))))
    block = 0
    done = 0
    while done < lines:
        for k in range(SAMPLES):
            dx, dy = k % 4 - 1.5 + block * 0.25, k // 4 - 1.5 - block * 0.125
            out.append("    vec4 s%d_%d = max(texture(layer%d, uv + vec2(%.3f, %.3f) * texel), 0.0);"
                       % (block, k, (block + k) % 2, dx, dy))
        for i in range(min(SUMS * SAMPLES, lines - done)):
            terms = []
            for p in range(per_line):
                weights = ", ".join("%.6f" % r.uniform(-0.5, 0.5) for _ in range(16))
                terms.append("mat4(%s) * s%d_%d" % (weights, block, (i // SUMS + 5 * p) % SAMPLES))
            out.append("    res%d += %s;" % (i % SUMS, " + ".join(terms)))
        done += SUMS * SAMPLES
        block += 1
    out.append("    color = res0 + 0.5 * res1 - 0.25 * res2 + 0.125 * res3;")
    out.append("}")
    return "\n".join(out) + "\n"


def measure(tool, path, core, repeat=1):
    """(cpu seconds, peak MiB, compiled) of one compile, the least of `repeat` runs."""
    runs = [measure_once(tool, path, core) for _ in range(max(1, repeat))]
    return min(r[0] for r in runs), min(r[1] for r in runs), all(r[2] for r in runs)


def measure_once(tool, path, core):
    r = subprocess.run(["/usr/bin/time", "-v", tool, "--cores", core, path], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    err = r.stderr.decode(errors="replace")
    user = float(re.search(r"User time \(seconds\): ([\d.]+)", err).group(1))
    system = float(re.search(r"System time \(seconds\): ([\d.]+)", err).group(1))
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", err).group(1))
    return user + system, rss / 1024.0, r.returncode == 0


def slope(xs, ys):
    lx, ly = [math.log(x) for x in xs], [math.log(max(y, 1e-3)) for y in ys]
    mx, my = sum(lx) / len(lx), sum(ly) / len(ly)
    den = sum((a - mx) ** 2 for a in lx)
    return sum((a - mx) * (b - my) for a, b in zip(lx, ly)) / den if den else float("nan")


def main():
    if len(sys.argv) in (4, 5) and sys.argv[1] == "write":
        with open(sys.argv[3], "w") as f:
            f.write(filter_shader(int(sys.argv[2]), per_line=int(sys.argv[4]) if len(sys.argv) == 5 else 1))
        return 0
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("mode", choices=["filter", "curve", "files"])
    ap.add_argument("files", nargs="*")
    ap.add_argument("--lines", type=int, default=64)
    ap.add_argument("--lengths", default="100,200,500,1000,2000,5000,10000")
    ap.add_argument("--per-line", type=int, default=1)
    ap.add_argument("--repeat", type=int, default=1)
    ap.add_argument("--cores", default=None)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "filter.frag")
        if args.mode == "files":
            cores = (args.cores or "families")
            cores = FAMILIES.split(",") if cores == "families" else cores.split(",")
            bench = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bench")
            files = args.files or [os.path.join(bench, f) for f in sorted(os.listdir(bench)) if not f.endswith(".py")]
            for file in files:
                print(os.path.basename(file))
                for core in cores:
                    t, mem, ok = measure(args.tool, file, core, args.repeat)
                    print("  %-18s %8.2f s %8.1f MiB%s" % (core, t, mem, "" if ok else "  FAILED"), flush=True)
            return 0
        if args.mode == "filter":
            cores = (args.cores or "families")
            cores = FAMILIES.split(",") if cores == "families" else cores.split(",")
            with open(path, "w") as f:
                f.write(filter_shader(args.lines, per_line=args.per_line))
            print("%d lines, %d products each" % (args.lines, args.per_line))
            for core in cores:
                t, mem, ok = measure(args.tool, path, core, args.repeat)
                print("%-18s %8.2f s %8.1f MiB%s" % (core, t, mem, "" if ok else "  FAILED"), flush=True)
            return 0
        core = args.cores or FAMILIES.split(",")[0]
        lengths = [int(x) for x in args.lengths.split(",")]
        times, mems = [], []
        print("%s\n%8s %10s %10s" % (core, "lines", "seconds", "MiB"))
        for n in lengths:
            with open(path, "w") as f:
                f.write(filter_shader(n, per_line=args.per_line))
            t, mem, ok = measure(args.tool, path, core, args.repeat)
            times.append(t)
            mems.append(mem)
            print("%8d %10.2f %10.1f%s" % (n, t, mem, "" if ok else "  FAILED"), flush=True)
        print("log-log slope: time %.2f, memory %.2f (over all lengths)" % (slope(lengths, times), slope(lengths, mems)))
        if len(lengths) >= 4:
            half = len(lengths) // 2
            print("upper half: time %.2f, memory %.2f" % (slope(lengths[half:], times[half:]),
                                                         slope(lengths[half:], mems[half:])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
