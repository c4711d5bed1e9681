#version 300 es
// normalize of a vec4: one power-of-two scaling of the vector (opcode 63),
// then a dot product and a reciprocal square root; mediump and highp. Each
// step is exact: (0,0,0,4) scales by 2^2 to a squared length of 256,
// (2,0,0,0) by 2^2 to 64, highp (0,-0.25,0,0) by 2^62 to 2^120, (0,0,2^40,0)
// by 2^-2 to 2^76; an infinite lane scales to 1 and the finite ones to zeros.
precision highp float;
uniform mediump vec4 v;
uniform highp vec4 w;
layout(location = 0) out mediump vec4 a;
layout(location = 1) out vec4 b;
void main() {
  a = normalize(v);
  b = normalize(w);
}
