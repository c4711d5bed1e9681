#!/usr/bin/env python3
"""Generated shaders run through vornoc-run (the IR interpreter) and
through vornoc-sim (the emitted code on the model of the core) on one core
of each family, and compared as fuzz.py compares. The shaders are the
differential fuzzer's (tests/compiler/oracle/fuzz.py, same generator and
seeds), or with --gen new the compile sweep's generator with its newer
pieces (vertex, fragment and compute shaders; the other stages are
skipped). Prints per stage and family the share of shaders vornoc-sim runs
(of those it was given and of those the IR interpreter runs), the reasons
it refuses the others, and every disagreement; exit 1 on any disagreement.
With --gen new a shader whose highp twin agrees is counted apart, as
differing at reduced precision only (never one discarded on one side only), and each 2D image a compute shader
declares is bound to an image of 2x2 texels. A gl_FragDepth the IR
interpreter computes as NaN is not compared, nor a float output's NaN
against 0 or -1 where the IR, on its own core or lowered for the model's,
says a clamp met a NaN (fuzz.model_differs).

usage: sim_fuzz.py VORNOC_RUN VORNOC_SIM [--seed S] [--count N] [--gen fuzz|new] [--jobs J]
                   [--cores all|first|HW,...] [--keep DIR]
"""
import argparse
import collections
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "oracle"))
from fuzz import FAMILY_CORES, discard_differs, highp_twin, model_differs, outputs, reduced_precision, \
    write_case  # noqa: E402


def reason(stderr):
    m = re.search(r"cannot run: (.*)", stderr)
    text = m.group(1) if m else stderr.strip().splitlines()[-1] if stderr.strip() else "?"
    return re.sub(r"\d+", "N", text) if "opcode" not in text else text


IMAGE_DECL = re.compile(r"layout\((rgba32f|r32f|rgba32i|r32i|rgba32ui|r32ui), binding = (\d+)\)[^;]*\b[iu]?image2D\s+\w+\s*;")


def with_images(text, values, seed):
    """VALUES with a 2x2 image bound to each 2D image unit the shader
    declares in a format the runners take, in every invocation: the driver
    runner binds no image, so fuzz.py's VALUES give none, but both of this
    comparison's runners do."""
    r = random.Random(seed)
    lines = ""
    for fmt, unit in IMAGE_DECL.findall(text):
        channels = 1 if fmt.startswith("r32") else 4
        kind = fmt[len("rgba32" if channels == 4 else "r32"):]
        words = [("%g" % (r.randint(-12, 12) / 4.0)) if kind == "f" else str(r.randint(-20, 20) if kind == "i" else
                                                                         r.randint(0, 40)) for _ in range(4 * channels)]
        lines += "image %s %s 2 2 %s\n" % (unit, fmt, " ".join(words))
    return values.replace("---\n", lines + "---\n") if lines else values


def twin_agrees(args, hw, stage, fs, vs):
    """Whether the shader's highp twin runs alike on the IR interpreter and
    on the model of core hw. A shader at lowp or mediump leaves each core's
    lowering its own roundings (the IR interpreter runs another core's), and
    a mod or a cancellation makes a few half ulps of them large: when the
    twin agrees, that latitude is what differs (as fuzz.py judges against
    the driver)."""
    twin = fs + ".highp." + stage
    open(twin, "w").write(highp_twin(open(fs).read()))
    try:
        ref = subprocess.run([args.vornoc_run, stage, twin, vs], capture_output=True, text=True, timeout=300)
        sim = subprocess.run([args.vornoc_sim, "--hw-id", hw, stage, twin, vs], capture_output=True, text=True,
                             timeout=300)
        if ref.returncode or sim.returncode:
            return False
        return model_differs(args.vornoc_run, hw, stage, twin, vs, ref.stdout, sim.stdout, 1e-3) == ""
    finally:
        os.remove(twin)


