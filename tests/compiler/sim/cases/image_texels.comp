#version 310 es
#extension GL_OES_shader_image_atomic : require
// Images bound from VALUES: loads inside give the texel (a one-channel
// format as r, 0, 0, 1), outside the default; stores inside write the
// texel (a one-channel format its first lane), outside nothing; an image
// atomic gives the texel's old value.
layout(local_size_x = 1) in;
layout(rgba32f, binding = 0) readonly uniform highp image2D src;
layout(r32i, binding = 1) uniform highp iimage2D counts;
layout(rgba32ui, binding = 2) writeonly uniform highp uimage2D dst;
layout(r32f, binding = 3) writeonly uniform highp image2D one;
uniform ivec2 p;
uniform mediump vec4 m;
layout(std430, binding = 0) buffer B { vec4 f; vec4 outside; ivec4 i; int old; } b;
void main() {
  b.f = imageLoad(src, p);
  b.outside = imageLoad(src, p + ivec2(0, 5));
  b.old = imageAtomicAdd(counts, p.yx, 5);
  b.i = imageLoad(counts, p.yx);
  imageStore(dst, p, uvec4(7u, 8u, 9u, 10u));
  imageStore(dst, ivec2(-1, 0), uvec4(99u));
  imageStore(one, ivec2(1, 0), m);
}
