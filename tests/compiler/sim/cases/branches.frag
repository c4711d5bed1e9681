#version 300 es
precision highp float;
precision highp int;
uniform vec4 u;
uniform int first;
uniform int n;
layout(location = 0) out highp vec4 o;
void main() {
  vec4 acc;
  if (u.x > 0.0) acc = u * 2.0; else acc = vec4(-1.0, -2.0, -3.0, -4.0);
  for (int i = first; i < n; ++i) acc += vec4(1.0, 0.5, 0.25, 0.125);
  o = acc;
}
