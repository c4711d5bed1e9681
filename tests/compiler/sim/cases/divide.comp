#version 310 es
layout(local_size_x = 1) in;
uniform uint a;
uniform uint b;
uniform int c;
uniform int d;
uniform int e;
uniform int f;
layout(std430, binding = 0) buffer O { uint q; uint r; int s; int t; } o;
void main() { o.q = a / b; o.r = a % b; o.s = c / d; o.t = e % f; }
