#!/usr/bin/env python3
"""Differential fuzzer of the offline compiler: random valid ESSL 3.00/3.10
fragment and vertex shaders and ESSL 3.10 compute shaders from fixed seeds,
each computing values from uniforms (plain, arrays, structs and std140 uniform
blocks, also arrays of blocks; bools and bool vectors, plain, as struct and
block members, set to 1, all ones or other nonzero words; arrays, matrices
and structs of one type at two precisions holding values exact in both and
compared whole; constant structs, their members and comparisons) and a
vertex shader's inputs (float, int and uint scalars and vectors at highp,
mediump and lowp, with values exact at their precision, copied to highp
before any arithmetic, some passed through unchanged to outputs of their
own precision or of highp) into a float and an integer output, or into
the members of a storage buffer, run through vornoc-run (the compiler's IR
in the test interpreter) and through the system's GL ES driver (gles-run),
and compared: integers exactly, floats within a tolerance for highp
arithmetic. Compute shaders run one invocation (local size 1); their
shared arrays are written whole before any read, with barriers between.
The shaders avoid undefined behaviour: no division by zero, no shift out of
range, no negative operand of %, no float to int conversion of a computed
value, no NaN or infinity, bounded exponents, sin and cos only within
[-pi, pi], loop counters never written.

usage: fuzz.py VORNOC_RUN GLES_RUN [--seed S] [--count N] [--keep DIR] [--sim VORNOC_SIM [--sim-min N]]
With --sim, the code emitted for one core of each family also runs on the
model of the core (vornoc-sim) and is compared with the IR interpreter.
Prints the count, the disagreements and the time taken, and per stage
(ESSL 1.00 apart) how many shaders were made, run by each side and
compared; exit 1 on any disagreement.
With --gen new, a shader computing at lowp or mediump whose outputs differ
is run again at highp on both sides, and the answer is printed with the
disagreement. With --precision-latitude as well, a case whose highp twin
agrees is listed apart as differing at reduced precision only (kept under
KEEP/precision) and does not count, unless a fragment is discarded on one
side only: a fault of the precision rules alone
looks the same, so each such case still needs a look by hand.
A gl_FragDepth that vornoc-run computes as NaN (the newer generator's
shaders can make one) is compared with neither the driver's nor the model's,
and neither is a float output's NaN against 0 or -1 in an invocation where
vornoc-run says a clamp met a NaN (what a clamp makes of one is not settled);
against the model, also where vornoc-run lowering for the model's core says so.
"""
import argparse
import collections
import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

F_TYPES = ["float", "vec2", "vec3", "vec4"]
I_TYPES = ["int", "ivec2", "ivec3", "ivec4"]
U_TYPES = ["uint", "uvec2", "uvec3", "uvec4"]


def lanes(t):
    return 1 if t in ("float", "int", "uint", "bool") else int(t[-1])


def base(t):
    return "float" if t in F_TYPES else "int" if t in I_TYPES else "uint"


