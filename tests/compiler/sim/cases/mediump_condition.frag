#version 300 es
precision highp float;
uniform int n;
uniform mediump ivec2 a[3];
uniform lowp ivec2 b[3];
uniform mediump vec3 m;
layout(location = 0) out highp vec4 o;
layout(location = 1) out highp vec4 p;
void main() {
  for (int i = 0; i < (n & 3) + 1; ++i) {
  }
  o = (a[1] == b[1]) ? vec4(1.5, -2.0, 0.25, 3.0) : vec4(-1.0);
  p = any(lessThan(m, vec3(-1.0, 0.5, 2.0))) ? vec4(0.5) : vec4(-0.5);
}
