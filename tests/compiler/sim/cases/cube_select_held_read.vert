#version 310 es
precision highp float;
precision highp int;
// A select between two cube reads whose condition reads a third that is also
// kept past the loop: that one is already held in the special-register bank
// when the select is reached, and the three need more of it than it has.
uniform highp samplerCube tc;
uniform int n;
uniform float u;
uniform vec3 d;
out vec4 v;
out vec4 g;
void main() {
  vec4 acc = vec4(0.5);
  vec4 last = vec4(0.5);
  for (int i = 0; i < n; i++) {
    last = textureLod(tc, d, 0.0);
    acc += (last.w != textureGrad(tc, d.yzx, vec3(0.0), vec3(0.0)).w) ? vec4(u) : textureLod(tc, -d, 0.0);
  }
  v = acc;
  g = last;
  gl_Position = vec4(0.0);
}
