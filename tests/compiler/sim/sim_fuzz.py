#!/usr/bin/env python3
"""The differential fuzzer's shaders (tests/compiler/oracle/fuzz.py, same
generator and seeds) run through vornoc-run (the IR interpreter) and
through vornoc-sim (the emitted code on the model of the core) on one core
of each family, and compared as fuzz.py compares. Prints the share of
shaders vornoc-sim runs per family, the reasons it refuses the others, and
every disagreement; exit 1 on any disagreement.

usage: sim_fuzz.py VORNOC_RUN VORNOC_SIM [--seed S] [--count N] [--cores all|first|HW,...] [--keep DIR]
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "oracle"))
from fuzz import FAMILY_CORES, Gen, agree, outputs, pick_stage  # noqa: E402



def reason(stderr):
    m = re.search(r"cannot run: (.*)", stderr)
    text = m.group(1) if m else stderr.strip().splitlines()[-1] if stderr.strip() else "?"
    return re.sub(r"\d+", "N", text) if "opcode" not in text else text


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vornoc_run")
    ap.add_argument("vornoc_sim")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--cores", default="all")
    ap.add_argument("--keep", default=None)
    args = ap.parse_args()
    cores = FAMILY_CORES if args.cores == "all" else FAMILY_CORES[:1] if args.cores == "first" else args.cores.split(",")
    start = time.time()
    work = tempfile.mkdtemp()
    ran = collections.Counter()
    refused = collections.Counter()
    tried = collections.Counter()
    bad = 0
    try:
        for i in range(args.count):
            # The same shader fuzz.py makes for this seed and number.
            g = Gen(args.seed * 1000003 + i)
            stage = pick_stage(g)
            fs, vs = os.path.join(work, "%d.%s" % (i, stage)), os.path.join(work, "%d.values" % i)
            open(fs, "w").write(g.shader(stage))
            open(vs, "w").write(g.values())
            ref = subprocess.run([args.vornoc_run, stage, fs, vs], capture_output=True, text=True, timeout=120)
            if ref.returncode != 0:
                continue
            for hw in cores:
                tried[(stage, hw)] += 1
                sim = subprocess.run([args.vornoc_sim, "--hw-id", hw, stage, fs, vs], capture_output=True, text=True,
                                     timeout=120)
                if sim.returncode == 3:
                    refused[(stage, reason(sim.stderr))] += 1
                    continue
                problem = ("vornoc-sim exit %d: %s" % (sim.returncode, sim.stderr.strip()[:300])
                           if sim.returncode else agree(outputs(sim.stdout), outputs(ref.stdout)))
                if problem:
                    bad += 1
                    print("seed %d shader %d core %s: %s" % (args.seed, i, hw, problem))
                    if args.keep:
                        os.makedirs(args.keep, exist_ok=True)
                        shutil.copy(fs, os.path.join(args.keep, "%d_%d.%s" % (args.seed, i, stage)))
                        shutil.copy(vs, os.path.join(args.keep, "%d_%d.values" % (args.seed, i)))
                else:
                    ran[(stage, hw)] += 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for stage in ("frag", "vert", "comp"):
        for hw in cores:
            if tried[(stage, hw)]:
                print("%s %s: ran %d of %d" % (stage, hw, ran[(stage, hw)], tried[(stage, hw)]))
    for (stage, why), n in refused.most_common(25):
        print("refused %s x%d: %s" % (stage, n, why))
    print("sim_fuzz: %d shaders, %d disagreements, %.1f s" % (args.count, bad, time.time() - start))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