def vec(kind, n):
    if n == 1:
        return kind
    return {"float": "vec", "int": "ivec", "uint": "uvec"}[kind] + str(n)


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.uniforms = []  # (name, type, count or 0)
        # Members of uniform structs and blocks: (GLSL expression, VALUES
        # name, type).
        self.leaves = []
        self.structs = []
        self.functions = []
        self.locals = []  # (name, type) in scope
        self.counter = 0
        self.depth = 0
        self.version = "300 es"
        # Conditions the aggregate, bool and constant-struct parts offer
        # cond(), float expressions of bools, and the VALUES lines they add
        # per run.
        self.conditions = []
        self.bools = []
        self.value_hooks = []
        self.attributes = []  # a vertex shader's inputs: (name, type, precision)

    def name(self, prefix):
        self.counter += 1
        return "%s%d" % (prefix, self.counter)

    # ---- leaves ----
    def literal(self, t):
        k, n = base(t), lanes(t)
        if k == "float":
            vals = ["%.3f" % self.r.uniform(-4, 4) for _ in range(n)]
        elif k == "int":
            vals = [str(self.r.randint(-50, 50)) for _ in range(n)]
        else:
            vals = ["%du" % self.r.randint(0, 100) for _ in range(n)]
        return vals[0] if n == 1 else "%s(%s)" % (t, ", ".join(vals))

    def variable(self, t):
        cands = [v for v, vt in self.locals if vt == t]
        cands += ["%s" % u for u, ut, c in self.uniforms if ut == t and c == 0]
        for u, ut, c in self.uniforms:
            if ut == t and c > 0:
                cands.append("%s[%d]" % (u, self.r.randrange(c)))
        for s, members in self.structs:
            for m, mt in members:
                if mt == t:
                    cands.append("%s.%s" % (s, m))
        cands += [g for g, _, lt in self.leaves if lt == t]
        return self.r.choice(cands) if cands else None

    def leaf(self, t):
        if self.r.random() < 0.75:
            v = self.variable(t)
            if v:
                return v
        return self.literal(t)

    # ---- expressions ----
    def expr(self, t, depth=0):
        if depth >= 3 or self.r.random() < 0.25:
            return self.leaf(t)
        k = base(t)
        if k == "float":
            return self.float_expr(t, depth + 1)
        return self.int_expr(t, depth + 1)

    def clampf(self, e):
        return "clamp(%s, -64.0, 64.0)" % e

    def float_expr(self, t, d):
        n = lanes(t)
        c = self.r.randrange(16)
        a = lambda: self.expr(t, d)
        if c == 0:
            return "(%s + %s)" % (a(), a())
        if c == 1:
            return "(%s - %s)" % (a(), a())
        if c == 2:
            return self.clampf("%s * %s" % (a(), a()))
        if c == 3:
            # sin and cos are defined to their precision only within [-pi, pi].
            f = self.r.choice(["sin", "cos", "abs", "sign"])
            return "%s(clamp(%s, -3.1, 3.1))" % (f, a()) if f in ("sin", "cos") else "%s(%s)" % (f, a())
        if c == 4:
            # Kept away from 0, where sqrt turns the rounding noise of a
            # cancellation (cross of parallel vectors) into a visible value.
            return "sqrt(abs(%s) + 0.25)" % a()
        if c == 5:
            return "exp(clamp(%s, -4.0, 4.0))" % a()
        if c == 6:
            return "log(abs(%s) + 1.0)" % a()
        if c == 7:
            return "%s(%s, %s)" % (self.r.choice(["min", "max"]), a(), a())
        if c == 8:
            return "mix(%s, %s, clamp(%s, 0.0, 1.0))" % (a(), a(), a())
        if c == 9:
            # An exact conversion of integers below 256: larger values
            # would leave the range the float operations keep to, where
            # mix(65533.0, 1.1, 1.0) may lose all but 8 bits of 1.1.
            it = vec("int", n)
            return "%s(%s & %s(0xff))" % (t, self.expr(it, d), it)
        if c == 10 and n > 1:
            src = self.r.choice(F_TYPES[1:])
            comps = "xyzw"[:lanes(src)]
            return "(%s).%s" % (self.expr(src, d), "".join(self.r.choice(comps) for _ in range(n)))
        if c == 11 and n == 1:
            src = self.r.choice(F_TYPES[1:])
            return "%s(%s, %s)" % (self.r.choice(["dot", "distance"]), self.expr(src, d), self.expr(src, d)) \
                if self.r.random() < 0.5 else "length(%s)" % self.expr(src, d)
        if c == 12 and n in (2, 3):
            m = "mat%d" % n
            mv = self.variable(m) or "%s(%s)" % (m, ", ".join(self.literal("float") for _ in range(n * n)))
            return self.clampf("%s * %s" % (mv, a()))
        if c == 13 and n == 3:
            return self.clampf("cross(%s, %s)" % (a(), a()))
        if c == 14:
            return "(%s ? %s : %s)" % (self.cond(d), a(), a())
        if c == 15:
            e = self.call_returning(t, d)
            if e:
                return e
        if self.bools and self.r.random() < 0.3:
            return "(%s(%s) * %s)" % (t, self.bool_expr(), a())
        return "(-(%s))" % a()

    def int_expr(self, t, d):
        n, k = lanes(t), base(t)
        c = self.r.randrange(14)
        a = lambda: self.expr(t, d)
        one = lambda v: "%s(%s)" % (t, v) if n > 1 else v
        suffix = "u" if k == "uint" else ""
        if c == 0:
            return "(%s + %s)" % (a(), a())
        if c == 1:
            return "(%s - %s)" % (a(), a())
        if c == 2:
            return "(%s * %s)" % (a(), a())
        if c == 3:
            return "(%s %s %s)" % (a(), self.r.choice(["&", "|", "^"]), a())
        if c == 4:
            return "(%s %s %s)" % (a(), self.r.choice(["<<", ">>"]), one("%d%s" % (self.r.randrange(32), suffix)))
        if c == 5:
            # Division and remainder of non-negative values by 1 to 8.
            return "((%s & %s) %s ((%s & %s) + %s))" % (a(), one("0x7fffffff" + suffix), self.r.choice(["/", "%"]),
                                                       a(), one("7" + suffix), one("1" + suffix))
        if c == 6:
            return "%s(%s, %s)" % (self.r.choice(["min", "max"]), a(), a())
        if c == 7 and k == "int":
            return "abs(%s)" % a()
        if c == 8:
            return "(~%s)" % a()
        if c == 9:
            other = vec("uint" if k == "int" else "int", n)
            return "%s(%s)" % (t, self.expr(other, d))
        if c == 10 and n > 1:
            src = self.r.choice((I_TYPES if k == "int" else U_TYPES)[1:])
            comps = "xyzw"[:lanes(src)]
            return "(%s).%s" % (self.expr(src, d), "".join(self.r.choice(comps) for _ in range(n)))
        if c == 11:
            return "(%s ? %s : %s)" % (self.cond(d), a(), a())
        if c == 12:
            e = self.call_returning(t, d)
            if e:
                return e
        if c == 13 and n == 1 and k == "int" and self.version == "310 es":
            # Both return lowp: adding a highp zero keeps the arithmetic
            # around them (and its wrapping) in highp, as everywhere else.
            return "(%s(%s) + (u_n & 0))" % (self.r.choice(["bitCount", "findMSB"]), a())
        return "(-(%s))" % a()

    def cond(self, d):
        if self.conditions and self.r.random() < 0.3:
            return self.r.choice(self.conditions)
        if self.bools and self.r.random() < 0.2:
            return "(%s)" % self.bool_expr()
        t = self.r.choice(["int", "uint", "ivec2"])
        # A highp zero in each operand: an operand of constants alone would
        # take the precision of the condition's bool (mediump, where the
        # compiler's integers are 16 bits), not that of its int type.
        zero = {"int": "(u_n & 0)", "uint": "uint(u_n & 0)", "ivec2": "ivec2(u_n & 0)"}[t]
        a = lambda: "(%s + %s)" % (self.expr(t, d + 1), zero)
        if t == "ivec2":
            return "(%s(equal(%s, %s)))" % (self.r.choice(["any", "all"]), a(), a())
        return "(%s %s %s)" % (a(), self.r.choice(["<", "<=", ">", ">=", "==", "!="]), a())

    def call_returning(self, t, d):
        """A call of a generated function returning t, or None. Inside an
        expression only functions without out and inout parameters: the
        order in which operands are evaluated is not defined."""
        f = [f for f in self.functions if f[1] == t and all(q == "in" for q, _ in f[2])]
        if not f:
            return None
        name, _, params = self.r.choice(f)
        return self.call(name, params, d)

    def call(self, name, params, d):
        args = []
        for qual, pt in params:
            if qual == "in":
                args.append(self.expr(pt, d + 1))
            else:
                # Loop counters stay read-only: every loop ends.
                # Distinct variables: the order of the copies back is not
                # defined either.
                target = [v for v, vt in self.locals if vt == pt and not v.startswith("i") and v not in args]
                if not target:
                    return None
                args.append(self.r.choice(target))
        return "%s(%s)" % (name, ", ".join(args))

    # ---- statements ----
    def statements(self, count, indent, loop_depth=0):
        out = []
        for _ in range(count):
            c = self.r.randrange(10)
            pad = "    " * indent
            if c < 4 or not self.locals:
                t = self.r.choice(F_TYPES + I_TYPES + U_TYPES)
                v = self.name("v")
                out.append("%s%s %s = %s;" % (pad, t, v, self.expr(t)))
                self.locals.append((v, t))
            elif c < 6 and any(not v.startswith("i") for v, _ in self.locals):
                v, t = self.r.choice([(v, t) for v, t in self.locals if not v.startswith("i")])
                op = self.r.choice(["=", "+=", "-="]) if base(t) == "float" else self.r.choice(
                    ["=", "+=", "-=", "*=", "^=", "|="])
                e = self.expr(t)
                if base(t) == "float":
                    out.append("%s%s = clamp(%s %s (%s), -64.0, 64.0);" % (pad, v, v, op[0] if op != "=" else ",", e)
                               if op != "=" else "%s%s = %s;" % (pad, v, e))
                else:
                    out.append("%s%s %s %s;" % (pad, v, op, e))
            elif c == 6 and indent < 3:
                out.append("%sif %s {" % (pad, self.cond(0)))
                saved = list(self.locals)
                out += self.statements(self.r.randint(1, 3), indent + 1, loop_depth)
                self.locals = list(saved)
                out.append("%s} else {" % pad)
                out += self.statements(self.r.randint(1, 2), indent + 1, loop_depth)
                self.locals = list(saved)
                out.append("%s}" % pad)
            elif c == 7 and indent < 3:
                i = self.name("i")
                bound = self.r.choice(["%d" % self.r.randint(1, 6), "(u_n & 3) + 1"])
                out.append("%sfor (int %s = 0; %s < %s; ++%s) {" % (pad, i, i, bound, i))
                saved = list(self.locals)
                self.locals.append((i, "int"))
                out += self.statements(self.r.randint(1, 3), indent + 1, loop_depth + 1)
                if self.r.random() < 0.5:
                    out.append("%s    if (%s %s %d) %s;" % (pad, i, self.r.choice(["==", ">"]), self.r.randint(0, 4),
                                                            self.r.choice(["break", "continue"])))
                    out += self.statements(1, indent + 1, loop_depth + 1)
                self.locals = list(saved)
                out.append("%s}" % pad)
            elif c == 8:
                # A local array, read and written at in-range indices.
                t = self.r.choice(["float", "int", "vec2", "uint"])
                n = self.r.randint(2, 4)
                a = self.name("a")
                out.append("%s%s %s[%d] = %s[%d](%s);" % (pad, t, a, n, t, n, ", ".join(self.expr(t, 1)
                                                                                          for _ in range(n))))
                idx = "int(uint(%s) %% %du)" % (self.expr("int", 1), n)
                v = self.name("v")
                out.append("%s%s[%s] = %s;" % (pad, a, idx, self.expr(t, 1)))
                out.append("%s%s %s = %s[%s];" % (pad, t, v, a, "int(uint(%s) %% %du)" % (self.expr("int", 1), n)))
                self.locals.append((v, t))
            else:
                fs = [f for f in self.functions if any(q != "in" for q, _ in f[2])]
                if fs:
                    name, rt, params = self.r.choice(fs)
                    e = self.call(name, params, 0)
                    if not e:
                        continue
                    v = self.name("v")
                    out.append("%s%s %s = %s;" % (pad, rt, v, e))
                    self.locals.append((v, rt))
        return out

    def function(self):
        rt = self.r.choice(F_TYPES + I_TYPES[:2] + U_TYPES[:1])
        name = self.name("f")
        params = []
        for _ in range(self.r.randint(1, 3)):
            params.append((self.r.choice(["in", "in", "out", "inout"]), self.r.choice(["float", "int", "vec2", "uint"])))
        saved = self.locals
        self.locals = [("p%d" % i, pt) for i, (q, pt) in enumerate(params) if q != "out"]
        body = []
        for i, (q, pt) in enumerate(params):
            if q == "out":
                body.append("    p%d = %s;" % (i, self.expr(pt, 1)))
                self.locals.append(("p%d" % i, pt))
        body += self.statements(self.r.randint(1, 3), 1)
        for i, (q, pt) in enumerate(params):
            if q == "inout":
                body.append("    p%d = %s;" % (i, self.expr(pt, 2) if base(pt) != "float" else
                                               "clamp(%s, -64.0, 64.0)" % self.expr(pt, 2)))
        body.append("    return %s;" % self.expr(rt, 1))
        self.locals = saved
        text = "%s %s(%s) {\n%s\n}\n" % (rt, name, ", ".join("%s %s p%d" % (q, pt, i) for i, (q, pt) in
                                                               enumerate(params)), "\n".join(body))
        self.functions.append((name, rt, params))
        return text

    # ---- bools, aggregates across precisions, constant structs ----
    def bool_expr(self):
        """A bool read from a bool uniform, struct or block member: the
        driver stores true as 1 or any nonzero word the values give."""
        e, t = self.r.choice(self.bools)
        if t == "bool":
            return self.r.choice(["%s", "(!%s)", "(%s == true)", "(%s != false)"]) % e
        n = lanes(t)
        c = self.r.randrange(4)
        if c == 0:
            return "%s(%s)" % (self.r.choice(["any", "all"]), e)
        if c == 1:
            return "%s.%s" % (e, "xyzw"[self.r.randrange(n)])
        if c == 2:
            return "(%s == bvec%d(%s))" % (e, n, ", ".join(self.r.choice(["true", "false"]) for _ in range(n)))
        return "any(not(%s))" % e

    def bool_words(self, t):
        n = 1 if t == "bool" else int(t[-1])
        return [self.r.choice(["true", "false", "1", "0", "0xffffffff", "2"]) for _ in range(n)]

    def bool_uniforms(self):
        text = ""
        for _ in range(self.r.randint(1, 2)):
            t = self.r.choice(["bool", "bvec2", "bvec3", "bvec4"])
            u = self.name("ub")
            text += "uniform %s %s;\n" % (t, u)
            self.bools.append((u, t))
            self.value_hooks.append(lambda u=u, t=t: "uniform %s %s %s\n" % (u, t, " ".join(self.bool_words(t))))
        if self.r.random() < 0.5:
            members = [("x", "bool"), ("y", self.r.choice(["bvec2", "bvec3"])), ("f", "float")]
            text += "struct Q {\n%s};\n" % "".join("    %s %s;\n" % (t, m) for m, t in members)
            u = self.name("uq")
            text += "uniform Q %s;\n" % u
            self.bools += [("%s.%s" % (u, m), t) for m, t in members if t != "float"]
            self.leaves.append(("%s.f" % u, "%s.f" % u, "float"))
            self.value_hooks.append(lambda u=u, members=members: "".join(
                "uniform %s.%s %s %s\n" % (u, m, t, " ".join(self.bool_words(t))) for m, t in members if t != "float"))
        return text

    EXACT_TYPES = ["float", "vec2", "vec3", "vec4", "int", "ivec2", "mat2", "mat3"]

    def exact_words(self, t):
        """Values every precision holds exactly (quarters up to 16, small
        integers), so that operands of two precisions may be equal."""
        n = int(t[3]) ** 2 if t.startswith("mat") else lanes(t)
        if t.startswith(("vec", "mat", "float")):
            return ["%g" % (self.r.randint(-64, 64) / 4.0) for _ in range(n)]
        return [str(self.r.randint(-100, 100)) for _ in range(n)]

    def pair_values(self, names):
        """One VALUES text per run for the parts (VALUES name, type) of two
        aggregates: equal in most runs, else one part differs."""
        text = ""
        first = [(n, t, self.exact_words(t)) for n, t in names[0]]
        differ = self.r.random() < 0.4
        k = self.r.randrange(len(first))
        for j, ((n, t, w), (m, _)) in enumerate(zip(first, names[1])):
            other = list(w)
            if differ and j == k:
                i = self.r.randrange(len(other))
                other[i] = self.exact_words(t)[i] if self.r.random() < 0.5 else str(
                    (float(other[i]) if "." in other[i] or t.startswith(("vec", "mat", "float")) else int(other[i])) + 1)
            text += "uniform %s %s %s\nuniform %s %s %s\n" % (n, t, " ".join(w), m, t, " ".join(other))
        return text

    def precision_pairs(self):
        """Uniform aggregates of one type at two precisions, compared whole
        (directly and through local copies at the lower one)."""
        text = ""
        for _ in range(self.r.randint(1, 2)):
            t = self.r.choice(self.EXACT_TYPES)
            n = self.r.choice([0, 2, 3] if not t.startswith("mat") else [0, 0, 2])
            pa, pb = self.r.sample(["highp", "mediump", "lowp"], 2)
            a, b = self.name("pa"), self.name("pb")
            dim = "[%d]" % n if n else ""
            text += "uniform %s %s %s%s;\nuniform %s %s %s%s;\n" % (pa, t, a, dim, pb, t, b, dim)
            parts = lambda u: [("%s[%d]" % (u, i) if n else u, t) for i in range(n or 1)]
            self.value_hooks.append(lambda pa_=parts(a), pb_=parts(b): self.pair_values([pa_, pb_]))
            op = lambda: self.r.choice(["==", "!="])
            self.conditions.append("(%s %s %s)" % (a, op(), b))
            if n or t.startswith("mat"):
                self.conditions.append("(%s[1] %s %s[1])" % (a, op(), b))
            self.pair_copies.append(("%s %s" % (pb, t), a, b, dim))
        if self.r.random() < 0.6:
            # A struct of members at several precisions.
            members = [("a", "highp vec2", "vec2", 0), ("b", "mediump float", "float", 2),
                       ("m", "mediump mat2", "mat2", 0), ("k", "lowp int", "int", 0)]
            members = self.r.sample(members, self.r.randint(2, 4))
            text += "struct P {\n%s};\n" % "".join("    %s %s%s;\n" % (d, m, "[%d]" % c if c else "")
                                                  for m, d, _, c in members)
            a, b = self.name("sp"), self.name("sp")
            text += "uniform P %s;\nuniform P %s;\n" % (a, b)
            parts = lambda u: [("%s.%s%s" % (u, m, "[%d]" % i if c else ""), t) for m, _, t, c in members
                               for i in range(c or 1)]
            self.value_hooks.append(lambda pa_=parts(a), pb_=parts(b): self.pair_values([pa_, pb_]))
            self.conditions.append("(%s %s %s)" % (a, self.r.choice(["==", "!="]), b))
        return text

    def constant_struct(self):
        """A constant struct: its members and their comparisons fold."""
        vals = [self.literal("float"), self.literal("vec2"), self.literal("int")]
        text = "struct C {\n    float a;\n    vec2 b;\n    int k;\n};\n"
        c = self.name("cs")
        text += "const C %s = C(%s);\n" % (c, ", ".join(vals))
        kf = self.name("cf")
        text += "const float %s = %s.a + %s.b.y;\n" % (kf, c, c)
        self.leaves += [("%s.a" % c, None, "float"), ("%s.b" % c, None, "vec2"), ("%s.k" % c, None, "int"),
                        (kf, None, "float")]
        other = list(vals)
        if self.r.random() < 0.5:
            other[self.r.randrange(3)] = self.r.choice([self.literal("float"), self.literal("vec2"),
                                                        self.literal("int")])
        if [self.kind_of_literal(o) for o in other] == ["float", "vec2", "int"]:
            self.conditions.append("(%s %s C(%s))" % (c, self.r.choice(["==", "!="]), ", ".join(other)))
        return text

    @staticmethod
    def kind_of_literal(text):
        if text.startswith("vec2("):
            return "vec2"
        if text.startswith(("vec", "ivec", "uvec")):
            return "other"
        return "float" if "." in text else "int"

    MEMBER_TYPES = ["float", "vec2", "vec3", "vec4", "int", "ivec2", "ivec3", "uint", "uvec2", "uvec4", "mat2",
                    "mat3"]

    def members(self, count):
        return [("m%d" % i, self.r.choice(self.MEMBER_TYPES)) for i in range(count)]

    def uniform_aggregates(self):
        """Declarations of uniform structs and std140 uniform blocks, their
        members joining the leaves."""
        text = ""
        struct = None
        if self.r.random() < 0.5:
            struct = ("T", self.members(self.r.randint(1, 3)))
            text += "struct T {\n%s};\n" % "".join("    %s %s;\n" % (t, m) for m, t in struct[1])
            n = self.r.choice([0, 0, 2])
            u = self.name("us")
            text += "uniform T %s%s;\n" % (u, "[%d]" % n if n else "")
            for i in range(n or 1):
                at = "%s[%d]" % (u, i) if n else u
                self.leaves += [("%s.%s" % (at, m), "%s.%s" % (at, m), t) for m, t in struct[1]]
        for _ in range(self.r.choice([0, 1, 1, 2])):
            block = self.name("B")
            inst = block.lower()
            n = self.r.choice([0, 0, 2])
            body = ""
            members = []
            if self.bools_in_blocks and self.r.random() < 0.5:
                t = self.r.choice(["bool", "bvec2", "bvec3"])
                body += "    %s bm;\n" % t
                for i in range(n or 1):
                    g, v = ("%s[%d]" % (inst, i), "%s[%d]" % (block, i)) if n else (inst, block)
                    self.bools.append(("%s.bm" % g, t))
                    self.value_hooks.append(lambda v=v, t=t: "uniform %s.bm %s %s\n" % (v, t, " ".join(
                        self.bool_words(t))))
            for m, t in self.members(self.r.randint(1, 4)):
                count = self.r.choice([0, 0, 0, 2, 3])
                major = "layout(row_major) " if t.startswith("mat") and self.r.random() < 0.3 else ""
                body += "    %s%s %s%s;\n" % (major, t, m, "[%d]" % count if count else "")
                members += [(m + ("[%d]" % j if count else ""), t) for j in range(count or 1)]
            if struct and self.r.random() < 0.5:
                body += "    T s;\n"
                members += [("s.%s" % m, t) for m, t in struct[1]]
            text += "layout(std140) uniform %s {\n%s} %s%s;\n" % (block, body, inst, "[%d]" % n if n else "")
            for i in range(n or 1):
                g = "%s[%d]" % (inst, i) if n else inst
                v = "%s[%d]" % (block, i) if n else block
                self.leaves += [("%s.%s" % (g, m), "%s.%s" % (v, m), t) for m, t in members]
        return text

    OUTPUT_TYPES = ["float", "vec2", "vec3", "vec4", "int", "ivec2", "ivec4", "uint", "uvec3"]

    def shader(self, stage="frag"):
        version = self.version = "310 es" if stage == "comp" else self.r.choice(["300 es", "310 es"])
        self.uniforms = [("u_n", "int", 0)]
        for _ in range(self.r.randint(2, 6)):
            t = self.r.choice(F_TYPES + I_TYPES + U_TYPES + ["mat2", "mat3"])
            self.uniforms.append((self.name("u"), t, self.r.choice([0, 0, 0, 2, 3])))
        struct_text = ""
        structs = []
        if self.r.random() < 0.5:
            members = [("m%d" % i, self.r.choice(["float", "vec3", "int", "uvec2"])) for i in range(self.r.randint(1, 3))]
            # A local struct built from the uniforms.
            struct_text = "struct S {\n%s\n};\n" % "\n".join("    %s %s;" % (t, m) for m, t in members)
            structs = [("s0", members)]
        head = "#version %s\n" % version
        if stage == "comp":
            head += "layout(local_size_x = 1) in;\n"
        head += "precision highp float;\nprecision highp int;\n"
        if stage == "vert":
            self.attributes = [(self.name("a"), self.r.choice(F_TYPES + I_TYPES + U_TYPES),
                                self.r.choice(["highp", "mediump", "lowp"])) for _ in range(self.r.randint(1, 4))]
            head += "".join("in %s %s %s;\n" % (p, t, a) for a, t, p in self.attributes)
        head += "".join("uniform %s %s%s;\n" % (t, n, "[%d]" % c if c else "") for n, t, c in self.uniforms)
        self.pair_copies = []
        self.bools_in_blocks = self.r.random() < 0.5
        if self.r.random() < 0.5:
            head += self.bool_uniforms()
        if self.r.random() < 0.5:
            head += self.precision_pairs()
        if self.r.random() < 0.4:
            head += self.constant_struct()
        head += self.uniform_aggregates()
        head += struct_text
        if stage == "comp":
            outputs = [("o%d" % i, self.r.choice(self.OUTPUT_TYPES), self.r.choice([0, 0, 0, 2]))
                       for i in range(self.r.randint(1, 4))]
            head += "layout(std430, binding = 0) buffer Out {\n%s} outb;\n" % "".join(
                "    %s %s%s;\n" % (t, m, "[%d]" % c if c else "") for m, t, c in outputs)
            targets = [("outb.%s%s" % (m, "[%d]" % j if c else ""), t) for m, t, c in outputs for j in range(c or 1)]
        elif stage == "vert":
            head += "out highp vec4 o_f;\nflat out highp ivec4 o_i;\n"
            targets = [("o_f", "vec4"), ("o_i", "ivec4")]
            # Inputs passed through unchanged, to an output of their own
            # precision or of highp.
            passed = []
            for a, t, p in self.attributes:
                if self.r.random() < 0.5:
                    q = self.r.choice([p, "highp"])
                    o = "o_" + a
                    head += "%sout %s %s %s;\n" % ("" if base(t) == "float" else "flat ", q, t, o)
                    passed.append("    %s = %s;" % (o, a))
        else:
            head += "layout(location = 0) out highp vec4 o_f;\nlayout(location = 1) out highp ivec4 o_i;\n"
            targets = [("o_f", "vec4"), ("o_i", "ivec4")]
        # Shared arrays of a compute shader: written whole at the start of
        # main, before anything reads them, then read like uniforms.
        shared = []
        if stage == "comp" and self.r.random() < 0.5:
            for _ in range(self.r.randint(1, 2)):
                shared.append((self.name("sh"), self.r.choice(["float", "vec2", "int", "uvec3", "vec4"]),
                               self.r.randint(2, 4)))
                head += "shared %s %s[%d];\n" % (shared[-1][1], shared[-1][0], shared[-1][2])
        plain_leaves = list(self.leaves)
        self.leaves += [("%s[%d]" % (n, j), None, t) for n, t, c in shared for j in range(c)]
        funcs = "".join(self.function() for _ in range(self.r.randint(0, 2)))
        self.locals = []
        body = []
        if stage == "vert":
            body.append("    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);")
            body += passed
            # Arithmetic on the inputs at highp: below it, the driver's
            # wider arithmetic may keep what ours rounds or wraps.
            for a, t, p in self.attributes:
                h = self.name("h")
                body.append("    highp %s %s = %s;" % (t, h, a))
                self.locals.append((h, t))
        if shared:
            # No calls either: the functions may read the arrays.
            saved = self.leaves, self.functions
            self.leaves, self.functions = plain_leaves, []
            body += ["    %s[%d] = %s;" % (n, j, self.expr(t, 1)) for n, t, c in shared for j in range(c)]
            body.append("    barrier();")
            self.leaves, self.functions = saved
        for decl, a, b, dim in self.pair_copies:
            # A copy of the higher operand at the other's precision compares
            # like the original (the values are exact in both).
            l = self.name("pc")
            body.append("    %s %s%s = %s;" % (decl, l, dim, a))
            self.conditions.append("(%s %s %s)" % (l, self.r.choice(["==", "!="]), b))
        self.structs = structs
        for s, members in self.structs:
            saved, self.structs = self.structs, []
            body.append("    S %s = S(%s);" % (s, ", ".join(self.expr(t, 1) for _, t in members)))
            self.structs = saved
        body += self.statements(self.r.randint(3, 8), 1)
        if shared:
            n, t, c = self.r.choice(shared)
            body.append("    %s[int(uint(%s) %% %du)] = %s;" % (n, self.expr("int", 1), c, self.expr(t, 1)))
            body.append("    memoryBarrierShared();\n    barrier();")
            body += self.statements(self.r.randint(1, 3), 1)
        for target, t in targets:
            body.append("    %s = %s;" % (target, self.expr(t)))
        return head + funcs + "void main() {\n" + "\n".join(body) + "\n}\n"

    def value_words(self, t):
        k, n = base(t), lanes(t)
        if t.startswith("mat"):
            n = int(t[3]) ** 2
            k = "float"
        if k == "float":
            return ["%.4f" % self.r.uniform(-3, 3) for _ in range(n)]
        if k == "int":
            return [str(self.r.choice([self.r.randint(-20, 20), self.r.randint(-2**31, 2**31 - 1)])) for _ in range(n)]
        return [str(self.r.choice([self.r.randint(0, 40), self.r.randint(0, 2**32 - 1)])) for _ in range(n)]

    def input_words(self, t, precision):
        """Values of an input, exact at its precision: below highp, floats in
        quarters up to 16 and integers of 8 bits."""
        if precision == "highp":
            return self.value_words(t)
        k, n = base(t), lanes(t)
        if k == "float":
            return ["%g" % (self.r.randint(-64, 64) / 4.0) for _ in range(n)]
        if k == "int":
            return [str(self.r.randint(-128, 127)) for _ in range(n)]
        return [str(self.r.randint(0, 255)) for _ in range(n)]

    def values(self, runs=2):
        text = ""
        for _ in range(runs):
            for n, t, c in self.uniforms:
                for i in range(c or 1):
                    text += "uniform %s%s %s %s\n" % (n, "[%d]" % i if c else "", t, " ".join(self.value_words(t)))
            for _, name, t in self.leaves:
                if name:
                    text += "uniform %s %s %s\n" % (name, t, " ".join(self.value_words(t)))
            for hook in self.value_hooks:
                text += hook()
            for a, t, p in self.attributes:
                text += "input %s %s %s\n" % (a, t, " ".join(self.input_words(t, p)))
            text += "---\n"
        return text


