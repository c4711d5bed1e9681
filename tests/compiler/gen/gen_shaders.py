#!/usr/bin/env python3
"""Random valid ESSL shaders for compile coverage (not for values).

Every stage (vertex, fragment, compute, geometry, tessellation control and
evaluation), ESSL 1.00, 3.00 and 3.10, with the shapes that broke the back
end and their kin: helpers returning from nested ifs, loops in switches,
breaks and continues, samplers in structs and arrays, uniform and storage
blocks with row-major matrices and dynamic indices, images and atomics,
textureGather with offsets, interface blocks and gl_PerVertex, mixed
precisions.

With the "new" feature set (`make(seed, "new")`, `--features new`) it also
makes integer arithmetic of every precision, vector component writes under
else-if chains, matrices built from mixed vectors and scalars with columns
chosen by a uniform, discard, gl_FragDepth, flat and smooth fragment inputs
and vertex attributes of every precision and type, several fragment outputs
(in the wide set some never written), 2D textures read at texel centres whose texels
VALUES gives (gen_textures.py), sampler arrays indexed by a dynamically uniform
expression (GL_EXT_gpu_shader5), sample variables (GL_OES_sample_variables)
and interpolateAt* (GL_OES_shader_multisample_interpolation), constants,
macros under #if/#elif, more built-ins (trigonometry, matrix functions,
packing, vector relations; derivatives outside the values the runners
compare) and texture lookup variants, whose coordinates the compared set
makes of uniforms and literals only. The base set
keeps what every seed made before those pieces. The "wide" set adds, on top
of "new", what gen_wide.py describes (local arrays and structures, out
parameters, every sampler kind and lookup, bit built-ins, non-square
matrices, blocks, images, shared memory, listed extensions) and what
gen_ops.py describes (conversions of floor and ceil, negated logic, narrow
integer arrays, texel fetches at a run-time level, volatile blocks).

    gen_shaders.py SEED COUNT DIR [FEATURES]   writes COUNT shaders named by seed
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_textures  # noqa: E402
import gen_ops as ops  # noqa: E402
import gen_wide as wide  # noqa: E402

STAGES = ["vert", "frag", "comp", "geom", "tesc", "tese"]
FLOATS = {1: "float", 2: "vec2", 3: "vec3", 4: "vec4"}
PRECISIONS = ["lowp", "mediump", "highp"]
INTS = {1: "int", 2: "ivec2", 3: "ivec3", 4: "ivec4"}
FEATURES = ("base", "new", "wide")


class Shader:
    def __init__(self, rng, stage, version, features="base"):
        self.r = rng
        # The new pieces draw from the generator only when enabled, so that
        # the base set keeps each seed's shader.
        self.new = features in ("new", "wide")
        self.wide = features == "wide"
        # The new set is also what the runners compare values of: each
        # value it makes must be one the language defines (every output
        # written, results that stay finite, texel fetches inside the
        # texture). The wide set is only compiled and keeps its shaders.
        self.defined = features == "new"
        self.structs = []    # (type name, has an array member)
        self.procs = []      # callables of wide_stmt: functions taking a float vec4
        self.wide_samplers = []  # (expression, kind)
        self.exts = []
        self.stage = stage
        self.version = version
        self.decls = []
        self.funcs = []
        self.uniforms = []   # (name, n) float vectors readable anywhere
        self.ints = []       # int expressions readable anywhere
        self.samplers = []   # expressions of sampler2D
        self.plain_samplers = []  # ... indexed by constants only
        self.counter = 0
        self.loop_depth = 0
        self.in_switch = 0
        self.helpers = []
        self.two_outputs = False

    def name(self, base):
        self.counter += 1
        return "%s%d" % (base, self.counter)

    def prec(self):
        return self.r.choice(PRECISIONS) + " "

    # ---- expressions ----
    def leaf(self, n, scope):
        r = self.r
        pool = [v for v in scope if v[1] == n] + [u for u in self.uniforms if u[1] == n]
        choice = r.random()
        if pool and choice < 0.6:
            return r.choice(pool)[0]
        if choice < 0.8:
            vals = ", ".join("%.2f" % r.uniform(-2, 2) for _ in range(n))
            return "%s(%s)" % (FLOATS[n], vals)
        wider = [v for v in scope + self.uniforms if v[1] > n]
        if wider:
            src = r.choice(wider)
            return "%s.%s" % (src[0], "".join(r.choice("xyzw"[:src[1]]) for _ in range(n)))
        return "%s(%.1f)" % (FLOATS[n], r.uniform(-1, 1))

    def expr(self, n, scope, depth=0):
        r = self.r
        if depth > 2 or r.random() < 0.3:
            return self.leaf(n, scope)
        if self.new and r.random() < 0.2:
            return self.new_expr(n, scope, depth)
        k = r.randrange(12)
        a = lambda: self.expr(n, scope, depth + 1)
        if k == 0:
            return "(%s %s %s)" % (a(), r.choice("+-*"), a())
        if k == 1:
            fn = r.choice(["sin", "cos", "abs", "fract", "floor", "exp2"])
            if fn == "exp2" and self.defined:
                return "exp2(%s)" % self.finite_exponent(a(), n)
            return "%s(%s)" % (fn, a())
        if k == 2:
            return "%s(%s, %s)" % (r.choice(["max", "min"]), a(), a())
        if k == 3:
            return "clamp(%s, %s, %s)" % (a(), self.leaf(1, scope), "2.0")
        if k == 4:
            return "mix(%s, %s, %s)" % (a(), a(), self.leaf(1, scope))
        if k == 5:
            return "%s(dot(%s, %s))" % (FLOATS[n], self.expr(3, scope, depth + 1), self.expr(3, scope, depth + 1))
        if k == 6 and n > 1:
            return "normalize(%s + %s(0.5))" % (a(), FLOATS[n])
        if k == 7 and n > 1:
            return "reflect(%s, %s)" % (a(), a())
        if k == 8:
            x = a()
            e = r.choice(["2.0", "30.0", "0.5"])
            if self.defined:
                # At most 1.1 to the 30th: finite at every precision.
                x = "min(abs(%s), %s(1.0))" % (x, FLOATS[n])
            return "pow(abs(%s) + %s(0.1), %s(%s))" % (x, FLOATS[n], FLOATS[n], e)
        if k == 9:
            return "(%s ? %s : %s)" % (self.cond(scope, depth + 1), a(), a())
        if k == 10 and self.samplers and self.stage in ("frag",) and n == 4:
            s = r.choice(self.samplers)
            fn = "texture2D" if self.version == 100 else "texture"
            return "%s(%s, %s)" % (fn, s, self.coord(scope, depth + 1))
        if k == 11 and self.helpers and n == 3:
            return "%s(%s, %s)" % (r.choice(self.helpers), self.expr(4, scope, depth + 1), self.expr(4, scope, depth + 1))
        return "(%s * %s)" % (a(), self.leaf(1, scope))

    def cond(self, scope, depth=0):
        r = self.r
        a = self.expr(1, scope, depth + 1)
        b = self.expr(1, scope, depth + 1)
        c = "(%s %s %s)" % (a, r.choice(["<", ">", "<=", ">=", "!="]), b)
        if r.random() < 0.3:
            c = "(%s %s %s > 0.0)" % (c, r.choice(["&&", "||"]), self.expr(1, scope, depth + 1))
        return c

    def int_expr(self, scope_ints):
        r = self.r
        pool = scope_ints + self.ints
        if pool and r.random() < 0.7:
            e = r.choice(pool)
            return e
        return str(r.randrange(4))

    # ---- statements ----
    def block(self, scope, ints, depth, out):
        body = []
        local = list(scope)
        for _ in range(self.r.randrange(1, 3)):
            self.stmt(local, ints, depth, body, out)
        return body

    def stmt(self, scope, ints, depth, body, out):
        r = self.r
        ind = "    " * (depth + 1)
        if self.wide and r.random() < 0.35:
            wide.stmt(self, scope, ints, depth, body, out)
            return
        if self.new and r.random() < 0.3:
            self.new_stmt(scope, ints, depth, body, out)
            return
        k = r.randrange(10)
        if depth > 2:
            k = r.choice([0, 1, 2])
        if k <= 1 or not scope:
            n = r.choice([1, 2, 3, 4])
            v = self.name("t")
            body.append("%s%s%s %s = %s;" % (ind, self.prec(), FLOATS[n], v, self.expr(n, scope)))
            scope.append((v, n))
        elif k == 2:
            v = r.choice(scope)
            body.append("%s%s %s= %s;" % (ind, v[0], r.choice(["+", "*", "-", ""]), self.expr(v[1], scope)))
        elif k == 3:
            body.append("%sif %s {" % (ind, self.cond(scope)))
            body += self.block(scope, ints, depth + 1, out)
            if r.random() < 0.5:
                body.append("%s} else {" % ind)
                body += self.block(scope, ints, depth + 1, out)
            body.append("%s}" % ind)
        elif k in (4, 5):
            i = self.name("i")
            bound = str(r.randrange(1, 5))
            if self.version >= 300 and self.ints and r.random() < 0.5:
                bound = self.loop_bound(r.choice(self.ints))
            body.append("%sfor (int %s = 0; %s < %s; %s++) {" % (ind, i, i, bound, i))
            self.loop_depth += 1
            body += self.block(scope, ints + [i], depth + 1, out)
            if r.random() < 0.5:
                body.append("%s    if %s %s;" % (ind, self.cond(scope), r.choice(["break", "continue"])))
            self.loop_depth -= 1
            body.append("%s}" % ind)
        elif k == 6 and self.version >= 300:
            body.append("%sswitch (%s) {" % (ind, self.int_expr(ints)))
            for case in r.sample(range(4), r.randrange(1, 4)):
                body.append("%scase %d:" % (ind, case))
                self.in_switch += 1
                body += self.block(scope, ints, depth + 1, out)
                self.in_switch -= 1
                if r.random() < 0.8:
                    body.append("%s    break;" % ind)
            body.append("%sdefault:" % ind)
            body += self.block(scope, ints, depth + 1, out)
            body.append("%s}" % ind)
        elif k == 7 and self.version >= 300:
            i = self.name("w")
            body.append("%sint %s = 0;" % (ind, i))
            body.append("%swhile (%s < %s) {" % (ind, i, self.loop_bound(self.int_expr(ints)) if self.ints else "3"))
            body.append("%s    %s++;" % (ind, i))
            self.loop_depth += 1
            body += self.block(scope, ints + [i], depth + 1, out)
            self.loop_depth -= 1
            body.append("%s}" % ind)
        elif k == 8 and self.loop_depth and not self.in_switch:
            body.append("%sif %s %s;" % (ind, self.cond(scope), r.choice(["break", "continue"])))
        else:
            target = r.choice(out)
            body.append("%s%s += %s;" % (ind, target[0], self.expr(target[1], scope)))

    # ---- new pieces ----
    def finite_exponent(self, e, n):
        """e bounded above so that exp2, exp and sinh of it stay below a
        16-bit float's largest value."""
        return "min(%s, %s(10.0))" % (e, FLOATS[n])

    def fit(self, e, m, n):
        """An m-component float expression e as n components."""
        if m == n:
            return e
        if n < m:
            return "(%s).%s" % (e, "xyzw"[:n])
        return "%s(%s, %s)" % (FLOATS[n], e, ", ".join(["1.0"] * (n - m)))

    def new_expr(self, n, scope, depth):
        """Built-ins the base set leaves out, and texture lookup variants."""
        r = self.r
        v = self.version
        a = lambda: self.expr(n, scope, depth + 1)
        T = FLOATS[n]
        k = r.randrange(9)
        if k == 0:
            fns = ["sqrt(abs(%s))", "inversesqrt(abs(%s) + %s(0.5))" % ("%s", T), "sign(%s)", "radians(%s)",
                   "degrees(%s)", "tan(%s)", "asin(clamp(%s, -1.0, 1.0))", "acos(clamp(%s, -1.0, 1.0))",
                   "atan(%s)", "exp(%s)" % (self.finite_exponent("%s", n) if self.defined else "%s"),
                   "log(abs(%s) + %s(1.0))" % ("%s", T), "log2(abs(%s) + %s(1.0))" % ("%s", T),
                   "ceil(%s)"]
            if v >= 300:
                # round() of a half goes either way (VALUES has halves): the
                # defined set asks for the even one, in the same draw. Its
                # float of a float's bits keeps the sign and exponent byte
                # only: shifted by 3 it is near 1e8, past mediump's range and
                # where sin and cos have no defined precision.
                fns += ["trunc(%s)", "roundEven(%s)" if self.defined else "round(%s)", "roundEven(%s)", "sinh(%s)" % (self.finite_exponent("%s", n) if self.defined else "%s"), "tanh(%s)",
                        "%s(isnan(%s))" % (T, "%s"), "%s(floatBitsToInt(%s) >> %d)" % (T, "%s", 24 if self.defined else 3)]
            if self.stage == "frag" and v >= 300 and not self.defined:
                # Not in the defined set: the runners draw one pixel, no
                # quad, so neither gives a derivative a value.
                fns += ["dFdx(%s)", "dFdy(%s)", "fwidth(%s)"]
            return r.choice(fns) % a()
        if k == 1:
            return r.choice(["mod(%s, %s)", "step(%s, %s)", "atan(%s, %s + %s(2.5))" % ("%s", "%s", T),
                             "smoothstep(%s(-1.0), %s(1.0), %s) + %s" % (T, T, "%s", "%s")]) % (a(), a())
        if k == 2:
            e = r.choice(["length(%s)", "distance(%s, %s)"])
            return "%s(%s)" % (T, e % ((self.expr(3, scope, depth + 1),) * e.count("%s")))
        if k == 3 and n == 3:
            return "cross(%s, %s)" % (a(), a())
        if k == 4 and n > 1:
            return r.choice(["faceforward(%s, %s, %s)" % (a(), a(), a()),
                             "refract(normalize(%s + %s(0.5)), normalize(%s + %s(0.5)), 0.7)" % (a(), T, a(), T)])
        if k == 5 and n > 1:
            m = "mat%d(%s)" % (n, self.leaf(1, scope))
            fns = ["matrixCompMult(%s, %s) * %s" % (m, m, a())]
            if v >= 300:
                fns += ["transpose(%s) * %s" % (m, a()), "inverse(%s + mat%d(2.0)) * %s" % (m, n, a()),
                        "%s(determinant(%s))" % (T, m), "(outerProduct(%s, %s) * %s)" % (a(), a(), a())]
            return "(%s)" % r.choice(fns)
        if k == 6 and n == 2 and v >= 300:
            return r.choice(["unpackHalf2x16(packHalf2x16(%s))", "unpackSnorm2x16(packSnorm2x16(%s))",
                             "unpackUnorm2x16(packUnorm2x16(%s))"]) % a()
        if k == 7 and n == 4 and self.stage == "frag" and self.plain_samplers:
            s = r.choice(self.plain_samplers)
            c = self.coord(scope, depth + 1)
            if v == 100:
                return r.choice(["texture2DProj(%s, vec3(%s, 2.0))" % (s, c), "texture2D(%s, %s, 0.5)" % (s, c)])
            return r.choice(["textureLod(%s, %s, 1.5)" % (s, c), "textureProj(%s, vec3(%s, 2.0))" % (s, c),
                             "textureGrad(%s, %s, vec2(0.1), vec2(0.0, 0.2))" % (s, c),
                             "textureOffset(%s, %s, ivec2(1, -2))" % (s, c),
                             "texture(%s, %s, -0.5)" % (s, c),
                             "vec4(vec2(textureSize(%s, 0)), 0.0, 1.0)" % s,
                             "texelFetch(%s, %s, 0)" % (s, self.fetched_texel(s, "ivec2(%s * 8.0)" % c))])
        if k == 8 and n == 1:
            a3 = self.expr(3, scope, depth + 1)
            b3 = self.expr(3, scope, depth + 1)
            rel = "any" if r.random() < 0.5 else "all"
            if v >= 300 or r.random() < 0.5:
                return "(%s(%s(%s, %s)) ? 1.0 : 0.0)" % (rel, r.choice(["lessThan", "greaterThanEqual", "notEqual"]), a3, b3)
            return "float(%s(not(equal(%s, %s))))" % (rel, a3, b3)
        return "abs(%s)" % a()

    def coord(self, scope, depth):
        """A vec2 texture coordinate. In the defined set it is made of
        uniforms and literals through bounded operations only: any local
        may hold an infinity or a NaN (products fed back through loops,
        normalize of zero, sinh), and a lookup at a coordinate that is not
        a finite number has no defined result."""
        if not self.defined:
            return self.expr(2, scope, depth)
        r = self.r
        e = self.leaf(2, [])
        k = r.randrange(4)
        if k == 0:
            return "sin(%s)" % e
        if k == 1:
            return "fract(%s)" % e
        if k == 2:
            return "(%s * %.2f + %s)" % (e, r.uniform(-2, 2), self.leaf(2, []))
        return e

    def loop_bound(self, e):
        """A loop bound read from an int; in the defined set at most 4: nested
        loops up to the uniforms' 20 run thousands of times, and a value fed
        back through them turns the last-place latitude of sin or exp into
        any result at all."""
        return "min(%s, 4)" % e if self.defined else e

    def fetched_texel(self, s, e):
        """A texel coordinate e of sampler s; in the defined set clamped into
        the texture (a fetch outside it has no defined result)."""
        if not self.defined:
            return e
        return "clamp(%s, ivec2(0), textureSize(%s, 0) - 1)" % (e, s)

    def buffer_index(self, i):
        """An index of the one-element storage array computed at run time:
        the runners give a runtime-sized array one element and an int
        uniform a value within +-20, so a plain uint(i) writes past the
        buffer (undefined), where this stays on element 0."""
        return "uint(abs(%s)) >> 5" % i

    def const_expr(self, n, depth=0):
        r = self.r
        lit = lambda: "%s(%s)" % (FLOATS[n], ", ".join("%.2f" % r.uniform(-2, 2) for _ in range(n)))
        if depth > 1 or r.random() < 0.3:
            return lit()
        c = lambda: self.const_expr(n, depth + 1)
        return r.choice(["(%s %s %s)" % (c(), r.choice("+-*"), c()), "max(%s, %s)" % (c(), c()),
                         "sin(%s)" % c(), "clamp(%s, -1.0, 1.0)" % c(), "%s(dot(%s, %s))" % (
                             FLOATS[n], self.const_expr(3, depth + 1), self.const_expr(3, depth + 1))])

    def new_globals(self):
        """Constants folded at compile time and macros with and without
        arguments under conditional compilation."""
        r = self.r
        for _ in range(r.randrange(0, 3)):
            n = r.choice([1, 2, 3, 4])
            c = self.name("K")
            self.decls.append("const %s%s %s = %s;" % (self.prec(), FLOATS[n], c, self.const_expr(n)))
            self.uniforms.append((c, n))
        if r.random() < 0.5 and self.uniforms:
            m = self.name("M")
            lv = self.name("LEVEL")
            self.decls.append("#define %s %d" % (lv, r.randrange(4)))
            self.decls.append("#if defined(GL_ES) && (%s > 1 || __VERSION__ >= 300)" % lv)
            self.decls.append("#define %s(x, y) ((x) * %.2f + (y))" % (m, r.uniform(-2, 2)))
            self.decls.append("#elif %s == 1" % lv)
            self.decls.append("#define %s(x, y) ((x) - (y))" % m)
            self.decls.append("#else")
            self.decls.append("#define %s(x, y) (x)" % m)
            self.decls.append("#endif")
            u, n = r.choice(self.uniforms)
            self.uniforms.append(("%s(%s, %s(%.1f))" % (m, u, FLOATS[n], r.uniform(-1, 1)), n))

    def mixed_ctor(self, size, scope):
        """matN from vectors and scalars of mixed sizes, exactly N*N components."""
        left, parts = size * size, []
        while left:
            k = min(left, self.r.choice([1, 2, 3, 4, 4]))
            parts.append(self.expr(k, scope, 2))
            left -= k
        return "mat%d(%s)" % (size, ", ".join(parts))

    def new_stmt(self, scope, ints, depth, body, out):
        r = self.r
        ind = "    " * (depth + 1)
        target = r.choice(out)
        k = r.randrange(5)
        if k == 0:
            # Integer arithmetic at a chosen precision, converted back.
            v = self.name("k")
            n = r.choice([1, 2, 3, 4])
            a = self.int_expr(ints)
            e = "%s(%s * %d + %d)" % (INTS[n], a, r.randrange(1, 5), r.randrange(-3, 4))
            if r.random() < 0.5:
                e = "(%s %s %s(%s))" % (e, r.choice(["+", "-", "*", "/"] if self.version == 100 else ["+", "-", "*", "&", "|", ">>"]),
                                        INTS[n], r.randrange(1, 4))
            body.append("%s%s%s %s = %s;" % (ind, self.prec(), INTS[n], v, e))
            body.append("%s%s += %s;" % (ind, target[0], self.fit("%s(%s)" % (FLOATS[n], v), n, target[1])))
        elif k == 1:
            # Component writes of a reduced-precision vector under an else-if chain.
            v = self.name("c")
            n = r.choice([2, 3, 4])
            body.append("%s%s %s %s = %s;" % (ind, r.choice(["mediump", "lowp"]), FLOATS[n], v, self.expr(n, scope, 2)))
            arms = r.randrange(1, 4)
            for a in range(arms):
                comps = "".join(r.sample("xyzw"[:n], r.randrange(1, n + 1)))
                body.append("%s%sif %s {" % (ind, "} else " if a else "", self.cond(scope, 2)))
                body.append("%s    %s.%s = %s;" % (ind, v, comps, self.expr(len(comps), scope, 2)))
            if r.random() < 0.5:
                comps = r.choice("xyzw"[:n])
                body.append("%s} else {" % ind)
                body.append("%s    %s.%s %s= %s;" % (ind, v, comps, r.choice(["", "+", "*"]), self.expr(1, scope, 2)))
            body.append("%s}" % ind)
            body.append("%s%s += %s;" % (ind, target[0], self.fit(v, n, target[1])))
        elif k == 2:
            # A matrix from mixed vectors and scalars; a column picked by a
            # uniform (ternary or dynamic index) or a product.
            v = self.name("m")
            size = r.choice([2, 3, 4])
            body.append("%s%smat%d %s = %s;" % (ind, self.prec(), size, v, self.mixed_ctor(size, scope)))
            c = r.randrange(3)
            if c == 0 and self.ints:
                u = r.choice(self.ints)
                e = "(%s == %d ? %s[%d] : %s[%d])" % (u, r.randrange(3), v, r.randrange(size), v, r.randrange(size))
            elif c == 1 and self.ints and self.version >= 300:
                e = "%s[%s & %d]" % (v, r.choice(self.ints), 1 if size == 2 else r.choice([1, 2]))
            else:
                e = "(%s * %s)" % (v, self.expr(size, scope, 2))
            body.append("%s%s += %s;" % (ind, target[0], self.fit(e, size, target[1])))
        elif k == 3 and self.stage == "frag":
            body.append("%sif %s discard;" % (ind, self.cond(scope, 1)))
        else:
            # Arithmetic at a stated reduced precision feeding an output.
            n = r.choice([1, 2, 3, 4])
            v = self.name("p")
            body.append("%s%s %s %s = %s;" % (ind, r.choice(["lowp", "mediump"]), FLOATS[n], v, self.expr(n, scope, 1)))
            scope.append((v, n))
            body.append("%s%s += %s;" % (ind, target[0], self.fit(v, n, target[1])))

    def new_inputs(self, ins, pre, scope):
        """Attributes or fragment inputs of every precision and type, copied
        into locals (interpolation qualifiers and ints from ESSL 3.00)."""
        r = self.r
        v = self.version
        kw = ("attribute" if self.stage == "vert" else "varying") if v == 100 else "in"
        for _ in range(r.randrange(1, 4)):
            n = r.choice([1, 2, 3, 4])
            is_int = v >= 300 and r.random() < 0.4
            name = self.name("a" if self.stage == "vert" else "f")
            qual = ""
            if self.stage == "frag" and v >= 300:
                qual = "flat " if is_int else r.choice(["", "smooth ", "flat ", "centroid ", "smooth centroid "])
            t = INTS[n] if is_int else FLOATS[n]
            # Locations stay below the 16 attributes a vertex shader may
            # have (drivers refuse the shader otherwise); the draw comes
            # first so the random stream of older seeds is kept.
            if self.stage == "vert" and v >= 300 and r.random() < 0.5 and self.counter + 1 < 16:
                qual = "layout(location = %d) " % (self.counter + 1)
            ins.append("%s%s %s%s %s;" % (qual, kw, self.prec(), t, name))
            pre.append("    %s l%s = %s(%s);" % (FLOATS[n], name, FLOATS[n], name))
            scope.append(("l" + name, n))

    def new_frag(self, ins, outs, pre, post, scope, varyings):
        r = self.r
        v = self.version
        if v >= 300 and r.random() < 0.3:
            # Further outputs, one of them sometimes never written (not in
            # the defined set: nothing defines what such an output holds).
            outs[-1] = "layout(location = 0) " + outs[-1]
            for loc in range(1, r.randrange(2, 4)):
                n = r.choice([1, 2, 3, 4])
                if self.two_outputs:
                    n = 2
                is_int = r.random() < 0.3
                name = self.name("o")
                outs.append("layout(location = %d) out %s%s %s;" % (loc, self.prec(), (INTS if is_int else FLOATS)[n], name))
                if r.random() < 0.7 or self.defined:
                    e = self.fit("color", 4, n)
                    # Clamped into the range of a lowp int: converting a
                    # float out of an int's range (color is often infinite)
                    # gives no defined value.
                    post.append("    %s = %s;" % (name, "%s(clamp(%s, -255.0, 255.0))" % (INTS[n], e) if is_int else e))
        if v >= 300 and r.random() < 0.3:
            post.append("    gl_FragDepth = %s;" % r.choice(["clamp(color.x, 0.0, 1.0)", "gl_FragCoord.z", "0.5"]))
        if v < 310:
            return
        if r.random() < 0.3:
            self.exts.append("GL_OES_sample_variables")
            pre.append("    color += vec4(gl_SamplePosition, float(gl_SampleID), float(gl_NumSamples));")
            if r.random() < 0.5:
                pre.append("    color.w += float(gl_SampleMaskIn[0] & 1);")
            if r.random() < 0.6:
                post.append("    gl_SampleMask[0] = %s;" % r.choice(["gl_SampleMaskIn[0]", "int(color.x * 4.0) & 15", "-1", "1 << gl_SampleID"]))
        if r.random() < 0.3:
            self.exts.append("GL_OES_shader_multisample_interpolation")
            name, n = r.choice(varyings)
            if r.random() < 0.3:
                i = [x for x in ins if x.endswith(" %s;" % name)][0]
                ins[ins.index(i)] = "sample " + i
            fn = r.choice(["interpolateAtCentroid(%s)", "interpolateAtSample(%s, %s)", "interpolateAtOffset(%s, vec2(%.2f, %.2f))"])
            if "Sample" in fn:
                e = fn % (name, r.choice(["0", "1", "gl_SampleID"] if "GL_OES_sample_variables" in self.exts else ["0", "1"]))
            elif "Offset" in fn:
                e = fn % (name, r.uniform(-0.5, 0.5), r.uniform(-0.5, 0.5))
            else:
                e = fn % name
            pre.append("    color += %s;" % self.fit(e, n, 4))

    # ---- helpers returning from nested ifs ----
    def helper(self):
        r = self.r
        name = self.name("helper")
        scope = [("a", 4), ("b", 4)]
        lines = ["%svec3 %s(%svec4 a, %svec4 b)" % (self.prec(), name, self.prec(), self.prec()), "{"]
        depth = r.randrange(1, 4)
        for d in range(depth):
            lines.append("    " * (d + 1) + "if %s {" % self.cond(scope))
        lines.append("    " * (depth + 1) + "return (%s).xyz;" % self.expr(4, scope))
        for d in reversed(range(depth)):
            lines.append("    " * (d + 1) + "}")
            if r.random() < 0.5:
                lines.append("    " * (d + 1) + "if %s return %s;" % (self.cond(scope), self.expr(3, scope)))
        lines.append("    return %s;" % self.expr(3, scope))
        lines.append("}")
        self.funcs.append("\n".join(lines))
        return name

    # ---- resources ----
    def resources(self):
        r = self.r
        v = self.version
        for _ in range(r.randrange(1, 4)):
            n = r.choice([1, 2, 3, 4])
            u = self.name("u")
            self.decls.append("uniform %s%s %s;" % (self.prec(), FLOATS[n], u))
            self.uniforms.append((u, n))
        if r.random() < 0.5:
            u = self.name("arr")
            size = r.randrange(2, 5)
            self.decls.append("uniform %svec4 %s[%d];" % (self.prec(), u, size))
            self.uniforms.append(("%s[%d]" % (u, r.randrange(size)), 4))
        if v >= 300 or self.stage == "vert":
            ni = self.name("n")
            self.decls.append("uniform %sint %s;" % ("highp " if v >= 300 else "mediump ", ni))
            if v >= 300:
                self.ints.append(ni)
        if v >= 300 and r.random() < 0.5:
            blk = self.name("Block")
            inst = self.name("ub")
            layout = "std140, row_major" if r.random() < 0.5 else "std140"
            self.decls.append("layout(%s) uniform %s { %smat4 m; %svec4 items[4]; %sfloat s; } %s;"
                              % (layout, blk, self.prec(), self.prec(), self.prec(), inst))
            self.uniforms.append(("(%s.m * %s.items[1])" % (inst, inst), 4))
            self.uniforms.append(("%s.s" % inst, 1))
            if self.ints:
                self.uniforms.append(("%s.items[%s & 3]" % (inst, self.ints[0]), 4))
        if self.new:
            self.new_globals()
        if self.wide:
            wide.globals_(self)
        if self.stage == "frag":
            self.sampler_resources()
            if self.new:
                self.plain_samplers = [s for s in self.samplers if not any(i in s for i in self.ints)]
        for _ in range(r.randrange(0, 3)):
            self.helpers.append(self.helper())

    def sampler_resources(self):
        r = self.r
        k = r.randrange(4)
        sp = "lowp " if self.version == 100 else self.prec()
        if self.new and self.version >= 310 and self.ints and r.random() < 0.4:
            # Indexed by a dynamically uniform expression, and by literals.
            self.exts.append("GL_EXT_gpu_shader5")
            s = self.name("dtexs")
            size = r.randrange(2, 5)
            self.decls.append("uniform %ssampler2D %s[%d];" % (sp, s, size))
            u = r.choice(self.ints)
            # A % of a negative operand is undefined: the defined set takes
            # the remainder of a non-negative one.
            rem = "(abs(%s) + 1) %% %d" if self.defined else "(%s + 1) %% %d"
            self.samplers.append("%s[%s]" % (s, r.choice(["%s & 1" % u, "clamp(%s, 0, %d)" % (u, size - 1),
                                                          rem % (u, size)])))
            if r.random() < 0.5:
                self.samplers.append("%s[%d]" % (s, r.randrange(size)))
        if k == 0:
            s = self.name("tex")
            self.decls.append("uniform %ssampler2D %s;" % (sp, s))
            self.samplers.append(s)
        elif k == 1:
            st = self.name("Inner")
            ot = self.name("Outer")
            u = self.name("mt")
            self.decls.append("struct %s { %ssampler2D tex; %svec2 scale; };" % (st, sp, self.prec()))
            self.decls.append("struct %s { %sfloat bias; %s inner; };" % (ot, self.prec(), st))
            self.decls.append("uniform %s %s;" % (ot, u))
            self.samplers.append("%s.inner.tex" % u)
            self.uniforms.append(("%s.bias" % u, 1))
        elif k == 2:
            s = self.name("texs")
            self.decls.append("uniform %ssampler2D %s[3];" % (sp, s))
            self.samplers.append("%s[%d]" % (s, r.randrange(3)))
        elif k == 3:
            st = self.name("S")
            u = self.name("ss")
            self.decls.append("struct %s { %ssampler2D t; %svec4 c; };" % (st, sp, self.prec()))
            self.decls.append("uniform %s %s[2];" % (st, u))
            i = r.randrange(2)
            self.samplers.append("%s[%d].t" % (u, i))
            self.uniforms.append(("%s[%d].c" % (u, i), 4))

    # ---- stages ----
    def header(self):
        v = self.version
        h = [] if v == 100 else ["#version %d es" % v]
        if self.stage in ("geom",):
            h.append("#extension GL_EXT_geometry_shader : require")
        if self.stage in ("tesc", "tese"):
            h.append("#extension GL_EXT_tessellation_shader : require")
        for e in sorted(set(self.exts)):
            h.append("#extension %s : require" % e)
        for e in getattr(self, "guarded_exts", []):
            # Enabled where the compiler defines the extension's macro.
            h += ["#ifdef %s" % e, "#extension %s : enable" % e, "#endif"]
        h.append("precision %s float;" % self.r.choice(["mediump", "highp"]))
        h.append("precision %s int;" % (self.r.choice(PRECISIONS) if self.new else "highp"))
        return h

    def main_body(self, scope, out, ints=None):
        body = []
        for _ in range(self.r.randrange(2, 5)):
            self.stmt(scope, ints or [], 0, body, out)
        return body

    def build(self):
        r = self.r
        st, v = self.stage, self.version
        self.resources()
        ins, outs, pre, post = [], [], [], []
        scope = []
        varyings = [("v%d" % i, r.choice([2, 4])) for i in range(r.randrange(1, 3))]
        if st == "vert":
            a_kw = "attribute" if v == 100 else "in"
            o_kw = "varying" if v == 100 else "out"
            ins.append("%s %svec4 pos;" % (a_kw, self.prec()))
            if self.new:
                self.new_inputs(ins, pre, scope)
            for name, n in varyings:
                outs.append("%s %s%s %s;" % (o_kw, self.prec(), FLOATS[n], name))
                pre.append("    %s = %s(0.0);" % (name, FLOATS[n]))
            pre.append("    vec4 p = pos;")
            out = [("p", 4)] + varyings
            post.append("    gl_Position = p;")
        elif st == "frag":
            i_kw = "varying" if v == 100 else "in"
            for name, n in varyings:
                ins.append("%s %s%s %s;" % (i_kw, self.prec(), FLOATS[n], name))
                pre.append("    %s l%s = %s;" % (FLOATS[n], name, name))
                scope.append(("l" + name, n))
            if self.new:
                self.new_inputs(ins, pre, scope)
            pre.append("    vec4 color = vec4(0.0);")
            out = [("color", 4)]
            if v == 100:
                post.append("    gl_FragColor = color;")
            else:
                # Only two-component outputs: the cores without multiple
                # render targets take them through one packed write.
                self.two_outputs = self.wide and r.random() < 0.15
                outs.append("out %svec%d fragColor;" % (self.prec(), 2 if self.two_outputs else 4))
                post.append("    fragColor = color%s;" % (".xy" if self.two_outputs else ""))
                if r.random() < 0.03:
                    post.append("    gl_FragDepth = clamp(color.x, 0.0, 1.0);")
            if v >= 310 and r.random() < 0.3:
                s = self.name("g")
                self.decls.append("uniform %ssampler2D %s;" % (self.prec(), s))
                pre.append("    color += textureGatherOffset(%s, %s, ivec2(%d, %d), %d);"
                           % (s, self.leaf(2, scope), r.randrange(-4, 4), r.randrange(-4, 4), r.randrange(4)))
            if self.new:
                self.new_frag(ins, outs, pre, post, scope, varyings)
        elif st == "comp":
            ins.append("layout(local_size_x = %d, local_size_y = %d) in;" % (r.choice([1, 4, 8, 64]), r.choice([1, 2])))
            ssbo = self.name("Data")
            ins.append("layout(std430, binding = 0) buffer %s { %svec4 values[]; } data;" % (ssbo, self.prec()))
            if r.random() < 0.5:
                ins.append("layout(std430, binding = 1) buffer Counts { highp int hits; %smat3 m; } counts;"
                           % ("layout(row_major) " if r.random() < 0.5 else ""))
                post.append("    atomicAdd(counts.hits, 1);")
            if r.random() < 0.4:
                ins.append("layout(binding = 0, offset = 0) uniform atomic_uint ticks;")
                post.append("    atomicCounterIncrement(ticks);")
            if r.random() < 0.4:
                ins.append("layout(rgba32f, binding = 0) readonly uniform highp image2D src;")
                ins.append("layout(rgba32f, binding = 1) writeonly uniform highp image2D dst;")
                pre.append("    vec4 im = imageLoad(src, ivec2(gl_GlobalInvocationID.xy));")
                scope.append(("im", 4))
                post.append("    imageStore(dst, ivec2(gl_LocalInvocationID.xy), color);")
            if r.random() < 0.4:
                ins.append("uniform highp isampler2DArray layers;")
                # A layer past the array is undefined: the runners take
                # VALUES' ints, which stay below 21, as layers of 21.
                pre.append("    vec4 fetched = vec4(texelFetch(layers, ivec3(0, 0, abs(%s)), 0));"
                           % (self.ints[0] if self.ints else "1"))
                scope.append(("fetched", 4))
            if r.random() < 0.3:
                ins.append("shared %svec4 tile[4];" % self.prec())
                pre.append("    tile[gl_LocalInvocationIndex & 3u] = vec4(1.0);")
                pre.append("    barrier();")
                scope.append(("tile[%d]" % r.randrange(4), 4))
            pre.append("    vec4 color = data.values[gl_GlobalInvocationID.x];")
            out = [("color", 4)]
            idx = "gl_LocalInvocationIndex"
            if self.ints and r.random() < 0.5:
                idx = self.buffer_index(self.ints[0]) if self.new else "uint(%s)" % self.ints[0]
            post.append("    data.values[%s] = color;" % idx)
        elif st == "geom":
            prim, outp, nv = r.choice([("points", "points", 1), ("lines", "line_strip", 2),
                                       ("triangles", "triangle_strip", 3)])
            ins.append("layout(%s) in;" % prim)
            ins.append("layout(%s, max_vertices = %d) out;" % (outp, nv))
            self.buffer_block(ins, pre, post, scope)
            pre.append("    vec4 color = vec4(0.0);")
            out = [("color", 4)]
            outs.append("out %svec4 gcolor;" % self.prec())
            post.append("    for (int k = 0; k < %d; ++k) {" % nv)
            post.append("        gl_Position = gl_in[k].gl_Position + color;")
            post.append("        gcolor = color;")
            post.append("        EmitVertex();")
            post.append("    }")
            post.append("    EndPrimitive();")
        elif st == "tesc":
            ins.append("layout(vertices = %d) out;" % r.choice([1, 3, 4]))
            self.buffer_block(ins, pre, post, scope)
            if r.random() < 0.4:
                outs.append("patch out %svec4 pdata;" % self.prec())
                post.append("    pdata = color;")
            pre.append("    vec4 color = gl_in[gl_InvocationID].gl_Position;")
            out = [("color", 4)]
            post.append("    gl_out[gl_InvocationID].gl_Position = color;")
            post.append("    gl_TessLevelOuter[0] = 1.0; gl_TessLevelOuter[1] = 1.0;")
            post.append("    gl_TessLevelOuter[2] = 1.0; gl_TessLevelOuter[3] = 1.0;")
            post.append("    gl_TessLevelInner[0] = 1.0; gl_TessLevelInner[1] = 1.0;")
        else:  # tese
            mode = r.choice(["triangles", "quads", "isolines"])
            ins.append("layout(%s) in;" % mode)
            self.buffer_block(ins, pre, post, scope)
            pre.append("    vec4 color = gl_in[0].gl_Position * gl_TessCoord.x + gl_in[1].gl_Position * gl_TessCoord.y;")
            out = [("color", 4)]
            post.append("    gl_Position = color;")
        if self.wide:
            wide.stage(self, ins, outs, pre, post, scope)
            ops.stage(self, ins, pre, post, out[0][0])
        if self.new and st in ("vert", "frag") and r.random() < 0.5:
            # Textures that VALUES describes; one read reaches an output.
            reads = gen_textures.piece(self, pre, post, scope)
            target, n = (varyings[0] if st == "vert" else ("color", 4))
            post.insert(0, "    %s += %s;" % (target, self.fit(reads[0], 4, n)))
        body = pre + self.main_body(scope, out, [] if v == 100 else [i for i in self.ints]) + post
        text = self.header() + self.decls + ins + outs + self.funcs + ["void main()", "{"] + body + ["}"]
        return "\n".join(text) + "\n"

    def buffer_block(self, ins, pre, post, scope):
        r = self.r
        k = r.randrange(4)
        if k == 0:
            return  # declared by other stages only
        blk = "layout(std430, binding = 0%s) buffer Shared { %svec4 target; %svec4 items[]; } sb;" % (
            ", row_major" if r.random() < 0.3 else "", self.prec(), self.prec())
        ins.append(blk)
        if k == 1:
            return  # declared here, never referenced
        pre.append("    vec4 fromBuffer = sb.target + sb.items[sb.items.length() - 1];")
        scope.append(("fromBuffer", 4))
        if k == 3:
            post.append("    sb.target = vec4(1.0);")


def make(seed, features="base"):
    rng = random.Random(seed)
    stage = rng.choice(STAGES)
    if stage in ("vert", "frag"):
        version = rng.choice([100, 300, 310])
    else:
        version = 310
    return stage, Shader(rng, stage, version, features).build()


def main():
    seed, count, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    features = sys.argv[4] if len(sys.argv) > 4 else "base"
    if features not in FEATURES:
        sys.exit("features: one of %s" % ", ".join(FEATURES))
    for s in range(seed, seed + count):
        stage, text = make(s, features)
        with open("%s/s%d.%s" % (out, s, stage), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
