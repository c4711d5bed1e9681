#!/usr/bin/env python3
"""Shrinks a failing shader by deleting lines and simplifying statements
while glslangValidator still accepts it and vornoc-compile still fails on
the core with the same message.

    reduce.py VORNOC_COMPILE CORE:REV SHADER OUT
"""
import os
import re
import subprocess
import sys
import tempfile


def failure(tool, core, path):
    r = subprocess.run([tool, "--cores", core, path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    if r.returncode not in (0, 1):
        return "crash %d" % r.returncode
    m = re.search(r"FAIL \(\d+\) \d+:\d+: (.*)", r.stdout.decode(errors="replace"))
    return m.group(1) if m else None


def valid(path):
    return subprocess.run(["glslangValidator", path], stdout=subprocess.DEVNULL).returncode == 0


def main():
    tool, core, src, out = sys.argv[1:5]
    ext = os.path.splitext(src)[1]
    lines = open(src).read().splitlines()
    tmp = tempfile.NamedTemporaryFile(suffix=ext, delete=False).name
    write = lambda ls: open(tmp, "w").write("\n".join(ls) + "\n")
    write(lines)
    want = failure(tool, core, tmp)
    if not want:
        sys.exit("does not fail on %s" % core)

    def still(ls):
        write(ls)
        return valid(tmp) and failure(tool, core, tmp) == want

    changed = True
    while changed:
        changed = False
        chunk = max(1, len(lines) // 2)
        while chunk >= 1:
            i = 0
            while i < len(lines):
                trial = lines[:i] + lines[i + chunk:]
                if trial and still(trial):
                    lines, changed = trial, True
                else:
                    i += chunk
            chunk //= 2
        # Simplify right-hand sides to constants.
        for i, line in enumerate(lines):
            m = re.match(r"(\s*(?:\w+ )*(vec[234]|float) \w+ = )(.*);$", line)
            if m:
                ctor = "%s(0.5)" % m.group(2)
                if m.group(3) != ctor and still(lines[:i] + [m.group(1) + ctor + ";"] + lines[i + 1:]):
                    lines[i] = m.group(1) + ctor + ";"
                    changed = True
    write(lines)
    os.replace(tmp, out)
    print("%s: %d lines, %s" % (out, len(lines), want))


if __name__ == "__main__":
    main()
