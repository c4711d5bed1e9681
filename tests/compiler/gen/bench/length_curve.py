#!/usr/bin/env python3
"""Compile time and peak memory against shader length (a benchmark, not a test).

Four straight-line shapes of N operations, one operation a line:
  arith   fragment shader mixing eight vec4 values by multiply-adds and a few
          min/max/dot, constants inline (register pressure without memory)
  filter  the upscaling filter of compile_bench.py: `resK += mat4(16 weights) * sample`
  tex     fragment shader summing texture samples at distinct offsets of
          four samplers, each scaled by the running sum
  ubo     vertex shader folding vec4 and mat4 members of two uniform blocks
          (indices cycle through the blocks, so loads repeat after 256)

    length_curve.py TOOL [--shapes arith,filter,tex,ubo] [--lengths 100,...,10000]
                    [--cores families|CORE:REV,...] [--cap SECONDS] [--jobs J]
    length_curve.py write SHAPE N FILE

Each compile runs alone under /usr/bin/time -v (user + system CPU seconds,
maximum resident set), in parallel over --jobs. A (shape, core) series stops
at its first compile above --cap seconds (killed at 3x --cap): the longer
lengths would only repeat it. Prints a table per shape and the log-log slope
of time and memory over the whole series and over its upper half.
"""
import argparse
import concurrent.futures
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from compile_bench import filter_shader, slope  # noqa: E402
from sweep import FAMILIES  # noqa: E402


def arith_shader(n, seed=1):
    r = random.Random(seed)
    out = ["#version 300 es", "precision highp float;", "in vec4 v0;", "in vec4 v1;", "out vec4 color;", "",
           "void main()", "{"]
    for i in range(8):
        out.append("    vec4 a%d = v%d * %.4f + vec4(%.4f);" % (i, i % 2, r.uniform(-2, 2), r.uniform(-1, 1)))
    for i in range(n):
        d, x, y = i % 8, r.randrange(8), r.randrange(8)
        k = r.randrange(10)
        c = "%.5f" % r.uniform(-1.5, 1.5)
        if k < 6:
            out.append("    a%d = a%d * a%d.%s + %s;" % (d, x, y, r.choice(["xyzw", "yzwx", "wzyx", "zxwy"]), c))
        elif k < 8:
            out.append("    a%d = min(a%d, a%d * %s);" % (d, x, y, c))
        else:
            out.append("    a%d.%s += dot(a%d, a%d);" % (d, "xyzw"[i % 4], x, y))
    out.append("    color = " + " + ".join("a%d" % i for i in range(8)) + ";")
    out.append("}")
    return "\n".join(out) + "\n"


