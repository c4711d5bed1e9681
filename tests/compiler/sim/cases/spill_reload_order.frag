#version 300 es
precision highp float;
precision highp int;
// Integer remainders then quotients in every lane: the divisions' doubles
// are spilled, and a reload of one half of a spilled double must stay
// after the store of its slot when words are reordered.
uniform ivec4 u;
layout(location = 1) out highp ivec4 o;
void main() {
  ivec4 a = u & ivec4(0x7fffffff);
  ivec4 d = a % (((~u) & ivec4(7)) + ivec4(1));
  o = a / ((d & ivec4(3)) + ivec4(1));
}
