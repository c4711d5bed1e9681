#version 310 es
layout(local_size_x = 1) in;
uniform int u_n;
uniform vec2 u3;
layout(std430, binding = 0) buffer Out {
    int o1[2];
} outb;
shared int sh12[3];
shared vec2 sh13[3];
void main() {
    sh12[0] = 13;
    sh12[1] = u_n;
    sh12[2] = 26;
    sh13[0] = u3;
    sh13[1] = u3.yx;
    sh13[2] = u3 * 2.0;
    barrier();
    sh12[0] = -abs(u_n);
    memoryBarrierShared();
    barrier();
    outb.o1[0] = sh12[1];
    outb.o1[1] = -((sh12[1] << 24) - (1 | sh12[2]));
}
