#version 300 es
precision highp float;
precision highp int;
uniform int n;
in vec4 p;
out vec4 v;
void main() {
  vec4 acc = p;
  for (int i = 0; i < n; ++i) acc += vec4(1.0, 2.0, 0.5, -1.0);
  v = acc;
  gl_Position = p;
}
