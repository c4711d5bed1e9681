#version 300 es
// The first trip's branch is decided only once the loop is unrolled and
// its condition simplified; its arm is folded away after the last
// simplification, so the shift reaches the scheduler with a constant
// amount (a shift that may also go as a multiply).
precision highp float;
precision highp int;
uniform highp ivec4 k;
uniform highp vec4 u;
layout(location = 0) out highp vec4 o;
void main() {
  vec4 color = u;
  highp int s;
  for (int j = 0; j < 2; ++j) {
    if (k.x * j == 0) s = 3; else { s = k.y & 7; if (u.w > 2.0) discard; }
    color.x += float((k.z & 255) << s);
  }
  o = color;
}
