#version 300 es
precision highp float;
struct Q { bool x; bvec2 y; float f; };
uniform Q q[3];
uniform int k;
layout(location = 0) out highp vec4 o;
void main() { o = vec4(q[k].y, !q[k].x, q[k].f); }
