#version 300 es
// A use of a const variable is a copy of its value that keeps the
// variable's precision (or its member's), so an operation with a mediump
// operand runs at highp when the const is highp, and so does one on a
// value folded from the const (big * 2.0, max(big, 1.0), vec2(big)). Each
// output subtracts the large part so that what is left shows it: at
// mediump the sums would lose their fractions (4096.75 is 4096 in half
// precision) and 70000 would wrap to 4464 in 16 bits. `dflt` has no
// qualifier: the default in force at its declaration (highp) counts, not
// the one at its use. The other way round, a mediump const is a mediump
// operand of a highp sum: 4096.5 and 2048.25 are 4096 and 2048 in half
// precision. `after` is mediump too: the precision statement in scale()
// ends with its body.
precision highp float;
const float dflt = 4096.5;
precision mediump float;
precision mediump int;
struct S {
  highp float a;
  float b;
};
const highp float big = 4096.5;
const highp vec2 bv = vec2(2048.25, -4096.5);
const highp mat2 bm = mat2(1024.125, 0.0, 0.0, 2048.0);
const highp float ba[2] = float[2](8192.5, 1.0);
const S cs = S(4096.5, 1.0);
const highp int bi = 70000;
const mediump vec2 cm = vec2(4096.5, 2048.25);
uniform float m;
uniform int k;
uniform highp float h;
layout(location = 0) out highp vec4 o;
layout(location = 1) out highp vec4 p;
layout(location = 2) out highp ivec4 q;
layout(location = 3) out highp vec3 r;
highp float scale(highp float x) {
  precision highp float;
  return x * 2.0;
}
const float after = 4096.5;
void main() {
  o.x = (m + big) - 4096.0;
  o.yz = (m + bv) - vec2(2048.0, -4096.0);
  o.w = (m + dflt) - 4096.0;
  p.xy = (bm * vec2(m)) - vec2(256.0, 512.0);
  p.z = (m + ba[0]) - 8192.0;
  p.w = (m + cs.a) - 4096.0;
  q.x = k * bi;
  q.y = (m + big * 2.0 > 8193.0) ? 1 : 0;
  q.z = int(((m + max(big, 1.0)) - 4096.0) * 4.0);
  q.w = int(((m + vec2(big).y) - 4096.0) * 4.0);
  r.xy = (h + cm) - vec2(4096.0, 2048.0);
  r.z = (scale(h) + after) - 4096.0;
}
