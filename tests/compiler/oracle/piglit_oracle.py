#!/usr/bin/env python3
"""The offline compiler's code against piglit's expectations: every ES
shader test whose fragment colour is fixed by its [test] section (uniform
settings, one draw over the whole window, one probed colour) runs through
vornoc-run, after the lowering and after each pass pipeline, and must give
the probed colour within piglit's tolerance. Tests the oracle cannot run are
listed with their reason in piglit_oracle_skips.txt; the list must match.

With --sim VORNOC_SIM, every test that vornoc-run runs also runs as the
code emitted for one core of each family (--sim-cores HW,... for others)
on the model of the core, against the same probes; what the model cannot
run is counted by reason, not failed, but fewer than --sim-min N runs that
agree (test-core pairs) fail the oracle: a model that refuses everything
checks nothing.

usage: piglit_oracle.py VORNOC_RUN SKIPS_FILE [--update] [--sim VORNOC_SIM [--sim-cores HW,...] [--sim-min N]]
"""
import os
import re
import subprocess
import sys
import tempfile

from fuzz import FAMILY_CORES  # one core of each family

ROOTS = ["/usr/lib/x86_64-linux-gnu/piglit/tests/spec", "/usr/lib/x86_64-linux-gnu/piglit/generated_tests/spec",
         "/usr/share/piglit/tests/spec"]
# piglit's default probe tolerance per channel of an 8-bit framebuffer.
TOLERANCE = 0.01
STOPS = ["lower", "pipeline1", "pipeline2"]
FULL_WINDOW_DRAWS = [re.compile(r"^draw rect (ortho )?-1(\.0*)? -1(\.0*)? 2(\.0*)? 2(\.0*)?$"),
                     re.compile(r"^draw arrays GL_TRIANGLE_FAN 0 4$")]


def sections(text):
    out = {}
    name = None
    for line in text.splitlines():
        m = re.match(r"^\[(.*)\]\s*$", line)
        if m:
            name = m.group(1).strip()
            out[name] = ""
        elif name is not None:
            out[name] += line + "\n"
    return out


def es_version(require):
    m = re.search(r"GLSL ES >= (\d)\.(\d+)", require)
    if not m:
        return None
    return {("1", "00"): "100", ("1", "0"): "100", ("3", "00"): "300 es", ("3", "0"): "300 es", ("3", "10"): "310 es",
            ("3", "1"): "310 es", ("3", "20"): "320 es", ("3", "2"): "320 es"}.get((m.group(1), m.group(2)))


def probes(test):
    """The probed colours of the [test] section, each with the uniform
    settings in force, or (None, reason)."""
    uniforms = {}
    drawn = False
    out = []
    for raw in test.splitlines():
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        if words[0] == "uniform":
            if len(words) < 4:
                return None, "uniform line without values: " + line
            # piglit writes unsigned values with a "u" suffix.
            uniforms[words[2]] = (words[1], [w[:-1] if words[1].startswith(("uint", "uvec")) and w.endswith("u")
                                             else w for w in words[3:]])
        elif any(d.match(line) for d in FULL_WINDOW_DRAWS):
            drawn = True
        elif words[0] == "probe" and len(words) >= 3 and words[1] in ("all", "rgba", "rgb"):
            if not drawn:
                return None, "probe before a draw over the whole window"
            if words[1] == "all":
                fmt, values = words[2], words[3:]
            else:
                fmt, values = words[1], " ".join(words[2:])
                m = re.match(r"^\(\s*\d+\s*,\s*\d+\s*\)\s*\((.*)\)$", values)
                if not m:
                    return None, "probe not understood: " + line
                values = m.group(1).replace(",", " ").split()
            values = [float(v.strip("(),")) for v in values if v.strip("(),")]
            if len(values) != len(fmt):
                return None, "probe not understood: " + line
            out.append((dict(uniforms), values))
        elif words[0] in ("clear", "ortho"):
            continue
        else:
            return None, "[test] command the oracle does not model: " + words[0] + (
                " " + words[1] if len(words) > 1 else "")
    if not out:
        return None, "no probe of one colour over a full-window draw"
    return out, None




