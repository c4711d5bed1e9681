#version 300 es
// Whole-value comparisons of arrays, matrices and structs whose operands
// differ in precision compare equal values as equal (the lower operand is
// widened); a precision change of a whole array or matrix keeps its values.
// The values are exact at mediump. Second run: one part of each differs.
precision mediump float;
uniform highp float ha[3];
uniform mediump float ma[3];
uniform highp vec2 hv[2];
uniform mediump vec2 mv[2];
uniform highp mat2 hm;
uniform mediump mat2 mm;
struct S { highp float f; mediump vec3 v; };
uniform S s1;
uniform S s2;
layout(location = 0) out vec4 o;
layout(location = 1) out vec4 p;
void main() {
  highp float h3[3] = ma;
  mediump mat2 m2 = hm;
  o = vec4(ha == ma, hv == mv, hm == mm, s1 == s2);
  p = vec4(ha != ma, h3 == ma, m2 == mm, hv != mv);
}
