#version 300 es
// Found by the fuzzer: the uniform load narrowing dropped the identity
// swizzle over u5[1], and its splitting step then took the shift and the
// negation that used the narrowed load for swizzles and replaced them by
// plain loads, so the comparison became u5[1] >= u5[1].
precision highp float;
precision highp int;
uniform int u_n;
uniform int u1;
uniform vec4 u2;
uniform uint u5[3];
layout(location = 0) out highp vec4 o_f;
layout(location = 1) out highp ivec4 o_i;
void main() {
    ivec4 v6 = (((u5[1] >> 20u) >= (-(u5[1]))) ? (~ivec4(-24, -20, -20, 2)) : ivec4(38, -9, -14, 29));
    int a7[2] = int[2](((u5[1] <= u5[0]) ? u1 : abs(u1)), ((((u_n & 0x7fffffff) / ((u1 & 7) + 1)) & 0x7fffffff) / (((u_n << 2) & 7) + 1)));
    a7[int(uint((-(u_n))) % 2u)] = (u1 << 19);
    int v8 = a7[int(uint((min(41, u_n) + (u1 - 13))) % 2u)];
    o_f = u2;
    o_i = v6;
}
