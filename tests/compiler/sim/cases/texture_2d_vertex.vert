#version 300 es
// Texture reads in a vertex shader: nearest sampling of a mediump float
// texture (texels exact at 16 bits), texel fetches of int and uint
// textures at a level given by a uniform, and their sizes.
uniform mediump sampler2D tm;
uniform highp isampler2D ti;
uniform highp usampler2D tu;
uniform highp vec2 p;
uniform highp int lod;
in highp vec4 a;
out highp vec4 of;
flat out highp ivec4 oi;
flat out highp uvec2 ou;
void main() {
  of = texture(tm, p) * a;
  ivec2 s = textureSize(ti, lod);
  oi = texelFetch(ti, s - 1, lod) + ivec4(s, textureSize(tm, 0));
  ou = texelFetch(tu, ivec2(p * vec2(textureSize(tu, 0))), 0).yw;
  gl_Position = a;
}
