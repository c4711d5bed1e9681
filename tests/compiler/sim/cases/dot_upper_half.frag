#version 300 es
// A mediump dot product that the back end places in the upper 64-bit half
// of a register (its operands in lanes 4-6): each half is a dot of its own
// lanes. By hand: (1.5, -0.25, 0.5) . (2, -3, 2) = 4.75, times -18.
precision highp float;
precision mediump int;
uniform mediump vec3 u;
uniform mediump vec3 w;
uniform lowp int k;
out lowp vec4 o;
void main() {
  float f = float(k);
  vec4 c = vec4(0.0);
  c.y = dot(u, w) * f;
  c.z = f;
  o = c;
}
