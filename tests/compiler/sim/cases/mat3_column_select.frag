// A mat3 built from two vec4 and a float, one column chosen by a uniform:
// the columns' lanes come from loads in different branches, and the
// widening moved out of a combine of them went to the block of its first
// operand, above the others' definitions.
// m[0] = a.xyz, m[1] = (a.w, b.x, b.y), m[2] = (b.z, b.w, c).
precision mediump float;
varying vec4 a;
varying vec4 b;
varying float c;
uniform int col;
void main() {
  mat3 m = mat3(a, b, c);
  vec3 v = col == 0 ? m[0] : col == 1 ? m[1] : m[2];
  gl_FragColor = vec4(v, 1.0);
}