def outputs(text):
    """The invocations of a run's output, each a list of (name, type,
    values) in the order printed."""
    blocks, cur = [], []
    for line in text.splitlines():
        if line == "---":
            blocks.append(cur)
            cur = []
        elif line.startswith("output "):
            w = line.split()
            cur.append((w[1], w[2] if len(w) > 2 else "", w[3:]))
        elif line == "discarded":
            # A fragment dropped by a discard: no outputs, this one mark.
            cur.append(("discarded", "", []))
        elif line == CLAMPED_NAN:
            cur.append((CLAMPED_NAN, "", []))
    return blocks


def near_halves(p, q):
    """Two mediump results, both exact halves, within four half ulps: the
    IR and the emitted code may round a mediump sum of products in other
    steps (fused, reordered or in a wider type), each step by half an ulp."""
    try:
        if struct.unpack("e", struct.pack("e", p))[0] != p or struct.unpack("e", struct.pack("e", q))[0] != q:
            return False
    except (OverflowError, struct.error):
        return False
    big = max(abs(p), abs(q))
    if big != big or big == float("inf"):
        return False
    ulp = 2.0 ** (max(math.frexp(big)[1] - 1, -14) - 10)
    return abs(p - q) <= 4 * ulp


def reduced_precision(text):
    """The relative tolerance of a shader's float outputs: 1e-3, or 4e-3
    (eight half ulps) when it computes anything at lowp or mediump, where
    the IR and the emitted code may round a chain of steps differently."""
    return 4e-3 if re.search(r"\b(lowp|mediump)\b", text) else 1e-3


