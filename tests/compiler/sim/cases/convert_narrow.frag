#version 300 es
precision highp float;
uniform vec4 a;
uniform mediump vec4 h;
layout(location = 0) out mediump ivec4 o;
layout(location = 1) out mediump uvec4 p;
void main() { o = ivec4(a); p = uvec4(h) + uvec4(a.zzzz); }