def run(tool, options, shader, values):
    with tempfile.TemporaryDirectory() as d:
        fs = os.path.join(d, "s.frag")
        vs = os.path.join(d, "v.txt")
        open(fs, "w").write(shader)
        open(vs, "w").write(values)
        p = subprocess.run([tool] + options + ["frag", fs, vs], capture_output=True, text=True, timeout=120)
        return p.returncode, p.stdout, p.stderr


def compare(cases, out, where):
    """None when every probe matches the printed colours, else the detail."""
    blocks = parse_outputs(out)
    if len(blocks) != len(cases):
        return "%d invocations printed for %d probes %s" % (len(blocks), len(cases), where)
    for k, ((_, expected), block) in enumerate(zip(cases, blocks)):
        if not block:
            return "no colour output " + where
        got = [min(1.0, max(0.0, float(v))) for v in block[0][2]]
        for ch, want in enumerate(expected):
            if ch >= len(got) or abs(got[ch] - want) > TOLERANCE:
                return "probe %d %s: got %s, expected %s" % (k + 1, where, got, expected)
    return None


def parse_outputs(text):
    blocks, current = [], []
    for line in text.splitlines():
        if line == "---":
            blocks.append(current)
            current = []
        elif line.startswith("output "):
            w = line.split()
            current.append((w[1], w[2], w[3:]))
    return blocks


