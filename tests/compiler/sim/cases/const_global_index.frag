#version 300 es
// Const globals read at an index known only at run time: each must be set
// from its initialiser before main runs (they read as zeros). The member b
// lies past the start of its element, so its address is the table's
// (made absolute when the code is loaded) plus an offset.
precision highp float;
precision highp int;
uniform int k;
layout(location = 0) out highp vec4 o;
struct S {
    float a;
    ivec2 b;
};
const S arr[2] = S[2](S(1.0, ivec2(3, -4)), S(8192.5, ivec2(-7, 9)));
const float t[3] = float[3](0.5, -2.25, 96.0);
const vec4 v = vec4(10.0, 20.0, 30.0, 40.0);
void main() {
    o = vec4(arr[k].a, float(arr[k].b.y), t[k + 1], v[k + 2] + arr[1].a);
}
