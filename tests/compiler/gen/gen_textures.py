"""The "new" set's texture reads whose values the runners can check: 2D
textures of one level that VALUES describes (fuzz.py gives each a texture
line), sampled in vertex and fragment shaders at texel centres only, so that
nearest filtering picks one texel without doubt: a coordinate is
(texel + 0.5) / size for an integer texel a uniform gives (past the edges it
is clamped to the edge texel), and texelFetch clamps that texel into the
texture. Each texture is announced by a comment line

    // texture NAME FORMAT WIDTH HEIGHT COORDINATE_UNIFORM

which fuzz.py reads to write the texture line and the coordinate's values.
"""

SIZES = [1, 2, 4, 8]


def piece(sh, pre, post, scope):
    """Declares one or two textures with their coordinate uniforms and reads
    them into locals of `scope`; one read reaches an output through `post`."""
    r = sh.r
    v = sh.version
    ivec_prec = "mediump " if v == 100 else "highp "
    reads = []
    for _ in range(r.randrange(1, 3)):
        kind = r.choice(["f", "f", "i", "u"]) if v >= 300 else "f"
        sampler = {"f": "sampler2D", "i": "isampler2D", "u": "usampler2D"}[kind]
        fmt = {"f": "rgba32f", "i": "rgba32i", "u": "rgba32ui"}[kind]
        prec = r.choice(["lowp ", "mediump ", "highp "]) if kind == "f" else r.choice(["mediump ", "highp "])
        w, h = r.choice(SIZES), r.choice(SIZES)
        t = sh.name("vtex")
        tc = sh.name("vtc")
        sh.decls.append("// texture %s %s %d %d %s" % (t, fmt, w, h, tc))
        sh.decls.append("uniform %s%s %s;" % (prec, sampler, t))
        sh.decls.append("uniform %sivec2 %s;" % (ivec_prec, tc))
        centre = "((vec2(%s) + 0.5) / vec2(%d.0, %d.0))" % (tc, w, h)
        calls = []
        if v == 100:
            calls.append("texture2D(%s, %s)" % (t, centre))
        else:
            inside = "clamp(%s, ivec2(0), ivec2(%d, %d))" % (tc, w - 1, h - 1)
            calls += ["texture(%s, %s)" % (t, centre), "texelFetch(%s, %s, 0)" % (t, inside),
                      "textureLod(%s, %s, 0.0)" % (t, centre)]
            if sh.stage == "frag":
                calls.append("texture(%s, %s, %.1f)" % (t, centre, r.uniform(-1, 1)))
        call = r.choice(calls)
        if kind != "f":
            call = "vec4(%s)" % call
        if v >= 300 and r.random() < 0.4:
            call = "(%s + vec4(vec2(textureSize(%s, 0)), 0.0, 0.0))" % (call, t)
        local = sh.name("tr")
        pre.append("    vec4 %s = %s;" % (local, call))
        scope.append((local, 4))
        reads.append(local)
    return reads
