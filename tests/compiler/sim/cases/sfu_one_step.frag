#version 300 es
// The special-function unit's one-step functions: the reciprocal (1/x),
// 2^x, log2, the inverse square root and the mediump square root, at points
// whose results are exact and at the special values (zeros, infinities,
// under- and overflow, a negative root).
precision highp float;
uniform vec4 x;
uniform mediump float m;
layout(location = 0) out vec4 c;
layout(location = 1) out mediump float r;
void main() {
  c = vec4(1.0 / x.x, exp2(x.y), log2(x.z), inversesqrt(x.w));
  r = sqrt(m);
}
