"""The generator's "wide" pieces (gen_shaders.py --features wide): what
application shaders use that the other sets leave out.

Local arrays and structures (arrays of structures, whole assignment and
comparison), functions with out and inout parameters and early returns,
every sampler kind (cube, 3D, 2D array, shadow, integer, multisample) with
its lookup functions in every stage, the stages' built-in variables,
invariant, unsigned and bit-field built-ins, non-square matrices and the
matrix built-ins, uniform and storage blocks (arrays of blocks, unsized
arrays of structures), images with their atomics, shared memory with
barriers and atomics, preprocessor pragmas, #line and macros with
arguments, do-while loops and nested switches; also integer and unsigned
inputs and outputs of the stages before the fragment stage with per-vertex
arrays, fragment shaders writing only two-component outputs, counters in
arrays of arrays, comparisons of every operator and kind, the compiler's
own extensions (under the #ifdef of their macros) and gl_PrimitiveID in
fragment shaders. Every piece draws from the
generator only when the wide set is chosen, and only where its ESSL version
and stage allow it.
"""

FLOATS = {1: "float", 2: "vec2", 3: "vec3", 4: "vec4"}
INTS = {1: "int", 2: "ivec2", 3: "ivec3", 4: "ivec4"}
UINTS = {1: "uint", 2: "uvec2", 3: "uvec3", 4: "uvec4"}

# Sampler kinds: (type, coordinate size, size() result size, fetch coordinate
# size or 0, offset size or 0, has projection, gradient size, has lod,
# shadow: the coordinate carries the reference, result prefix, version).
SAMPLERS = {
    "2D": ("sampler2D", 2, 2, 2, 2, True, 2, True, False, "", 100),
    "3D": ("sampler3D", 3, 3, 3, 3, True, 3, True, False, "", 300),
    "Cube": ("samplerCube", 3, 2, 0, 0, False, 3, True, False, "", 100),
    "2DArray": ("sampler2DArray", 3, 3, 3, 2, False, 2, True, False, "", 300),
    "2DShadow": ("sampler2DShadow", 3, 2, 0, 2, True, 2, True, True, "", 300),
    "CubeShadow": ("samplerCubeShadow", 4, 2, 0, 0, False, 3, False, True, "", 300),
    "2DArrayShadow": ("sampler2DArrayShadow", 4, 3, 0, 0, False, 2, False, True, "", 300),
    "i2D": ("isampler2D", 2, 2, 2, 2, True, 2, True, False, "i", 300),
    "u3D": ("usampler3D", 3, 3, 3, 3, True, 3, True, False, "u", 300),
    "iCube": ("isamplerCube", 3, 2, 0, 0, False, 3, True, False, "i", 300),
    "u2DArray": ("usampler2DArray", 3, 3, 3, 2, False, 2, True, False, "u", 300),
    "2DMS": ("sampler2DMS", 0, 2, 2, 0, False, 0, False, False, "", 310),
    "i2DMS": ("isampler2DMS", 0, 2, 2, 0, False, 0, False, False, "i", 310),
}


def P(sh):
    return sh.prec()


def vec(n, size):
    return FLOATS[size] if n == "" else {"i": INTS, "u": UINTS}[n][size]


def as_vec4(e, prefix, shadow=False):
    if shadow:
        return "vec4(%s)" % e
    return "vec4(%s)" % e if prefix else e


def fvec(sh, n, scope, depth=2):
    return "(%s)" % sh.expr(n, scope, depth)


def ivec_of(sh, n, scope):
    """An n-component int vector from a float expression, kept small."""
    return "%s(%s * 4.0)" % (INTS[n], sh.expr(n, scope, 2)) if n > 1 else "int(%s * 4.0)" % sh.expr(1, scope, 2)


def lit_ivec(r, n, lo=-2, hi=2):
    vals = ", ".join(str(r.randrange(lo, hi + 1)) for _ in range(n))
    return "ivec%d(%s)" % (n, vals) if n > 1 else vals


def int_index(sh, ints, size):
    """An index below size: a loop index or uniform masked or clamped, or a literal."""
    r = sh.r
    pool = list(ints) + (sh.ints if sh.version >= 300 else [])
    if pool and r.random() < 0.7:
        i = r.choice(pool)
        if size & (size - 1) == 0:
            return "(%s) & %d" % (i, size - 1) if sh.version >= 300 else "int(mod(float(%s), %d.0))" % (i, size)
        return "clamp(%s, 0, %d)" % (i, size - 1) if sh.version >= 300 else "int(mod(float(%s), %d.0))" % (i, size)
    return str(r.randrange(size))


# ---- globals ----

def globals_(sh):
    r = sh.r
    v = sh.version
    if r.random() < 0.3:
        sh.decls.insert(0, r.choice(["#pragma optimize(on)", "#pragma debug(off)", "#pragma optimize(off)"]))
    if r.random() < 0.2:
        sh.decls.insert(0, "#line %d" % r.randrange(1, 400))
    if r.random() < 0.3:
        m = sh.name("SQ")
        sh.decls.append("#define %s(a, b) ((a) * (a) + (b))" % m)
        sh.decls.append("#ifdef %s" % m)
        u, n = r.choice(sh.uniforms)
        sh.uniforms.append(("%s(%s, %s(0.25))" % (m, u, FLOATS[n]), n))
        sh.decls.append("#endif")
        if r.random() < 0.5:
            sh.decls.append("#define %s_TMP 1" % m)
            sh.decls.append("#undef %s_TMP" % m)
            sh.decls.append("#ifndef %s_TMP" % m)
            sh.decls.append("#define %s_LINE __LINE__" % m)
            sh.decls.append("#endif")
            sh.uniforms.append(("float(%s_LINE)" % m, 1))
    for _ in range(r.randrange(1, 3)):
        st = sh.name("W")
        arr = v >= 300 and r.random() < 0.6
        members = ["%svec4 a;" % P(sh), "%sfloat b;" % P(sh)]
        if arr:
            members.append("%svec2 c[2];" % P(sh))
        else:
            members.append("%svec2 c;" % P(sh))
        if v >= 300 and r.random() < 0.3:
            members.append("%sint k;" % P(sh))
        sh.decls.append("struct %s { %s };" % (st, " ".join(members)))
        sh.structs.append((st, arr, any("int k" in m for m in members)))
    for _ in range(r.randrange(1, 3)):
        procedure(sh)
    if v >= 300:
        u = sh.name("uu")
        sh.decls.append("uniform highp uint %s;" % u)
        sh.uints = [u]
    else:
        sh.uints = []
    samplers(sh)
    extensions(sh)
    if v >= 300 and r.random() < 0.4:
        uniform_block(sh)
    if v >= 310 and r.random() < 0.3 and sh.stage != "comp":
        storage_block(sh)


def struct_ctor(sh, st, scope):
    name, arr, has_int = st
    c = "vec2[2](%s, %s)" % (fvec(sh, 2, scope), fvec(sh, 2, scope)) if arr else fvec(sh, 2, scope)
    parts = [fvec(sh, 4, scope), fvec(sh, 1, scope), c]
    if has_int:
        parts.append(str(sh.r.randrange(-3, 4)))
    return "%s(%s)" % (name, ", ".join(parts))


def struct_read(sh, s, st):
    """A float vec4 read from a structure value s."""
    name, arr, has_int = st
    c = "%s.c[%d]" % (s, sh.r.randrange(2)) if arr else "%s.c" % s
    e = sh.r.choice(["%s.a" % s, "vec4(%s, %s.b, 1.0)" % (c, s), "(%s.a * %s.b)" % (s, s)])
    if has_int and sh.r.random() < 0.3:
        e = "(%s + float(%s.k))" % (e, s)
    return e


