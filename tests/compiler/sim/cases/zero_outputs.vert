#version 300 es
// Zero constants stored to outputs of every width straight from the zero
// source, beside one computed output.
in vec4 p;
out vec4 v;
out mediump vec3 m;
flat out ivec2 k;
out float f;
void main() {
  v = vec4(0.0);
  m = vec3(0.0);
  k = ivec2(0);
  f = p.y * 2.0;
  gl_Position = vec4(0.0);
}
