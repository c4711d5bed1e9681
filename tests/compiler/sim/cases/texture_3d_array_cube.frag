#version 310 es
precision highp float;
precision highp int;
// 3D, 2D array and cube textures read nearest: the slice of r, the layer
// rounded to the nearest and clamped, the cube face of the direction's
// major axis and the texel its face coordinates pick; texel fetches with
// offsets, and sizes.
uniform highp sampler3D t3;
uniform highp isampler2DArray ta;
uniform highp samplerCube tc;
uniform highp usamplerCube uc;
uniform highp sampler2D t2;
uniform vec3 p;
uniform vec3 d;
uniform float layer;
uniform ivec3 q;
layout(location = 0) out vec4 o3;
layout(location = 1) out ivec4 oa;
layout(location = 2) out vec4 oc;
layout(location = 3) out uvec4 ou;
void main() {
  o3 = texture(t3, p) + 100.0 * texelFetch(t3, q, 0) + 1000.0 * vec4(textureSize(t3, 0), 0.0)
     + textureOffset(t2, p.xy, ivec2(-1, 1)) * 10000.0;
  oa = texture(ta, vec3(p.xy, layer)) + 100 * texelFetchOffset(ta, ivec3(q.xy, 1), 0, ivec2(1, 0)) + 10000 * textureSize(ta, 0).zzzz;
  oc = texture(tc, d) + 10.0 * textureLod(tc, -d.zxy, 0.0);
  ou = texture(uc, d.yzx);
}
