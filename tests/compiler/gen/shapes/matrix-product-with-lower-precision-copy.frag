#version 300 es
precision mediump float;
in vec2 a;
in vec2 b;
out vec4 o;
void main()
{
    highp mat2 m = mat2(a, b);
    mat2 t = m;
    o = vec4((m * t) * vec2(a.x, 2.0), (t * m) * b);
}
