#version 300 es
precision highp float;
precision highp int;
// Integer remainders in every lane: a spilled double is reloaded one
// 32-bit half at a time into the same register, and the second half's load
// must stay although the register still holds the first half of its slot.
uniform ivec4 u;
layout(location = 1) out highp ivec4 o;
void main() {
  o = (max(ivec4(-38, 49, 21, 21), ivec4(-9, 24, -17, -13)) - ((u & ivec4(0x7fffffff)) % ((u & ivec4(7)) + ivec4(1)))).yzxy;
}
