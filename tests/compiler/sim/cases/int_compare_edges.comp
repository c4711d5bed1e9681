#version 310 es
// Integer minimum, maximum, shifts and bit counts at the edges of the
// signed and unsigned ranges, and float compares of a NaN and of the two
// zeros: each value worked out by hand.
layout(local_size_x = 1) in;
uniform highp int a;
uniform highp int b;
uniform highp uint u;
uniform highp uint v;
uniform highp float x;
uniform highp float y;
layout(std430, binding = 0) buffer O {
  ivec4 i;
  uvec4 w;
  ivec4 c;
  bvec4 f;
  bvec2 g;
} o;
void main() {
  o.i = ivec4(min(a, b), max(a, b), a >> 3, a << 4);
  o.w = uvec4(min(u, v), max(u, v), u >> 3, u << 4);
  o.c = ivec4(bitCount(a), findMSB(a), findMSB(u), findLSB(b));
  o.f = bvec4(x < y, x <= y, x == y, x != y);
  o.g = bvec2(x > y, x >= y);
}
