#version 310 es
// Matrix members of a storage buffer: column-major and row-major, square and
// not, alone and in an array, printed column by column at the std430
// strides.
layout(local_size_x = 1) in;
uniform float k;
layout(std430, binding = 0) buffer O {
  mat3 m;
  layout(row_major) mat2x3 r;
  vec2 v;
  mat2 a[2];
  layout(row_major) mat3x2 t;
} o;
void main() {
  o.m = mat3(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, k);
  o.r = mat2x3(k, 2.0, 3.0, 4.0, 5.0, 6.0);
  o.v = vec2(k, -k);
  o.a[0] = mat2(k);
  o.a[1] = mat2(1.0, 2.0, 3.0, 4.0) * k;
  o.t = transpose(o.r);
}
