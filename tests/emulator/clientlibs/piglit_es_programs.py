#!/usr/bin/env python3
"""Runs piglit's OpenGL ES tests through the package's client libraries and
compares each result with the list kept beside this script.

  piglit_es_programs.py LIBDIRS [--write] [--list FILE] [--jobs N] [--only TEXT]

LIBDIRS: the LD_LIBRARY_PATH that gives the package's libEGL.so.1 and
libGLESv2.so.2 (first directory) and the emulator library, e.g.
build/clientlibs/lib:build/emulator.

The tests are every ES program of piglit's opengl profile (with the arguments
the profile gives) and every ES shader test of its shader profile
(shader_runner_gles2/3 over the .shader_test file). Each run is checked to
have loaded the package's libEGL.so.1, libGLESv2.so.2 and the emulator
library, never the system's.

A result worse than the list's (pass > skip or fail > crash, timeout or no
result) fails; any other change is reported, and the list should then be
refreshed: after a change that moves results, rewrite the list with
--write (needs an X display, e.g. under xvfb-run) and commit it:

  ninja -C build vorn_client_EGL vorn_client_GLESv2 VornEmulator
  xvfb-run -a tests/emulator/clientlibs/piglit_es_programs.py \\
      build/clientlibs/lib:build/emulator --write

Exit status: 0 no regression, 1 regressions or wrong libraries, 77 when
piglit or a display is missing (ctest counts that as skipped, or as a
failure when configured with CI=true).
"""
import argparse
import ast
import concurrent.futures
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PIGLIT = os.environ.get("PIGLIT_ROOT", "/usr/lib/x86_64-linux-gnu/piglit")
LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "piglit_es_expected.txt")
TIMEOUT = 120  # per program; generous, since CI runs it beside the other tests
# A regression: a pass lost, or a program that crashes, hangs or reports
# nothing where it did not. Moves between skip and fail are only reported:
# some programs go one way or the other from run to run while the entry
# points they need are missing.
RANK = {"pass": 2, "skip": 1, "warn": 1, "fail": 1, "crash": 0, "timeout": 0, "noresult": 0}
CLIENT_LIBRARIES = ("libEGL.so.1", "libGLESv2.so.2")
EMULATOR_LIBRARY = "libVornEmulator.so"


def profile_tests():
    """(name, command) of every ES test of the two profiles, commands with
    the piglit paths made absolute."""
    tests = []
    for profile, wanted in (("opengl.xml.gz", re.compile(r"_gles[23]$")),
                            ("shader.xml.gz", re.compile(r"^shader_runner_gles[23]$"))):
        root = ET.parse(gzip.open(os.path.join(PIGLIT, "tests", profile))).getroot()
        for test in root:
            options = {o.get("name"): o.get("value") for o in test}
            if "command" not in options:
                continue
            command = ast.literal_eval(options["command"])
            if not wanted.search(command[0]) or command[0] == "glslparsertest_gles2":
                continue
            args = []
            for arg in command[1:]:
                if arg.startswith(("tests/", "generated_tests/")):
                    arg = os.path.join(PIGLIT, arg)
                elif arg.startswith("spec/"):
                    arg = os.path.join(PIGLIT, "tests", arg)
                args.append(arg)
            # The profiles name generated tests that the package does not ship.
            if any(a.startswith(PIGLIT) and not os.path.exists(a) for a in args):
                continue
            tests.append((test.get("name"), [os.path.join(PIGLIT, "bin", command[0])] + args))
    return sorted(tests)


def loaded_libraries(debug_dir):
    paths = set()
    for name in os.listdir(debug_dir):
        with open(os.path.join(debug_dir, name), errors="replace") as log:
            for line in log:
                m = re.search(r"calling init: (\S+)", line)
                if m:
                    paths.add(m.group(1))
    return paths


def note_for(result, output):
    """Why a test did not pass: for a failure the entry points it found
    missing, else (and for a skip) piglit's last words before the result."""
    missing = []
    for name in re.findall(r"Function \[(\w+)\] is not available yet", output):
        if name not in missing:
            missing.append(name)
    if missing and result != "skip":
        return "missing " + " ".join(missing[:4]) + (" ..." if len(missing) > 4 else "")
    lines = [l.strip() for l in output.splitlines()
             if l.strip() and "PIGLIT:" not in l and not l.startswith(("GL ", "FATAL", "ERROR"))]
    return lines[-1][:120] if lines else ""


