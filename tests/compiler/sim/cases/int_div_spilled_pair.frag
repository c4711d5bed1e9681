#version 300 es
precision highp float;
precision highp int;
uniform int u_n;
uniform vec4 u2[2];
uniform vec3 u3;
uniform ivec2 u4[2];
uniform ivec4 u5[3];
struct T {
    uint m0;
};
uniform T us10;
layout(std140) uniform B11 {
    uvec4 m3[2];
} b11[2];
layout(std140) uniform B12 {
    int m1[2];
    vec4 m2[2];
} b12;
layout(location = 0) out highp vec4 o_f;
layout(location = 1) out highp ivec4 o_i;
int f13(inout int p0, inout uint p1) {
    return b12.m1[1];
}
void main() {
    ivec4 v23 = ((((1 / ((b12.m1[0] & 7) + 1))) < (min(u_n, b12.m1[0]))) ? ivec4(1) : ivec4(10, -15, 20, -26));
    if (0u >= (us10.m0 + uint(u_n & 0))) {
        v23 |= (u4[0]).yxxy;
        int a25[2] = int[2](b12.m1[0], 0);
        int v26 = a25[int(uint(u_n) % 2u)];
    }
    o_f = mix((mix(u3, u3, clamp(vec3(0.849, -3.027, 2.620), 0.0, 1.0))).zxzx, u2[1], clamp((-(mix(vec4(-0.785, -2.342, -3.309, 1.604), b12.m2[0], clamp(vec4(3.621, 0.234, -0.605, 0.077), 0.0, 1.0)))), 0.0, 1.0));
    o_i = (((1 / ((u5[1] & ivec4(7)) + ivec4(1))) + 1) + (-((v23 * u5[2]))));
}
