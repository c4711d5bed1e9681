#!/usr/bin/env python3
"""The fuzzers' comparison of two runs' outputs (fuzz.agree) on a table of
pairs: what must agree and what must not; the outputs a shader never writes,
left out of it; the gl_FragCoord the generated values give vornoc-run; the
texture lines of the samplers a shader declares."""
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fuzz import agree, discard_differs, gen_samplers, gen_texture_line, generated, highp_twin, never_written, outputs, \
    reduced_precision, without, without_nan_depth  # noqa: E402

BASE = "output a vec4 1 2 3 4\noutput b int 7\n---\n"
CASES = [
    # (name, other run's output, agrees with BASE)
    ("same", BASE, True),
    ("order of outputs", "output b int 7\noutput a vec4 1 2 3 4\n---\n", True),
    ("float within tolerance", "output a vec4 1.0001 2 3 4\noutput b int 7\n---\n", True),
    ("float outside tolerance", "output a vec4 1.1 2 3 4\noutput b int 7\n---\n", False),
    ("an extra value", "output a vec4 1 2 3 4 5\noutput b int 7\n---\n", False),
    ("a missing value", "output a vec4 1 2 3\noutput b int 7\n---\n", False),
    ("another type, same values", "output a uvec4 1 2 3 4\noutput b int 7\n---\n", False),
    ("int against uint", "output a vec4 1 2 3 4\noutput b uint 7\n---\n", False),
    ("an output twice", "output a vec4 1 2 3 4\noutput b int 7\noutput b int 7\n---\n", False),
    ("a missing output", "output a vec4 1 2 3 4\n---\n", False),
    ("a missing invocation", "", False),
    ("a discarded fragment", "discarded\n---\n", False),
    ("halves four half ulps apart", "output a vec4 1 2 3 4.0078125\noutput b int 7\n---\n", True),
    ("halves five half ulps apart", "output a vec4 1 2 3 4.01953125\noutput b int 7\n---\n", False),
    ("a half against a single", "output a vec4 1 2 3 4.0078001\noutput b int 7\n---\n", False),
    ("NaN against a number", "output a vec4 nan 2 3 4\noutput b int 7\n---\n", False),
]

# (name, two runs that disagree, whether a fragment survives in one only:
# the highp twin may not excuse those)
KEPT = "output a vec4 1 2 3 4\n---\n"
DISCARDS = [
    ("values apart", KEPT, "output a vec4 1 2 3 5\n---\n", False),
    ("discarded against written", "discarded\n---\n", KEPT, True),
    ("in the second invocation", KEPT + "discarded\n---\n", KEPT + KEPT, True),
    ("both discarded, values apart later", "discarded\n---\n" + KEPT, "discarded\n---\noutput a vec4 0 2 3 4\n---\n",
     False),
]

# (name, the IR's output, the other run's, agree once a NaN depth of the
# IR's is let go)
DEPTH = "output c vec4 1 2 3 4\noutput gl_FragDepth float %s\n---\n"
NAN_DEPTHS = [
    ("the IR's NaN against 0", DEPTH % "nan", DEPTH % "0", True),
    ("the IR's -NaN against 1", DEPTH % "-nan", DEPTH % "1", True),
    ("NaN against NaN", DEPTH % "nan", DEPTH % "nan", True),
    ("the IR's number against NaN", DEPTH % "0.5", DEPTH % "nan", False),
    ("numbers apart", DEPTH % "0.5", DEPTH % "0.25", False),
    ("the IR's NaN against no depth", DEPTH % "nan", "output c vec4 1 2 3 4\n---\n", False),
    ("the IR's NaN, colours apart", DEPTH % "nan", "output c vec4 1 2 3 5\noutput gl_FragDepth float 0\n---\n",
     False),
    ("a NaN depth in the first invocation only", DEPTH % "nan" + DEPTH % "0.5", DEPTH % "0" + DEPTH % "0",
     False),
]

