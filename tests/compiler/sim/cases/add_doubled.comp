#version 310 es
layout(local_size_x = 1) in;
uniform int a;
uniform int b;
uniform ivec4 c;
uniform ivec4 d;
layout(std430, binding = 0) buffer O { int s; int t; ivec4 v; } o;
void main() { o.s = a + b * 2; o.t = (a << 1) + b; o.v = c + (d << 1); }
