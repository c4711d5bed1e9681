#!/usr/bin/env python3
"""Runs piglit's OpenGL ES tests through the package's client libraries and
through the native ES driver, and checks the package's results against the
to-do list kept beside this script.

  piglit_es_programs.py LIBDIRS --shim SHIM [--write] [--list FILE] [--jobs N]
                        [--only TEXT] [--timeout SECONDS]

LIBDIRS: the LD_LIBRARY_PATH that gives the package's libEGL.so.1 and
libGLESv2.so.2 (first directory) and the emulator library, e.g.
build/clientlibs/lib:build/emulator. SHIM: the preloaded library that
answers glGetIntegerv(GL_MAX_CLIP_PLANES) for both runs (piglit's ES shader
runner asks it without looking for the clip-distance extension).

The tests are every ES program of piglit's opengl profile (with the arguments
the profile gives) and every ES shader test of its shader profile
(shader_runner_gles2/3 over the .shader_test file). Every test runs twice in
the same invocation: natively (the system's libEGL and libGLESv2) and through
the package, each run checked to have loaded the right libraries.

The list has one line per test: name, the package's result, and for a test
that is not a pass through the package, why:
  - "rule: ..." a difference the package makes on purpose;
  - "pending: ..." a fault still to fix;
  - anything else only where the native driver does not pass either.
The check fails for a test missing from the list (a new test) or listed but
no longer run, for a package result other than the list's where the native
driver passes or the list says pass, for a native pass whose line is not a
pass and says neither "rule:" nor "pending:", and for a listed difference
that passes now (its line must become a pass). Results of tests that fail
natively as well are only reported when they change.

After a change that moves results, rewrite the list with --write (an X
display is needed, e.g. under xvfb-run), which keeps the existing notes, then
give each new native pass that the package misses its "rule:" or "pending:":

  ninja -C build vorn_client_EGL vorn_client_GLESv2 VornEmulator piglit_clip_planes_shim
  VORN_EMULATOR_COMPILER_MANAGER_PATH=build/real-compiler-manager xvfb-run -a \\
      tests/emulator/clientlibs/piglit_es_programs.py build/clientlibs/lib:build/emulator \\
      --shim build/tests/emulator/clientlibs/libpiglit_clip_planes_shim.so --write

Without DISPLAY the script starts its own Xvfb. Exit status: 0 the list
holds, 1 it does not or a run loaded the wrong libraries, 77 when piglit or
a display is missing (ctest counts that as skipped, or as a failure when
configured with CI=true).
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
CLIENT_LIBRARIES = ("libEGL.so.1", "libGLESv2.so.2")
EMULATOR_LIBRARY = "libVornEmulator.so"
EXPLAINED = ("rule:", "pending:")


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


def last_words(output):
    """piglit's last words before the result: why a test did not pass."""
    lines = [l.strip() for l in output.splitlines()
             if l.strip() and "PIGLIT:" not in l and not l.startswith(("GL ", "FATAL", "ERROR"))]
    return lines[-1][:120] if lines else ""


