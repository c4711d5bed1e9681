"""The generator's operation pieces (gen_shaders.py --features wide): the
shapes that reach instructions the other pieces never ask for.

- float to integer conversions of floor() and ceil() (the conversions
  rounding down and up);
- complements of integer or and xor (the negated logic operations);
- mediump and lowp integer local arrays read by a run-time index into a
  highp integer (the 16-bit loads that sign- or zero-extend);
- texelFetch and texelFetchOffset at a level chosen at run time (on the
  cores that cannot fetch at such a level: a sampled read at the texel
  centre, with its offset, division and conversions);
- reads of volatile storage-block members in compute shaders;
- a uniform array read at more literal indices than the uniform
  registers hold;
- stage inputs read and compute outputs written at an explicit index (the
  compiler's own extension, under the #ifdef of its macro);
- two mediump vec3 fragment inputs normalised in one block (the paired
  16-bit dot product);
- a branch on a lane past the first of a bool vector set in both arms of
  an earlier branch (a discard or a storage write);
- a texture read both differentiated and compared by a discard (the
  derivatives hold the texture result bank above the kill);
- a shift by an amount set in the arms of a branch that only the unrolled
  loop's first trip decides, its other arm holding a discard or a storage
  write (the branch folds after the last simplification, so the shift
  reaches the scheduler with a constant amount);
- local mat4 tables holding more constant data than a load's offset
  reaches (their addresses are read whole from registers).

Each piece draws from a generator of its own, seeded by the shader made so
far, so the other pieces' draws stay as they were.
"""
import random


