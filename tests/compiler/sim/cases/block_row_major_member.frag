#version 300 es
precision highp float;
layout(std140) uniform B { float a; layout(row_major) mat2x4 m; float b; };
layout(location = 0) out highp vec4 o;
void main() { o = vec4(a, m[1][3], b, m[0][2]); }