def procedure(sh):
    """A function with in, out and inout parameters returning early, or one
    building a structure, or one taking an array."""
    r = sh.r
    name = sh.name("proc")
    scope = [("x", 4), ("z", 1)]
    k = r.randrange(3)
    if k == 0 or not sh.structs:
        lines = ["void %s(%svec4 x, out %svec4 y, inout %sfloat z)" % (name, P(sh), P(sh), P(sh)), "{",
                 "    y = %s;" % sh.expr(4, scope, 1)]
        for _ in range(r.randrange(1, 3)):
            lines.append("    if %s {" % sh.cond(scope, 1))
            lines.append("        z += %s;" % sh.expr(1, scope, 1))
            if r.random() < 0.5:
                lines.append("        y.%s = %s;" % (r.choice("xyzw"), sh.expr(1, scope, 1)))
            lines.append("        return;")
            lines.append("    }")
        lines.append("    z = z * %s;" % sh.expr(1, scope, 1))
        lines.append("}")
        sh.funcs.append("\n".join(lines))
        sh.procs.append(("out", name))
    elif k == 1:
        st = r.choice(sh.structs)
        scope = [("x", 4)]
        lines = ["%s %s(%svec4 x)" % (st[0], name, P(sh)), "{", "    %s s;" % st[0], "    s.a = %s;" % sh.expr(4, scope, 1),
                 "    s.b = %s;" % sh.expr(1, scope, 1)]
        if st[1]:
            lines += ["    s.c[0] = x.xy;", "    s.c[1] = %s;" % sh.expr(2, scope, 1)]
        else:
            lines += ["    s.c = x.zw;"]
        if st[2]:
            lines.append("    s.k = int(x.x);")
        lines.append("    if %s return s;" % sh.cond(scope, 1))
        lines.append("    s.b *= 0.5;")
        lines.append("    return s;")
        lines.append("}")
        sh.funcs.append("\n".join(lines))
        sh.procs.append(("struct", name, st))
    else:
        n = r.randrange(2, 5)
        lines = ["%sfloat %s(%sfloat a[%d], inout %svec4 acc)" % (P(sh), name, P(sh), n, P(sh)), "{",
                 "    %sfloat s = 0.0;" % P(sh),
                 "    for (int i = 0; i < %d; ++i) {" % n,
                 "        if (a[i] > %.2f) break;" % r.uniform(0, 3),
                 "        s += a[i];",
                 "        acc.%s += a[i];" % r.choice("xyzw"),
                 "    }", "    return s;", "}"]
        sh.funcs.append("\n".join(lines))
        sh.procs.append(("array", name, n))


def stage_allows_implicit(sh):
    return sh.stage == "frag"


def samplers(sh):
    r = sh.r
    v = sh.version
    kinds = [k for k, row in SAMPLERS.items() if row[10] <= v]
    if sh.stage != "frag" and v == 100:
        kinds = ["2D"] if sh.stage == "vert" else []
    if v == 100 and sh.stage == "frag":
        kinds = ["2D", "Cube"]
    for _ in range(r.randrange(0, 3)):
        if not kinds:
            break
        k = r.choice(kinds)
        t = SAMPLERS[k][0]
        s = sh.name("ws")
        form = r.randrange(3) if v >= 300 else 0
        if form == 1:
            size = r.randrange(2, 4)
            sh.decls.append("uniform %s%s %s[%d];" % (P(sh), t, s, size))
            sh.wide_samplers.append(("%s[%d]" % (s, r.randrange(size)), k))
        elif form == 2:
            st = sh.name("TS")
            sh.decls.append("struct %s { %s%s t; %svec4 scale; };" % (st, P(sh), t, P(sh)))
            u = sh.name("ts")
            sh.decls.append("uniform %s %s;" % (st, u))
            sh.wide_samplers.append(("%s.t" % u, k))
            sh.uniforms.append(("%s.scale" % u, 4))
        else:
            sh.decls.append("uniform %s%s %s;" % (P(sh), t, s))
            sh.wide_samplers.append((s, k))


def lookup(sh, scope):
    """A vec4 from one lookup of a wide sampler, with a function its kind,
    stage and version allow."""
    r = sh.r
    v = sh.version
    s, k = r.choice(sh.wide_samplers)
    t, cn, sn, fn, on, proj, gn, lod, shadow, pre, ver = SAMPLERS[k]
    frag = sh.stage == "frag"
    c = lambda n: fvec(sh, n, scope)
    if v == 100:
        if k == "Cube":
            return r.choice(["textureCube(%s, %s)" % (s, c(3))] + (["textureCube(%s, %s, 0.5)" % (s, c(3))] if frag else
                                                                   ["textureCubeLod(%s, %s, 1.0)" % (s, c(3))]))
        if frag:
            return r.choice(["texture2D(%s, %s)" % (s, c(2)), "texture2DProj(%s, %s)" % (s, c(4)),
                             "texture2DProj(%s, %s, -0.5)" % (s, c(3))])
        return r.choice(["texture2DLod(%s, %s, 0.0)" % (s, c(2)), "texture2DProjLod(%s, %s, 1.0)" % (s, c(3)),
                         "texture2DProjLod(%s, %s, 1.0)" % (s, c(4))])
    opts = []
    if k in ("2DMS", "i2DMS"):
        opts.append("texelFetch(%s, ivec2(%s * 8.0), %d)" % (s, c(2), r.randrange(4)))
        opts.append("vec4(vec2(textureSize(%s)), 0.0, 1.0)" % s)
        return as_vec4(r.choice(opts), pre)
    coord = c(cn)
    opts.append("texture(%s, %s)" % (s, coord))
    if frag and not (k == "2DArrayShadow" or k == "CubeShadow"):
        opts.append("texture(%s, %s, %.1f)" % (s, coord, r.uniform(-1, 1)))
    if lod:
        opts.append("textureLod(%s, %s, %.1f)" % (s, coord, r.uniform(0, 3)))
    if gn:
        opts.append("textureGrad(%s, %s, %s, %s)" % (s, coord, c(gn), c(gn)))
    if on:
        off = lit_ivec(r, on)
        opts.append("textureOffset(%s, %s, %s)" % (s, coord, off))
        if lod:
            opts.append("textureLodOffset(%s, %s, %.1f, %s)" % (s, coord, r.uniform(0, 2), off))
        opts.append("textureGradOffset(%s, %s, %s, %s, %s)" % (s, coord, c(gn), c(gn), off))
    if proj:
        pn = cn + 1
        opts.append("textureProj(%s, %s)" % (s, c(pn)))
        if not shadow and cn == 2:
            opts.append("textureProj(%s, %s)" % (s, c(4)))
        opts.append("textureProjLod(%s, %s, %.1f)" % (s, c(pn), r.uniform(0, 2)))
        opts.append("textureProjGrad(%s, %s, %s, %s)" % (s, c(pn), c(gn), c(gn)))
        if on:
            off = lit_ivec(r, on)
            opts.append("textureProjOffset(%s, %s, %s)" % (s, c(pn), off))
            opts.append("textureProjLodOffset(%s, %s, %.1f, %s)" % (s, c(pn), r.uniform(0, 2), off))
            opts.append("textureProjGradOffset(%s, %s, %s, %s, %s)" % (s, c(pn), c(gn), c(gn), off))
    if fn:
        fc = "%s(%s * 8.0)" % (INTS[fn], c(fn))
        opts.append("texelFetch(%s, %s, %d)" % (s, fc, r.randrange(2)))
        if on:
            opts.append("texelFetchOffset(%s, %s, 0, %s)" % (s, fc, lit_ivec(r, on)))
    size = "textureSize(%s, %d)" % (s, r.randrange(2))
    opts.append("vec4(%s(%s)%s)" % (FLOATS[sn], size, ", 0.0" * (4 - sn) if sn < 4 else ""))
    if v >= 310 and k in ("2D", "2DArray", "Cube", "i2D", "u2DArray", "iCube"):
        comp = r.randrange(4)
        opts.append("textureGather(%s, %s, %d)" % (s, coord, comp))
        if k in ("2D", "2DArray", "i2D", "u2DArray"):
            opts.append("textureGatherOffset(%s, %s, %s)" % (s, coord, lit_ivec(r, 2)))
    if v >= 310 and k in ("2DShadow", "CubeShadow"):
        gc = c(2 if k == "2DShadow" else 3)
        opts.append("textureGather(%s, %s, 0.5)" % (s, gc))
    e = r.choice(opts)
    if shadow and not e.startswith(("vec4(", "textureGather")):
        return "vec4(%s)" % e
    if e.startswith("vec4("):
        return e
    return as_vec4(e, pre)


