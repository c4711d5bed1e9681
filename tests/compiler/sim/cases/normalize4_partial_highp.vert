#version 300 es
// The same at 32 bits: a highp normalize(vec4) clamped into a mediump
// local of which x and y are kept, beside a dot product of the same input.
// (0,2,0,0) gives (0,1); (1,-1,-1,-1) gives (0.5,-0.5) clamped to
// (0.5,0.25). v1: max(dot(a8.ywx, u2), u1 * -1.75) * a9.y, 2.75 and 2.5
// for the dots.
uniform mediump vec2 u1;
uniform highp vec3 u2;
layout(std140) uniform B { mediump float s; } ub;
in lowp vec4 pos;
in lowp vec4 a8;
in highp ivec4 a9;
out mediump vec2 v0;
out lowp vec2 v1;
void main()
{
    vec4 la8 = vec4(a8);
    vec4 la9 = vec4(a9);
    v0 = vec2(0.0);
    if (clamp(ub.s, ub.s, 2.0) != ub.s * ub.s || round(dot(u2, u2)) > 0.0) {
        mediump vec4 p10 = clamp(normalize(la8 + vec4(0.5)), ub.s, 2.0);
        v0 += p10.xy;
    }
    v1 = max(vec2(dot(la8.ywx, u2)), u1 * -1.75) * la9.y;
    gl_Position = pos;
}