def run_one(command, env, timeout):
    """(result, output, loaded libraries) of one run."""
    debug_dir = tempfile.mkdtemp(prefix="piglit-ld-")
    env = dict(env, LD_DEBUG="files", LD_DEBUG_OUTPUT=os.path.join(debug_dir, "ld"))
    try:
        proc = subprocess.run(command + ["-auto", "-fbo"], env=env, cwd=os.path.join(PIGLIT, "tests"),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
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
    return result, output, libraries


def run_both(test, libdirs, package_dir, shim, timeout):
    """name, package result, package note, native result, problem."""
    name, command = test
    # PIGLIT_SOURCE_DIR: where programs find their data files (textures).
    base = dict(os.environ, PIGLIT_PLATFORM="x11_egl", PIGLIT_SOURCE_DIR=PIGLIT, LD_PRELOAD=shim)
    base.pop("LD_LIBRARY_PATH", None)
    native, _, native_libraries = run_one(command, base, timeout)
    package, output, libraries = run_one(
        command, dict(base, LD_LIBRARY_PATH=libdirs, VORN_EMULATOR_APP_VERBOSITY="ERROR"), timeout)

    problems = []
    if any(os.path.basename(p).startswith(EMULATOR_LIBRARY) for p in native_libraries):
        problems.append("the native run loaded the emulator library")
    wrong = [p for p in libraries if os.path.basename(p) in CLIENT_LIBRARIES
             and os.path.dirname(os.path.realpath(p)) != package_dir]
    has_emulator = any(os.path.basename(p).startswith(EMULATOR_LIBRARY) for p in libraries)
    has_clients = all(any(os.path.basename(p) == c for p in libraries) for c in CLIENT_LIBRARIES)
    if wrong:
        problems.append("loaded " + ", ".join(sorted(wrong)))
    elif package == "pass" and not (has_emulator and has_clients):
        problems.append("did not load the package's libraries")
    if not any(os.path.realpath(p) == os.path.realpath(shim) for p in native_libraries | libraries):
        problems.append("the clip-planes shim was not preloaded")
    note = last_words(output) if package != "pass" else ""
    return name, package, note, native, "; ".join(problems)


def read_list(path):
    """name -> (result, note)."""
    expected = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                if line.startswith("#") or not line.strip():
                    continue
                fields = line.rstrip("\n").split("\t")
                expected[fields[0]] = (fields[1], fields[2] if len(fields) > 2 else "")
    return expected


def write_list(path, rows, expected):
    with open(path, "w") as f:
        f.write("# piglit's OpenGL ES tests through the package: name, result, and for a test that is not a\n"
                "# pass why. Where the native driver passes, that is \"rule: ...\" (on purpose) or\n"
                "# \"pending: ...\" (to fix). Checked and rewritten by piglit_es_programs.py (see its help).\n")
        for name, result, note, native, _ in rows:
            kept = expected.get(name, ("", ""))
            if result == "pass":
                f.write("%s\tpass\n" % name)
                continue
            if kept[1].startswith(EXPLAINED):
                note = kept[1]
            elif native != "pass":
                note = "native %s; %s" % (native, note) if note else "native %s" % native
            else:
                note = "unexplained: " + note
            f.write("%s\t%s\t%s\n" % (name, result, note))


def check(rows, expected, only):
    failures, changes = [], []
    for name, result, note, native, problem in rows:
        if problem:
            failures.append("%s: %s" % (name, problem))
        if name not in expected:
            failures.append("%s: a new test (%s, natively %s): add it to the list" % (name, result, native))
            continue
        want, why = expected[name]
        explained = why.startswith(EXPLAINED)
        if native == "pass" and want != "pass" and not explained:
            failures.append("%s: passes natively; its line must be a pass or say rule: or pending:" % name)
        if result == "pass" and want != "pass":
            failures.append("%s: passes now (the list says %s %s): make its line a pass" % (name, want, why))
        elif result != want:
            line = "%s: %s (%s), natively %s; the list says %s %s" % (name, result, note, native, want, why)
            if native == "pass" or want == "pass" or explained:
                failures.append(line)
            else:
                changes.append(line)
    if not only:
        for name in sorted(set(expected) - {r[0] for r in rows}):
            failures.append("%s: in the list but no longer run" % name)
    return failures, changes


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("libdirs")
    parser.add_argument("--shim", required=True, help="the preloaded clip-planes library")
    parser.add_argument("--write", action="store_true", help="rewrite the list with this run's results")
    parser.add_argument("--list", default=LIST)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--timeout", type=int, default=60, help="seconds per run of one test")
    parser.add_argument("--only", default="", help="only tests whose name contains this")
    args = parser.parse_args()

    if not os.path.isdir(os.path.join(PIGLIT, "bin")):
        print("piglit is not installed (no %s/bin; PIGLIT_ROOT names another tree)" % PIGLIT)
        return 77
    xvfb = None
    if not os.environ.get("DISPLAY") and shutil.which("Xvfb"):
        # A private server, as the project's other display tests start one.
        read_end, write_end = os.pipe()
        # No reset between clients: a test starting as another ends would
        # race the server's restart.
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if number:
            os.environ["DISPLAY"] = ":" + number
    if not os.environ.get("DISPLAY"):
        print("no X display")
        return 77
    try:
        return check_and_report(args)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


def check_and_report(args):
    shim = os.path.abspath(args.shim)
    # The runs start in piglit's tree: relative directories would point nowhere.
    libdirs = ":".join(os.path.abspath(d) for d in args.libdirs.split(":") if d)
    package_dir = os.path.realpath(libdirs.split(":")[0])
    tests = [t for t in profile_tests() if args.only in t[0]]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        rows = sorted(pool.map(lambda t: run_both(t, libdirs, package_dir, shim, args.timeout), tests))

    expected = read_list(args.list)
    if args.write:
        write_list(args.list, rows, expected)
        print("wrote %d results to %s" % (len(rows), args.list))
        expected = read_list(args.list)
    failures, changes = check(rows, expected, args.only)
    for kind, index in (("package", 1), ("native", 3)):
        counts = {}
        for row in rows:
            counts[row[index]] = counts.get(row[index], 0) + 1
        print("%d tests, %s: %s" % (len(rows), kind, ", ".join("%d %s" % (n, r) for r, n in sorted(counts.items()))))
    for change in changes:
        print("changed " + change)
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
