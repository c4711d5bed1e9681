#version 310 es
// Atomics on work-group memory: max is signed on int (-1 loses to 2) and
// unsigned on uint (7 loses to 0x80000001), so the compare-swap after it
// finds the uint unchanged.
layout(local_size_x = 1) in;
uniform int k;
shared int s[3];
shared uint m;
layout(std430, binding = 0) buffer B { int r[4]; uint q[2]; } b;
void main() {
  s[0] = 1; s[1] = -4; s[2] = 9;
  m = 0x80000001u;
  b.r[0] = atomicAdd(s[k], 6);
  b.r[1] = atomicMax(s[k], -1);
  b.q[0] = atomicMax(m, 7u);
  b.q[1] = atomicCompSwap(m, 0x80000001u, 5u);
  b.r[2] = s[k];
  b.r[3] = int(m);
}
