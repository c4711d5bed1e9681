#version 300 es
precision highp float;
struct Q { bool x; bvec3 y; float f; };
uniform Q q;
layout(location = 0) out highp vec4 o;
void main() { o = vec4(float(any(not(q.y))), float(all(q.y)), float(any(q.y)), q.f); }
