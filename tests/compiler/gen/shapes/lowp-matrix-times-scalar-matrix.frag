#version 300 es
precision mediump float;
uniform lowp vec3 u1;
uniform highp float s;
out vec4 o;
void main()
{
    o = vec4(mat3(degrees(u1), u1, u1) * mat3(abs(s)) * u1, 1.0);
}