def extensions(sh):
    """Lookups and built-ins of the listed extensions, as uniforms' kin:
    expressions readable anywhere in main."""
    r = sh.r
    v = sh.version
    st = sh.stage
    reads = []
    if v == 100 and st == "frag":
        if r.random() < 0.2:
            sh.exts.append("GL_OES_EGL_image_external")
            s = sh.name("ext")
            sh.decls.append("uniform %ssamplerExternalOES %s;" % (P(sh), s))
            reads.append(("texture2D(%s, vec2(0.25, 0.75))" % s, 4))
            reads.append(("texture2DProj(%s, vec3(0.25, 0.75, 2.0))" % s, 4))
        if r.random() < 0.2:
            sh.exts.append("GL_EXT_shadow_samplers")
            s = sh.name("shd")
            sh.decls.append("uniform %ssampler2DShadow %s;" % (P(sh), s))
            reads.append(("shadow2DEXT(%s, vec3(0.25, 0.75, 0.5))" % s, 1))
            reads.append(("shadow2DProjEXT(%s, vec4(0.25, 0.75, 0.5, 2.0))" % s, 1))
        if r.random() < 0.2:
            sh.exts.append("GL_OES_standard_derivatives")
            sh.derivatives = True
    if v == 100 and st in ("frag", "vert") and r.random() < 0.2:
        sh.exts.append("GL_OES_texture_3D")
        s = sh.name("t3")
        sh.decls.append("uniform %ssampler3D %s;" % (P(sh), s))
        if st == "frag":
            reads.append(("texture3D(%s, vec3(0.25, 0.5, 0.75))" % s, 4))
            reads.append(("texture3DProj(%s, vec4(0.25, 0.5, 0.75, 2.0), 0.5)" % s, 4))
        reads.append(("texture3DLod(%s, vec3(0.25, 0.5, 0.75), 1.0)" % s, 4) if st == "vert" else
                     ("texture3D(%s, vec3(0.5), -0.5)" % s, 4))
    if v >= 300 and st == "vert" and r.random() < 0.15:
        sh.exts.append("GL_OVR_multiview")
        sh.decls.insert(0, "layout(num_views = 2) in;")
        sh.multiview = True
    if v >= 310:
        if r.random() < 0.25:
            sh.exts.append("GL_EXT_texture_buffer")
            s, t = sh.name("buf"), r.choice(["samplerBuffer", "isamplerBuffer", "usamplerBuffer"])
            sh.decls.append("uniform highp %s %s;" % (t, s))
            reads.append(("vec4(texelFetch(%s, %d))" % (s, r.randrange(8)), 4))
            reads.append(("float(textureSize(%s))" % s, 1))
            if st in ("comp", "frag") and r.random() < 0.5:
                im = sh.name("ibuf")
                sh.decls.append("layout(rgba32f, binding = 4) readonly uniform highp imageBuffer %s;" % im)
                reads.append(("imageLoad(%s, %d)" % (im, r.randrange(8)), 4))
                reads.append(("float(imageSize(%s))" % im, 1))
        if r.random() < 0.25:
            sh.exts.append("GL_EXT_texture_cube_map_array")
            s = sh.name("ca")
            t = r.choice(["samplerCubeArray", "isamplerCubeArray", "samplerCubeArrayShadow"])
            sh.decls.append("uniform highp %s %s;" % (t, s))
            c = "vec4(0.25, -0.5, 0.75, 1.0)"
            if t == "samplerCubeArrayShadow":
                reads.append(("texture(%s, %s, 0.5)" % (s, c), 1))
                reads.append(("textureGather(%s, %s, 0.5)" % (s, c), 4))
            else:
                reads.append(("vec4(textureLod(%s, %s, 1.0))" % (s, c), 4))
                reads.append(("vec4(textureGrad(%s, %s, vec3(0.1), vec3(0.2)))" % (s, c), 4))
                reads.append(("vec4(textureGather(%s, %s, 1))" % (s, c), 4))
            reads.append(("vec3(textureSize(%s, 0))" % s, 3))
        if r.random() < 0.2:
            sh.exts.append("GL_OES_texture_storage_multisample_2d_array")
            s = sh.name("msa")
            sh.decls.append("uniform highp %s %s;" % (r.choice(["sampler2DMSArray", "usampler2DMSArray"]), s))
            reads.append(("vec4(texelFetch(%s, ivec3(1, 2, %d), %d))" % (s, r.randrange(2), r.randrange(4)), 4))
            reads.append(("vec3(textureSize(%s))" % s, 3))
        if r.random() < 0.25:
            sh.exts.append("GL_EXT_gpu_shader5")
            sh.gpu5 = True
            g = [x for x in sh.wide_samplers if x[1] in ("2D", "i2D", "2DArray", "u2DArray")]
            if g:
                s, k = r.choice(g)
                offs = ", ".join("ivec2(%d, %d)" % (r.randrange(-3, 4), r.randrange(-3, 4)) for _ in range(4))
                c = "vec2(0.3, 0.6)" if k in ("2D", "i2D") else "vec3(0.3, 0.6, 1.0)"
                reads.append(("vec4(textureGatherOffsets(%s, %s, ivec2[4](%s)%s))" % (s, c, offs, r.choice(["", ", 1", ", 3"])), 4))
        if st == "frag" and r.random() < 0.2:
            reads.append(("(gl_HelperInvocation ? 1.0 : 0.0)", 1))
        if r.random() < 0.2:
            c = sh.name("cnt")
            n = r.randrange(2, 4)
            # An array of arrays of counters too: an element spans the
            # counters beneath it. Eight counters fill a binding.
            inner = r.choice([0, 0, 2])
            sh.decls.append("layout(binding = 0, offset = 4) uniform atomic_uint %s[%d]%s;"
                            % (c, n, "[%d]" % inner if inner else ""))
            sh.counters = (c, n, inner)
    for e, n in reads:
        sh.uniforms.append((e, n))


def uniform_block(sh):
    r = sh.r
    b = sh.name("UB")
    inst = sh.name("ubk")
    rows, cols = r.choice([(2, 3), (3, 2), (3, 4), (4, 3), (2, 4), (4, 2)])
    layout = r.choice(["std140", "shared", "packed", "std140, row_major", "std140, column_major"])
    count = r.choice([0, 2, 3])
    arr = "[%d]" % count if count else ""
    sh.decls.append("layout(%s) uniform %s { %smat%dx%d m; %svec4 v[3]; %sivec2 iv; highp uint u; } %s%s;"
                    % (layout, b, P(sh), cols, rows, P(sh), P(sh), inst, arr))
    ref = "%s[%d]" % (inst, r.randrange(count)) if count else inst
    # mat CxR times a C-vector gives an R-vector.
    sh.uniforms.append(("%s(%s.m * %s.v[%d].%s)" % ("vec4" if rows == 4 else "vec%d" % rows, ref, ref, r.randrange(3),
                                                  "xyzw"[:cols]), rows))
    sh.uniforms.append(("float(%s.iv.y + int(%s.u))" % (ref, ref), 1))
    if sh.ints:
        sh.uniforms.append(("%s.v[%s]" % (ref, "clamp(%s, 0, 2)" % sh.ints[0]), 4))


def storage_block(sh):
    r = sh.r
    b = sh.name("SB")
    inst = sh.name("sbk")
    st = sh.name("SI")
    sh.decls.append("struct %s { %svec4 a; %smat2x3 m; highp int n; };" % (st, P(sh), P(sh)))
    # Only read: any memory qualifier fits.
    memory = r.choice(["", "", "coherent ", "volatile ", "restrict ", "readonly ", "coherent restrict "])
    sh.decls.append("layout(%sbinding = %d) %sbuffer %s { %svec4 head; highp uint count; %s items[]; } %s;"
                    % (r.choice(["std430, ", "std140, ", "std430, row_major, "]), r.randrange(1, 3), memory, b, P(sh), st, inst))
    idx = "%s.items.length() - 1" % inst
    if sh.ints:
        idx = "clamp(%s, 0, %s.items.length() - 1)" % (sh.ints[0], inst)
    sh.uniforms.append(("%s.items[%s].a" % (inst, idx), 4))
    sh.uniforms.append(("vec4(%s.items[0].m * vec2(0.5), float(%s.items[0].n))" % (inst, inst), 4))
    sh.storage = inst


# ---- statements ----

