#version 300 es
precision highp float;
precision highp int;
uniform ivec4 a;
uniform ivec4 b;
layout(location = 0) out highp ivec4 o;
void main() { o = (a << (b & 31)) + (a >> (b & 31)); }
