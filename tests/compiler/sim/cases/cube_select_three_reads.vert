#version 300 es
precision highp float;
precision highp int;
// A select between two cube reads whose condition reads a third, in a loop:
// the select's own texture values need more of a special-register bank than
// it has.
uniform highp samplerCube tc;
uniform int n;
uniform float u;
uniform vec3 d;
out vec4 v;
void main() {
  vec4 acc = vec4(0.5);
  for (int i = 0; i < n; i++)
    acc += (u < textureGrad(tc, d, vec3(0.0), vec3(0.0)).w) ? texture(tc, d.yzx) : textureLod(tc, -d, 0.0);
  v = acc;
  gl_Position = vec4(0.0);
}
