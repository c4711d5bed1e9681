#version 310 es
// No image is bound to any unit: a load gives {0, 0, 0, 1} in its kind and
// a store writes nothing, whatever the coordinates.
layout(local_size_x = 1) in;
layout(rgba32f, binding = 0) readonly uniform highp image2D src;
layout(r32i, binding = 1) readonly uniform highp iimage2D isrc;
layout(rgba32ui, binding = 2) readonly uniform highp uimage2D usrc;
layout(rgba32f, binding = 3) writeonly uniform highp image2D dst;
uniform ivec2 p;
uniform mediump vec4 m;
layout(std430, binding = 0) buffer B { vec4 f; ivec4 i; uvec4 u; } b;
void main() {
  imageStore(dst, p, vec4(5.0));
  imageStore(dst, p + ivec2(0, 1), m);
  b.f = imageLoad(src, p) + vec4(0.5);
  b.i = imageLoad(isrc, p + ivec2(1, 0)) * 3;
  b.u = imageLoad(usrc, ivec2(2, 3)).wzyx;
}
