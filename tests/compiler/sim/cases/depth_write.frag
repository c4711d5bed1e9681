#version 300 es
// gl_FragDepth next to two colour outputs, set on either side of a branch:
// the model prints it after the colours, as the interpreter does.
precision highp float;
uniform float d;
uniform vec4 k;
layout(location = 0) out vec4 a;
layout(location = 1) out ivec2 b;
void main() {
  if (d > 1.0) gl_FragDepth = d - 1.0; else gl_FragDepth = d * 0.25;
  a = k * 2.0;
  b = ivec2(int(d), -3);
}
