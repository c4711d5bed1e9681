#version 100
// ESSL 1.00: a use of a highp const in a mediump shader is a highp
// operand, so the sums keep their fractions (at mediump 4096.75 would be
// 4096). `c` has no qualifier and takes the highp default of its block.
precision mediump float;
uniform float m;
const highp float big = 4096.5;
const highp vec2 bv = vec2(2048.25, -4096.5);
void main() {
  highp float r;
  {
    precision highp float;
    const float c = 8192.5;
    r = (m + c) - 8192.0;
  }
  gl_FragColor = vec4((m + big) - 4096.0, (m + bv) - vec2(2048.0, -4096.0), r);
}
