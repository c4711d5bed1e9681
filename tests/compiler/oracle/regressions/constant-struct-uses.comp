#version 310 es
// Reduced from the fuzzer: a member of a constant struct on both sides of
// a conditional inside branches never taken (their conditions are false),
// and again after them. Each use must be a constant of its own, not the
// value made on the skipped path; o2 is the member, (-3.128, 0.286).
layout(local_size_x = 1) in;
struct Q {
    float f;
};
struct C {
    float a;
    vec2 b;
    int k;
};
const C cs9 = C(-2.538, vec2(-3.128, 0.286), 38);
layout(std140) uniform B11 {
    float m0;
    uint m1[3];
    uvec2 m2;
    mat2 m3;
} b11;
struct S {
    int m0;
};
layout(std430, binding = 0) buffer Out {
    vec2 o2;
} outb;
void main() {
    for (int i13 = 0; i13 < 1; ++i13) {
        for (int i14 = 0; i14 < 1; ++i14) {
        }
    }
    if (all(equal(ivec2(-4, 36), (ivec2(11, -12) | (ivec2(27, 26) * ivec2(18, -29)))))) {
        if (all(equal((-(((ivec2(42, -25) & ivec2(0x7fffffff)) % ((ivec2(-43, 44) & ivec2(7)) + ivec2(1))))), min((ivec4(9, 4, -45, 21)).yy, ((ivec2(10, 41) & ivec2(0x7fffffff)) % ((ivec2(20, -33) & ivec2(7)) + ivec2(1))))))) {
            vec2 a23[2] = vec2[2](sqrt(abs(((b11.m1[0] == b11.m1[0]) ? cs9.b : cs9.b))), vec2(-2.742, 0.932));
        }
    }
    outb.o2 = cs9.b;
}