def stmt(sh, scope, ints, depth, body, out):
    r = sh.r
    v = sh.version
    ind = "    " * (depth + 1)
    target = r.choice(out)
    add = lambda e, n: body.append("%s%s += %s;" % (ind, target[0], sh.fit(e, n, target[1])))
    k = r.randrange(16)
    if depth > 2 and k == 4:
        k = 0
    if k == 0:
        # A local array filled in a loop and read by an index.
        a = sh.name("la")
        n = r.randrange(2, 6)
        m = r.choice([1, 2, 4])
        T = FLOATS[m]
        if v >= 300 and r.random() < 0.5:
            body.append("%s%s%s %s[%d] = %s[%d](%s);" % (ind, P(sh), T, a, n, T, n, ", ".join(fvec(sh, m, scope) for _ in range(n))))
        else:
            body.append("%s%s%s %s[%d];" % (ind, P(sh), T, a, n))
            i = sh.name("j")
            body.append("%sfor (int %s = 0; %s < %d; ++%s) %s[%s] = %s * float(%s);" % (ind, i, i, n, i, a, i, fvec(sh, m, scope), i))
        body.append("%s%s[%s] %s= %s;" % (ind, a, int_index(sh, ints, n), r.choice(["", "+", "*"]), fvec(sh, m, scope)))
        add("%s[%s]" % (a, int_index(sh, ints, n)), m)
        if v >= 300 and r.random() < 0.4:
            b = sh.name("lb")
            body.append("%s%s %s[%d] = %s;" % (ind, T, b, n, a))
            body.append("%s%s[%d] = %s;" % (ind, b, r.randrange(n), fvec(sh, m, scope)))
            add("(%s %s %s ? %s(1.0) : %s(0.5))" % (a, r.choice(["==", "!="]), b, T, T), m)
            if r.random() < 0.5:
                add("%s(%s.length())" % (T, b), m)
    elif k == 1 and sh.structs:
        st = r.choice(sh.structs)
        a = sh.name("ls")
        body.append("%s%s %s = %s;" % (ind, st[0], a, struct_ctor(sh, st, scope)))
        body.append("%s%s.b += %s;" % (ind, a, fvec(sh, 1, scope)))
        body.append("%s%s.a.%s = %s;" % (ind, a, r.choice("xyzw"), fvec(sh, 1, scope)))
        if st[1]:
            body.append("%s%s.c[%s] = %s;" % (ind, a, int_index(sh, ints, 2), fvec(sh, 2, scope)))
        c = sh.name("ls")
        body.append("%s%s %s = %s;" % (ind, st[0], c, a))
        body.append("%s%s.a = %s;" % (ind, c, fvec(sh, 4, scope)))
        if r.random() < 0.5:
            body.append("%s%s = %s;" % (ind, a, c if r.random() < 0.5 else struct_ctor(sh, st, scope)))
        if not st[1] or v >= 300:
            add("(%s %s %s ? %s : vec4(0.25))" % (a, r.choice(["==", "!="]), c, struct_read(sh, a, st)), 4)
        add(struct_read(sh, c, st), 4)
    elif k == 2 and sh.structs:
        st = r.choice(sh.structs)
        a = sh.name("sa")
        n = r.randrange(2, 4)
        body.append("%s%s %s[%d];" % (ind, st[0], a, n))
        for j in range(n):
            body.append("%s%s[%d] = %s;" % (ind, a, j, struct_ctor(sh, st, scope)))
        idx = int_index(sh, ints, n)
        body.append("%s%s[%s].a %s= %s;" % (ind, a, idx, r.choice(["", "+", "*"]), fvec(sh, 4, scope)))
        if r.random() < 0.5:
            body.append("%s%s[%d] = %s[%s];" % (ind, a, r.randrange(n), a, int_index(sh, ints, n)))
        add(struct_read(sh, "%s[%s]" % (a, int_index(sh, ints, n)), st), 4)
    elif k == 3 and sh.procs:
        p = r.choice(sh.procs)
        if p[0] == "out":
            y, z = sh.name("py"), sh.name("pz")
            body.append("%s%svec4 %s;" % (ind, P(sh), y))
            body.append("%s%sfloat %s = %s;" % (ind, P(sh), z, fvec(sh, 1, scope)))
            body.append("%s%s(%s, %s, %s);" % (ind, p[1], fvec(sh, 4, scope), y, z))
            add("(%s * %s)" % (y, z), 4)
        elif p[0] == "struct":
            add(struct_read(sh, "%s(%s)" % (p[1], fvec(sh, 4, scope)), p[2]), 4)
        else:
            a, acc = sh.name("pa"), sh.name("pacc")
            body.append("%s%sfloat %s[%d];" % (ind, P(sh), a, p[2]))
            for j in range(p[2]):
                body.append("%s%s[%d] = %s;" % (ind, a, j, fvec(sh, 1, scope)))
            body.append("%s%svec4 %s = vec4(0.0);" % (ind, P(sh), acc))
            add("(%s * %s(%s, %s))" % (acc, p[1], a, acc), 4)
    elif k == 4:
        # do-while and while with break and continue.
        w = sh.name("dw")
        body.append("%sint %s = 0;" % (ind, w))
        inner = []
        sh.loop_depth += 1
        for _ in range(r.randrange(1, 3)):
            sh.stmt(list(scope), ints + ([w] if v >= 300 else []), depth + 1, inner, out)
        sh.loop_depth -= 1
        if v >= 300:
            body.append("%sdo {" % ind)
            body.append("%s    %s++;" % (ind, w))
            body += inner
            if r.random() < 0.5:
                body.append("%s    if %s continue;" % (ind, sh.cond(scope, 2)))
            body.append("%s    if %s break;" % (ind, sh.cond(scope, 2)))
            body.append("%s} while (%s < %s);" % (ind, w, r.choice(sh.ints + ["3"]) if sh.ints else "3"))
        else:
            i = sh.name("li")
            body.append("%sfor (int %s = 0; %s < %d; %s += %d) {" % (ind, i, i, r.randrange(2, 9), i, r.randrange(1, 3)))
            body.append("%s    %s++;" % (ind, w))
            body += inner
            body.append("%s    if %s break;" % (ind, sh.cond(scope, 2)))
            body.append("%s}" % ind)
        add("float(%s)" % w, 1)
    elif k == 5 and v >= 300:
        bits(sh, scope, ints, ind, body, add)
    elif k == 6 and v >= 300:
        matrices(sh, scope, ind, body, add)
    elif k == 7 and sh.wide_samplers:
        add(lookup(sh, scope), 4)
    elif k == 8:
        builtin_vars(sh, scope, ind, body, add)
    elif k == 9 and sh.stage == "comp" and getattr(sh, "shared", None):
        name, n = sh.shared
        i = sh.name("si")
        body.append("%s%s[%s] = %s;" % (ind, name, int_index(sh, ints, n), fvec(sh, 4, scope)))
        if not sh.loop_depth and not sh.in_switch and depth == 0:
            body.append("%smemoryBarrierShared();" % ind)
            body.append("%sbarrier();" % ind)
        add("%s[%s]" % (name, int_index(sh, ints, n)), 4)
    elif k == 10 and v >= 310 and getattr(sh, "atomic_targets", None):
        tgt = r.choice(sh.atomic_targets)
        fn = r.choice(["atomicAdd", "atomicMin", "atomicMax", "atomicAnd", "atomicOr", "atomicXor", "atomicExchange"])
        a = sh.name("at")
        cast = "uint" if tgt[1] == "u" else "int"
        if r.random() < 0.2:
            body.append("%s%s %s = atomicCompSwap(%s, %s(%d), %s(%s * 3.0));" % (ind, cast, a, tgt[0], cast, r.randrange(3), cast, fvec(sh, 1, scope)))
        else:
            body.append("%s%s %s = %s(%s, %s(%s * 5.0));" % (ind, cast, a, fn, tgt[0], cast, fvec(sh, 1, scope)))
        add("float(%s)" % a, 1)
    elif k == 11 and v >= 310 and getattr(sh, "images", None):
        image_op(sh, r.choice(sh.images), scope, ind, body, add)
    elif k == 13 and getattr(sh, "gpu5", False):
        g = [x for x in sh.wide_samplers if x[1] in ("2D", "i2D")]
        if g and r.random() < 0.5:
            offs = ", ".join("ivec2(%d, %d)" % (r.randrange(-3, 4), r.randrange(-3, 4)) for _ in range(4))
            add("vec4(textureGatherOffsets(%s, %s, ivec2[4](%s)))" % (g[0][0], fvec(sh, 2, scope), offs), 4)
        else:
            add("fma(%s, %s, %s)" % (fvec(sh, 4, scope), fvec(sh, 4, scope), fvec(sh, 4, scope)), 4)
    elif k == 13 and getattr(sh, "derivatives", False):
        add("%s(%s)" % (r.choice(["dFdx", "dFdy", "fwidth"]), fvec(sh, 4, scope)), 4)
    elif k == 13 and getattr(sh, "counters", None):
        c, n, inner = sh.counters
        i = "%d" % r.randrange(n)
        if sh.ints and r.random() < 0.5:
            i = "clamp(%s, 0, %d)" % (sh.ints[0], n - 1)
        if inner:
            i += "][%s" % (r.randrange(inner) if r.random() < 0.5 or not sh.ints else "%s & 1" % sh.ints[0])
        fn = r.choice(["atomicCounterIncrement", "atomicCounterDecrement", "atomicCounter"])
        add("float(%s(%s[%s]))" % (fn, c, i), 1)
    elif k == 14:
        b = sh.name("bv")
        body.append("%sbool %s = %s %s %s;" % (ind, b, sh.cond(scope, 2), r.choice(["&&", "||", "^^"]), sh.cond(scope, 2)))
        add("(%s ? %s : %s)" % (b, fvec(sh, 4, scope), fvec(sh, 4, scope)), 4)
        if v >= 300 and sh.ints:
            i = sh.ints[0]
            e = r.choice(["(mat3(%s, %s, %s) * mat3(%s))[%s & 1]" % (fvec(sh, 3, scope), fvec(sh, 3, scope), fvec(sh, 3, scope),
                                                                fvec(sh, 1, scope), i),
                          "float[3](%s, %s, %s)[clamp(%s, 0, 2)]" % (fvec(sh, 1, scope), fvec(sh, 1, scope), fvec(sh, 1, scope), i)])
            add(e, 3 if e.startswith("(mat3") else 1)
            lv = sh.name("sw")
            body.append("%s%svec4 %s = %s;" % (ind, P(sh), lv, fvec(sh, 4, scope)))
            body.append("%s%s.%s[%s & 1] = %s;" % (ind, lv, r.choice(["zy", "wx", "yzw"]), i, fvec(sh, 1, scope)))
            body.append("%s%s[%s & 3] += %s;" % (ind, lv, i, fvec(sh, 1, scope)))
            add(lv, 4)
    elif k == 15 and v >= 300:
        more_builtins(sh, scope, ind, body, add)
    elif k == 12 and v >= 300:
        # A switch nested in a switch, with fall-through.
        e = sh.int_expr(ints)
        body.append("%sswitch (%s) {" % (ind, e))
        body.append("%scase %d:" % (ind, r.randrange(3)))
        body.append("%s    %s += %s;" % (ind, target[0], sh.fit(fvec(sh, 1, scope), 1, target[1])))
        body.append("%scase %d: {" % (ind, r.randrange(3, 6)))
        body.append("%s    switch (%s & 3) {" % (ind, sh.int_expr(ints)))
        body.append("%s    case 0: %s *= %s; break;" % (ind, target[0], sh.fit(fvec(sh, 1, scope), 1, target[1])))
        body.append("%s    default: %s -= %s;" % (ind, target[0], sh.fit(fvec(sh, 1, scope), 1, target[1])))
        body.append("%s    }" % ind)
        body.append("%s    break;" % ind)
        body.append("%s}" % ind)
        body.append("%sdefault:" % ind)
        body.append("%s    break;" % ind)
        body.append("%s}" % ind)
    else:
        # Built-ins of the integer and float bit patterns.
        if v >= 300:
            bits(sh, scope, ints, ind, body, add)
        else:
            add("vec4(%s)" % r.choice(["float(%s)" % ivec_of(sh, 1, scope), "vec2(%s).xyxy" % ivec_of(sh, 2, scope)]), 4)


