#version 300 es
precision highp float;
precision highp int;
// Nearest sampling of float, int and uint 2D textures, texel fetches and
// sizes: texel (i, j) is row j of the line. Run 2 clamps a coordinate past
// each edge to the edge texel.
uniform highp sampler2D tf;
uniform highp isampler2D ti;
uniform highp usampler2D tu;
uniform vec2 p;
uniform ivec2 q;
uniform int lod;
layout(location = 0) out vec4 of;
layout(location = 1) out ivec4 oi;
layout(location = 2) out uvec4 ou;
void main() {
  of = texture(tf, p).wzyx + vec4(textureSize(tf, 0), textureSize(ti, lod));
  oi = texelFetch(ti, q, 0) * 10 - texture(ti, p.yx);
  ou = texelFetch(tu, q.yx, lod) + uvec4(textureSize(tu, 0), 100u, 1000u) * texture(tu, p).x;
}
