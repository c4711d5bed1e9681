#version 310 es
// Counters start at zero in a buffer per binding: an increment gives the
// value before it, a decrement the value after it, and counters at other
// offsets or bindings are apart.
layout(local_size_x = 1) in;
layout(binding = 0, offset = 0) uniform atomic_uint c0;
layout(binding = 0, offset = 4) uniform atomic_uint c1;
layout(binding = 1, offset = 0) uniform atomic_uint d;
layout(std430, binding = 0) buffer B { uint r[7]; } b;
void main() {
  b.r[0] = atomicCounterIncrement(c0);
  b.r[1] = atomicCounterIncrement(c0);
  b.r[2] = atomicCounterIncrement(c1);
  b.r[3] = atomicCounterDecrement(c1);
  b.r[4] = atomicCounter(c0);
  b.r[5] = atomicCounterDecrement(d);
  b.r[6] = atomicCounter(c1);
}
