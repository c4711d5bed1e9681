#version 300 es
// Vertex outputs that are arrays and matrices, each element and column in
// a slot of its own: the model prints every one (it printed only the
// vectors, with status 0).
uniform float k;
in vec2 pos;
out vec2 arr[2];
out mat2x3 m;
out mediump vec3 h[2];
flat out ivec2 n[2];
out float f;
void main() {
  arr[0] = vec2(k, 1.0);
  arr[1] = pos * k;
  m = mat2x3(k, 2.0, 3.0, 4.0, 5.0, -k);
  h[0] = vec3(0.5, k, 0.25);
  h[1] = vec3(pos, -1.0);
  n[0] = ivec2(int(k), 7);
  n[1] = ivec2(-3, int(pos.x));
  f = k * 2.0;
  gl_Position = vec4(pos, 0.0, 1.0);
}