OUT_DECL = re.compile(r"\bout\s+(?:(?:lowp|mediump|highp|flat|smooth|centroid|invariant)\s+)*\w+\s+([^;()]*);")


def never_written(text):
    """The outputs a shader declares and names nowhere else. Their value is
    undefined; the driver leaves them out of its active outputs while the IR
    prints what it stores there, so they are compared on neither side."""
    names = set()
    for m in OUT_DECL.finditer(text):
        for piece in m.group(1).split(","):
            name = re.match(r"\s*(\w+)", piece)
            if name and len(re.findall(r"\b%s\b" % name.group(1), text)) == 1:
                names.add(name.group(1))
    return names


def without(blocks, names):
    """`blocks` (as outputs() gives them) less the outputs in `names`, an
    array's elements by the array's name."""
    return [[o for o in block if o[0].split("[")[0] not in names] for block in blocks]


def is_nan_word(word):
    try:
        return math.isnan(float(word))
    except ValueError:
        return False


# vornoc-run's mark of an invocation in which a clamp to [0, 1], [0, +inf)
# or [-1, 1] met a NaN.
CLAMPED_NAN = "clamped nan"


def without_clamped_nan(ir, other, core=None):
    """The two runs (as outputs() gives them; `ir` the IR interpreter's)
    without vornoc-run's clamped-NaN mark, and, in each invocation it marks,
    each float lane where the IR has a NaN and the other run the low end of
    such a clamp (0 or -1) taken as agreeing. The IR's clamp keeps the NaN,
    the compiler's rewrites of clamps and min/max take it to the low end
    (so the model does), ES leaves it undefined (the driver writes the low
    end too): nothing settles which. A NaN against any other value counts,
    and so does a NaN in an invocation with no clamped NaN.
    `core` is vornoc-run's run on the core whose code the other run ran,
    when that core lowers to clamps the IR's own core does not have (fract
    in ESSL 1.00 on some cores): its marks count too, on the lanes where
    it has the NaN as well."""
    def marked(xs):
        return any(o[0] == CLAMPED_NAN for o in xs)
    if len(ir) != len(other) or (core is not None and len(core) != len(ir)):
        return [[o for o in xs if o[0] != CLAMPED_NAN] for xs in ir], other
    kept_ir = []
    for k, (xs, ys) in enumerate(zip(ir, other)):
        by_core = core is not None and marked(core[k])
        if marked(xs) or by_core:
            theirs = {n: (t, vs) for n, t, vs in ys}
            cores = {n: vs for n, t, vs in core[k]} if by_core else {}
            changed = []
            for n, t, vs in xs:
                if n == CLAMPED_NAN:
                    continue
                if t.startswith(("vec", "float", "mat")) and n in theirs and theirs[n][0] == t and \
                        len(theirs[n][1]) == len(vs):
                    at_core = cores.get(n, [])
                    vs = [q if is_nan_word(p) and q in ("0", "-0", "-1") and
                          (marked(xs) or (i < len(at_core) and is_nan_word(at_core[i]))) else p
                          for i, (p, q) in enumerate(zip(vs, theirs[n][1]))]
                changed.append((n, t, vs))
            xs = changed
        kept_ir.append(xs)
    return kept_ir, other