# (name, the IR's output, the other run's, agree once the IR's clamped
# NaNs against the clamp's low end are let go)
COLOUR = "output c vec4 %s\noutput n int 3\n"
CLAMPED_NANS = [
    ("NaN against 0", COLOUR % "nan 0.5 1 1" + "clamped nan\n---\n", COLOUR % "0 0.5 1 1" + "---\n", True),
    ("-NaN against -1", COLOUR % "1 -nan 1 1" + "clamped nan\n---\n", COLOUR % "1 -1 1 1" + "---\n", True),
    ("the mark alone", COLOUR % "1 2 3 4" + "clamped nan\n---\n", COLOUR % "1 2 3 4" + "---\n", True),
    ("NaN against 1", COLOUR % "nan 0.5 1 1" + "clamped nan\n---\n", COLOUR % "1 0.5 1 1" + "---\n", False),
    ("NaN against 0 unmarked", COLOUR % "nan 0.5 1 1" + "---\n", COLOUR % "0 0.5 1 1" + "---\n", False),
    ("the other's NaN against the IR's 0", COLOUR % "0 0.5 1 1" + "clamped nan\n---\n",
     COLOUR % "nan 0.5 1 1" + "---\n", False),
    ("marked, other lanes apart", COLOUR % "nan 0.5 1 1" + "clamped nan\n---\n", COLOUR % "0 0.25 1 1" + "---\n",
     False),
    ("marked in the second invocation only", COLOUR % "nan 1 1 1" + "---\n" + COLOUR % "nan 1 1 1" +
     "clamped nan\n---\n", COLOUR % "0 1 1 1" + "---\n" + COLOUR % "0 1 1 1" + "---\n", False),
    ("marked in both invocations", COLOUR % "nan 1 1 1" + "clamped nan\n---\n" + COLOUR % "nan 1 1 1" +
     "clamped nan\n---\n", COLOUR % "0 1 1 1" + "---\n" + COLOUR % "0 1 1 1" + "---\n", True),
]

# (name, the IR's output on its own core, on the core of the other run,
# the other run's, agree): the clamps a core's own lowering adds (fract in
# ESSL 1.00 on a core that takes it to max(x - floor(x), 0)) mark only the
# IR lowered for that core, here a vertex shader's varying.
VARYING = "output v0 vec4 %s\noutput v1 vec4 1 2 3 4\n"
CORE_CLAMPED_NANS = [
    ("marked on the core", VARYING % "nan nan 1 1" + "---\n", VARYING % "nan nan 1 1" + "clamped nan\n---\n",
     VARYING % "0 0 1 1" + "---\n", True),
    ("marked on neither", VARYING % "nan nan 1 1" + "---\n", VARYING % "nan nan 1 1" + "---\n",
     VARYING % "0 0 1 1" + "---\n", False),
    ("marked, NaN against 1", VARYING % "nan nan 1 1" + "---\n", VARYING % "nan nan 1 1" + "clamped nan\n---\n",
     VARYING % "0 1 1 1" + "---\n", False),
    ("marked, no NaN on the core", VARYING % "nan nan 1 1" + "---\n", VARYING % "nan 0.5 1 1" +
     "clamped nan\n---\n", VARYING % "0 0 1 1" + "---\n", False),
]

# (shader, the outputs it never writes)
UNWRITTEN = [
    ("out vec4 c;\nlayout(location = 1) out highp vec4 o1;\nvoid main() { c = vec4(1.0); }", {"o1"}),
    ("out vec4 c;\nlayout(location = 1) out highp vec4 o1;\nvoid main() { c = vec4(1.0); o1 = c; }", set()),
    ("out vec2 p, q[2];\nflat out int r;\nvoid main() { p = vec2(1.0); r = 2; }", {"q"}),
    # A parameter is no output, written or not.
    ("out vec4 c;\nvoid f(out float x) {}\nvoid main() { c = vec4(0.0); }", set()),
]


