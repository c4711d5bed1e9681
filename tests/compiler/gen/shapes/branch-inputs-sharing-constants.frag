#version 300 es
// The dead selection below leaves a branch whose two condition inputs carry
// more constants together than one word holds.
precision mediump float;
uniform highp int n;
struct S { highp vec4 a; highp float b; mediump vec2 c[2]; };
flat in mediump ivec4 v;
void main()
{
    vec4 f = vec4(v);
    switch (n) {
    case 1:
        for (int i = 0; i < n; i++) {
        }
    }
    S x = S(f, 0.5, vec2[2](vec2(0.0), vec2(0.5)));
    S y = x;
    y.a = vec4(1.33, 0.24, 0.35, 0.69);
    vec4 color = (x != y ? vec4(x.c[1], x.b, 1.0) : vec4(0.25));
    gl_FragDepth = 0.5;
}
