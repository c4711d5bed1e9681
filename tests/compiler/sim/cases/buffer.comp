#version 310 es
layout(local_size_x = 1) in;
uniform int k;
layout(std430, binding = 0) buffer O { int v; float w[2]; } o;
void main() { o.v = k * 3; o.w[1] = float(k) + 0.5; }
