#version 300 es
precision highp float;
// With n <= 0 the loop never runs, so the texture words are never reached;
// its result is still bound to registers 0 and 1 at a block end, which is
// no depth write: the shader writes no gl_FragDepth.
uniform highp vec3 u;
uniform highp int n;
uniform highp sampler2D tex;
in highp vec4 v;
layout(location = 0) out mediump vec4 colour;
layout(location = 1) out mediump float o;
void main()
{
    vec4 c = vec4(0.5, 0.25, -1.0, 2.0);
    for (int i = 0; i < n; i++) {
        mat4 m = mat4(reflect(u, v.zyx), texture(tex, vec2(-0.91, -0.57)), vec4(0.3), dot(u, u), vec2(dot(u, u)), vec2(1.5, -0.125));
        c += m * texture(tex, vec2(0.84, -1.54));
    }
    colour = c;
    o = c.x + u.y;
}