def image_op(sh, img, scope, ind, body, add):
    r = sh.r
    name, kind, fmt, pre = img
    coord = {"2D": "ivec2(%s * 4.0)" % fvec(sh, 2, scope), "3D": "ivec3(%s * 4.0)" % fvec(sh, 3, scope),
             "2DArray": "ivec3(%s * 4.0)" % fvec(sh, 3, scope), "Cube": "ivec3(%s * 4.0)" % fvec(sh, 3, scope)}[kind]
    T = {"": "vec4", "i": "ivec4", "u": "uvec4"}[pre]
    access = img_access(sh, name)
    ops = []
    if fmt in ("r32i", "r32ui") and access == "rw":
        ops.append("atomic")
    if "w" in access:
        ops.append("store")
    if "r" in access:
        ops.append("load")
    op = r.choice(ops)
    if op == "atomic":
        fn = r.choice(["imageAtomicAdd", "imageAtomicMin", "imageAtomicMax", "imageAtomicAnd", "imageAtomicOr",
                       "imageAtomicXor", "imageAtomicExchange"])
        cast = "int" if pre == "i" else "uint"
        a = sh.name("ia")
        if r.random() < 0.2:
            body.append("%s%s %s = imageAtomicCompSwap(%s, %s, %s(1), %s(2));" % (ind, cast, a, name, coord, cast, cast))
        else:
            body.append("%s%s %s = %s(%s, %s, %s(%s * 3.0));" % (ind, cast, a, fn, name, coord, cast, fvec(sh, 1, scope)))
        add("float(%s)" % a, 1)
    elif op == "store":
        body.append("%simageStore(%s, %s, %s(%s));" % (ind, name, coord, T, fvec(sh, 4, scope)))
    else:
        add("vec4(%s)" % ("imageLoad(%s, %s)" % (name, coord)), 4)
    if r.random() < 0.3:
        sz = {"2D": 2, "3D": 3, "2DArray": 3, "Cube": 2}[kind]
        add("vec4(%s(imageSize(%s))%s)" % (FLOATS[sz], name, ", 0.0" * (4 - sz)), 4)


def img_access(sh, name):
    return sh.image_access.get(name, "rw")


def bits(sh, scope, ints, ind, body, add):
    r = sh.r
    v = sh.version
    n = r.choice([1, 2, 3, 4])
    a, b = sh.name("ub"), sh.name("ib")
    U, I = UINTS[n], INTS[n]
    u0 = sh.uints[0] if sh.uints else "7u"
    body.append("%s%s%s %s = %s(%s * 16.0) + %s(%s);" % (ind, P(sh), U, a, U, "abs(%s)" % fvec(sh, n, scope), U, u0))
    body.append("%s%s%s %s = %s(%s * 16.0);" % (ind, P(sh), I, b, I, fvec(sh, n, scope)))
    ops = ["(%s << %s(%d))" % (a, U, r.randrange(1, 5)), "(%s >> %s(%d))" % (a, U, r.randrange(1, 5)),
           "(%s ^ %s(%s))" % (a, U, b), "(~%s)" % a, "(%s %% %s(3))" % (a, U),
           "(%s / %s(%d))" % (a, U, r.randrange(1, 7)), "min(%s, %s(%s))" % (a, U, b), "max(%s, %s(40))" % (a, U),
           "clamp(%s, %s(1), %s(9))" % (a, U, U), "%s(abs(%s))" % (U, b), "%s(sign(%s) * %s)" % (U, b, b)]
    if n > 1 and r.random() < 0.3:
        ops.append("%s(mix(%s(%s), %s(2.0), lessThan(%s, %s(%d))))" % (U, FLOATS[n], a, FLOATS[n], a, U, r.randrange(20)))
    e = r.choice(ops)
    f = [("floatBitsToUint(%s)" % fvec(sh, n, scope)), "%s(floatBitsToInt(%s))" % (U, fvec(sh, n, scope))]
    if v >= 310:
        f += ["bitfieldExtract(%s, %d, %d)" % (a, r.randrange(8), r.randrange(1, 9)),
              "%s(bitfieldExtract(%s, %d, %d))" % (U, b, r.randrange(8), r.randrange(1, 9)),
              "bitfieldInsert(%s, %s(%s), %d, %d)" % (a, U, b, r.randrange(8), r.randrange(1, 9)),
              "bitfieldReverse(%s)" % a, "%s(bitCount(%s))" % (U, r.choice([a, b])),
              "%s(findLSB(%s))" % (U, r.choice([a, b])), "%s(findMSB(%s))" % (U, r.choice([a, b]))]
    if r.random() < 0.5:
        e = r.choice(f)
    c = sh.name("uc")
    body.append("%s%s %s = %s;" % (ind, U, c, e))
    if v >= 310 and r.random() < 0.4:
        hi, lo = sh.name("hi"), sh.name("lo")
        kind = r.randrange(4)
        if kind == 0:
            body.append("%s%s %s;" % (ind, U, hi))
            body.append("%s%s = uaddCarry(%s, %s, %s);" % (ind, c, c, a, hi))
        elif kind == 1:
            body.append("%s%s %s;" % (ind, U, hi))
            body.append("%s%s = usubBorrow(%s, %s, %s);" % (ind, c, a, c, hi))
        elif kind == 2:
            body.append("%s%s %s, %s;" % (ind, U, hi, lo))
            body.append("%sumulExtended(%s, %s, %s, %s);" % (ind, a, c, hi, lo))
            body.append("%s%s ^= %s;" % (ind, c, lo))
        else:
            body.append("%s%s %s, %s;" % (ind, I, hi, lo))
            body.append("%simulExtended(%s, %s(%s), %s, %s);" % (ind, b, I, c, hi, lo))
            body.append("%s%s += %s(%s);" % (ind, c, U, lo))
            hi = "%s(%s)" % (U, hi)
        body.append("%s%s += %s;" % (ind, c, hi))
    g = r.choice(["%s(%s & %s(255))" % (FLOATS[n], c, U), "uintBitsToFloat((%s & %s(0x3fffffff)) | %s(0x3f800000))" % (c, U, U),
                  "intBitsToFloat(%s(%s & %s(0x007fffff)) | %s(0x3f800000))" % (I, c, U, I)])
    add(g, n)
    if v >= 310 and r.random() < 0.3:
        x, e2 = sh.name("fx"), sh.name("ex")
        body.append("%s%s %s;" % (ind, I, e2))
        body.append("%s%s%s %s = frexp(%s, %s);" % (ind, "highp ", FLOATS[n], x, fvec(sh, n, scope), e2))
        add("ldexp(%s, %s)" % (x, e2), n)
    if r.random() < 0.3:
        ip = sh.name("ip")
        body.append("%s%s %s;" % (ind, FLOATS[n], ip))
        add("(modf(%s, %s) + %s)" % (fvec(sh, n, scope), ip, ip), n)
    if v >= 310 and r.random() < 0.3:
        pk = sh.name("pk")
        body.append("%shighp uint %s = %s(%s);" % (ind, pk, r.choice(["packUnorm4x8", "packSnorm4x8"]), fvec(sh, 4, scope)))
        add("(%s(%s ^ %s%s) + vec4(float(%s & 255u)))" % (r.choice(["unpackUnorm4x8", "unpackSnorm4x8"]), pk, c,
                                                         ".x" if n > 1 else "", pk), 4)
    if r.random() < 0.2:
        add("%s(isinf(%s))" % (FLOATS[n], fvec(sh, n, scope)), n)


