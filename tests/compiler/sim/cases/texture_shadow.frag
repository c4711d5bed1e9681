#version 310 es
precision highp float;
// Depth textures read through shadow samplers, compared with LEQUAL: 1.0
// where the reference is at most the texel, equality included; the layer
// and the face pick the texel compared; a compared gather of one texel.
uniform highp sampler2DShadow s2;
uniform highp sampler2DArrayShadow sa;
uniform highp samplerCubeShadow sc;
uniform vec3 p;
uniform float layer;
uniform vec3 d;
out vec4 o;
void main() {
  o = vec4(texture(s2, p), texture(sa, vec4(p.xy, layer, p.z)), texture(sc, vec4(d, p.z)),
           textureGather(s2, p.xy, p.z).w + 10.0 * textureProj(s2, vec4(p * 2.0, 2.0)));
}