def tex_shader(n, seed=1):
    r = random.Random(seed)
    out = ["#version 300 es", "precision highp float;"] + ["uniform sampler2D t%d;" % i for i in range(4)] + \
        ["uniform vec2 texel;", "in vec2 uv;", "out vec4 color;", "", "void main()", "{", "    vec4 acc = vec4(0.0);"]
    for i in range(n):
        out.append("    acc += texture(t%d, uv + vec2(%d.0, %d.0) * texel) * %s;"
                   % (i % 4, i % 97 - 48, i // 97 - 50, "%.4f" % r.uniform(-1, 1) if i % 3 else "acc.w"))
    out.append("    color = acc;")
    out.append("}")
    return "\n".join(out) + "\n"


def ubo_shader(n, seed=1):
    r = random.Random(seed)
    out = ["#version 300 es", "in highp vec4 pos;", "out highp vec4 v;",
           "layout(std140) uniform A { highp vec4 va[128]; highp mat4 ma[16]; };",
           "layout(std140) uniform B { highp vec4 vb[64]; highp mat4 mb[32]; highp float fb[16]; };", "",
           "void main()", "{", "    highp vec4 x = pos;", "    highp vec4 y = pos.wzyx;"]
    for i in range(n):
        k = i % 5
        if k == 0:
            out.append("    x = x * va[%d] + vb[%d];" % (i % 128, (i * 7) % 64))
        elif k == 1:
            out.append("    y = ma[%d] * x + y * fb[%d];" % (i % 16, i % 16))
        elif k == 2:
            out.append("    x += mb[%d] * y;" % (i % 32))
        elif k == 3:
            out.append("    y = max(y, va[%d].yzwx * %.4f);" % ((i * 3) % 128, r.uniform(-1, 1)))
        else:
            out.append("    x.%s += dot(y, vb[%d]);" % ("xyzw"[i % 4], i % 64))
    out.append("    gl_Position = x + y;")
    out.append("    v = x - y;")
    out.append("}")
    return "\n".join(out) + "\n"


SHAPES = {"arith": (arith_shader, "frag"), "filter": (lambda n: filter_shader(n), "frag"),
          "tex": (tex_shader, "frag"), "ubo": (ubo_shader, "vert")}


def measure(tool, path, core, cap):
    """(cpu seconds, peak MiB, status); status is "", "FAILED" or "KILLED"."""
    try:
        r = subprocess.run(["/usr/bin/time", "-v", tool, "--cores", core, path], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=3 * cap)
    except subprocess.TimeoutExpired:
        return float("inf"), float("nan"), "KILLED"
    err = r.stderr.decode(errors="replace")
    user = float(re.search(r"User time \(seconds\): ([\d.]+)", err).group(1))
    system = float(re.search(r"System time \(seconds\): ([\d.]+)", err).group(1))
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", err).group(1))
    return user + system, rss / 1024.0, "" if r.returncode == 0 else "FAILED"


def series(tool, shape, core, lengths, cap, work):
    """[(n, seconds, MiB, status)] of one shape on one core, up to the first over cap."""
    make, ext = SHAPES[shape]
    rows = []
    for n in lengths:
        path = os.path.join(work, "%s-%s-%d.%s" % (shape, core.replace(":", "_"), n, ext))
        with open(path, "w") as f:
            f.write(make(n))
        t, mem, status = measure(tool, path, core, cap)
        rows.append((n, t, mem, status))
        if t > cap:
            break
    return rows


def fit(rows):
    good = [(n, t, m) for n, t, m, s in rows if not s]
    if len(good) < 2:
        return "-"
    ns, ts, ms = [g[0] for g in good], [g[1] for g in good], [g[2] for g in good]
    text = "time %.2f mem %.2f" % (slope(ns, ts), slope(ns, ms))
    if len(good) >= 4:
        h = len(good) // 2
        text += " (upper half: time %.2f mem %.2f)" % (slope(ns[h:], ts[h:]), slope(ns[h:], ms[h:]))
    return text


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "write":
        with open(sys.argv[4], "w") as f:
            f.write(SHAPES[sys.argv[2]][0](int(sys.argv[3])))
        return 0
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("--shapes", default="arith,filter,tex,ubo")
    ap.add_argument("--lengths", default="100,200,500,1000,2000,5000,10000")
    ap.add_argument("--cores", default="families")
    ap.add_argument("--cap", type=float, default=60.0)
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args()
    cores = FAMILIES.split(",") if args.cores == "families" else args.cores.split(",")
    lengths = [int(x) for x in args.lengths.split(",")]
    shapes = args.shapes.split(",")
    with tempfile.TemporaryDirectory() as work:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            jobs = {(s, c): pool.submit(series, args.tool, s, c, lengths, args.cap, work) for s in shapes for c in cores}
            for s in shapes:
                print("== %s\n%-18s %s" % (s, "core", " ".join("%15d" % n for n in lengths)))
                for c in cores:
                    rows = jobs[(s, c)].result()
                    cells = ["%6.2fs %5.0fM%s" % (t, m, "!" if st else "") if t != float("inf") else "%15s" % st
                             for n, t, m, st in rows]
                    print("%-18s %s   %s" % (c, " ".join("%15s" % x for x in cells), fit(rows)), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
