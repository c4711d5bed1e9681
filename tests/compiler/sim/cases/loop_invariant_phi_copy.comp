#version 310 es
uniform int u_n;
uniform ivec2 u4[3];
uniform uvec2 u6[2];
layout(std140) uniform B12 {
    mat3 m0[3];
} b12;
layout(std430, binding = 0) buffer Out {
    vec3 o0[2];
    ivec2 o1[2];
} outb;
shared int sh14[3];
void main() {
    sh14[2] = u_n;
    ivec2 v21 = u4[0];
    vec3 v22 = vec3(0.0);
    for (int i24 = 0; i24 < (u_n & 3) + 1; ++i24) {
        v21 = ivec2(sh14[2] != -30 ? u6[0] : u6[1]) * v21;
        v22 = clamp(cross(vec3(54.5, 1.04, 20.7), -b12.m0[0][1]), -64.0, 64.0);
    }
    outb.o0[1] = v22;
    outb.o1[1] = v21;
}
