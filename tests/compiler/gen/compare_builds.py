#!/usr/bin/env python3
"""Byte-for-byte comparison of two vornoc-compile builds' binaries (not a
test): for a change meant to leave the emitted code as it was.

    compare_builds.py OLD_TOOL NEW_TOOL [--cores all|sweep|CORE:REV,...] [--jobs J]
        [--piglit] [--sweep N] [--features wide] [--seed S] [FILE...]

The shaders: the FILEs; with --piglit the ES shaders of piglit's tests (the
standalone files of the GLSL ES directories and the shader sections of the
shader_test files requiring GLSL ES); with --sweep N the generator's shaders
of seeds S.. S+N-1 (gen_shaders.py). Both tools compile every shader on every
core with --out; a binary only one build wrote, or two that differ, is a
difference. Prints the counts and the first differences; exit 1 on any.
"""
import argparse
import concurrent.futures
import filecmp
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_shaders  # noqa: E402

PIGLIT_ROOTS = ["/usr/lib/x86_64-linux-gnu/piglit/tests/spec", "/usr/lib/x86_64-linux-gnu/piglit/generated_tests/spec",
                "/usr/share/piglit/tests/spec"]
STAGES = {"vertex shader": "vert", "fragment shader": "frag", "compute shader": "comp", "geometry shader": "geom",
          "tessellation control shader": "tesc", "tessellation evaluation shader": "tese"}
BATCH = 40


def piglit_shaders(out_dir):
    paths = []
    seen = set()
    for root in PIGLIT_ROOTS:
        if not os.path.isdir(root):
            continue
        for d, _, files in os.walk(root):
            for f in sorted(files):
                path = os.path.join(d, f)
                ext = f.rsplit(".", 1)[-1]
                try:
                    text = open(path, errors="replace").read()
                except OSError:
                    continue
                shaders = []
                if ext in ("vert", "frag", "comp", "geom", "tesc", "tese"):
                    if re.search(r"^\s*#\s*version\s+(100|300 es|310 es|320 es)\b", text, re.M):
                        shaders.append((ext, text))
                elif ext == "shader_test" and re.search(r"GLSL ES >=", text):
                    name = None
                    parts = {}
                    for line in text.splitlines(True):
                        m = re.match(r"^\[(.*)\]\s*$", line)
                        if m:
                            name = m.group(1).strip()
                            parts.setdefault(name, "")
                        elif name is not None:
                            parts[name] += line
                    shaders += [(STAGES[n], body) for n, body in parts.items() if n in STAGES]
                for stage, body in shaders:
                    if body in seen:
                        continue
                    seen.add(body)
                    p = os.path.join(out_dir, "p%05d.%s" % (len(paths), stage))
                    open(p, "w").write(body)
                    paths.append(p)
    return paths


def sweep_shaders(out_dir, seed, count, features):
    paths = []
    for s in range(seed, seed + count):
        stage, text = gen_shaders.make(s, features)
        p = os.path.join(out_dir, "s%d.%s" % (s, stage))
        open(p, "w").write(text)
        paths.append(p)
    return paths


def compile_batch(tool, cores, files, out_dir):
    subprocess.run([tool, "--cores", cores, "--out", out_dir] + files, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=3600)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("files", nargs="*")
    ap.add_argument("--cores", default="all")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--piglit", action="store_true")
    ap.add_argument("--sweep", type=int, default=0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--features", default="wide", choices=gen_shaders.FEATURES)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "src")
        os.makedirs(src)
        files = list(args.files)
        if args.piglit:
            files += piglit_shaders(src)
        if args.sweep:
            files += sweep_shaders(src, args.seed, args.sweep, args.features)
        outs = {}
        for name, tool in (("old", args.old), ("new", args.new)):
            outs[name] = os.path.join(work, name)
            os.makedirs(outs[name])
            batches = [files[i:i + BATCH] for i in range(0, len(files), BATCH)]
            with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
                list(pool.map(lambda b: compile_batch(tool, args.cores, b, outs[name]), batches))
        old, new = set(os.listdir(outs["old"])), set(os.listdir(outs["new"]))
        differences = sorted(old ^ new)
        same = 0
        for f in sorted(old & new):
            if filecmp.cmp(os.path.join(outs["old"], f), os.path.join(outs["new"], f), shallow=False):
                same += 1
            else:
                differences.append(f)
        print("%d shaders, %d binaries compared, %d identical, %d differences" % (len(files), len(old | new), same,
                                                                                    len(differences)))
        for f in differences[:20]:
            print("difference: " + f)
        return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