def without_nan_depth(ir, other, core=None):
    """The two runs (as outputs() gives them; `ir` the IR interpreter's)
    less gl_FragDepth in each invocation where the IR computes a NaN depth
    and the other run writes a depth too. Such a depth has no value to hold
    the other run to: the IR's clamp to [0, 1] keeps the NaN, nothing states
    what the core's clamp modifier or a driver's depth write makes of one
    (the model and the driver write 0), and ES leaves it undefined. A NaN
    against the IR's number still counts, and so does a missing depth.
    The clamped NaNs of float outputs go as without_clamped_nan says."""
    ir, other = without_clamped_nan(ir, other, core)
    if len(ir) != len(other):
        return ir, other
    kept_ir, kept_other = [], []
    for xs, ys in zip(ir, other):
        if any(n == "gl_FragDepth" and any(is_nan_word(v) for v in vs) for n, _, vs in xs) and \
                any(n == "gl_FragDepth" for n, _, _ in ys):
            xs = [o for o in xs if o[0] != "gl_FragDepth"]
            ys = [o for o in ys if o[0] != "gl_FragDepth"]
        kept_ir.append(xs)
        kept_other.append(ys)
    return kept_ir, kept_other


def agree(a, b, relative=1e-3):
    """"" when the two outputs agree, else what differs: the invocations,
    the outputs by name (each once), their types and value counts, then the
    values (floats within a tolerance, `relative` of the larger)."""
    if len(a) != len(b):
        return "%d invocations against %d" % (len(a), len(b))
    for k, (xs, ys) in enumerate(zip(a, b)):
        for side in (xs, ys):
            names = [n for n, _, _ in side]
            twice = sorted(set(n for n in names if names.count(n) > 1))
            if twice:
                return "invocation %d: %s printed more than once" % (k, ", ".join(twice))
        x = {n: (t, v) for n, t, v in xs}
        y = {n: (t, v) for n, t, v in ys}
        if set(x) != set(y):
            return "outputs %s against %s" % (sorted(x), sorted(y))
        for name in sorted(x):
            (tx, vx), (ty, vy) = x[name], y[name]
            if tx != ty:
                return "invocation %d %s: type %s against %s" % (k, name, tx, ty)
            if len(vx) != len(vy):
                return "invocation %d %s: %d values against %d" % (k, name, len(vx), len(vy))
            for i, (p, q) in enumerate(zip(vx, vy)):
                if tx.startswith(("vec", "float", "mat")):
                    try:
                        p, q = float(p), float(q)
                    except ValueError:
                        return "invocation %d %s[%d]: %s against %s" % (k, name, i, vx[i], vy[i])
                    # A NaN agrees with a NaN only; infinities only with themselves.
                    if p != q and not (p != p and q != q) and not abs(p - q) <= 2e-3 + relative * max(abs(p), abs(q)) \
                            and not near_halves(p, q):
                        return "invocation %d %s[%d]: %s against %s" % (k, name, i, vx[i], vy[i])
                elif p != q:
                    return "invocation %d %s[%d]: %s against %s" % (k, name, i, p, q)
    return ""


