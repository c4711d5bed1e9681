#version 300 es
precision highp float;
precision mediump int;
uniform ivec2 a;
uniform ivec2 b;
layout(location = 0) out mediump ivec4 o;
void main() { o = ivec4(a.x / b.x, a.y / b.y, a.x % b.x, 1); }
