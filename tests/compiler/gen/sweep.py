#!/usr/bin/env python3
"""Generated-shader sweep: random valid shaders (gen_shaders.py), each first
accepted by glslangValidator, then compiled through vornoc_compile
(vornoc-compile) on the sweep's cores: one core of every family and every
core whose issue and feature sets differ from those already taken
(`vornoc-compile --cores list` names them). Every internal error, refusal,
crash or hang is a fault; a shader glslangValidator refuses is a generator
fault. Prints the count, the time and every fault; exit 1 on any.

    sweep.py VORNOC_COMPILE [--seed S] [--count N] [--jobs J] [--keep DIR] [--features base|new]
             [--opcodes FILE]

--opcodes FILE writes the set of opcodes found in the emitted code of every
compile (vornoc-compile --opcodes), one a line.
"""
import argparse
import collections
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_shaders  # noqa: E402

BATCH = 25
HANG_SECONDS = 60
# The first listed revision of each family: the revisions of a family share
# the back end's choices but for their issue and feature sets.
FAMILIES = "Vorn-K110:r0p0,Vorn-K130:r0p1,Vorn-K310:r0p0,Vorn-K340:r0p0,Vorn-K590:r0p1," \
    "Vorn-K510:r0p0,Vorn-K540:r0p1,Vorn-K570:r0p2"


