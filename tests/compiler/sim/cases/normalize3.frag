#version 300 es
// normalize of a vec3: a length-scaling dot product (opcode 61) whose fourth
// lane is the squared length of the scaled vector, then a reciprocal square
// root of that lane; mediump and highp. The vectors are chosen so that every
// step is exact: (1,0,0) scales by 2^6 to a squared length of 4096, (0,-2,0)
// by 2^2 to 64, (0,0,0) gives itself and a length of 1; highp (0,0,2) scales
// by 2^30 to 2^62.
precision highp float;
uniform mediump vec3 v;
uniform highp vec3 w;
layout(location = 0) out mediump vec4 a;
layout(location = 1) out vec4 b;
void main() {
  a = vec4(normalize(v), 0.5);
  b = vec4(normalize(w), 2.0);
}
