#version 300 es
// Const globals read at an index known only at run time: each must be set
// from its initialiser before main runs (they read as zeros). The values
// are the table entries at k, k + 1 and k + 2.
precision highp float;
precision highp int;
uniform int k;
layout(location = 0) out highp vec4 o;
struct S {
    vec2 a;
};
const S arr[2] = S[2](S(vec2(1.0, -0.5)), S(vec2(8192.5, 12.0)));
const float t[3] = float[3](0.5, -2.25, 96.0);
const vec4 v = vec4(10.0, 20.0, 30.0, 40.0);
void main() {
    o = vec4(arr[k].a, t[k + 1], v[k + 2]);
}
