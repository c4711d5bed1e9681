#version 310 es
precision highp float;
// A clamp of a texture read that the compiler folds into the read, and
// gathers of each component (one texel: the four lanes agree), on texels
// outside [0, 1] and [-1, 1].
uniform highp sampler2D g;
uniform vec2 c;
layout(location = 0) out vec4 o;
layout(location = 1) out vec4 q;
void main() {
  o = clamp(texture(g, c), 0.0, 1.0) + 10.0 * max(textureLod(g, c, 0.0), 0.0);
  q = vec4(textureGather(g, c, 0).x, textureGather(g, c, 1).y, textureGather(g, c, 2).z, textureGather(g, c, 3).w);
}