def one(args, cores, work, i):
    """The records of shader i: (stage, hw, what, detail) with what one of
    ran, agree, refused, bad; None for a stage not run."""
    made = write_case(args, work, i)
    if not made:
        return None
    stage, text, fs, vs = made
    if args.gen == "new" and stage == "comp":
        with open(vs) as f:
            values = with_images(text, f.read(), args.seed * 1000003 + i)
        with open(vs, "w") as f:
            f.write(values)
    # Shaders given textures in VALUES are also counted apart.
    with open(vs) as f:
        records = [(stage, "tex", "reads", "")] if re.search(r"^texture ", f.read(), re.M) else []
    try:
        ref = subprocess.run([args.vornoc_run, stage, fs, vs], capture_output=True, text=True, timeout=300)
        records.append((stage, "ir", "ran" if ref.returncode == 0 else "refused", reason(ref.stderr)))
        for hw in cores:
            sim = subprocess.run([args.vornoc_sim, "--hw-id", hw, stage, fs, vs], capture_output=True, text=True,
                                 timeout=300)
            if sim.returncode == 3:
                records.append((stage, hw, "refused", reason(sim.stderr)))
                continue
            if sim.returncode == 1 and ref.returncode == 1:
                records.append((stage, hw, "rejected", ""))
                continue
            if sim.returncode:
                problem = "vornoc-sim exit %d: %s" % (sim.returncode, sim.stderr.strip()[:300])
            elif ref.returncode == 0:
                problem = model_differs(args.vornoc_run, hw, stage, fs, vs, ref.stdout, sim.stdout,
                                        reduced_precision(text) if args.gen == "new" else 1e-3)
            else:
                records.append((stage, hw, "ran", ""))
                continue
            if problem and args.gen == "new" and sim.returncode == 0 and \
                    not discard_differs(outputs(sim.stdout), outputs(ref.stdout)) and twin_agrees(args, hw, stage, fs, vs):
                records.append((stage, hw, "precision", ""))
                continue
            if problem:
                records.append((stage, hw, "bad", "seed %d shader %d core %s: %s" % (args.seed, i, hw, problem)))
                if args.keep:
                    os.makedirs(args.keep, exist_ok=True)
                    shutil.copy(fs, os.path.join(args.keep, "%d_%d.%s" % (args.seed, i, stage)))
                    shutil.copy(vs, os.path.join(args.keep, "%d_%d.values" % (args.seed, i)))
            else:
                records.append((stage, hw, "agree", ""))
    except subprocess.TimeoutExpired as e:
        records.append((stage, "ir", "bad", "seed %d shader %d: timed out: %s" % (args.seed, i, " ".join(e.cmd[:3]))))
    finally:
        os.remove(fs)
        os.remove(vs)
    return records


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vornoc_run")
    ap.add_argument("vornoc_sim")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--gen", choices=("fuzz", "new"), default="fuzz")
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--cores", default="all")
    ap.add_argument("--keep", default=None)
    args = ap.parse_args()
    cores = FAMILY_CORES if args.cores == "all" else FAMILY_CORES[:1] if args.cores == "first" else args.cores.split(",")
    start = time.time()
    work = tempfile.mkdtemp()
    tally = collections.Counter()
    refused = collections.Counter()
    refused_on = collections.defaultdict(collections.Counter)  # (stage, reason) -> core -> shaders
    bad = 0
    skipped = 0
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for records in pool.map(lambda i: one(args, cores, work, i), range(args.count)):
                if records is None:
                    skipped += 1
                    continue
                ir_ran = any(hw == "ir" and what == "ran" for _, hw, what, _ in records)
                if any(hw == "tex" for _, hw, _, _ in records):
                    records = [r for r in records if r[1] != "tex"]
                    records += [(stage + " textures", hw, what, "") for stage, hw, what, _ in records]
                for stage, hw, what, detail in records:
                    tally[(stage, hw, what)] += 1
                    if hw != "ir":
                        tally[(stage, hw, "given")] += 1
                        if ir_ran:
                            tally[(stage, hw, "given_ir")] += 1
                    if what == "refused" and hw != "ir" and ir_ran:
                        tally[(stage, hw, "refused_ir")] += 1
                    if what == "refused" and not stage.endswith(" textures"):
                        refused[(stage, hw if hw == "ir" else "sim", detail)] += 1
                        if hw != "ir":
                            refused_on[(stage, detail)][hw] += 1
                    if what == "bad" and not stage.endswith(" textures"):
                        bad += 1
                        print(detail, flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for stage in ("frag", "vert", "comp", "frag textures", "vert textures"):
        given_ir = sum(tally[(stage, "ir", w)] for w in ("ran", "refused", "bad"))
        if given_ir:
            print("%s ir: ran %d of %d" % (stage, tally[(stage, "ir", "ran")], given_ir))
        for hw in cores:
            given = tally[(stage, hw, "given")] - tally[(stage, hw, "rejected")]
            if given:
                ran = tally[(stage, hw, "ran")] + tally[(stage, hw, "agree")] + tally[(stage, hw, "precision")]
                print("%s %s: ran %d of %d (%.1f %%); of the %d the IR runs, %d agree, %d differ at reduced "
                      "precision only, %d refused" %
                      (stage, hw, ran, given, 100.0 * ran / given, tally[(stage, hw, "given_ir")],
                       tally[(stage, hw, "agree")], tally[(stage, hw, "precision")], tally[(stage, hw, "refused_ir")]))
    for (stage, who, why), n in refused.most_common(40):
        cores_text = ""
        if who == "sim":
            cores_text = " (%s)" % ", ".join("%s x%d" % kv for kv in sorted(refused_on[(stage, why)].items()))
        print("refused by %s, %s x%d: %s%s" % (who, stage, n, why, cores_text))
    print("sim_fuzz: %d shaders (%d of stages not run), %d disagreements, %.1f s" %
          (args.count, skipped, bad, time.time() - start))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
