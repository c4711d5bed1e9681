#version 310 es
// Two NaN operands of a sum or a product: the one whose quieted pattern is
// the larger in the total order wins, quieted, whichever operand it is; a
// positive NaN beats a negative one, a larger payload a smaller one among
// positive NaNs, a smaller one among negative NaNs. By hand, n[] holding
// 0xffc00000, 0x7fc00000, 0x7fc00001, 0x7fc00002, 0xffc00001, 0xffc00002,
// 0x7f800001 (signalling), 0x7fc00003, +inf:
//   r0, r1 = 0x7fc00000 either way round; r2, r3 = 0x7fc00002;
//   r4 = 0xffc00001; r5, r6 = 0x7fc00001 (the signalling one, quieted,
//   beats 0x7fc00000); r7 = 0x7fc00001 - (-NaN 2) = 0x7fc00001 + 0x7fc00002
//   = 0x7fc00002; r8 = (0x7fc00001 * 0x7fc00003) + 0x7fc00002 = 0x7fc00003
//   (the factors first, then against the addend, fused or not);
//   r9: dot((+inf, 1), (0, 1)) holds the invalid product +inf * +0, the
//   positive quiet NaN 0x7fc00000, whatever the host's own default NaN is.
layout(local_size_x = 1) in;
uniform highp uint n[9];
uniform highp float z;
layout(std430, binding = 0) buffer O { highp uint r[10]; } o;
float f(int i) { return uintBitsToFloat(n[i]); }
void main() {
  o.r[0] = floatBitsToUint(f(0) + f(1));
  o.r[1] = floatBitsToUint(f(1) + f(0));
  o.r[2] = floatBitsToUint(f(2) * f(3));
  o.r[3] = floatBitsToUint(f(3) * f(2));
  o.r[4] = floatBitsToUint(f(4) + f(5));
  o.r[5] = floatBitsToUint(f(6) + f(1));
  o.r[6] = floatBitsToUint(f(1) + f(6));
  o.r[7] = floatBitsToUint(f(2) - f(5));
  o.r[8] = floatBitsToUint(f(2) * f(7) + f(3));
  o.r[9] = floatBitsToUint(dot(vec2(f(8), 1.0), vec2(z, 1.0)));
}
