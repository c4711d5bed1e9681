#version 300 es
// The discard's condition reads a texture result while the other texture
// results fill their bank across it: the evictions made for the discard must
// not be undone by their own copies before the discard is placed (the
// scheduler looped to its step limit).
precision highp float;
uniform highp int n;
uniform highp usampler2D tu;
uniform highp sampler2D tf;
out vec2 fragColor;
struct S { vec4 a; float b; ivec3 c; };
void main()
{
    vec4 t = texture(tf, vec2(0.29, 0.02));
    vec4 color = dFdx(t);
    if (t.x <= 0.5) discard;
    vec4 r = vec4(texelFetch(tu, ivec2(0), 0));
    S s[2];
    s[1] = S(r.wwww, 1.5, ivec3(0));
    s[0] = s[n];
    color += s[n].a * s[n].b + r;
    fragColor = color.xy;
}
