#version 310 es
// o_f is spilled across the integer work; its constant is written in the
// word whose compare reads b10[0].m2[0] for the branch.
precision highp float;
precision highp int;
uniform int u_n;
uniform ivec4 u2;
uniform ivec3 u3;
layout(std140) uniform B10 {
    bvec2 bm;
    mat2 m0;
    ivec2 m1;
    int m2[2];
    vec3 m3[3];
} b10[2];
layout(location = 0) out highp vec4 o_f;
layout(location = 1) out highp ivec4 o_i;
void main() {
    ivec4 v16 = ((u2 & ivec4(0x7fffffff)) % (((u2 >> ivec4(5)) & ivec4(7)) + ivec4(1)));
    v16 ^= (((b10[1].m2[1] == 12) ? ((u3 & ivec3(0x7fffffff)) / ((u3 & ivec3(7)) + ivec3(1))) : ((ivec3(24, 48, -36) & ivec3(0x7fffffff)) / ((u3 & ivec3(7)) + ivec3(1))))).zzyz;
    v16 |= v16;
    o_f = ((b10[0].bm.y) ? ((b10[0].m2[0] > u_n) ? vec4(-3.806, -2.987, -1.354, 3.099) : vec4(0.5)) : vec4(1.0));
    o_i = ((u_n == 3) ? ivec4(26, -14, 24, 48) : max((v16 << ivec4(11)), (~v16)));
}
