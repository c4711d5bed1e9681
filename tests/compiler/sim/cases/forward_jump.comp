#version 310 es
layout(local_size_x = 1) in;
precision highp float;
precision highp int;
uniform int u_n;
layout(std430, binding = 0) buffer Out {
    int o1;
} outb;
void main() {
    outb.o1 = ((u_n ^ u_n) != -1) ? (u_n | u_n) : min(27 + u_n, u_n >> 24);
}
