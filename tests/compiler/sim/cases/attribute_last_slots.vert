#version 300 es
// An integer and a narrow float input in the last two attribute slots,
// after one placed without a location.
in highp vec4 pos;
layout(location = 14) in highp ivec4 a;
layout(location = 15) in lowp float f;
out highp vec4 v;
void main() {
  v = vec4(a) + f;
  gl_Position = pos;
}
