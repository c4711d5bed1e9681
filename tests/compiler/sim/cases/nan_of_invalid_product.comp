#version 310 es
// mod(x, 0) is x - 0 * floor(x * rcp(0)): the product of an infinity and
// zero, a NaN whose sign a bit cast shows. On the core that NaN is the
// positive quiet one with the XOR of the factors' signs, negated by the
// subtraction, then passed on by the addition. By hand: for x = 0.41,
// +inf * +0 = 0x7fc00000, negated 0xffc00000; for x = -0.41, -inf * +0 =
// 0xffc00000, negated 0x7fc00000.
layout(local_size_x = 1) in;
uniform highp float s;
layout(std430, binding = 0) buffer O { highp int a; highp int b; } o;
void main() {
  o.a = floatBitsToInt(mod(0.41, s));
  o.b = floatBitsToInt(mod(-0.41, s));
}
