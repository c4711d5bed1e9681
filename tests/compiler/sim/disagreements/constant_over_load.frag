#version 310 es
precision highp float;
precision highp int;
uniform int u_n;
uniform ivec4 u2;
uniform ivec3 u3;
uniform mediump vec2 pa7[2];
uniform lowp vec2 pb8[2];
struct T {
    vec3 m2;
};
layout(std140) uniform B10 {
    bvec2 bm;
    mat2 m0;
    ivec2 m1;
    int m2[2];
    vec3 m3[3];
} b10[2];
struct S {
    uvec2 m2;
};
layout(location = 0) out highp vec4 o_f;
layout(location = 1) out highp ivec4 o_i;
int f11(out uint p0) {
    return ((pa7 == pb8) ? abs(-33) : b10[1].m2[1]);
}
ivec2 f13(inout float p0, inout int p1) {
    return max(ivec2(31, -21), b10[1].m1);
}
void main() {
    lowp vec2 pc15[2] = pa7;
    ivec4 v16 = ((u2 & ivec4(0x7fffffff)) % (((((pc15 != pb8) ? u2 : u2) >> ivec4(5)) & ivec4(7)) + ivec4(1)));
    v16 ^= (((b10[1].m2[1] == 12) ? ((u3 & ivec3(0x7fffffff)) / ((u3 & ivec3(7)) + ivec3(1))) : ((ivec3(24, 48, -36) & ivec3(0x7fffffff)) / ((u3 & ivec3(7)) + ivec3(1))))).zzyz;
    v16 |= v16;
    o_f = ((b10[0].bm.y) ? ((b10[0].m2[0] > u_n) ? vec4(-3.806, -2.987, -1.354, 3.099) : sqrt(abs(vec4(-3.732, -2.804, 0.818, -3.581)))) : exp(clamp(vec4(0.929, 0.216, 3.692, -1.165), -4.0, 4.0)));
    o_i = ((any(not(b10[1].bm))) ? ivec4(26, -14, 24, 48) : max((v16 << ivec4(11)), (~v16)));
}
