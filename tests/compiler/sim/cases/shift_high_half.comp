#version 310 es
layout(local_size_x = 1) in;
uniform uint u_a;
uniform uint u_b;
layout(std430, binding = 0) buffer Out {
    uint o0;
    uint o1;
} outb;
void main() {
    outb.o0 = (u_a / u_b) >> 16u;
    outb.o1 = (u_a >> 16u) + u_b;
}