def more_builtins(sh, scope, ind, body, add):
    """Inverse hyperbolic functions, the integer overloads of min, max,
    clamp, abs and sign, and vectors and matrices built from matrices."""
    r = sh.r
    n = r.choice([1, 2, 3, 4])
    T, I = FLOATS[n], INTS[n]
    k = r.randrange(5)
    if k == 3:
        # Integer and boolean comparisons of every operator, scalar and by
        # the vector relational functions, and reduced-precision ones.
        U = UINTS[n]
        a, b = sh.name("ca"), sh.name("cb")
        T_ = r.choice([I, U])
        body.append("%s%s%s %s = %s(%s * 6.0);" % (ind, P(sh), T_, a, T_, "abs(%s)" % fvec(sh, n, scope)))
        body.append("%s%s%s %s = %s(%s * 6.0);" % (ind, P(sh), T_, b, T_, "abs(%s)" % fvec(sh, n, scope)))
        if n == 1:
            e = "(%s %s %s ? 1.0 : -1.0)" % (a, r.choice(["<", "<=", ">", ">=", "==", "!="]), b)
        else:
            rel = r.choice(["lessThan", "lessThanEqual", "greaterThan", "greaterThanEqual", "equal", "notEqual"])
            e = r.choice(["(%s(%s(%s, %s)) ? 1.0 : -1.0)" % (r.choice(["any", "all"]), rel, a, b),
                          "(%s %s %s ? 1.0 : -1.0)" % (a, r.choice(["==", "!="]), b),
                          "(any(%s(%s(%s, %s), bvec%d(%s))) ? 1.0 : 0.5)" % (
                              r.choice(["equal", "notEqual"]), rel, a, b, n, ", ".join(r.choice(["true", "false"]) for _ in range(n))),
                          "(%s(lessThan(%s, %s)) == bvec%d(true) ? 1.0 : 0.0)" % (
                              r.choice(["", "not"]), fvec(sh, n, scope), fvec(sh, n, scope), n),
                          "float(%s(~(%s ^ %s)).x & 7u)" % (U, a, b)])
        m = sh.name("mc")
        body.append("%smediump %s %s = %s;" % (ind, T, m, fvec(sh, n, scope)))
        if n > 1:
            e2 = "(%s(%s(%s, %s(0.25))) ? 1.0 : 0.0)" % (r.choice(["any", "all"]), r.choice(
                ["lessThan", "greaterThanEqual", "equal", "notEqual"]), m, T)
            add("(%s + %s)" % (e, e2), 1)
            if n == 3:
                add("normalize(%s + vec3(0.5))" % m, 3)
        else:
            add("(%s + (%s <= 0.25 ? 1.0 : 0.0))" % (e, m), 1)
        return
    if k == 4:
        # Powers by constant exponents, and narrow integer arrays indexed at
        # run time.
        x = "(abs(%s) + %s(0.5))" % (fvec(sh, n, scope), T)
        add("pow(%s, %s(%s))" % (x, T, r.choice(["3.0", "-2.0", "1.0 / 3.0", "0.333333", "4.0", "-0.5", "1.5"])), n)
        la = sh.name("na")
        size = r.randrange(2, 5)
        t = r.choice(["lowp int", "mediump int", "mediump uint", "lowp uint"])
        body.append("%s%s %s[%d];" % (ind, t, la, size))
        j = sh.name("nj")
        body.append("%sfor (int %s = 0; %s < %d; ++%s) %s[%s] = %s(%s * float(%s - 2));" % (
            ind, j, j, size, j, la, j, t.split()[1], "abs(%s)" % fvec(sh, 1, scope) if "uint" in t else fvec(sh, 1, scope), j))
        idx = "clamp(%s, 0, %d)" % (sh.ints[0], size - 1) if sh.ints else str(r.randrange(size))
        add("float(int(%s[%s]) - 100000)" % (la, idx), 1)
        return
    if k == 0:
        e = r.choice(["asinh(%s)" % fvec(sh, n, scope), "acosh(abs(%s) + %s(1.0))" % (fvec(sh, n, scope), T),
                      "atanh(clamp(%s, -0.9, 0.9))" % fvec(sh, n, scope), "cosh(%s)" % fvec(sh, n, scope)])
        add(e, n)
    elif k == 1:
        a, b = sh.name("si"), sh.name("sj")
        body.append("%s%s%s %s = %s(%s * 8.0);" % (ind, P(sh), I, a, I, fvec(sh, n, scope)))
        other = "%s(%s)" % (I, sh.ints[0]) if sh.ints else "%s(3)" % I
        body.append("%s%s%s %s = %s;" % (ind, P(sh), I, b, r.choice([other, "%s(%s * -4.0)" % (I, fvec(sh, n, scope))])))
        e = r.choice(["min(%s, %s)" % (a, b), "max(%s, %s)" % (a, b), "min(%s, %d)" % (a, r.randrange(-3, 4)),
                      "max(%s, %d)" % (a, r.randrange(-3, 4)), "clamp(%s, %s(-2), %s)" % (a, I, b),
                      "clamp(%s, -1, 5)" % a, "abs(%s)" % b, "sign(%s)" % a])
        add("%s(%s)" % (T, e), n)
    else:
        cols = r.choice([2, 3, 4])
        m = sh.name("mm")
        body.append("%s%smat%d %s = mat%d(%s);" % (ind, P(sh), cols, m, cols, fvec(sh, 1, scope)))
        to = r.choice([2, 3, 4])
        rows = r.choice([2, 3, 4])
        e = r.choice(["(mat%d(%s) * %s)" % (to, m, fvec(sh, to, scope)),
                      "(mat%dx%d(%s) * %s)" % (to, rows, m, fvec(sh, to, scope)),
                      "vec4(%s)" % m if cols == 2 else "vec%d(%s)" % (cols, m),
                      "vec%d(%s)" % (r.choice([2, 3]), m)])
        size = to if e.startswith("(mat%d(" % to) else rows if e.startswith("(mat") else int(e[3]) if e[3].isdigit() else 4
        add(e, size)


