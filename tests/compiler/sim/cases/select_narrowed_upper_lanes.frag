#version 310 es
precision mediump float;
uniform float u;
uniform float bias;
uniform highp sampler2D tex;
in highp vec2 v;
flat in ivec2 n;
out vec4 fragColor;
void main()
{
    vec2 m = v;
    vec4 color = (u != bias) ? texture(tex, m) : vec4(-0.25);
    vec4 c = vec4(-0.75, -1.25, -1.5, -2.0);
    if (u != 2.0) {
        c.wz = (bias > m.x) ? vec2(n) : m;
    }
    fragColor = color + c;
}
