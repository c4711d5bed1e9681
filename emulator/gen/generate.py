#!/usr/bin/env python3
"""The project's one generator of per-function code.

Each family is a module families/<family>.py that joins checked-in lists
(lists/) with registry signatures and returns the text of its outputs.
A family module defines:

  TARGET   the CMake target that compiles its .cpp outputs
           (default "vorn_emulator_core"; another name makes the build
           create a static library of that name over vorn_emulator_core)
  INPUTS   the list files it reads, relative to lists/
  OUTPUTS  the file names it writes, relative to generated/<family>/
  COMPILE_OPTIONS  optional {output name: [compiler options]} for outputs
           that need their own (a function too large for the default
           debug-information passes, ...)
  generate(ctx)   returns {output name: text}; raises GenerationError
                  when a list disagrees with what it must reproduce

Usage:
  generate.py --families
  generate.py --family F --describe          (target, inputs, outputs, options)
  generate.py --family F --outdir DIR [--lists DIR]
"""

import argparse
import importlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, HERE)

from genlib import Context, GenerationError  # noqa: E402


def family_names():
    names = []
    for f in sorted(os.listdir(os.path.join(HERE, "families"))):
        if f.endswith(".py") and not f.startswith("_"):
            names.append(f[:-3])
    return names


def load_family(name):
    if name not in family_names():
        raise GenerationError("no family '%s' under %s" % (name, os.path.join(HERE, "families")))
    return importlib.import_module("families." + name)


def write_if_changed(path, text):
    try:
        with open(path, "r", encoding="utf-8") as f:
            if f.read() == text:
                # Still touch it so the build sees the output as fresh.
                os.utime(path, None)
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--families", action="store_true")
    ap.add_argument("--family")
    ap.add_argument("--describe", action="store_true")
    ap.add_argument("--outdir")
    ap.add_argument("--lists", default=os.path.join(HERE, "lists"))
    args = ap.parse_args(argv)

    try:
        if args.families:
            print("\n".join(family_names()))
            return 0
        if not args.family:
            ap.error("--family is required")
        fam = load_family(args.family)
        target = getattr(fam, "TARGET", "vorn_emulator_core")
        if args.describe:
            print("target %s" % target)
            for i in fam.INPUTS:
                print("input %s" % os.path.join(args.lists, i))
            for o in fam.OUTPUTS:
                print("output %s" % o)
            options = getattr(fam, "COMPILE_OPTIONS", {})
            for o in sorted(options):
                if o not in fam.OUTPUTS:
                    raise GenerationError("compile options for %s, which is no output" % o)
                print("options %s %s" % (o, " ".join(options[o])))
            return 0
        if not args.outdir:
            ap.error("--outdir is required")
        ctx = Context(args.family, args.lists)
        texts = fam.generate(ctx)
        if sorted(texts) != sorted(fam.OUTPUTS):
            raise GenerationError("family %s produced %s, declared %s"
                                  % (args.family, sorted(texts), sorted(fam.OUTPUTS)))
        os.makedirs(args.outdir, exist_ok=True)
        for name, text in texts.items():
            write_if_changed(os.path.join(args.outdir, name), text)
        return 0
    except GenerationError as e:
        sys.stderr.write("generate.py: %s: error: %s\n" % (args.family or "-", e))
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
