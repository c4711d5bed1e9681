#version 310 es
in highp ivec2 a5;
in lowp uint a7;
uniform int u_n;
uniform vec3 u4;
uniform mediump float pa8[2];
uniform highp float pb9[2];
struct S {
    float m0;
    float m1;
};
out highp vec4 o_f;
flat out highp ivec4 o_i;
flat out highp ivec2 o_a5;
flat out highp uint o_a7;
vec4 f10(out float p0) {
    return (u4).zyzx;
}
void main() {
    o_a5 = a5;
    o_a7 = a7;
    highp uint h15 = a7;
    highp float pc16[2] = pa8;
    S s0 = S((-(mix(-2.860, -1.335, clamp(-2.808, 0.0, 1.0)))), clamp(-0.869 * clamp(2.861 * 1.053, -64.0, 64.0), -64.0, 64.0));
    int a17[3] = int[3](int((28u - h15)), 47, 37);
    a17[int(uint((((44 & 0x7fffffff) / ((u_n & 7) + 1)) + (findMSB(u_n) + (u_n & 0)))) % 3u)] = (min(u_n, -12) >> 8);
    int v18 = a17[int(uint(41) % 3u)];
    for (int i19 = 0; i19 < 4; ++i19) {
        float a20[2] = float[2](s0.m0, s0.m0);
        a20[int(uint((((i19 + (u_n & 0)) >= (i19 + (u_n & 0))) ? min(u_n, i19) : ((2 & 0x7fffffff) % ((v18 & 7) + 1)))) % 2u)] = clamp((-(s0.m1)) * s0.m1, -64.0, 64.0);
        uint v22 = (((pa8 != pb9) ? (20u ^ h15) : ((pa8[1] == pb9[1]) ? h15 : h15)) - (-((-(97u)))));
        for (int i23 = 0; i23 < 3; ++i23) {
        }
    }
    o_f = vec4(pc16[0], pc16[1], 0.0, 1.0);
    o_i = (-(ivec4(-38, 8, 22, 40)));
}
