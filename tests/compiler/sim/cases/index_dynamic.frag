#version 300 es
// A dynamic index into a vector (opcode 126) at 32 and 16 bits, float and
// integer: the lane the index names, for every index in range.
precision highp float;
precision highp int;
uniform vec4 v;
uniform ivec3 iv;
uniform mediump vec3 m;
uniform mediump ivec4 mi;
uniform highp uvec2 u;
uniform int i;
layout(location = 0) out vec4 a;
layout(location = 1) out ivec4 b;
void main() {
  int j = i % 3;
  a = vec4(v[i], float(iv[j]), m[j], v[3 - i]);
  b = ivec4(mi[i], mi[3 - i], int(u[i & 1]), iv[2 - j]);
}
