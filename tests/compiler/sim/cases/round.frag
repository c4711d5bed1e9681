#version 300 es
precision highp float;
uniform vec4 a;
uniform float b;
layout(location = 0) out highp vec4 o;
layout(location = 1) out highp vec4 e;
void main() { o = round(a); e = vec4(roundEven(a.xyz), round(b)); }