def check(tool, path, text, sim=None, sim_results=None):
    """None when the test agrees, ("skip", reason) or ("disagree", detail).
    With sim, a test vornoc-run agrees on also runs on the model of each
    core in sim = (VORNOC_SIM, cores); each core's result goes to
    sim_results: None, ("refused", reason) or ("disagree", detail)."""
    s = sections(text)
    version = es_version(s.get("require", ""))
    if not version:
        return ("skip", "not an ES shader test")
    if "fragment shader" not in s:
        return ("skip", "no fragment shader")
    for other in s:
        if other.endswith("shader") and other not in ("vertex shader", "fragment shader"):
            return ("skip", "needs the " + other + " stage")
        if other.startswith("fragment shader "):
            return ("skip", "shader section not read by the oracle: " + other)
    cases, why = probes(s.get("test", ""))
    if cases is None:
        return ("skip", why)
    shader = s["fragment shader"]
    if not re.search(r"^\s*#\s*version", shader, re.M):
        shader = "#version " + version + "\n" + shader
    if re.search(r"^\s*#\s*version\s+320", shader, re.M):
        return ("skip", "ESSL 3.20, which the compiler does not offer")
    if re.search(r"^\s*(varying|(centroid\s+|flat\s+|smooth\s+)?in)\s", shader, re.M):
        return ("skip", "the fragment shader reads inputs from the vertex stage")
    values = ""
    for uniforms, _ in cases:
        for name, (typ, vals) in sorted(uniforms.items()):
            values += "uniform %s %s %s\n" % (name, typ, " ".join(vals))
        values += "---\n"
    for stop in STOPS:
        code, out, err = run(tool, ["--stop-after", stop], shader, values)
        if code == 1:
            return ("disagree", "rejected: " + err.strip().splitlines()[-1] if err.strip() else "rejected")
        if code == 3:
            return ("skip", "the interpreter cannot run it (" + stop + "): " + err.strip().splitlines()[-1])
        if code != 0:
            return ("disagree", "vornoc-run failed with %d after %s: %s" % (code, stop, err.strip()))
        problem = compare(cases, out, "after " + stop)
        if problem:
            return ("disagree", problem)
    if sim:
        for hw in sim[1]:
            code, out, err = run(sim[0], ["--hw-id", hw], shader, values)
            last = err.strip().splitlines()[-1] if err.strip() else ""
            if code == 3:
                sim_results[(path, hw)] = ("refused", re.sub(r"^vornoc-sim: (cannot run: )?", "", last))
            elif code != 0:
                sim_results[(path, hw)] = ("disagree", "vornoc-sim failed with %d on %s: %s" % (code, hw, last))
            else:
                problem = compare(cases, out, "on the model of " + hw)
                sim_results[(path, hw)] = ("disagree", problem) if problem else None
    return None


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    tool, skips_file = sys.argv[1], sys.argv[2]
    rest = sys.argv[3:]
    update = "--update" in rest
    sim = None
    if "--sim" in rest:
        cores = FAMILY_CORES
        if "--sim-cores" in rest:
            cores = rest[rest.index("--sim-cores") + 1].split(",")
        sim = (rest[rest.index("--sim") + 1], cores)
    sim_min = int(rest[rest.index("--sim-min") + 1]) if "--sim-min" in rest else 0
    sim_results = {}
    files = []
    for root in ROOTS:
        if not os.path.isdir(root):
            continue
        for d, _, names in os.walk(root):
            for n in names:
                if n.endswith(".shader_test"):
                    path = os.path.join(d, n)
                    files.append((os.path.relpath(path, os.path.dirname(os.path.dirname(root))), path))
    if not files:
        if os.environ.get("CI") in ("true", "1"):
            print("FAIL: piglit is not installed, and CI needs the oracle")
            return 1
        print("SKIP: piglit is not installed")
        return 77
    listed = {}
    if os.path.exists(skips_file):
        for line in open(skips_file):
            if line.strip() and not line.startswith("#"):
                name, _, reason = line.rstrip("\n").partition(" ")
                listed[name] = reason
    agreed, skipped, failures = 0, {}, []
    for rel, path in sorted(set(files)):
        text = open(path, errors="replace").read()
        if not re.search(r"GLSL ES >=", sections(text).get("require", "")):
            continue
        result = check(tool, rel, text, sim, sim_results)
        if result is None:
            agreed += 1
        elif result[0] == "skip":
            skipped[rel] = result[1]
        else:
            failures.append("%s: %s" % (rel, result[1]))
    if update:
        with open(skips_file, "w") as f:
            f.write("# ES shader tests the piglit oracle cannot run, one a line: the test, then why.\n")
            for rel in sorted(skipped):
                f.write("%s %s\n" % (rel, skipped[rel]))
    else:
        for rel in sorted(set(skipped) | set(listed)):
            if rel not in listed:
                failures.append("%s: not run and not listed (%s)" % (rel, skipped[rel]))
            elif rel not in skipped:
                failures.append("%s: listed as not run, but it ran" % rel)
            elif listed[rel] != skipped[rel]:
                failures.append("%s: not run for another reason: %s (listed: %s)" % (rel, skipped[rel], listed[rel]))
    if sim:
        refused = {}
        for (rel, hw), r in sorted(sim_results.items()):
            if r and r[0] == "refused":
                refused[r[1]] = refused.get(r[1], 0) + 1
            elif r:
                failures.append("%s: %s" % (rel, r[1]))
        ran = sum(1 for r in sim_results.values() if r is None)
        print("piglit oracle on the model of %d cores: %d runs agree, %d refused" % (len(sim[1]), ran,
                                                                                    len(sim_results) - ran -
                                                                                    sum(1 for r in sim_results.values()
                                                                                        if r and r[0] == "disagree")))
        for why, n in sorted(refused.items(), key=lambda x: -x[1]):
            print("  refused x%d: %s" % (n, why))
        if ran < sim_min:
            failures.append("the model ran %d test-core pairs that agree, fewer than the %d stated" % (ran, sim_min))
    print("piglit oracle: %d agree, %d not run, %d failures" % (agreed, len(skipped), len(failures)))
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures or agreed == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
