#version 300 es
// A const global read at an index known only at run time is kept as a
// variable and must be set from its initialiser before main runs; it read
// as zeros. So did arr[1].a: an array of structs is no constant that the
// index folds into.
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
