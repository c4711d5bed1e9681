#version 310 es
// Float minimum and maximum with a NaN on either side and the two zeros,
// at 32 and 16 bits, products and sums and a dot product: the model's own
// float lane operations against hand-computed values. The forms without
// _NAN return the other operand when one is a NaN; of two equal zeros the
// minimum returns the second.
layout(local_size_x = 1) in;
uniform highp vec4 x;
uniform highp vec4 y;
uniform highp vec4 z;
uniform mediump vec4 p;
uniform mediump vec4 q;
layout(std430, binding = 0) buffer O { vec4 mn; vec4 mx; vec4 hm; vec4 pr; float d; } o;
void main() {
  o.mn = min(x, y);
  o.mx = max(x, z);
  o.hm = vec4(min(p, q).xy, max(p, q).zw);
  o.pr = vec4(z.xyz * y.xyz + p.xyz, 1.0);
  o.d = dot(z.xyz, y.xyz);
}
