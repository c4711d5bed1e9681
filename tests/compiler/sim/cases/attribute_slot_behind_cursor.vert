#version 300 es
// Sixteen slots, with a free one left behind the placement cursor: the
// matrix skips slot 0 for the located input at slot 1, so the last vector
// only fits in slot 0.
layout(location = 1) in highp float a;
in highp mat4 m;
in highp vec4 b0;
in highp vec4 b1;
in highp vec4 b2;
in highp vec4 b3;
in highp vec4 b4;
in highp vec4 b5;
in highp vec4 b6;
in highp vec4 b7;
in highp vec4 b8;
in highp vec4 b9;
in highp vec4 b10;
out highp vec4 v;
void main() {
  highp vec4 s = m[3] + m[0] * 0.0;
  s += m[1] * 0.0 + m[2] * 0.0;
  s += b0;
  s += b1;
  s += b2;
  s += b3;
  s += b4;
  s += b5;
  s += b6;
  s += b7;
  s += b8;
  s += b9;
  s += b10 * 2.0 + a;
  v = s;
  gl_Position = vec4(0.0);
}
