#version 310 es
// A dot product's NaNs after the lowering and after each pipeline, whether
// it is still a dot product or already products and sums: an invalid
// product (+inf * +0) is the positive quiet NaN 0x7fc00000 = 2143289344,
// not the host's negative one; two NaN factors give the larger of the two
// quieted in the total order, 0x7fc00001 = 2143289345 over 0xffc00000,
// which the sums then pass on.
layout(local_size_x = 1) in;
uniform highp uint n[3];
uniform highp float z;
layout(std430, binding = 0) buffer O { highp uint r[2]; } o;
void main() {
  float inf = uintBitsToFloat(n[0]), a = uintBitsToFloat(n[1]), b = uintBitsToFloat(n[2]);
  o.r[0] = floatBitsToUint(dot(vec2(inf, 1.0), vec2(z, 1.0)));
  o.r[1] = floatBitsToUint(dot(vec3(a, 1.0, 2.0), vec3(b, 1.0, z)));
}
