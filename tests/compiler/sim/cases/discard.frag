#version 300 es
// A discard taken in some invocations only: a dropped fragment has no
// outputs and prints "discarded"; the others print their colours.
precision highp float;
uniform float d;
uniform int n;
layout(location = 0) out vec4 a;
layout(location = 1) out ivec2 b;
void main() {
  if (d > 1.0) discard;
  a = vec4(d, 0.0, 1.0, 0.5);
  for (int k = 0; k < 4; ++k)
    if (k == n) discard;
  b = ivec2(n, -n);
}
