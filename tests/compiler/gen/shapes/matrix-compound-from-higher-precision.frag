#version 300 es
precision mediump float;
in vec2 a;
in vec2 b;
out vec4 o;
void add(inout mediump mat2 n, highp mat2 m) { n += m; }
void main()
{
    highp mat2 m = mat2(a, b);
    mediump mat2 n = m;
    add(n, m);
    for (int i = 0; i < 3; ++i) n -= m;
    highp mat3x2 w = mat3x2(a, b, a);
    mat3x2 v = w;
    v *= 2.0;
    v -= w;
    o = vec4(n[0], n[1]) + vec4(v[2], v[1]);
}
