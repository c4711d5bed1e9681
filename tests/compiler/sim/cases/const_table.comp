#version 310 es
layout(local_size_x = 1) in;
uniform int k;
layout(std430, binding = 0) buffer O { float a; float b; int c; } o;
void main() {
  float t[5] = float[5](0.5, -1.25, 3.0, 7.75, -10.0);
  int s[3] = int[3](100000, -7, 42);
  o.a = t[k];
  o.b = t[(k + 3) % 5];
  o.c = s[k % 3];
}