def validate(path):
    r = subprocess.run(["glslangValidator", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return r.returncode == 0, r.stdout.decode(errors="replace")


def validate_all(paths):
    """{path: (accepted, log)}. One validator run for the batch: its start-up
    (the built-in tables of each stage) costs far more than a shader does.
    The run prints each file's name before that file's messages."""
    r = subprocess.run(["glslangValidator"] + paths, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode not in (0, 2):
        return {p: validate(p) for p in paths}
    logs, current = {p: [] for p in paths}, None
    for line in r.stdout.decode(errors="replace").splitlines():
        if line.strip() in logs:
            current = line.strip()
        elif current is not None:
            logs[current].append(line)
    result = {}
    for p in paths:
        lines = logs[p]
        result[p] = (not any(l.startswith("ERROR") for l in lines), "\n".join([p] + lines))
    return result


OPCODES = set()

# Under the address and undefined-behaviour sanitizers a report must end the
# compile with a status of its own: their default status, 1, is the tool's
# "some compile failed", which a batch without a FAIL line would pass.
SANITIZER_STATUS = 86


def sanitizer_env():
    env = dict(os.environ)
    for name, extra in (("ASAN_OPTIONS", "exitcode=%d" % SANITIZER_STATUS),
                        ("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1:exitcode=%d" % SANITIZER_STATUS)):
        env[name] = env[name] + ":" + extra if env.get(name) else extra
    return env


def compile_files(tool, paths, timeout, cores="sweep", opcodes=False, detail=None):
    """(status, stdout), or (None, "") on a hang; `detail`, a list, receives
    the sanitizer's summary line, if any."""
    try:
        r = subprocess.run([tool, "--cores", cores] + (["--opcodes"] if opcodes else []) + paths,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout, env=sanitizer_env())
    except subprocess.TimeoutExpired:
        return None, ""
    if detail is not None:
        err = r.stderr.decode(errors="replace").splitlines()
        detail += [l.strip() for l in err if l.startswith("SUMMARY:") or ": runtime error:" in l][:2]
    out = r.stdout.decode(errors="replace")
    for line in out.splitlines():
        if line.startswith("opcodes: "):
            OPCODES.update(int(x) for x in line.split()[2:])
    return r.returncode, out


def run_batch(tool, seeds, workdir, cores, features="base", opcodes=False):
    """Returns (shaders, generator faults, faults): faults are (seed, kind, text)."""
    written, paths, gen_faults, faults = {}, {}, [], []
    for s in seeds:
        stage, text = gen_shaders.make(s, features)
        path = os.path.join(workdir, "s%d.%s" % (s, stage))
        with open(path, "w") as f:
            f.write(text)
        written[s] = path
    verdicts = validate_all(list(written.values()))
    for s, path in written.items():
        ok, log = verdicts[path]
        if ok:
            paths[s] = path
        else:
            gen_faults.append((s, log.strip().splitlines()[1:2]))
            os.unlink(path)
    rc, out = compile_files(tool, list(paths.values()), HANG_SECONDS * len(paths), cores, opcodes)
    if rc in (0, 1):
        for line in out.splitlines():
            m = re.match(r".*/s(\d+)\.\w+ (\S+): FAIL \(\d+\) (.*)", line)
            if m:
                faults.append((int(m.group(1)), m.group(2), m.group(3)))
    else:
        # A crash or hang: find the shaders one by one.
        for s, path in paths.items():
            detail = []
            rc, out = compile_files(tool, [path], HANG_SECONDS, cores, opcodes, detail)
            if rc is None:
                faults.append((s, "-", "hang"))
            elif rc not in (0, 1):
                faults.append((s, "-", ("sanitizer: " if rc == SANITIZER_STATUS else "crash (exit %d)" % rc)
                               + " ".join(detail)))
            else:
                for line in out.splitlines():
                    m = re.match(r".* (\S+): FAIL \(\d+\) (.*)", line)
                    if m:
                        faults.append((s, m.group(1), m.group(2)))
    for p in paths.values():
        os.unlink(p)
    return len(seeds), gen_faults, faults


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--keep", help="directory for the shaders that failed")
    ap.add_argument("--cores", default="sweep",
                    help="sweep (default: vornoc-compile's sweep set), families (one core of every family: "
                    + FAMILIES + "), all, or CORE:REV,...")
    ap.add_argument("--features", default="base", choices=gen_shaders.FEATURES,
                    help="base: the generator's first pieces; new: also the later ones (see gen_shaders.py)")
    ap.add_argument("--opcodes", help="file for the set of opcodes of the emitted code")
    args = ap.parse_args()
    if args.cores == "families":
        args.cores = FAMILIES
    if not shutil.which("glslangValidator"):
        # Under CI a sweep that cannot run is a failure, not a skip.
        print("skipped: no glslangValidator")
        return 1 if os.environ.get("CI") == "true" else 77
    cores = args.cores.split(",") if ":" in args.cores else \
        subprocess.run([args.tool, "--cores", "list"], stdout=subprocess.PIPE).stdout.decode().split()
    start = time.time()
    shaders, gen_faults, faults = 0, [], []
    with tempfile.TemporaryDirectory() as work:
        seeds = list(range(args.seed, args.seed + args.count))
        batches = [seeds[i:i + BATCH] for i in range(0, len(seeds), BATCH)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for n, g, f in pool.map(lambda b: run_batch(args.tool, b, work, args.cores, args.features,
                                                        bool(args.opcodes)), batches):
                shaders += n
                gen_faults += g
                faults += f
                for s, core, text in f:
                    print("fault: seed %d %s: %s" % (s, core, text), flush=True)
                if shaders % (BATCH * 20) == 0:
                    print("progress: %d shaders in %.0f s" % (shaders, time.time() - start), flush=True)
    elapsed = time.time() - start
    print("%d shaders x %d cores (%s) in %.1f s" % (shaders, len(cores), " ".join(cores), elapsed))
    for s, log in gen_faults:
        print("generator fault: seed %d refused by glslangValidator: %s" % (s, " ".join(log)))
    by_kind = collections.defaultdict(list)
    for s, core, text in faults:
        by_kind[re.sub(r"^\d+:\d+: ", "", text)].append((s, core))
    for text, hits in sorted(by_kind.items(), key=lambda kv: -len(kv[1])):
        seeds = sorted({s for s, _ in hits})
        print("%d compiles (%d shaders, e.g. seed %s): %s" % (len(hits), len(seeds), " ".join(map(str, seeds[:5])), text))
    if args.keep and faults:
        os.makedirs(args.keep, exist_ok=True)
        for s in sorted({s for s, _, _ in faults}):
            stage, text = gen_shaders.make(s, args.features)
            with open(os.path.join(args.keep, "s%d.%s" % (s, stage)), "w") as f:
                f.write(text)
    if args.opcodes:
        with open(args.opcodes, "w") as f:
            f.write("".join("%d\n" % op for op in sorted(OPCODES)))
        print("%d opcodes in the emitted code" % len(OPCODES))
    failed_shaders = len({s for s, _, _ in faults})
    print("%d faulty shaders, %d generator faults" % (failed_shaders, len(gen_faults)))
    return 1 if faults or gen_faults else 0


if __name__ == "__main__":
    sys.exit(main())
