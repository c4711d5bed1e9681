#version 310 es
// Stores into row-major matrices of storage blocks with both indices from
// uniforms: element [i][j] lies a row stride times j plus a component
// times i past the matrix (std430 rows of a mat2x3 are 8 bytes apart,
// std140 ones 16). Only the stored element is nonzero; q reads them back.
layout(local_size_x = 1) in;
uniform int i;
uniform int j;
layout(std430, binding = 0) buffer A { layout(row_major) mat3 m; layout(row_major) mat2x3 n; } a;
layout(std140, binding = 1) buffer B { layout(row_major) mat3x2 p; mediump vec4 q; } b;
void main() {
  a.m[i][j] = 5.0;
  a.n[i - 1][j] = 6.0;
  b.p[j][i - 1] = 7.0;
  b.q = vec4(a.m[1][2], a.m[2][1], a.n[0][2], b.p[2][0]);
}
