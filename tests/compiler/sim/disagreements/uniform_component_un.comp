#version 310 es
uniform int u_n;
uniform uvec3 u1[3];
uniform ivec2 u2;
uniform uint u3;
uniform mediump vec4 pa6;
uniform highp vec4 pb7;
struct P {
    mediump mat2 m;
};
struct T {
    ivec3 m0;
};
layout(std140) uniform B11 {
    vec2 m0;
    uvec2 m1;
    int m2[3];
    T s;
} b11;
layout(std140) uniform B12 {
    layout(row_major) mat3 m0[3];
    T s;
} b12[2];
struct S {
    int m0;
    vec3 m1;
    float m2;
};
layout(std430, binding = 0) buffer Out {
    ivec4 o0;
} outb;
shared uvec3 sh13[4];
vec3 f14(out vec2 p0) {
    return clamp(cross((-(vec3(0.335, 1.096, -0.006))), (vec3(-3.501, -2.217, 3.439) - vec3(2.201, -0.789, -3.432))), -64.0, 64.0);
}
void main() {
    sh13[2] = (-(u1[0]));
    sh13[3] = (~u1[1]);
    highp vec4 pc16 = pa6;
    S s0 = S(-15, vec3(-2.997, -3.857, -0.906), (-(mix(-2.390, -3.808, clamp(1.253, 0.0, 1.0)))));
    uvec2 v17 = uvec2(ivec2(33, 38));
    if (all(equal(((-(ivec4(35, -45, 37, -27)))).xw, (-((-(u2))))))) {
        for (int i20 = 0; i20 < (u_n & 3) + 1; ++i20) {
        }
        if ((-((u3 << 5u))) != (-(uint(u_n)))) {
            v17 = (-(((v17 & v17) + (b11.m1 - b11.m1))));
        }
    }
    int a23[3] = int[3]((~b11.m2[0]), (bitCount((-10 + b11.m2[0])) + (u_n & 0)), 31);
    int v24 = a23[int(uint(u_n) % 3u)];
    if (pc16 != pb7) {
        v24 ^= ((v24 * s0.m0) + u_n);
        if (b11.m2[1] <= b11.m2[1]) {
        }
        for (int i26 = 0; i26 < (u_n & 3) + 1; ++i26) {
            v17 = (-(((uvec2(54u, 70u) & v17) + v17)));
        }
    }
    outb.o0 = (((v24 << 11) <= (20 + b11.m2[1])) ? (-((ivec4(0, 49, 24, 34) - ivec4(4, -2, 1, 36)))) : ivec4((uvec4(49u, 7u, 8u, 0u) >> uvec4(10u))));
}
