#version 300 es
// More constant data than a load's offset reaches: a table's address is
// read whole from a register (made absolute when the code is loaded), with
// no program counter added.
precision highp float;
precision highp int;
uniform int i;
uniform int j;
layout(location = 0) out highp vec4 o;
void main() {
  mat4 A[513];
  mat4 B[513];
  mat4 C[513];
  mat4 D[513];
  A[0] = mat4(1.0);
  A[7] = mat4(2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0, 17.0);
  B[0] = mat4(-1.0);
  B[512] = mat4(3.0);
  C[0] = mat4(0.5);
  C[7] = mat4(4.0);
  D[0] = mat4(0.25);
  D[512] = mat4(5.0);
  o = A[i][1] + B[j][2] + C[i][0] + D[j][3];
}
