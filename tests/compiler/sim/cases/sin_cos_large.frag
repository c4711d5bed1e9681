#version 300 es
precision highp float;
uniform vec4 a;
layout(location = 0) out highp vec4 o;
layout(location = 1) out highp vec4 p;
void main() { o = sin(a); p = cos(a); }
