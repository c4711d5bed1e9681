#version 310 es
// bitCount is lowp: the sums below are 16-bit values widened to 32 bits
// with their sign, so the top 16 bits hold 0 or -1. n has 18 and then 16
// bits set; r, a plain shift, keeps the low bits.
layout(local_size_x = 1) in;
uniform highp int n;
layout(std430, binding = 0) buffer O { int p; int q; int r; } o;
void main() {
    o.p = (bitCount(n) + (n & 0)) >> 16;
    o.q = (bitCount(n) - 40 + (n & 0)) >> 16;
    o.r = (bitCount(n) + (n & 0)) >> 1;
}
