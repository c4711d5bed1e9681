#version 300 es
precision highp float;
layout(std140) uniform B { vec4 m0; float m1; } b[2];
layout(location = 0) out highp vec4 o;
void main() { o = b[1].m0 * b[0].m1 + b[0].m0; }
