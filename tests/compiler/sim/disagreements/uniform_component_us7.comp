#version 310 es
uniform int u_n;
uniform int u2;
uniform vec4 u3;
uniform bvec4 ub4;
struct C {
    float a;
    vec2 b;
    int k;
};
const C cs5 = C(-0.317, vec2(-3.154, -2.225), -4);
struct T {
    ivec3 m0;
    int m1;
};
uniform T us7;
layout(std430, binding = 0) buffer Out {
    uint o0;
} outb;
shared vec4 sh8[3];
void main() {
    sh8[0] = u3;
    sh8[1] = u3;
    sh8[2] = clamp((vec4((ub4 == bvec4(true, true, true, true))) * vec4(3.718, -2.167, -2.801, 3.462)) * (-(u3)), -64.0, 64.0);
    uvec2 v9 = max((((cs5 != C(-0.317, vec2(-3.154, -2.225), -4)) ? uvec2(98u, 39u) : uvec2(33u, 97u)) - (-(uvec2(10u, 36u)))), (uvec2(46u, 36u) | uvec2(41u, 78u)));
    for (int i10 = 0; i10 < 6; ++i10) {
        for (int i11 = 0; i11 < (u_n & 3) + 1; ++i11) {
        }
        if (i10 > 3) break;
    }
    uint a16[2] = uint[2](30u, (-(51u)));
    uint v17 = a16[int(uint((((u2 ^ us7.m1) & 0x7fffffff) / (((us7.m1 + cs5.k) & 7) + 1))) % 2u)];
    if (ub4.z) {
        if (cs5 != C(-0.317, vec2(-3.154, -2.225), -4)) {
        }
        vec2 a20[3] = vec2[3]((-(cs5.b)), (-(mix(cs5.b, vec2(0.703, -3.967), clamp(vec2(-0.913, -3.105), 0.0, 1.0)))), (-((vec2((ub4 == bvec4(false, false, true, false))) * cs5.b))));
        a20[int(uint(int(v17)) % 3u)] = vec2((~ivec2(3, -42)) & ivec2(0xff));
        v17 *= ((all(equal((-(ivec2(-19, 27))), ivec2(v9)))) ? ((cs5 != C(-0.317, vec2(-3.154, -2.225), -4)) ? 98u : v17) : v17);
    }
    for (int i25 = 0; i25 < 3; ++i25) {
        if (v17 == (-((-(2u))))) {
        }
    }
    outb.o0 = ((min(us7.m1, 47) != (27 - cs5.k)) ? v17 : (v17 >> 9u));
}
