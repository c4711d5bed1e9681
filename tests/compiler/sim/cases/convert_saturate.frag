#version 300 es
precision highp float;
uniform vec4 a;
uniform mediump vec4 h;
layout(location = 0) out highp ivec4 o;
layout(location = 1) out mediump ivec4 m;
layout(location = 2) out highp uvec4 u;
layout(location = 3) out mediump uvec4 n;
void main() { o = ivec4(a); m = ivec4(a); u = uvec4(a); n = uvec4(h); }