def main():
    failures = 0
    for name, other, expected in CASES:
        for a, b in ((BASE, other), (other, BASE)):
            problem = agree(outputs(a), outputs(b))
            if (problem == "") != expected:
                print("FAIL %s: %s" % (name, problem or "agreed"))
                failures += 1
    for name, a, b, expected in DISCARDS:
        for x, y in ((a, b), (b, a)):
            if discard_differs(outputs(x), outputs(y)) != expected:
                print("FAIL discarded on one side only, %s: %s" % (name, not expected))
                failures += 1
    for name, ir, other, expected in NAN_DEPTHS:
        problem = agree(*without_nan_depth(outputs(ir), outputs(other)))
        if (problem == "") != expected:
            print("FAIL NaN depth, %s: %s" % (name, problem or "agreed"))
            failures += 1
    for name, ir, other, expected in CLAMPED_NANS:
        problem = agree(*without_nan_depth(outputs(ir), outputs(other)))
        if (problem == "") != expected:
            print("FAIL clamped NaN, %s: %s" % (name, problem or "agreed"))
            failures += 1
    for name, ir, core, other, expected in CORE_CLAMPED_NANS:
        problem = agree(*without_nan_depth(outputs(ir), outputs(other), outputs(core)))
        if (problem == "") != expected:
            print("FAIL clamped NaN on the other run's core, %s: %s" % (name, problem or "agreed"))
            failures += 1
    nan = "output x float nan\n---\n"
    if agree(outputs(nan), outputs(nan)):
        print("FAIL: NaN against NaN disagrees")
        failures += 1
    # A mediump chain rounded in other steps: within the reduced-precision
    # tolerance, outside the highp one.
    a, b = outputs("output x float 12.8476562\n---\n"), outputs("output x float 12.8632812\n---\n")
    if agree(a, b, reduced_precision("mediump float x;")) or not agree(a, b, reduced_precision("float x;")):
        print("FAIL: the reduced-precision tolerance")
        failures += 1
    for text, expected in UNWRITTEN:
        if never_written(text) != expected:
            print("FAIL never written: %s for %r" % (sorted(never_written(text)), text))
            failures += 1
    # The IR prints an unwritten output the driver leaves out: only that one
    # is let go, an array by its elements.
    ir = outputs("output c vec4 1 1 1 1\noutput q[0] vec2 0 0\noutput q[1] vec2 0 0\noutput o1 vec4 0 0 0 0\n---\n")
    driver = outputs("output c vec4 1 1 1 1\n---\n")
    if agree(without(ir, {"q", "o1"}), without(driver, {"q", "o1"})) or not agree(without(ir, {"q"}), driver):
        print("FAIL: the unwritten outputs left out")
        failures += 1
    # Shader 65 of seed 2917 is a fragment shader that writes gl_FragCoord.z
    # to gl_FragDepth; each invocation gets the driver's coordinate.
    stage, text, values = generated(2917 * 1000003 + 65)
    line = "input gl_FragCoord vec4 0.5 0.5 0.5 1\n"
    if stage != "frag" or "gl_FragCoord" not in text or values.count(line) != values.count("---"):
        print("FAIL: gl_FragCoord in the generated values")
        failures += 1
    # A float made of a float's bits stays exact at mediump (at most 2048
    # in magnitude for any 32-bit word) and near where sin and cos are
    # defined: shader 577 of seed 52 takes the cosine of one.
    stage, text, values = generated(52 * 1000003 + 577)
    shifts = [int(k) for k in re.findall(r"floatBitsToInt\([^;]*?\) >> (\d+)", text)]
    if not shifts or any(max(abs(-(1 << 31) >> k), abs(((1 << 31) - 1) >> k)) > 2048 for k in shifts):
        print("FAIL: floatBitsToInt shifted by %s in the generated shader" % shifts)
        failures += 1
    # Values below highp are exact at 16 bits, block members too: a driver
    # that keeps them in 32 bits must see what the compiler keeps in 16.
    # Shader 1193 of seed 4111 declares a mediump vec3 u2 and a block whose
    # mediump float s is read.
    stage, text, values = generated(4111 * 1000003 + 1193)
    for name in ("u2", "Block5.s"):
        words = [w for line in values.splitlines() if line.startswith("uniform %s " % name) for w in line.split()[3:]]
        if not words or any(float(w) * 4 != int(float(w) * 4) for w in words):
            print("FAIL: %s below highp gets %s" % (name, words))
            failures += 1
    # Every single sampler gets a texture line by the name the runners bind
    # (elements, members, their nestings) and a kind its type reads.
    text = ("struct Inner { lowp sampler2D tex; vec2 s; };\n"
            "struct Outer { float b; Inner inner[2]; highp isampler2D t2; };\n"
            "uniform Outer u;\nuniform highp samplerCube c[2];\nuniform sampler2DArrayShadow sh;\n"
            "layout(binding = 1) uniform highp usampler3D v;\n")
    found = gen_samplers(text)
    if found != [("u.inner[0].tex", "sampler2D"), ("u.inner[1].tex", "sampler2D"), ("u.t2", "isampler2D"),
                 ("c[0]", "samplerCube"), ("c[1]", "samplerCube"), ("sh", "sampler2DArrayShadow"),
                 ("v", "usampler3D")]:
        print("FAIL: the samplers found: %s" % found)
        failures += 1
    lines = [gen_texture_line(random.Random(1), name, t).split() for name, t in found]
    if [l[2:7] for l in lines[2:]] != [["2d", "rgba32i", "1", "1", "1"], ["cube", "rgba32f", "1", "1", "6"],
                                       ["cube", "rgba32f", "1", "1", "6"], ["2darray", "depth32f", "1", "1", "1"],
                                       ["3d", "rgba32ui", "1", "1", "1"]] or len(lines[3]) != 7 + 24:
        print("FAIL: the texture lines %s" % lines)
        failures += 1
    twin = highp_twin("precision mediump float;\nuniform lowp vec4 lowpish;\nflat in mediump int n;\n")
    if twin != "precision highp float;\nuniform highp vec4 lowpish;\nflat in highp int n;\n":
        print("FAIL: the highp twin %r" % twin)
        failures += 1
    print("fuzz agree: %d failures" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