def run_one(test, libdirs, package_dir):
    name, command = test
    debug_dir = tempfile.mkdtemp(prefix="piglit-ld-")
    # PIGLIT_SOURCE_DIR: where programs find their data files (textures).
    env = dict(os.environ, LD_LIBRARY_PATH=libdirs, PIGLIT_PLATFORM="x11_egl", PIGLIT_SOURCE_DIR=PIGLIT,
               LD_DEBUG="files", LD_DEBUG_OUTPUT=os.path.join(debug_dir, "ld"),
               VORN_EMULATOR_APP_VERBOSITY="ERROR")
    try:
        proc = subprocess.run(command + ["-auto", "-fbo"], env=env, cwd=os.path.join(PIGLIT, "tests"),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)
        output = proc.stdout.decode(errors="replace")
        results = re.findall(r'"result": *"([a-z]+)"', output)
        if proc.returncode < 0 or proc.returncode > 128:
            result = "crash"
        elif results:
            result = results[-1]
        else:
            result = "noresult"
    except subprocess.TimeoutExpired as e:
        output = (e.stdout or b"").decode(errors="replace")
        result = "timeout"
    libraries = loaded_libraries(debug_dir)
    shutil.rmtree(debug_dir, ignore_errors=True)
    wrong = [p for p in libraries if os.path.basename(p) in CLIENT_LIBRARIES
             and os.path.dirname(os.path.realpath(p)) != package_dir]
    has_emulator = any(os.path.basename(p).startswith(EMULATOR_LIBRARY) for p in libraries)
    has_clients = all(any(os.path.basename(p) == c for p in libraries) for c in CLIENT_LIBRARIES)
    problem = None
    if wrong:
        problem = "loaded " + ", ".join(sorted(wrong))
    elif result not in ("crash", "noresult", "timeout") and not (has_emulator and has_clients):
        problem = "did not load the package's libraries"
    return name, result, note_for(result, output) if result != "pass" else "", problem


def read_list(path):
    expected = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                if line.startswith("#") or not line.strip():
                    continue
                fields = line.rstrip("\n").split("\t")
                expected[fields[0]] = fields[1]
    return expected


def write_list(path, rows):
    with open(path, "w") as f:
        f.write("# piglit's OpenGL ES tests through the package's libraries: name, result, why not a pass.\n"
                "# Written by tests/emulator/clientlibs/piglit_es_programs.py --write (see its help).\n")
        for name, result, note, _ in rows:
            f.write("%s\t%s\t%s\n" % (name, result, note) if note else "%s\t%s\n" % (name, result))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("libdirs")
    parser.add_argument("--write", action="store_true", help="rewrite the list with this run's results")
    parser.add_argument("--list", default=LIST)
    parser.add_argument("--jobs", type=int, default=max(2, (os.cpu_count() or 2) // 2))
    parser.add_argument("--only", default="", help="only tests whose name contains this")
    args = parser.parse_args()

    if not os.path.isdir(os.path.join(PIGLIT, "bin")):
        print("piglit is not installed (no %s/bin; PIGLIT_ROOT names another tree)" % PIGLIT)
        return 77
    if not os.environ.get("DISPLAY"):
        print("no X display")
        return 77
    # The runs start in piglit's tree: relative directories would point nowhere.
    libdirs = ":".join(os.path.abspath(d) for d in args.libdirs.split(":") if d)
    package_dir = os.path.realpath(libdirs.split(":")[0])
    tests = [t for t in profile_tests() if args.only in t[0]]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        rows = sorted(pool.map(lambda t: run_one(t, libdirs, package_dir), tests))

    failures = [("%s: %s" % (name, problem)) for name, _, _, problem in rows if problem]
    if args.write:
        write_list(args.list, rows)
        print("wrote %d results to %s" % (len(rows), args.list))
    else:
        expected = read_list(args.list)
        for name, result, note, _ in rows:
            want = expected.get(name)
            if want is None:
                print("new test %s: %s (add it to the list)" % (name, result))
            elif RANK.get(result, 0) < RANK.get(want, 0):
                failures.append("%s: %s, the list says %s %s" % (name, result, want, note))
            elif result != want:
                print("changed %s: %s, the list says %s: refresh the list" % (name, result, want))
        if not args.only:
            for name in sorted(set(expected) - {r[0] for r in rows}):
                failures.append("%s: in the list but no longer run" % name)
    counts = {}
    for _, result, _, _ in rows:
        counts[result] = counts.get(result, 0) + 1
    print("%d tests: %s" % (len(rows), ", ".join("%d %s" % (n, r) for r, n in sorted(counts.items()))))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