def discard_differs(a, b):
    """Whether some invocation is discarded in one run of `a` and `b` (as
    outputs() gives them) and writes outputs in the other. Such a
    difference always counts, whatever the highp twin says: the latitude of
    reduced precision is one of values, and a kill the emitted code gets
    wrong drops fragments in just this way."""
    return any(any(o[0] == "discarded" for o in xs) != any(o[0] == "discarded" for o in ys)
               for xs, ys in zip(a, b))


# The compile sweep's generator with its newer pieces (tests/compiler/gen),
# for the stages the three runners run; its shaders declare what they read,
# and VALUES gives each plain uniform, uniform block member and input a value.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gen"))
GEN_TYPE = r"((?:[iub]?vec[234])|float|int|uint|bool|mat[234](?:x[234])?)"
GEN_DECL = re.compile(r"^(?:layout\([^)]*\)\s*)?(?:(?:flat|smooth|centroid)\s+)*(uniform|in|attribute|varying)\s+"
                      r"(?:(?:lowp|mediump|highp)\s+)?" + GEN_TYPE + r"\s+(\w+)\s*(?:\[(\d+)\])?\s*;")
GEN_BLOCK = re.compile(r"^(?:layout\([^)]*\)\s*)?uniform\s+(\w+)\s*\{(.*)\}\s*\w*\s*;")
# A texture of gen_textures.py: name, format, width, height, coordinate uniform.
GEN_TEXTURE = re.compile(r"^// texture (\w+) (\w+) (\d+) (\d+) (\w+)$", re.M)
# Every other sampler the shader declares (alone, in arrays, in structs)
# gets a texture of one texel a slice, layer or face: whatever the
# coordinate, nearest filtering clamped to the edges reads that texel (a
# cube's faces differ, so the face a direction picks shows). By sampler
# type: the texture line's kind and format.
GEN_SAMPLER_KINDS = {
    "sampler2D": ("2d", "rgba32f"), "isampler2D": ("2d", "rgba32i"), "usampler2D": ("2d", "rgba32ui"),
    "sampler3D": ("3d", "rgba32f"), "isampler3D": ("3d", "rgba32i"), "usampler3D": ("3d", "rgba32ui"),
    "sampler2DArray": ("2darray", "rgba32f"), "isampler2DArray": ("2darray", "rgba32i"),
    "usampler2DArray": ("2darray", "rgba32ui"), "samplerCube": ("cube", "rgba32f"),
    "isamplerCube": ("cube", "rgba32i"), "usamplerCube": ("cube", "rgba32ui"),
    "sampler2DShadow": ("2d", "depth32f"), "sampler2DArrayShadow": ("2darray", "depth32f"),
    "samplerCubeShadow": ("cube", "depth32f"),
}
GEN_STRUCT = re.compile(r"^\s*struct\s+(\w+)\s*\{([^}]*)\}\s*;", re.M)
GEN_UNIFORM_VAR = re.compile(r"^\s*(?:layout\([^)]*\)\s*)?uniform\s+(?:(?:lowp|mediump|highp)\s+)?(\w+)\s+(\w+)\s*"
                             r"(?:\[(\d+)\])?\s*;", re.M)
GEN_FIELD = re.compile(r"(?:(?:lowp|mediump|highp)\s+)?(\w+)\s+(\w+)\s*(?:\[(\d+)\])?$")
# The layers of the compute shaders' isampler2DArray "layers", which a
# texel fetch reads at a layer an int gives (VALUES' ints are below 21).
GEN_LAYERS = 21


def gen_samplers(text):
    """(name, sampler type) of every single sampler the shader declares, by
    the names the runners take: NAME, NAME[i], NAME.MEMBER."""
    structs = {}
    for name, body in GEN_STRUCT.findall(text):
        structs[name] = [m.groups() for m in (GEN_FIELD.match(f.strip()) for f in body.split(";")) if m]

    def leaves(t, name):
        if t in GEN_SAMPLER_KINDS:
            return [(name, t)]
        out = []
        for mt, mn, mc in structs.get(t, []):
            for k in range(int(mc)) if mc else [None]:
                out += leaves(mt, "%s.%s%s" % (name, mn, "" if k is None else "[%d]" % k))
        return out

    found = []
    for t, name, count in GEN_UNIFORM_VAR.findall(text):
        for k in range(int(count)) if count else [None]:
            found += leaves(t, name if k is None else "%s[%d]" % (name, k))
    return found


def gen_texture_line(r, name, sampler):
    kind, fmt = GEN_SAMPLER_KINDS[sampler]
    depth = 6 if kind == "cube" else GEN_LAYERS if name == "layers" else 1
    if fmt == "depth32f":
        texels = ["%g" % (r.randint(0, 8) / 8.0) for _ in range(depth)]
    else:
        t = {"rgba32f": "vec4", "rgba32i": "ivec4", "rgba32ui": "uvec4"}[fmt]
        texels = [x for _ in range(depth) for x in gen_words(r, t, True)]
    return "texture %s %s %s 1 1 %d %s\n" % (name, kind, fmt, depth, " ".join(texels))
GEN_MEMBER = re.compile(r"(?:(?:lowp|mediump|highp)\s+)?" + GEN_TYPE + r"\s+(\w+)\s*;")


def gen_words(r, t, exact):
    if t.startswith("mat"):
        n = int(t[3]) * int(t[-1])
        return ["%g" % (r.randint(-12, 12) / 4.0) for _ in range(n)]
    n = int(t[-1]) if t[-1].isdigit() else 1
    k = {"i": "int", "u": "uint", "b": "bool"}.get(t[0], "float") if "vec" in t else t
    if k == "float":
        return ["%g" % (r.randint(-12, 12) / 4.0 if exact else round(r.uniform(-3, 3), 3)) for _ in range(n)]
    if k == "int":
        return [str(r.randint(-20, 20)) for _ in range(n)]
    if k == "uint":
        return [str(r.randint(0, 40)) for _ in range(n)]
    return [r.choice(["true", "false"]) for _ in range(n)]


