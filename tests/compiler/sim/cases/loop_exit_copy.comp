#version 310 es
layout(local_size_x = 1) in;
uniform int u_n;
uniform bvec2 ub3;
struct Q {
    bool x;
    bvec3 y;
    float f;
};
uniform Q uq4;
struct C {
    float a;
    vec2 b;
    int k;
};
const C cs5 = C(2.791, vec2(-3.669, 2.325), 49);
layout(std430, binding = 0) buffer Out {
    int o1[2];
    vec3 o2;
    float o3[2];
} outb;
void main() {
    vec3 v10 = vec3(1.0, 2.0, 3.0);
    int v12 = -u_n;
    if (ub3.y) {
        for (int i13 = 0; i13 < (u_n & 3) + 1; ++i13) {
            v10 = clamp(v10 - (v10), -64.0, 64.0);
        }
        v12 |= v12;
    }
    v12 -= abs(max((-49 ^ u_n), 5));
    outb.o1[0] = bitCount(abs(49 ^ v12));
    outb.o2 = v10;
    outb.o3[0] = 50.75;
    outb.o3[1] = (bitCount(v12) != 49) ? cs5.a : max(uq4.f, -1.528);
}