def matrices(sh, scope, ind, body, add):
    r = sh.r
    cols, rows = r.choice([(2, 3), (3, 2), (2, 4), (4, 2), (3, 4), (4, 3), (2, 2), (3, 3), (4, 4)])
    m = sh.name("nm")
    T = "mat%dx%d" % (cols, rows)
    if r.random() < 0.5:
        parts = ", ".join(fvec(sh, rows, scope) for _ in range(cols))
    else:
        parts = fvec(sh, 1, scope)
    body.append("%s%s%s %s = %s(%s);" % (ind, P(sh), T, m, T, parts))
    body.append("%s%s[%d] = %s;" % (ind, m, r.randrange(cols), fvec(sh, rows, scope)))
    body.append("%s%s[%d][%d] += %s;" % (ind, m, r.randrange(cols), r.randrange(rows), fvec(sh, 1, scope)))
    k = r.randrange(8)
    if k == 0:
        add("(%s * %s)" % (m, fvec(sh, cols, scope)), rows)
    elif k == 1:
        add("(%s * %s)" % (fvec(sh, rows, scope), m), cols)
    elif k == 2:
        t = sh.name("tm")
        body.append("%smat%dx%d %s = transpose(%s);" % (ind, rows, cols, t, m))
        add("((%s * %s) * %s)" % (m, t, fvec(sh, rows, scope)), rows)
    elif k == 3:
        add("(matrixCompMult(%s, %s) * %s)" % (m, m, fvec(sh, cols, scope)), rows)
    elif k == 4:
        add("(outerProduct(%s, %s) * %s)" % (fvec(sh, rows, scope), fvec(sh, cols, scope), fvec(sh, cols, scope)), rows)
    elif k == 5:
        n = r.choice([2, 3, 4])
        q = sh.name("sq")
        body.append("%smat%d %s = mat%d(%s) + mat%d(%s);" % (ind, n, q, n, m, n, fvec(sh, 1, scope)))
        add("(inverse(%s + mat%d(3.0)) * vec%d(determinant(%s)))" % (q, n, n, q), n)
    elif k == 6:
        c = sh.name("nm")
        body.append("%s%s %s = %s;" % (ind, T, c, m))
        body.append("%s%s %s= %s;" % (ind, c, r.choice(["+", "-"]), m))
        add("(%s %s %s ? vec4(1.0) : vec4(-%s[0][0]))" % (c, r.choice(["==", "!="]), m, c), 4)
    else:
        add("(-%s[%d] / %s(%s[%d][0] + 3.0))" % (m, r.randrange(cols), FLOATS[rows], m, r.randrange(cols)), rows)


def builtin_vars(sh, scope, ind, body, add):
    r = sh.r
    v = sh.version
    st = sh.stage
    opts = []
    if st == "frag":
        opts += ["gl_FragCoord", "(gl_FrontFacing ? vec4(1.0) : vec4(-1.0))", "vec4(gl_PointCoord, 0.0, 1.0)"]
    elif st == "vert":
        if v >= 300:
            opts += ["vec4(float(gl_VertexID), float(gl_InstanceID), 0.0, 1.0)"]
        opts += ["vec4(gl_DepthRange.near, gl_DepthRange.far, gl_DepthRange.diff, 1.0)"]
    elif st == "comp":
        opts += ["vec4(gl_WorkGroupID, 1.0) + vec4(gl_NumWorkGroups, 0.0)", "vec4(gl_WorkGroupSize, 1.0)",
                 "vec4(gl_LocalInvocationID, float(gl_LocalInvocationIndex))"]
    elif st == "geom":
        opts += ["vec4(float(gl_PrimitiveIDIn), float(gl_InvocationID), 0.0, 1.0)"]
    elif st == "tesc":
        opts += ["vec4(float(gl_PatchVerticesIn), float(gl_PrimitiveID), 0.0, 1.0)"]
    else:
        opts += ["vec4(gl_TessCoord, float(gl_PatchVerticesIn))", "vec4(gl_TessLevelOuter[1], gl_TessLevelInner[0], 0.0, 1.0)"]
    if v >= 300 and st == "frag" and r.random() < 0.3:
        opts = ["vec4(float(gl_MaxDrawBuffers), float(gl_MaxTextureImageUnits), 0.0, 1.0)"]
    add(r.choice(opts), 4)


# ---- stages ----

PLS_MEMBERS = [("rgba8", "highp vec4", 4), ("r32f", "highp float", 1), ("rg16f", "mediump vec2", 2),
               ("r11f_g11f_b10f", "mediump vec3", 3), ("rgb10_a2", "mediump vec4", 4), ("r32ui", "highp uint", 1)]


def tile_access(sh, ins, pre, post):
    """Framebuffer fetch and pixel local storage, each under the #ifdef of
    its extension's macro: code for the compiler's own extensions, which the
    reference validator does not know and so never sees (it checks the
    #else side)."""
    r = sh.r
    v = sh.version
    guarded = []
    if r.random() < 0.2:
        e = "GL_ZRV_shader_framebuffer_fetch"
        guarded.append(e)
        pre += ["#ifdef %s" % e, "    color += gl_LastFragColorZRV * %.2f;" % r.uniform(-1, 1), "#endif"]
    if r.random() < 0.15:
        e = "GL_ZRV_shader_framebuffer_fetch_depth_stencil"
        guarded.append(e)
        pre += ["#ifdef %s" % e, "    color.x += gl_LastFragDepthZRV;", "    color.y += float(gl_LastFragStencilZRV) * 0.25;", "#endif"]
    if r.random() < 0.2:
        # Two constant words: the render target and the word within it.
        e = "GL_ZRV_shader_framebuffer_fetch_raw_explicit"
        guarded.append(e)
        read = r.choice(["tileBufferReadRGBA16ZRV(%d, %d)", "tileBufferReadRGBA32ZRV(%d, %d)",
                         "vec4(tileBufferReadRG11B10ZRV(%d, %d), 1.0)"]) % (r.randrange(2), r.randrange(4))
        pre += ["#ifdef %s" % e, "    color += %s;" % read, "#endif"]
    if v == 100 and r.random() < 0.3:
        e = "GL_ZRV_color_space_conversion"
        guarded.append(e)
        pre += ["#ifdef %s" % e, "    color = convert_lRGB_to_sRGB(color) + vec4(convert_sRGB_to_lRGB(color.xyz), 0.0);",
                "#endif"]
    if v >= 300 and r.random() < 0.2:
        e = "GL_EXT_shader_pixel_local_storage"
        guarded.append(e)
        kind = r.choice(["__pixel_localEXT", "__pixel_local_inEXT", "__pixel_local_outEXT"])
        members = r.sample(PLS_MEMBERS, r.randrange(1, 4))
        b, inst = sh.name("PLS"), sh.name("pls")
        decl = " ".join("layout(%s) %s m%d;" % (f, t, i) for i, (f, t, n) in enumerate(members))
        ins += ["#ifdef %s" % e, "%s %s { %s } %s;" % (kind, b, decl, inst), "#endif"]
        def val(i, t, n):
            x = sh.fit("color", 4, n)
            return "uint(abs(%s) * 8.0)" % x if "uint" in t else x
        if kind != "__pixel_local_outEXT":
            pre.append("#ifdef %s" % e)
            for i, (f, t, n) in enumerate(members):
                m = "%s.m%d" % (inst, i)
                pre.append("    color += %s;" % sh.fit("float(%s)" % m if "uint" in t else m, n, 4))
            pre.append("#endif")
        if kind != "__pixel_local_inEXT":
            # A shader writing local storage writes no other output.
            writes = ["    %s.m%d %s= %s;" % (inst, i, r.choice(["", "+"]) if kind == "__pixel_localEXT" else "", val(i, t, n))
                      for i, (f, t, n) in enumerate(members)]
            post[:] = ["#ifdef %s" % e] + writes + ["#else"] + post + ["#endif"]
    sh.guarded_exts = guarded


