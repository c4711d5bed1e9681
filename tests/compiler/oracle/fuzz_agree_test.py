#!/usr/bin/env python3
"""The fuzzers' comparison of two runs' outputs (fuzz.agree) on a table of
pairs: what must agree and what must not."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fuzz import agree, outputs, reduced_precision  # noqa: E402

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


def main():
    failures = 0
    for name, other, expected in CASES:
        for a, b in ((BASE, other), (other, BASE)):
            problem = agree(outputs(a), outputs(b))
            if (problem == "") != expected:
                print("FAIL %s: %s" % (name, problem or "agreed"))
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
    print("fuzz agree: %d failures" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
