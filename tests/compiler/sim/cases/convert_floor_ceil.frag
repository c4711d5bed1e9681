#version 300 es
precision highp float;
uniform vec4 a;
layout(location = 0) out highp ivec4 o;
layout(location = 1) out highp uvec4 u;
void main() { o = ivec4(floor(a)); u = uvec4(ceil(a)); }
