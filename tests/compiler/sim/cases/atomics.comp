#version 310 es
// Each atomic's old value is kept; min is signed on int and unsigned on
// uint, an add wraps at 32 bits without touching its neighbour, and a
// compare-swap that does not match leaves memory alone.
layout(local_size_x = 1) in;
uniform int k;
layout(std430, binding = 0) buffer B {
  int s;
  uint u;
  uint w;
  uint guard;
  int x;
  uint c[2];
  int a[3];
  ivec2 v;
  int ri[6];
  uint ru[4];
} b;
void main() {
  b.ri[0] = atomicMin(b.s, -3);
  b.ru[0] = atomicMin(b.u, 5u);
  b.ru[1] = atomicAdd(b.w, 2u);
  b.ri[1] = atomicExchange(b.x, -7);
  b.ru[2] = atomicCompSwap(b.c[0], 9u, 2u);
  b.ru[3] = atomicCompSwap(b.c[1], 8u, 3u);
  b.ri[2] = atomicAdd(b.a[k], 10);
  b.ri[3] = atomicAdd(b.a[k], -20);
  b.ri[4] = atomicMin(b.v.y, 5);
  b.ri[5] = atomicExchange(b.x, 12);
}