def user_varyings(sh, ins, outs, pre, post, scope):
    """Integer and unsigned inputs and outputs of the stages before the
    fragment stage, per-vertex arrays in the geometry and tessellation
    stages, and outputs read back."""
    r = sh.r
    st = sh.stage
    ni, nu = r.choice([1, 2, 3, 4]), r.choice([1, 2, 3, 4])
    I, U = INTS[ni], UINTS[nu]
    name = sh.name("io")
    arr = "[]" if st in ("geom", "tesc", "tese") else ""
    kw = "in"
    ins.append("%s %s%s %si%s;" % ("flat in" if st != "vert" else kw, P(sh), I, name, arr))
    ins.append("%s highp %s %su%s;" % ("flat in" if st != "vert" else kw, U, name, arr))
    if st != "vert":
        ins.append("in %svec4 %sf%s;" % (P(sh), name, arr))
    at = {"vert": "", "geom": "[%d]" % r.randrange(1), "tesc": "[gl_InvocationID]", "tese": "[%d]" % r.randrange(2)}[st]
    local = sh.name("iol")
    e = "vec4(%s(%si%s)%s) + vec4(%s(%su%s)%s)" % (
        FLOATS[ni], name, at, ", 0.0" * (4 - ni), FLOATS[nu], name, at, ", 0.0" * (4 - nu))
    if st != "vert":
        e += " + %sf%s" % (name, at)
    pre.append("    vec4 %s = %s;" % (local, e))
    scope.append((local, 4))
    # Outputs: per-vertex arrays from the control stage, plain elsewhere.
    oarr = "[]" if st == "tesc" else ""
    oat = "[gl_InvocationID]" if st == "tesc" else ""
    on, un = r.choice([1, 2, 3, 4]), r.choice([1, 2, 3, 4])
    outs.append("flat out %s%s %so%s;" % (P(sh), INTS[on], name, oarr))
    outs.append("flat out highp %s %sp%s;" % (UINTS[un], name, oarr))
    outs.append("out %svec4 %sq%s;" % (P(sh), name, oarr))
    writes = ["    %so%s = %s(clamp(%s, -100.0, 100.0));" % (name, oat, INTS[on], sh.fit(local, 4, on)),
              "    %sp%s = %s(clamp(abs(%s), 0.0, 100.0));" % (name, oat, UINTS[un], sh.fit(local, 4, un)),
              "    %sq%s = %s;" % (name, oat, local),
              # read back
              "    %sq%s.x += float(%so%s%s) + float(%sp%s%s) + %sq%s.y;" % (
                  name, oat, name, oat, ".x" if on > 1 else "", name, oat, ".y" if un > 1 else "", name, oat)]
    if st == "geom":
        anchor = "        EmitVertex();"
        if anchor in post:
            i = post.index(anchor)
            post[i:i] = ["    " + w for w in writes]
    else:
        post[:0] = writes


def stage(sh, ins, outs, pre, post, scope):
    r = sh.r
    v = sh.version
    st = sh.stage
    sh.image_access = {}
    if st == "vert":
        if getattr(sh, "multiview", False):
            post.append("    gl_Position.x += float(gl_ViewID_OVR);")
        if r.random() < 0.4:
            post.append("    gl_PointSize = %s;" % r.choice(["1.0", "clamp(p.x, 1.0, 8.0)", "max(p.w, 1.0)"]))
        if r.random() < 0.3:
            ins.append("invariant gl_Position;")
        if r.random() < 0.2:
            name = outs[0].split()[-1].rstrip(";") if outs else None
            if name:
                outs.append("invariant %s;" % name)
    if st == "frag":
        tile_access(sh, ins, pre, post)
    if st != "frag" and st != "comp" and v >= 300 and r.random() < 0.4:
        user_varyings(sh, ins, outs, pre, post, scope)
    if v < 310:
        return
    if st == "geom" and r.random() < 0.3 and "        gcolor = color;" in post:
        post.insert(post.index("        gcolor = color;") + 1, "        gl_Layer = %s;" % r.choice(["k", "1", "gl_PrimitiveIDIn & 3"]))
    if st == "tesc" and r.random() < 0.2:
        sh.exts.append("GL_EXT_primitive_bounding_box")
        post.append("    gl_BoundingBoxEXT[0] = vec4(-1.0); gl_BoundingBoxEXT[1] = color;")
    if st == "frag" and r.random() < 0.1:
        # The primitive and layer of the fragment, with the geometry stage's
        # extension (cores without that stage skip the shader).
        sh.exts.append(r.choice(["GL_EXT_geometry_shader", "GL_OES_geometry_shader"]))
        pre.append("    color += vec4(float(gl_PrimitiveID), float(gl_Layer), 0.0, 0.0);")
    if st == "frag" and r.random() < 0.1:
        sh.exts.append("GL_KHR_blend_equation_advanced")
        ins.append("layout(%s) out;" % r.choice(["blend_support_all_equations", "blend_support_multiply",
                                                 "blend_support_screen, blend_support_overlay"]))
    targets = []
    if st == "comp":
        if r.random() < 0.6:
            n = r.choice([4, 8, 16])
            name = sh.name("sh")
            ins.append("shared %svec4 %s[%d];" % (P(sh), name, n))
            sh.shared = (name, n)
            pre.append("    %s[gl_LocalInvocationIndex & %du] = vec4(gl_LocalInvocationID, 1.0);" % (name, n - 1))
            pre.append("    groupMemoryBarrier();")
            pre.append("    barrier();")
        if r.random() < 0.5:
            name = sh.name("shi")
            t = r.choice(["int", "uint"])
            ins.append("shared highp %s %s;" % (t, name))
            pre.append("    if (gl_LocalInvocationIndex == 0u) %s = %s(0);" % (name, t))
            pre.append("    barrier();")
            targets.append((name, "u" if t == "uint" else "i"))
        if r.random() < 0.3:
            st_name = sh.name("SS")
            ins.append("struct %s { %svec4 a; %sfloat b[2]; };" % (st_name, P(sh), P(sh)))
            name = sh.name("sst")
            ins.append("shared %s %s[2];" % (st_name, name))
            pre.append("    %s[gl_LocalInvocationIndex & 1u].a = vec4(1.0);" % name)
            pre.append("    %s[gl_LocalInvocationIndex & 1u].b[1] = 2.0;" % name)
            pre.append("    memoryBarrierShared();")
            pre.append("    barrier();")
            sh.uniforms.append(("(%s[0].a * %s[1].b[1])" % (name, name), 4))
    if r.random() < 0.4:
        name = sh.name("ab")
        ins.append("layout(std430, binding = 3) buffer %s { highp int ia; highp uint ua; highp ivec4 iv; "
                   "layout(row_major) highp mat3 rm; highp ivec4 iva[2]; highp int arr[]; } %s;" % (name.upper(), name))
        targets += [("%s.ia" % name, "i"), ("%s.ua" % name, "u"), ("%s.arr[%d]" % (name, r.randrange(4)), "i"),
                    ("%s.iv.%s" % (name, r.choice("xyzw")), "i"),
                    # A lane of a swizzle, by a constant index, of a vector and of an array element.
                    ("%s.iv.wzy[%d]" % (name, r.randrange(3)), "i"),
                    ("%s.iva[%s].%s[%d]" % (name, "%s & 1" % sh.ints[0] if sh.ints else "1", r.choice(["yx", "wzy", "zw"]),
                                            r.randrange(2)), "i")]
        if sh.ints:
            i = sh.ints[0]
            targets.append(("%s.iv.wzy[%s & 1]" % (name, i), "i"))
            if r.random() < 0.5:
                post.append("    %s.rm[%s & 1][(%s + 1) & 1] = 0.5;" % (name, i, i))
            else:
                post.append("    %s.rm[1][%s & 1] = 0.25;" % (name, i))
        if r.random() < 0.5:
            post.append("    memoryBarrierBuffer();")
    sh.atomic_targets = targets
    if st in ("comp", "frag") and r.random() < 0.5:
        sh.images = []
        if st == "frag" or r.random() < 0.5:
            sh.exts.append("GL_OES_shader_image_atomic")
        atomics = "GL_OES_shader_image_atomic" in sh.exts
        for _ in range(r.randrange(1, 3)):
            kind = r.choice(["2D", "3D", "2DArray", "Cube"])
            fmt, pre_t = r.choice([("rgba32f", ""), ("rgba16f", ""), ("r32f", ""), ("rgba8", ""), ("rgba32i", "i"),
                                   ("r32i", "i"), ("r32ui", "u"), ("rgba8ui", "u"), ("r32i", "i"), ("r32ui", "u"),
                                   ("rgba8_snorm", ""), ("rgba16i", "i"), ("rgba32ui", "u")])
            if fmt in ("r32i", "r32ui") and not atomics:
                fmt = "rgba32i" if pre_t == "i" else "rgba8ui"
            name = sh.name("img")
            access = r.choice(["readonly ", "writeonly ", ""])
            if access == "" and fmt not in ("r32f", "r32i", "r32ui"):
                access = "readonly "
            if fmt in ("r32i", "r32ui") and r.random() < 0.7:
                access = ""
            ins.append("layout(%s, binding = %d) %suniform highp %simage%s %s;" % (fmt, len(sh.images), access, pre_t, kind, name))
            sh.image_access[name] = "r" if access == "readonly " else "w" if access == "writeonly " else "rw"
            sh.images.append((name, kind, fmt, pre_t))
            if access == "writeonly ":
                sh.image_access[name] = "w"
        ops = []
        for img in sh.images:
            image_op(sh, img, [("color", 4)], "    ", ops, lambda e, n: ops.append("    color += %s;" % sh.fit(e, n, 4)))
        post[:0] = ops
        if r.random() < 0.5:
            post.append("    memoryBarrierImage();")
    if st == "comp" and r.random() < 0.3:
        post.append("    memoryBarrier();")
