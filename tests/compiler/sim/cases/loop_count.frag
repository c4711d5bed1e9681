#version 300 es
precision highp float;
precision highp int;
uniform int n;
layout(location = 0) out highp vec4 o;
void main() {
  vec4 acc = vec4(0.0);
  for (int i = 0; i < n; ++i) acc += vec4(1.0);
  o = acc;
}