def generated(seed):
    """(stage, shader, VALUES) of the compile sweep's generator with its new
    pieces for `seed`, or None for a stage the runners do not run."""
    import gen_shaders
    stage, text = gen_shaders.make(seed, "new")
    if stage not in ("vert", "frag", "comp"):
        return None
    # One invocation is one work group: the driver runs the whole group.
    text = re.sub(r"local_size_([xyz])\s*=\s*\d+", r"local_size_\1 = 1", text)
    r = random.Random(seed)
    values = ""
    textures = GEN_TEXTURE.findall(text)
    coordinates = set(tex[4] for tex in textures)
    described = set(tex[0] for tex in textures)
    others = [(name, t) for name, t in gen_samplers(text) if name not in described]
    for run in range(2):
        for line in text.splitlines():
            line = line.strip()
            m = GEN_DECL.match(line)
            if m:
                kind, t, name, count = m.groups()
                if name in coordinates:
                    continue
                if kind != "uniform" and (stage == "comp" or (stage == "vert" and kind == "varying")):
                    continue
                kind = "uniform" if kind == "uniform" else "input"
                # Uniforms and inputs below highp carry values exact at 16
                # bits: a driver may keep such a value in 32 bits and the
                # compiler in 16, and a difference after rounding is no fault.
                exact = "highp" not in line
                for i in range(int(count) if count else 1):
                    values += "%s %s%s %s %s\n" % (kind, name, "[%d]" % i if count else "", t,
                                                  " ".join(gen_words(r, t, exact)))
                continue
            m = GEN_BLOCK.match(line)
            if m:
                block, body = m.groups()
                for member in body.split(";"):
                    mm = GEN_MEMBER.match(member.strip() + ";")
                    if mm:
                        t, name = mm.groups()
                        values += "uniform %s.%s %s %s\n" % (block, name, t,
                                                             " ".join(gen_words(r, t, "highp" not in member)))
        # Textures and the texels their reads pick: texel centres, one texel
        # past each edge at most (clamped to the edge texel).
        for name, fmt, w, h, coordinate in textures:
            w, h = int(w), int(h)
            if run == 0:
                t = {"rgba32f": "vec4", "rgba32i": "ivec4", "rgba32ui": "uvec4"}[fmt]
                texels = [x for _ in range(w * h) for x in gen_words(r, t, True)]
                values += "texture %s %s %d %d %s\n" % (name, fmt, w, h, " ".join(texels))
            if coordinate:
                values += "uniform %s ivec2 %d %d\n" % (coordinate, r.randint(-1, w), r.randint(-1, h))
        if run == 0:
            for name, sampler in others:
                values += gen_texture_line(r, name, sampler)
        # vornoc-run reads gl_FragCoord from here; the driver's one-pixel
        # draw gives it this (gles-run refuses any other value).
        if stage == "frag" and "gl_FragCoord" in text:
            values += "input gl_FragCoord vec4 0.5 0.5 0.5 1\n"
        values += "---\n"
    return stage, text, values


# One core of each family the library lists (the revisions of a family share
# the back end's choices), for the third comparison: the emitted code run on
# the model of the core (vornoc-sim) against the IR interpreter.
FAMILY_CORES = ["0x20000", "0x40001", "0x60000", "0x70000", "0x80001", "0x90002", "0xa0000", "0xb0001"]



def write_case(args, work, i):
    """Shader i of the run and its input values, written into work:
    (stage, text, shader file, values file), or None for a stage the
    runners do not run."""
    if args.gen == "new":
        made = generated(args.seed * 1000003 + i)
        if not made:
            return None
        stage, text, values = made
    else:
        g = Gen(args.seed * 1000003 + i)
        stage = pick_stage(g)
        text, values = g.shader(stage), g.values()
    fs, vs = os.path.join(work, "%d.%s" % (i, stage)), os.path.join(work, "%d.values" % i)
    open(fs, "w").write(text)
    open(vs, "w").write(values)
    return stage, text, fs, vs

def pick_stage(g):
    """The stage of the shader `g` makes next: three in ten are compute
    shaders, a quarter vertex shaders. sim_fuzz.py takes it from here so
    that a seed and number give the same shader in both."""
    pick = g.r.random()
    return "comp" if pick < 0.3 else "vert" if pick < 0.55 else "frag"


def model_differs(vornoc_run, hw, stage, fs, vs, ours_text, model_text, relative):
    """What differs between the model's outputs on core hw and the IR
    interpreter's, "" when nothing does. Where they differ and the IR has a
    NaN, the IR runs again lowered for hw: the clamps it meets there count
    (without_clamped_nan)."""
    ours = outputs(ours_text)
    problem = agree(*reversed(without_nan_depth(ours, outputs(model_text))), relative)
    if problem and "nan" in ours_text:
        core = subprocess.run([vornoc_run, "--hw-id", hw, stage, fs, vs], capture_output=True, text=True, timeout=300)
        if core.returncode == 0 and CLAMPED_NAN in core.stdout:
            problem = agree(*reversed(without_nan_depth(ours, outputs(model_text), outputs(core.stdout))), relative)
    return problem


def sim_compare(vornoc_run, vornoc_sim, stage, fs, vs, ours_text, tally, relative=1e-3):
    """What differs between vornoc-sim on every family's core and the IR
    interpreter's outputs, "" when nothing does; a shader the model cannot
    run (exit 3) is counted in `tally`, not a disagreement."""
    problems = []
    for hw in FAMILY_CORES:
        sim = subprocess.run([vornoc_sim, "--hw-id", hw, stage, fs, vs], capture_output=True, text=True, timeout=120)
        tally["tried"] += 1
        if sim.returncode == 3:
            tally["refused"] += 1
            continue
        problem = ("exit %d: %s" % (sim.returncode, sim.stderr.strip()[:200]) if sim.returncode
                   else model_differs(vornoc_run, hw, stage, fs, vs, ours_text, sim.stdout, relative))
        if problem:
            problems.append("vornoc-sim on %s: %s" % (hw, problem))
        else:
            tally["ran"] += 1
    return "; ".join(problems)


def keep(args, where, i, stage, fs, vs):
    if where:
        os.makedirs(where, exist_ok=True)
        shutil.copy(fs, os.path.join(where, "%d_%d.%s" % (args.seed, i, stage)))
        shutil.copy(vs, os.path.join(where, "%d_%d.values" % (args.seed, i)))


def highp_twin(text):
    """The shader with every lowp and mediump qualifier made highp."""
    return re.sub(r"\b(?:lowp|mediump)\b", "highp", text)


