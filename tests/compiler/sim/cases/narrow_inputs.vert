#version 300 es
in mediump vec2 f;
in vec4 a;
in mediump ivec2 k;
in highp vec4 pos;
out mediump vec4 c;
flat out highp ivec2 o;
void main() {
  gl_Position = pos;
  mediump vec4 m = a;
  c = vec4(f, 0.0, 0.0) + m * 2.0;
  o = k * 3;
}
