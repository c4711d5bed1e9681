#version 300 es
// Mediump values written into single components under if / else if in a
// highp shader: the same misplaced widening as a column picked from a
// matrix. d = (0.25, 0.75), l = 0.5: c < 0.3 sets x, c < 0.6 sets y.
precision highp float;
uniform mediump vec2 d;
uniform mediump float l;
in float c;
out vec4 o;
void main() {
  vec2 m = d;
  if (c < 0.3) m.x = l; else if (c < 0.6) m.y = l;
  o = vec4(m, 0.0, 1.0);
}
