// Matrices of a lower precision than the expression that reads them: each
// column is widened before the products and sums (a = 2, by hand:
// m*(2,4,8) = 2*(2,.5,.25) + 4*(.5,-.25,1.5) + 8*(-.125,-.75,-.5)).
attribute float a;
varying vec3 v0, v1, v2, v3;
void main() {
  lowp mat3 m = mat3(a, 0.5, 0.25, 0.5, -0.25, 1.5, -0.125, -0.75, -0.5);
  v0 = m * (vec3(1, 2, 4) * a);
  mediump mat3 n = mat3(a);
  v1 = (vec3(1, 2, 4) * a) * n;
  v2 = (n + mat3(a))[1] + vec3(1.0);
  mediump mat4 q = mat4(a);
  v3 = mat3(q) * vec3(1, 2, 3);
  gl_Position = vec4(0.0);
}