def highp_twin_agrees(args, stage, fs, vs, unwritten):
    """Whether both runners agree, at the highp tolerance, on the shader's
    highp twin. The newer generator's shaders compute at lowp and mediump
    with no care for conditioning: a mod or a difference of nearly equal
    values, a pow to the 30th, or a value past the 16-bit range (undefined
    at mediump) makes the two runners' results, each a rounding the
    precision allows, differ by far more than a few half ulps. When the
    twin agrees, what differs is that latitude, and the case is listed
    apart rather than as a disagreement; the twin's own disagreement is
    a disagreement."""
    twin = fs + ".highp." + stage
    open(twin, "w").write(highp_twin(open(fs).read()))
    try:
        ref = subprocess.run([args.gles_run, stage, twin, vs], capture_output=True, text=True, timeout=600)
        ours = subprocess.run([args.vornoc_run, stage, twin, vs], capture_output=True, text=True, timeout=120)
    finally:
        os.remove(twin)
    if ref.returncode != 0 or ours.returncode != 0:
        return False
    mine, theirs = without_nan_depth(without(outputs(ours.stdout), unwritten), without(outputs(ref.stdout), unwritten))
    return agree(mine, theirs, 1e-3) == ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vornoc_run")
    ap.add_argument("gles_run")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--keep", default=None)
    ap.add_argument("--gen", choices=("fuzz", "new"), default="fuzz",
                    help="new: the compile sweep's generator with its newer pieces (vert, frag and comp only)")
    ap.add_argument("--precision-latitude", action="store_true",
                    help="with --gen new: do not count cases whose highp twin agrees")
    ap.add_argument("--sim", default=None, help="vornoc-sim: also run the emitted code on one core of each family")
    ap.add_argument("--sim-min", type=int, default=0,
                    help="with --sim: fail when fewer shader-core pairs than this run on the model and agree")
    args = ap.parse_args()
    sim_tally = {"tried": 0, "ran": 0, "refused": 0}
    # Shaders that read textures VALUES describes, counted apart.
    textures = collections.Counter()
    texture_files = set()
    skipped = collections.Counter()
    # Per stage, ESSL 1.00 shaders apart: made, run by each side, compared.
    stages = collections.Counter()
    tolerance, unwritten = {}, {}
    start = time.time()
    xvfb = None
    if not os.environ.get("DISPLAY"):
        # One display for the whole run: the driver runner would start one
        # per shader otherwise. No reset when the last client leaves: the
        # next runner would race the server's restart.
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-noreset", "-screen", "0", "64x64x24",
                                 "-nolisten", "tcp"],
                                pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        # The number arrives once the server accepts connections, ended by
        # a newline; a pipe may hand it over in pieces.
        number = b""
        while not number.endswith(b"\n"):
            piece = os.read(read, 64)
            if not piece:
                break
            number += piece
        number = number.decode().strip()
        os.close(read)
        if not number:
            print("fuzz: no X display")
            return 1
        os.environ["DISPLAY"] = ":" + number
    work = tempfile.mkdtemp()
    bad = 0
    precision_only = 0
    batch = 50
    try:
        for first in range(0, args.count, batch):
            cases = []
            for i in range(first, min(args.count, first + batch)):
                made = write_case(args, work, i)
                if not made:
                    skipped["a stage the runners do not run"] += 1
                    continue
                stage, text, fs, vs = made
                tolerance[fs] = reduced_precision(text) if args.gen == "new" else 1e-3
                unwritten[fs] = never_written(text)
                if re.search(r"^texture ", open(vs).read(), re.M):
                    texture_files.add(fs)
                    textures[stage + " made"] += 1
                cases.append((i, stage, fs, vs))
            # The driver: one process per stage for the batch, each run after
            # "=== FILE" and ending in "=== status N".
            reference, current, driver_errors = {}, None, ""
            for stage in ("frag", "vert", "comp"):
                files = [x for _, st, fs, vs in cases if st == stage for x in (fs, vs)]
                # A driver that crashes on one shader ends the process: that
                # shader counts as refused, the ones after it run in a new one.
                while files:
                    ref = subprocess.run([args.gles_run, stage] + files, capture_output=True, text=True, timeout=600)
                    driver_errors += ref.stderr
                    # One shader is run as a plain run: no headers, its status
                    # the process's own.
                    if len(files) == 2:
                        reference[files[0]] = (ref.returncode, ref.stdout)
                        break
                    current = None
                    for line in ref.stdout.splitlines(keepends=True):
                        if line.startswith("=== status "):
                            reference[current] = (int(line.split()[2]), reference[current][1])
                            files = files[2:] if files[0] == current else files
                        elif line.startswith("=== "):
                            current = line[4:].strip()
                            reference[current] = (2, "")
                        elif current:
                            reference[current] = (reference[current][0], reference[current][1] + line)
                    if ref.returncode >= 0 or not files:
                        break
                    driver_errors += "gles-run: died of signal %d on %s\n" % (-ref.returncode, files[0])
                    reference[files[0]] = (ref.returncode, "")
                    files = files[2:]
            for i, stage, fs, vs in cases:
                ours = subprocess.run([args.vornoc_run, stage, fs, vs], capture_output=True, text=True, timeout=120)
                code, text = reference.get(fs, (2, ""))
                tex = fs in texture_files
                kind = stage + (" 1.00" if not re.search(r"^\s*#\s*version\s+3", open(fs).read(), re.M) else "")
                stages[(kind, "made")] += 1
                stages[(kind, "driver ran")] += code == 0
                stages[(kind, "vornoc-run ran")] += ours.returncode == 0
                if tex:
                    textures[stage + " driver ran"] += code == 0
                    textures[stage + " vornoc-run ran"] += ours.returncode == 0
                # The newer generator's shaders reach what a runner cannot
                # run (a texture, an extension the driver lacks): counted
                # apart, not compared.
                if args.gen == "new" and (code != 0 or ours.returncode == 3):
                    last = (ours.stderr.strip().splitlines() or ["?"])[-1]
                    skipped["the driver runner refused it (%d)" % code if code else re.sub(r"\d+", "N", last)[:90]] += 1
                    os.remove(fs)
                    os.remove(vs)
                    continue
                if code != 0:
                    problem = "the driver refused it (%d): %s" % (code, driver_errors.strip()[:300])
                elif ours.returncode != 0:
                    problem = "vornoc-run exit %d: %s" % (ours.returncode, ours.stderr.strip()[:300])
                else:
                    mine, theirs = without_nan_depth(without(outputs(ours.stdout), unwritten[fs]),
                                                     without(outputs(text), unwritten[fs]))
                    problem = agree(mine, theirs, tolerance[fs])
                    if problem and args.gen == "new" and tolerance[fs] > 1e-3 and not discard_differs(mine, theirs) \
                            and highp_twin_agrees(args, stage, fs, vs, unwritten[fs]):
                        if args.precision_latitude:
                            precision_only += 1
                            print("seed %d shader %d: at reduced precision only (the highp twin agrees): %s" %
                                  (args.seed, i, problem))
                            keep(args, os.path.join(args.keep, "precision") if args.keep else None, i, stage, fs, vs)
                            problem = ""
                        else:
                            problem += " (the highp twin agrees)"
                stages[(kind, "compared")] += 1
                if tex:
                    textures[stage + " compared"] += 1
                    sim_before = dict(sim_tally)
                if args.sim and ours.returncode == 0:
                    problem = "; ".join(p for p in (problem, sim_compare(args.vornoc_run, args.sim, stage, fs, vs, ours.stdout,
                                                                            sim_tally,
                                                                            tolerance[fs])) if p)
                if tex and args.sim:
                    textures[stage + " vornoc-sim pairs tried"] += sim_tally["tried"] - sim_before["tried"]
                    textures[stage + " vornoc-sim pairs ran"] += sim_tally["ran"] - sim_before["ran"]
                if problem:
                    bad += 1
                    stages[(kind, "disagreements")] += 1
                    textures[stage + " disagreements"] += tex
                    print("seed %d shader %d: %s" % (args.seed, i, problem))
                    keep(args, args.keep, i, stage, fs, vs)
                os.remove(fs)
                os.remove(vs)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
    if args.sim:
        print("fuzz: vornoc-sim ran %d of %d shader-core pairs (%d refused)" %
              (sim_tally["ran"], sim_tally["tried"], sim_tally["refused"]))
        if sim_tally["ran"] < args.sim_min:
            print("fuzz: vornoc-sim ran fewer pairs than the %d stated" % args.sim_min)
            bad += 1
    for kind in sorted(set(k for k, _ in stages)):
        print("fuzz: %s: %s" % (kind, ", ".join("%s %d" % (what, stages[(kind, what)]) for what in
                                                ("made", "driver ran", "vornoc-run ran", "compared", "disagreements"))))
    for what in sorted(textures):
        print("fuzz: texture reads: %s %d" % (what, textures[what]))
    for why, n in skipped.most_common(20):
        print("fuzz: not compared x%d: %s" % (n, why))
    if precision_only:
        print("fuzz: %d differ at reduced precision only: the same shader at highp agrees" % precision_only)
    print("fuzz: %d shaders, %d compared, %d disagreements, %.1f s" %
          (args.count, args.count - sum(skipped.values()), bad, time.time() - start))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