def stage(sh, ins, pre, post, target):
    """Adds some of the pieces to a shader of ESSL version sh.version;
    `target` names the vec4 the stage writes out, declared in pre."""
    if sh.version < 300:
        r = random.Random("\n".join(ins + pre))
        if r.random() < 0.3:
            u = sh.name("opsF")
            ins.append("uniform highp vec2 %s;" % u)
            pre.append("    %s.x += float(int(floor(%s.x)) - int(ceil(%s.y)));" % (target, u, u))
        return
    r = random.Random("\n".join(ins + pre))
    u, k = sh.name("opsF"), sh.name("opsI")
    declared = []

    def uniforms():
        if not declared:
            ins.append("uniform highp vec4 %s;" % u)
            ins.append("uniform %sivec4 %s;" % (r.choice(["mediump ", "highp "]), k))
            declared.append(True)

    if r.random() < 0.35:
        uniforms()
        pre.append("    %s.x += float(int(floor(%s.x)) + int(ceil(%s.y)));" % (target, u, u))
        pre.append("    %s.y += float(uint(floor(abs(%s.z))) + uint(ceil(abs(%s.w))));" % (target, u, u))
    if r.random() < 0.3:
        uniforms()
        pre.append("    %s.z += float((~(%s.x | %s.y)) & 7) + float((~(%s.z ^ %s.w)) & 7);" % (target, k, k, k, k))
        pre.append("    %s.w += float((~(uint(%s.x) ^ uint(%s.w))) & 7u);" % (target, k, k))
    if r.random() < 0.35:
        uniforms()
        a, j = sh.name("opsA"), sh.name("j")
        unsigned = r.random() < 0.4
        elem = "uint" if unsigned else "int"
        prec = r.choice(["mediump", "lowp"])
        pre.append("    %s %s %s[4];" % (prec, elem, a))
        pre.append("    for (int %s = 0; %s < 4; ++%s) %s[%s] = %s(%s[%s] * (%s - 1));" % (j, j, j, a, j, elem, k, j, j))
        w = sh.name("opsW")
        pre.append("    highp %s %s = %s[%s.x & 3];" % (elem, w, a, k))
        pre.append("    %s.x += float(%s);" % (target, w))
    if r.random() < 0.3:
        uniforms()
        t = sh.name("opsT")
        kind = r.choice(["", "i", "u"])
        ins.append("uniform highp %ssampler2D %s;" % (kind, t))
        fetch = "texelFetch(%s, %s.xy & 3, %s.z & 1)" % (t, k, k)
        pre.append("    %s += %s;" % (target, "vec4(%s)" % fetch if kind else fetch))
        if r.random() < 0.5:
            # With an offset: added to the texel before the centre's division.
            fetch = "texelFetchOffset(%s, %s.xy & 3, %s.w & 1, ivec2(%d, %d))" % (t, k, k, r.randrange(-8, 8),
                                                                                 r.randrange(-8, 8))
            pre.append("    %s += %s;" % (target, "vec4(%s)" % fetch if kind else fetch))
    if r.random() < 0.2:
        # More uniform words read than the uniform registers hold: the
        # allocator ranks the requests by weight alone.
        big, n = sh.name("opsU"), r.choice([24, 32, 48])
        ins.append("uniform highp vec4 %s[%d];" % (big, n))
        reads = sorted(r.sample(range(n), r.randrange(n // 2, n)))
        pre.append("    %s += %s;" % (target, " + ".join("%s[%d] * %s.%s" % (big, i, target, "xyzw"[i % 4])
                                                       for i in reads)))
    if sh.version >= 310 and sh.stage in ("vert", "frag", "comp") and r.random() < 0.25:
        explicit_access(sh, r, ins, pre, target)
    if sh.stage == "comp" and sh.version >= 310 and r.random() < 0.4:
        uniforms()
        b = sh.name("OpsV")
        ins.append("layout(std430, binding = 3) volatile buffer %s { highp int head; highp int values[]; } %s;"
                   % (b, b.lower()))
        pre.append("    %s.x += float(%s.values[%s.x & 7] + %s.head);" % (target, b.lower(), k, b.lower()))
    if sh.stage == "frag" and r.random() < 0.25:
        # Two mediump vec3 inputs normalised in one block: the two 16-bit
        # dot products pair into one instruction over both halves.
        a, b = sh.name("opsN"), sh.name("opsN")
        ins += ["in mediump vec3 %s;" % a, "in mediump vec3 %s;" % b]
        pre.append("    %s.xyz += normalize(%s) + normalize(%s);" % (target, a, b))
    if sh.stage in ("frag", "comp") and r.random() < 0.25:
        # A bool vector set from vector compares in both arms of a branch,
        # two of its lanes read after: the select of the two keeps both, and
        # the later one, the condition of a discard or a store, is its
        # second lane (a swizzle the branch's selector looks through).
        uniforms()
        bv = sh.name("opsB")
        pre.append("    bvec3 %s;" % bv)
        pre.append("    if (%s.x > %s.w) %s = lessThan(%s.xyz, %s.yzw); else %s = greaterThan(%s.yzw, vec3(%s.xyz));"
                   % (u, u, bv, u, u, bv, u, k))
        pre.append("    if (%s.y) %s.w += 1.0;" % (bv, target))
        effect = "discard" if sh.stage == "frag" else "data.values[0] = %s" % target
        pre.append("    if (%s.z) %s;" % (bv, effect))
    if sh.stage == "frag" and r.random() < 0.2:
        # A texture read both differentiated and compared by a discard: the
        # derivatives fill the texture result bank, and their values must be
        # defined above the kill.
        t, c = sh.name("opsD"), sh.name("opsC")
        ins.append("uniform highp sampler2D %s;" % t)
        at = "vec2(%.2f, %.2f)" % (r.uniform(0, 1), r.uniform(0, 1))
        pre.append("    vec4 %s = %s(texture(%s, %s));" % (c, r.choice(["dFdx", "dFdy", "fwidth"]), t, at))
        pre.append("    if (texture(%s, %s).%s <= 0.5) discard;" % (t, at, r.choice("xw")))
        pre.append("    %s += %s;" % (target, c))
    late(sh, ins, pre, target)


def late(sh, ins, pre, target):
    """The pieces added after the others, from a generator of their own
    (the earlier pieces' draws and names stay as they were)."""
    r = random.Random("late\n" + "\n".join(ins + pre))
    k = "lateK"
    declared = []

    def uniform():
        if not declared:
            ins.append("uniform highp ivec4 %s;" % k)
            declared.append(True)

    if sh.stage in ("frag", "comp") and r.random() < 0.2:
        uniform()
        effect = ("if (%s.w > %d) discard;" % (k, r.randrange(10, 21)) if sh.stage == "frag"
                  else "data.values[0] = %s;" % target)
        kind, lane = r.choice([("int", "x"), ("uint", "y"), ("ivec2", "zw"), ("uvec3", "xyz")])
        value = "%s(%s.%s & %d)" % (kind, k, "zw" if kind == "ivec2" else "xyz" if kind == "uvec3" else "z",
                                    r.choice([255, 1023]))
        pre += ["    highp int lateS;",
                "    for (int lateJ = 0; lateJ < 2; ++lateJ) {",
                "        if (%s.x * lateJ == 0) lateS = %d; else { lateS = %s.y & 7; %s }"
                % (k, r.randrange(0, 9), k, effect),
                "        %s.%s += %s(%s << lateS);" % (target, lane, {1: "float", 2: "vec2", 3: "vec3"}[len(lane)],
                                                       value),
                "    }"]
    if r.random() < 0.04:
        uniform()
        # Four tables of just over 32 KiB each: past what a load's offset
        # reaches together, each small enough for the native driver.
        at = "(%s.x & 1) * 7" % k
        reads = []
        for t in range(4):
            name = "lateT%d" % t
            pre.append("    mat4 %s[%d];" % (name, r.randrange(513, 521)))
            for i in (0, 7):
                pre.append("    %s[%d] = mat4(%s);" % (name, i, ", ".join("%d.0" % r.randrange(-8, 9)
                                                                          for _ in range(r.choice([1, 16])))))
            reads.append("%s[%s][%s.y & 3]" % (name, at, k))
        pre.append("    %s += %s;" % (target, " + ".join(reads)))


EXPLICIT = "GL_ZRV_explicit_attribute_access"


def explicit_access(sh, r, ins, pre, target):
    """Reads of a stage input at an explicit index (vertex attributes,
    fragment inputs, compute inputs) and, in compute and vertex shaders,
    writes of an output at one, under the #ifdef of the compiler's own
    extension (the reference validator checks the other side). A vertex
    output so written may be written plainly too (it then has a private
    copy), and may be an array element at a run-time index."""
    sh.guarded_exts = getattr(sh, "guarded_exts", []) + [EXPLICIT]
    index = r.choice(["0", "1", "3"])
    if sh.stage == "vert":
        pre += ["#ifdef %s" % EXPLICIT, "    %s += loadExplicitZRV(pos, %s);" % (target, index)]
        o = sh.name("xv")
        shape = r.choice(["plain", "copied", "array"])
        ins += ["#ifdef %s" % EXPLICIT, "out highp vec4 %s%s;" % (o, "[3]" if shape == "array" else ""), "#endif"]
        if shape == "copied":
            pre.append("    %s = %s.yxwz;" % (o, target))
        element = "%s[int(%s.x) & 1]" % (o, target) if shape == "array" else o
        pre += ["    storeExplicitZRV(%s, %s, %s);" % (element, r.choice(["0", "1", index]), target), "#endif"]
        return
    a, b = sh.name("xa"), sh.name("xb")
    kind = r.choice([("vec4", "%s"), ("ivec2", "vec4(%s, 0.0, 1.0)"), ("uvec3", "vec4(%s, 1.0)")])
    if sh.stage == "frag":
        ins += ["#ifdef %s" % EXPLICIT, "in highp vec4 %s;" % a,
                "flat in highp %s %s;" % (kind[0], b), "#endif"]
    else:
        ins += ["#ifdef %s" % EXPLICIT, "layout(location = 0) in highp vec4 %s;" % a,
                "layout(location = 1) in highp %s %s;" % (kind[0], b),
                "layout(location = 0) out highp vec4 %s;" % sh.name("xo"), "#endif"]
        index = r.choice([index, "int(gl_LocalInvocationIndex & 3u)"])
    pre += ["#ifdef %s" % EXPLICIT,
            "    %s += loadExplicitZRV(%s, %s) + %s;" % (target, a, index, kind[1] % ("loadExplicitZRV(%s, 2)" % b))]
    if sh.stage == "comp":
        out = [x for x in ins if x.startswith("layout(location = 0) out")][-1].split()[-1].rstrip(";")
        pre.append("    storeExplicitZRV(%s, %s, %s);" % (out, r.choice(["0", "1", index]), target))
    pre.append("#endif")
