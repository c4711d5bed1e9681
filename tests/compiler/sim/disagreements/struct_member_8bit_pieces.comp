#version 310 es
uniform int u_n;
uniform uvec2 u3[3];
uniform float u4[3];
struct C {
    float a;
    vec2 b;
    int k;
};
const C cs7 = C(-1.675, vec2(2.358, -2.518), -12);
const float cf8 = cs7.a + cs7.b.y;
struct T {
    vec3 m0;
    int m1;
    vec2 m2;
};
uniform T us9;
layout(std140) uniform B10 {
    ivec2 m0;
    vec3 m1[3];
    vec3 m2[3];
    vec2 m3;
    T s;
} b10;
layout(std430, binding = 0) buffer Out {
    float o0[2];
    float o1;
    ivec2 o2;
    vec2 o3;
} outb;
shared int sh11[4];
int f13(in vec2 p0) {
    return (~(us9.m1 + sh11[3]));
}
int f17(in int p0, in int p1, in float p2) {
    return ((f13(us9.m2) & 0x7fffffff) % (((us9.m1 >> 11) & 7) + 1));
}
void main() {
    sh11[2] = ((u_n + us9.m1) - (~u_n));
    ivec2 v20 = (abs(ivec2(u3[2])) * max(ivec2(u3[0]), (-(b10.m0))));
    float v22 = (-((-(sin(clamp(-0.320, -3.1, 3.1))))));
    barrier();
    v20 *= ((~(v20 - b10.m0)) << ivec2(23));
    outb.o0[0] = u4[1];
    outb.o0[1] = mix((clamp(-0.142 * v22, -64.0, 64.0) - cf8), cs7.a, clamp(v22, 0.0, 1.0));
    outb.o1 = (-(mix((-(-0.214)), mix(v22, 1.176, clamp(3.192, 0.0, 1.0)), clamp(mix(cf8, -1.003, clamp(-3.864, 0.0, 1.0)), 0.0, 1.0))));
    outb.o2 = ((~((ivec2(4, -13) & ivec2(0x7fffffff)) % ((b10.m0 & ivec2(7)) + ivec2(1)))) | (-((ivec2(-14, -3) + v20))));
    outb.o3 = (min(us9.m2, log(abs(us9.m2) + 1.0)) + vec2((ivec2(-33, 6) - ivec2(35, 16)) & ivec2(0xff)));
}
