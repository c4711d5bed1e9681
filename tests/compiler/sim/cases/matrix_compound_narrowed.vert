#version 300 es
// A highp matrix copied to a mediump one, then read with it: each column of
// the highp operand is narrowed before the 16-bit compound assignments, and
// the mediump copy widened before the highp product (a = (1, 2),
// b = (3, 4), by hand: m * m = (7, 10 | 15, 22); n = 1.5 m, then
// n * m = 1.5 m * m; (m * t) * (1, -1) = (7 - 15, 10 - 22)).
in vec2 a;
in vec2 b;
out vec2 v0;
out vec2 v1;
out vec2 v2;
void main() {
  highp mat2 m = mat2(a, b);
  mediump mat2 n = m;
  n += m;
  n -= m * 0.5;
  n *= m;
  v0 = n[0];
  v1 = n[1];
  mediump mat2 t = m;
  v2 = (m * t) * vec2(1.0, -1.0);
  gl_Position = vec4(0.0);
}
