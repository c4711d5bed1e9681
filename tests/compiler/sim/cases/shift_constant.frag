#version 300 es
precision highp float;
precision highp int;
uniform ivec4 a;
layout(location = 0) out highp ivec4 o;
layout(location = 1) out highp ivec4 p;
layout(location = 2) out highp ivec4 q;
void main() {
  o = a << ivec4(26);
  p = ~((a + a) << ivec4(28));
  q = a * ivec4(4, 8, 2, 16);
}
