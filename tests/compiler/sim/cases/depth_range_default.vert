#version 300 es
// The draw's depth range is the default one: near 0, far 1, diff 1.
in vec4 pos;
out highp vec4 v;
void main() {
  v = vec4(gl_DepthRange.near, gl_DepthRange.far, gl_DepthRange.diff, 2.0 * gl_DepthRange.far + pos.x);
  gl_Position = pos;
}
