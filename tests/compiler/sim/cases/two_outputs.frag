#version 300 es
precision highp float;
uniform vec4 u;
layout(location = 0) out highp vec4 o_f;
layout(location = 1) out highp ivec4 o_i;
void main() { o_f = u * 2.0; o_i = ivec4(1, 2, 3, 4); }
